// The print template editor: an MDI child window (class MdiPrintTemplateChild) showing
// one page of a PrintTemplate at the screen's resolution on a sheet of the default
// printer's paper, with scroll bars, keys, the mouse (windows/templates/templatemouse.h)
// and in-place editing of texts. The window owns its template from creation to
// destruction and frees it then.
#pragma once
#include <windows.h>

#include <span>
#include <string>

#include "model/printtemplate.h"
#include "windows/frame/commandtable.h"

inline constexpr const char* kPrintTemplateClassName = "MdiPrintTemplateChild";
// The id of the in-place edit box.
inline constexpr int kTemplateTextEditId = 1000;

bool registerPrintTemplateEditorClass();

// Opens an editor window on the template (which it then owns; it is freed when the
// window cannot be made). An empty title: the template's own. Null on failure.
HWND openEditorWindow(PrintTemplate* tmpl, const char* title);
// Reads the .prt file and opens it in an editor; false after the reader's message.
bool openPrintTemplate(const char* path, HWND* window);
// A new untitled template of the game system with one page "Page 1" and the house
// defaults, in an editor; null after "Insufficient memory.".
HWND newPrintTemplateWindow(const char* gameSystem);

// The template an editor window edits, or null for any other window.
PrintTemplate* editorTemplate(HWND window);

// Window text: the template's title, with ": <page name>" when it has several pages.
void retitleEditor(HWND window, PrintTemplate* tmpl);
// The page and its printable area on the screen from the default printer's metrics (or
// a Letter or A4 page when there is no printer), then the scroll ranges.
void computeEditorPageGeometry(HWND window, PrintTemplate* tmpl);
// Scroll maxima from the page and the client area; both positions back to 0.
void setEditorScrollRanges(HWND window, PrintTemplate* tmpl);

// What the editor shows, for tests and the mouse: the page and paper on the screen and
// the scroll maxima (0 when that direction does not scroll).
struct EditorGeometry {
    int pageWidth = 0, pageHeight = 0;
    RECT paper{};
    int hScrollMax = 0, vScrollMax = 0;
};
EditorGeometry editorGeometry(HWND window);

// In-place editing of a Text or Text Box object's text; endTextEdit commits the text
// and closes the box, closeTextEdit only closes it. Both do nothing without a box.
void beginTextEdit(HWND window, PrintTemplate* tmpl, TemplateObject* object);
void endTextEdit(HWND window);
void closeTextEdit(HWND window);
HWND textEditWindow(HWND window);

// The editor's commands and those it offers that are not built yet.
std::span<const Command> printTemplateCommands();
std::span<const UnavailableCommand> printTemplateUnavailableCommands();

// Frees the editor's menu at exit (given back to the frame first when it is shown).
void freePrintTemplateMenu();
