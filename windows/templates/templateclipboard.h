// Cut, Copy, Paste, Clear and Duplicate of the print template editor's objects.
//
// Whole objects travel as KTXPTObjectFormat, which the clipboard only announces: the
// objects stay in this program's memory (windows/lists/itemclipboard.h holds them) and a
// paste takes fresh copies. A single copied object is also offered as text, a metafile
// picture or a bitmap for other programs, and those formats from other programs paste
// as new objects. Every change marks the template modified.
#pragma once
#include <windows.h>

#include "model/printtemplate.h"

// The commands on the current page's selection. Nothing happens without a selection
// (Paste excepted). Cut opens the clipboard before any object leaves the page, so a
// clipboard that cannot be opened loses nothing.
void copyObjects(HWND window, PrintTemplate* tmpl);
void cutObjects(HWND window, PrintTemplate* tmpl);
void pasteObjects(HWND window, PrintTemplate* tmpl);
void clearObjects(HWND window, PrintTemplate* tmpl);
// Copies of the selected objects 16 pixels right and down, selected in their place.
void duplicateObjects(HWND window, PrintTemplate* tmpl);

// With the clipboard open: the standard format of the one selected object (text,
// metafile picture or bitmap); nothing for other kinds or several objects.
void copyStandardFormats(PrintTemplate* tmpl);

// A deep copy of the source into the fresh target of the same kind: every field, its
// identifier included, with strings, arrays, metafile and picture bytes of its own (a
// picture decodes again on first use). The copy is not selected. False after a message.
bool duplicateObject(TemplateObject* target, const TemplateObject* source);

// Fresh identifiers for the text objects of a group just added to the template; links
// between members of the group follow, links to objects outside it are dropped (the
// originals keep theirs), so no two boxes share an identifier or a link.
void renumberCopies(PrintTemplate* tmpl, TemplateObject* const* copies, int count);

// The picture's size in twips from its mapping mode and extents; false after "Error
// determining metafile size" for an unknown mode or a size beyond 16 bits. Isotropic and
// anisotropic pictures without a usable size are 2 inches square.
bool metafileSizeTwips(const PrintTemplate* tmpl, const TemplateObject* object, int* width, int* height);
// The same without a message, for drags.
bool metafilePictureSize(const PrintTemplate* tmpl, const TemplateObject* object, int* width, int* height);

// Takes the object at the index off the current page: deselected (its ruler goes),
// repainted, freed when asked, and the gap closed.
void removeObjectFromPage(HWND window, PrintTemplate* tmpl, int index, bool free);

// The editor's commands: with its in-place edit box open, Cut, Copy, Paste and Clear act
// on the box's text; otherwise on the objects.
void templateCutCommand(HWND window);
void templateCopyCommand(HWND window);
void templatePasteCommand(HWND window);
void templateClearCommand(HWND window);
void templateDuplicateCommand(HWND window);
// The edit box is open or an object is selected.
bool templateHasSelection(HWND window);
// An object is selected.
bool templateHasSelectedObject(HWND window);
