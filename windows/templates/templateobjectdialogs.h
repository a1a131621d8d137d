// The print template editor's dialogs that edit one object or one value of it: size and
// place (with a text's words), a round rectangle's corners, a picture reference, cell
// lines, the font face, a size in points and the sides of a new polygon. Lengths are
// shown and read in the user's measure unit; a length that does not read keeps the
// dialog open with its message. Each returns the button that ended it (IDOK, IDCANCEL)
// and on Cancel leaves what it was given as it was.
#pragma once
#include <windows.h>

#include "model/printtemplate.h"
#include "model/textproperties.h"

// The object's twips rectangle while its dialog runs.
struct EditObjectData {
    int left = 0, top = 0, right = 0, bottom = 0;
    PrintTemplate* tmpl = nullptr;
    TemplateObject* object = nullptr;
};
// "EditObjectDlg" (drawn objects; "&Original Size" for metafiles and bitmap files) or
// "EditTextObjectDlg" (texts: OK also stores the text, at most 5000 characters).
INT_PTR runEditObjectDialog(HWND owner, EditObjectData& data);
// "EditRBox": size, place and corners; OK stores the corners in the object.
INT_PTR runEditRoundRectDialog(HWND owner, EditObjectData& data);
// "editPictureRef": the reference, the default file and the reference kind.
INT_PTR runPictureRefDialog(HWND owner, TemplateObject* object);
// "GridLinesDlg": cell counts below 100 in bits 3-10 and 11-18 of the flags (a count
// below 2 is stored as none); the other bits stay.
INT_PTR runCellLinesDialog(HWND owner, DWORD* flags);
// "selectFont": a face of the screen's font families; OK sets the face name and, for a
// face chosen from the list, its character set and pitch and family.
INT_PTR runFontFaceDialog(HWND owner, TextProperties* props);
// "FontSizeDlg" or "LineThicknessDlg": a number from minimum to maximum (else "The value
// must be in the range %f to %f" and the dialog stays). True on OK with the value.
bool askOtherSize(HWND owner, const char* templateName, double current, double minimum, double maximum, double* result);
// "PolygonInfo": 3 to 1000 sides and a rotation in degrees; IDOK with both set.
INT_PTR runPolygonInfoDialog(HWND owner, int* sides, int* rotation);

// Edit Object: the dialog of the one selected object's kind; OK stores the new rectangle
// and marks the template modified. A double click on a picture reference opens its
// dialog through editPictureReference.
void editObjectCommand(HWND window);
bool hasOneSelectedObject(HWND window);
void editPictureReference(HWND window, PrintTemplate* tmpl, TemplateObject* object);
