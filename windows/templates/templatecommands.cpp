/*
 * Carries out the template editor's commands for pages, stacking order, printing and previewing.
 * Most commands fetch the template through commandTemplate, close any open text edit and then
 * change or show a page. Printing and previewing meet in runFromEditor, which picks a character
 * sheet if none is given, runs the job on the editor's own template and afterwards restores the
 * page and resolution the editor was using. The small queries at the end report on the current
 * page's selection.
 */
#include "windows/templates/templatecommands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "model/macroinput.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/paths.h"
#include "windows/printing/printpreview.h"
#include "windows/printing/printrun.h"
#include "windows/printing/templateprint.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/templates/choosesheetdialog.h"
#include "windows/templates/templateeditor.h"
#include "windows/templates/templateinfodialog.h"
#include "windows/templates/templatemouse.h"
#include "windows/templates/templatepagedialog.h"
#include "windows/templates/templatepagesdialog.h"
#include "windows/templates/templateregions.h"
#include "windows/templates/templateruler.h"

namespace {

constexpr int kPrintChooseHelp = 229;
constexpr int kPreviewChooseHelp = 228;

int selectedCount(HWND window)
{
    PrintTemplate* tmpl = editorTemplate(window);
    return tmpl && tmpl->currentPage ? tmpl->currentPage->selectedCount : 0;
}

// A sheet without a path has no file name to show, so its own name is used.
const char* sheetFileName(const Sheet* sheet) { return *sheet->path ? findFileName(sheet->path) : sheet->name; }

// Moves the selected objects as a block to the end or the start of the page's array,
// keeping their order.
void reorderSelection(HWND window, PrintTemplate* tmpl, bool toFront)
{
    // The array is split into selected and unselected objects, each in its old order, and joined
    // again. With B and D selected, A B C D becomes A C B D towards the front and B D A C towards
    // the back.
    TemplatePage* page = tmpl->currentPage;
    if (!page || page->selectedCount == 0)
        return;
    std::vector<TemplateObject*> chosen, rest;
    for (TemplateObject* o : page->objects)
        (o->state & OBJECT_SELECTED ? chosen : rest).push_back(o);
    page->objects.clear();
    if (toFront) {
        page->objects = rest;
        page->objects.insert(page->objects.end(), chosen.begin(), chosen.end());
    } else {
        page->objects = chosen;
        page->objects.insert(page->objects.end(), rest.begin(), rest.end());
    }
    for (TemplateObject* o : chosen) {
        invalidateObj(window, tmpl, o);
        // The ruler lies over the page, so it is made again to stay on top of its object.
        if ((o->state & OBJECT_OWNS_RULER) && showRulersOn(window)) {
            destroyRulerWindow(tmpl);
            createRulerWindow(window, tmpl, o);
        }
    }
}

// With a null sheet the user is asked for one, and no choice means no run. The template is shared
// with the print code during the run, so what is changed for it has to be put back before the
// editor goes on.
void runFromEditor(HWND window, PrintTemplate* tmpl, Sheet* sheet, bool preview)
{
    if (!sheet)
        sheet = chooseOpenCharsheet(window, preview ? "Preview Character Sheet" : "Print Character Sheet",
                                    preview ? kPreviewChooseHelp : kPrintChooseHelp, tmpl->gameSystem);
    if (!sheet)
        return;
    // The run may move the template to other pages, so the editor's page is remembered here.
    int pageIndex = tmpl->currentPageIndex;
    tmpl->flags |= TEMPLATE_PRINTING_FROM_EDITOR;
    setPrintingNotice(window, std::string(preview ? "This print template is previewing the character sheet "
                                                  : "This print template is printing the character sheet ") +
                                  sheetFileName(sheet) + ".");
    // UpdateWindow paints the notice at once; otherwise it would wait until the run lets the
    // window handle its messages again.
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    if (!tmpl->includeFile.empty())
        loadTemplateInclude(tmpl, sheet);
    INT_PTR previewResult = 0;
    if (preview)
        previewResult = runPrintPreview(window, sheet, IDM_PRINT_PREVIEW_TEMPLATE, nullptr, nullptr, tmpl);
    else
        runPrintJob(window, sheet, IDM_PRINT_TEMPLATE, nullptr, nullptr, nullptr, nullptr, tmpl);
    // The include file is read again for the next run, so that edits to it show.
    if (tmpl->macroInput) {
        // The contents are released before the structure itself, and the pointer is cleared so
        // that nothing refers to the freed input.
        freeMacroInput(tmpl->macroInput);
        delete tmpl->macroInput;
        tmpl->macroInput = nullptr;
    }
    tmpl->flags &= ~TEMPLATE_PRINTING_FROM_EDITOR;
    setPrintingNotice(window, "");
    InvalidateRect(window, nullptr, TRUE);
    // The template goes back to the window's pixels per inch, because a run can leave it set for
    // another device.
    HDC dc = GetDC(window);
    int x = GetDeviceCaps(dc, LOGPIXELSX), y = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
    setTemplateResolution(tmpl, x, y);
    setCurrentPage(tmpl, pageIndex);
    // Print was chosen in the preview. The second run starts only after the editor's state is
    // restored, and as it is not a preview it can't lead to a third.
    if (preview && previewResult == IDC_PREVIEW_PRINT)
        printSheetFromEditor(window, tmpl, sheet);
}

// Returns a template only if it has a current page, so the commands that use it need not check for
// one.
PrintTemplate* commandTemplate(HWND window)
{
    PrintTemplate* tmpl = editorTemplate(window);
    return tmpl && tmpl->currentPage ? tmpl : nullptr;
}

void stepPage(HWND window, int by)
{
    PrintTemplate* tmpl = commandTemplate(window);
    if (!tmpl)
        return;
    endTextEdit(window);
    int count = tmpl->pageCount();
    // Adding the count keeps the value from going negative, so stepping wraps round. With 3 pages,
    // back from page 0 gives (0 - 1 + 3) % 3 = 2, and forward from page 2 gives 0. A single page
    // leads to itself and nothing happens.
    int next = (tmpl->currentPageIndex + by + count) % count;
    if (next != tmpl->currentPageIndex)
        setCurrentPage(window, tmpl, next);
}

}   // namespace

// The editor's version of the two-argument setCurrentPage, which it calls. An index out of range
// is ignored.
void setCurrentPage(HWND window, PrintTemplate* tmpl, int index)
{
    if (index < 0 || index >= tmpl->pageCount())
        return;
    // The selection belongs to the page being left, so it is cleared while that page is still
    // current.
    if (tmpl->currentPage)
        selectAllObjects(window, tmpl, false);
    setCurrentPage(tmpl, index);
    InvalidateRect(window, nullptr, TRUE);
    retitleEditor(window, tmpl);
}

void bringToFront(HWND window, PrintTemplate* tmpl) { reorderSelection(window, tmpl, true); }
void sendToBack(HWND window, PrintTemplate* tmpl) { reorderSelection(window, tmpl, false); }

// Searches the open MDI child windows for sheets of the given game system, ignoring case. With
// none it shows a message and returns null, a single sheet is returned without asking, and only
// two or more bring up the dialog.
Sheet* chooseOpenCharsheet(HWND owner, const char* title, int helpContext, const char* gameSystem)
{
    std::vector<Sheet*> sheets;
    for (HWND child = appState.mdiClient ? GetWindow(appState.mdiClient, GW_CHILD) : nullptr; child;
         child = GetWindow(child, GW_HWNDNEXT)) {
        char name[64] = "";
        if (!GetClassNameA(child, name, sizeof name) || lstrcmpiA(name, kCharsheetClassName) != 0)
            continue;
        Sheet* sheet = getWindowSheet(child);
        // Several windows can show the same sheet, so a sheet already in the list is not added
        // again; otherwise one sheet in two windows would bring up a pointless choice.
        if (sheet && lstrcmpiA(sheet->gameSystemName, gameSystem) == 0 &&
            std::find(sheets.begin(), sheets.end(), sheet) == sheets.end())
            sheets.push_back(sheet);
    }
    if (sheets.empty()) {
        showMessageBox(owner, "No Character Sheets Open", MB_OK | MB_ICONEXCLAMATION,
                       "No character sheets using the %s game system are currently open.", gameSystem);
        return nullptr;
    }
    if (sheets.size() == 1)
        return sheets.front();
    return runChooseSheetDialog(owner, title, helpContext, sheets);
}

void printSheetFromEditor(HWND window, PrintTemplate* tmpl, Sheet* sheet) { runFromEditor(window, tmpl, sheet, false); }
void printFromEditor(HWND window, PrintTemplate* tmpl) { runFromEditor(window, tmpl, nullptr, false); }
void previewFromEditor(HWND window, PrintTemplate* tmpl) { runFromEditor(window, tmpl, nullptr, true); }

void printUsingCommand(HWND window)
{
    if (PrintTemplate* tmpl = commandTemplate(window)) {
        endTextEdit(window);
        printFromEditor(window, tmpl);
    }
}

void previewUsingCommand(HWND window)
{
    if (PrintTemplate* tmpl = commandTemplate(window)) {
        endTextEdit(window);
        previewFromEditor(window, tmpl);
    }
}

void templateInfoCommand(HWND window)
{
    PrintTemplate* tmpl = commandTemplate(window);
    if (!tmpl)
        return;
    endTextEdit(window);
    editTemplateInfo(window, tmpl);
    // The page size may have been changed in the dialog, so the geometry is worked out again
    // before the repaint.
    computeEditorPageGeometry(window, tmpl);
    InvalidateRect(window, nullptr, TRUE);
}

void newPageCommand(HWND window)
{
    PrintTemplate* tmpl = commandTemplate(window);
    if (!tmpl)
        return;
    endTextEdit(window);
    // The new page goes directly after the current one, and the editor moves to it only if it
    // could be added.
    int at = tmpl->currentPageIndex + 1;
    if (addTemplatePage(window, tmpl, at))
        setCurrentPage(window, tmpl, at);
}

void pagesCommand(HWND window)
{
    PrintTemplate* tmpl = commandTemplate(window);
    if (!tmpl)
        return;
    endTextEdit(window);
    // Objects selected on a page the list may delete or leave must not stay selected.
    selectAllObjects(window, tmpl, false);
    int chosen = runTemplatePagesDialog(window, tmpl);
    setCurrentPage(window, tmpl, chosen);
    // Repeated here because setCurrentPage does nothing for an index out of range, while the
    // dialog may still have changed the pages.
    InvalidateRect(window, nullptr, TRUE);
    retitleEditor(window, tmpl);
}

void editPageCommand(HWND window)
{
    if (PrintTemplate* tmpl = commandTemplate(window)) {
        endTextEdit(window);
        editCurrentPage(window, tmpl);
    }
}

void nextPageCommand(HWND window) { stepPage(window, 1); }
void previousPageCommand(HWND window) { stepPage(window, -1); }

void bringToFrontCommand(HWND window)
{
    if (PrintTemplate* tmpl = commandTemplate(window)) {
        tmpl->flags |= TEMPLATE_MODIFIED;
        bringToFront(window, tmpl);
    }
}

void sendToBackCommand(HWND window)
{
    if (PrintTemplate* tmpl = commandTemplate(window)) {
        tmpl->flags |= TEMPLATE_MODIFIED;
        sendToBack(window, tmpl);
    }
}

bool oneObjectSelected(HWND window) { return selectedCount(window) == 1; }
bool objectsSelected(HWND window) { return selectedCount(window) > 0; }
bool oneTextBoxSelected(HWND window)
{
    PrintTemplate* tmpl = editorTemplate(window);
    int index = 0;
    // The object is looked up only when exactly one is selected, so the first selected object is
    // also the only one.
    TemplateObject* object = tmpl && selectedCount(window) == 1 ? firstSelectedObject(tmpl, &index) : nullptr;
    return object && object->kind == TOBJ_TEXTBOX;
}
