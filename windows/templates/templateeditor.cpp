/*
 * Runs the MDI child window in which a print template is drawn and edited. openEditorWindow hands
 * a template to a new window, and onCreate stores it, with an EditorView, in the window's extra
 * bytes. From then on printTemplateWndProc fetches both for its messages, offers them to the mouse
 * code first and sends menu ids through kEditorCommands. Page geometry is worked out in screen
 * pixels, so painting, scrolling and the edit box share one coordinate system shifted by
 * tmpl->scroll. Text being typed lives in a child edit control until endTextEdit commits it, which
 * must happen before the template is saved or freed.
 */
#include "windows/templates/templateeditor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/printtemplatefile.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/paths.h"
#include "windows/frame/frame.h"
#include "windows/frame/framebars.h"
#include "windows/frame/recentfiles.h"
#include "windows/frame/statusbar.h"
#include "windows/frame/tipswindow.h"
#include "windows/frame/windowmenu.h"
#include "windows/gamesystems/setgamesystemdialog.h"
#include "windows/printing/printers.h"
#include "windows/printing/templatedraw.h"
#include "windows/printing/templatepages.h"
#include "windows/printing/textfont.h"
#include "windows/selectitem/selectitemcommand.h"
#include "windows/templates/templatealign.h"
#include "windows/templates/templateclipboard.h"
#include "windows/templates/templatecommands.h"
#include "windows/templates/templateformats.h"
#include "windows/templates/templatemouse.h"
#include "windows/templates/templateobjectdialogs.h"
#include "windows/templates/templateregions.h"
#include "windows/templates/templateruler.h"

namespace {

constexpr int kHelpContext = 125;
// Zero-based position of the submenu that receives the list of open MDI windows, so inserting a
// menu before it in the resource means changing this number.
constexpr int kWindowMenuIndex = 8;
constexpr int kLineStep = 8;
// Byte offsets into the window's extra bytes. The class reserves exactly two LONG_PTRs for them,
// so a third slot needs a larger cbWndExtra in registerPrintTemplateEditorClass.
constexpr int kTemplateSlot = 0;
constexpr int kViewSlot = sizeof(LONG_PTR);

// What the window keeps beside its template.
struct EditorView {
    // Null while no text is being edited; the other functions take this as the test for an open
    // edit.
    HWND textEdit = nullptr;
    // Owned here and deleted by closeTextEdit, after the edit control that uses it is gone.
    HFONT textEditFont = nullptr;
    // Borrowed from the template, which owns it. It is set and cleared together with textEdit.
    TemplateObject* editedObject = nullptr;
    // The furthest scroll position in pixels. setEditorScrollRanges keeps both at 0 or more, which
    // the clamp in scrollTo relies on.
    int vScrollMax = 0, hScrollMax = 0;
    bool vScrollOn = false, hScrollOn = false;
    PageMetrics printerMetrics{};
    // The printable area in page pixels, before scrolling; paintEditor draws it as a light gray
    // frame.
    RECT paperRect{};
    int pageWidthPixels = 0, pageHeightPixels = 0;
    bool toldNoPrinter = false;
    std::string printingNotice;   // shown in place of the page while printing from here
};

// Loaded once, on the first activation of an editor, and shared by the editor windows until
// freePrintTemplateMenu destroys it.
HMENU editorMenu = nullptr;

// Meaningful only for windows of the editor class, since another class may keep something else at
// this offset. Callers that may receive a foreign window test isEditorWindow first.
EditorView* viewOf(HWND window) { return reinterpret_cast<EditorView*>(GetWindowLongPtrA(window, kViewSlot)); }

bool isEditorWindow(HWND window)
{
    char name[64];
    return window && GetClassNameA(window, name, sizeof name) && lstrcmpiA(name, kPrintTemplateClassName) == 0;
}

// Null before WM_CREATE has been handled and again once onDestroy has cleared the slot.
PrintTemplate* templateOf(HWND window)
{
    return reinterpret_cast<PrintTemplate*>(GetWindowLongPtrA(window, kTemplateSlot));
}

void markModified(PrintTemplate* tmpl) { tmpl->flags |= TEMPLATE_MODIFIED; }

// A sheet of paper when no printer can tell one: A4 where the locale measures in
// metric, else Letter, a quarter inch unprintable on each side, in twips.
PageMetrics defaultPaper(bool landscape)
{
    // Preset to "1" so that a failed locale query leads to Letter.
    char measure[4] = "1";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, sizeof measure);
    int width = measure[0] == '0' ? 11906 : 12240, height = measure[0] == '0' ? 16838 : 15840;
    if (landscape)
        std::swap(width, height);
    PageMetrics m{};
    // A resolution of 1440 dots an inch makes one device unit one twip, so
    // computeEditorPageGeometry can treat this sheet like a real printer's metrics.
    m.resolutionX = m.resolutionY = 1440;
    m.physicalWidth = width;
    m.physicalHeight = height;
    m.printableOffsetX = m.printableOffsetY = 360;
    // The margin of 360 is taken off both sides: Letter gives 12240 - 720 = 11520 printable twips
    // across.
    m.printableWidth = width - 720;
    m.printableHeight = height - 720;
    return m;
}

void screenResolution(HWND window, int* x, int* y)
{
    HDC dc = GetDC(window);
    *x = GetDeviceCaps(dc, LOGPIXELSX);
    *y = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
}

// Moves the view to a position, limited to the bar's range. Going from 100 to 130 gives a delta of
// 30, so the contents move 30 pixels up or left, and only the uncovered strip needs painting.
void scrollTo(HWND window, PrintTemplate* tmpl, int bar, int position)
{
    EditorView* view = viewOf(window);
    int maximum = bar == SB_HORZ ? view->hScrollMax : view->vScrollMax;
    position = std::clamp(position, 0, maximum);
    LONG& current = bar == SB_HORZ ? tmpl->scroll.x : tmpl->scroll.y;
    int delta = position - current;
    if (delta == 0)
        return;
    // Stored before the window is scrolled and updated, because paintEditor takes its origin from
    // tmpl->scroll and would otherwise draw the uncovered strip at the old offset.
    current = position;
    // Without a rectangle ScrollWindow moves child windows as well, so an open edit box stays over
    // its text.
    if (bar == SB_HORZ)
        ScrollWindow(window, -delta, 0, nullptr, nullptr);
    else
        ScrollWindow(window, 0, -delta, nullptr, nullptr);
    SetScrollPos(window, bar, position, TRUE);
    UpdateWindow(window);
}

void onScroll(HWND window, PrintTemplate* tmpl, int bar, int code, int thumb)
{
    RECT client;
    GetClientRect(window, &client);
    // A page step leaves 16 pixels of the old view visible: a client height of 400 scrolls by 384.
    int pageStep = (bar == SB_HORZ ? client.right : client.bottom) - 16;
    int current = bar == SB_HORZ ? tmpl->scroll.x : tmpl->scroll.y;
    int maximum = bar == SB_HORZ ? viewOf(window)->hScrollMax : viewOf(window)->vScrollMax;
    int target;
    // Targets may fall outside the range here, as scrollTo limits them. Codes not listed, such as
    // the end of a scroll, change nothing because tracking has already moved the view.
    switch (code) {
    case SB_LINEUP: target = current - kLineStep; break;
    case SB_LINEDOWN: target = current + kLineStep; break;
    case SB_PAGEUP: target = current - pageStep; break;
    case SB_PAGEDOWN: target = current + pageStep; break;
    case SB_THUMBTRACK: target = thumb; break;
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = maximum; break;
    default: return;
    }
    scrollTo(window, tmpl, bar, target);
}

void paintNotice(HWND window, HDC dc, const std::string& notice)
{
    if (notice.empty())
        return;
    RECT r;
    GetClientRect(window, &r);
    // The notice is set in by 100 pixels on each side only if at least 100 by 100 remain. A client
    // of 350 by 320 leaves 150 by 120 and is inset; one 280 wide would leave 80, so the full
    // client area is used.
    RECT inner = r;
    InflateRect(&inner, -100, -100);
    if (inner.right - inner.left >= 100 && inner.bottom - inner.top >= 100)
        r = inner;
    HFONT font = CreateFontA(-8, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ old = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, notice.c_str(), -1, &r, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    // The font has to be out of the device context before it can be deleted, and the stock font
    // used as a fallback is not deleted.
    SelectObject(dc, old);
    if (font)
        DeleteObject(font);
}

// Paints the part of the page that needs it: the printable frame, the background pages, the
// objects in array order and then the selection handles. While the template prints from this
// window, the notice replaces all of that.
void paintEditor(HWND window, PrintTemplate* tmpl)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    EditorView* view = viewOf(window);
    if (tmpl->flags & TEMPLATE_PRINTING_FROM_EDITOR) {
        paintNotice(window, dc, view->printingNotice);
        // BeginPaint and EndPaint are needed on this path too; without them the area stays invalid
        // and WM_PAINT keeps coming.
        EndPaint(window, &ps);
        return;
    }
    // Lets the drawing code use page coordinates. The paint rectangle arrives in client
    // coordinates, so it is shifted to match: with scroll.y at 100, a top of 20 becomes 120.
    SetWindowOrgEx(dc, tmpl->scroll.x, tmpl->scroll.y, nullptr);
    RECT update = ps.rcPaint;
    OffsetRect(&update, tmpl->scroll.x, tmpl->scroll.y);
    FrameRect(dc, &view->paperRect, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    if (TemplatePage* page = tmpl->currentPage) {
        RECT meet;
        {
            TemplateDrawScope scope(dc);
            drawBackgroundPages(tmpl, page, dc, nullptr, &update);
            for (TemplateObject* object : page->objects)
                if (IntersectRect(&meet, &object->extent, &update))
                    drawObject(tmpl, dc, nullptr, object, true);
        }
        // Handles get a pass of their own after the objects, so that an object later in the array
        // can't cover the handles of an earlier one.
        for (TemplateObject* object : page->objects)
            if ((object->state & OBJECT_SELECTED) && IntersectRect(&meet, &object->extent, &update))
                drawObjHandles(dc, object);
    }
    EndPaint(window, &ps);
}

// Tab moves a single selection to the next object (Shift: the previous), wrapping.
void cycleSelection(HWND window, PrintTemplate* tmpl, bool backwards)
{
    TemplatePage* page = tmpl->currentPage;
    if (!page || page->selectedCount != 1)
        return;
    int index = 0;
    TemplateObject* object = firstSelectedObject(tmpl, &index);
    if (!object)
        return;
    // The old object is deselected before the next is selected, keeping the selection at one. With
    // a single object on the page, it is simply selected again.
    selectObject(window, tmpl, object, false);
    int count = page->count();
    // Adding count before subtracting keeps the index from going negative: in a page of 5, going
    // back from 0 gives (0 + 5 - 1) % 5 = 4.
    int next = backwards ? (index + count - 1) % count : (index + 1) % count;
    selectObject(window, tmpl, page->objects[next], true);
}

// Arrow keys move the selected objects by 1 if there are any and scroll the page otherwise;
// without a selection, left and right scroll by a page step but up and down by a line step.
void onKeyDown(HWND window, PrintTemplate* tmpl, UINT key)
{
    bool selection = tmpl->currentPage && tmpl->currentPage->selectedCount > 0;
    auto moveBy = [&](int dx, int dy) {
        markModified(tmpl);
        // Invalidated before the move, while the objects still have their old positions, so that
        // the places they leave are repainted.
        invalidateSelection(window, tmpl);
        moveSelection(window, tmpl, dx, dy, false);
    };
    switch (key) {
    case VK_TAB: cycleSelection(window, tmpl, GetKeyState(VK_SHIFT) < 0); break;
    case VK_PRIOR: onScroll(window, tmpl, SB_VERT, SB_PAGEUP, 0); break;
    case VK_NEXT: onScroll(window, tmpl, SB_VERT, SB_PAGEDOWN, 0); break;
    case VK_HOME: onScroll(window, tmpl, SB_VERT, SB_TOP, 0); break;
    case VK_END: onScroll(window, tmpl, SB_VERT, SB_BOTTOM, 0); break;
    case VK_LEFT:
        if (selection)
            moveBy(-1, 0);
        else
            onScroll(window, tmpl, SB_HORZ, SB_PAGEUP, 0);
        break;
    case VK_RIGHT:
        if (selection)
            moveBy(1, 0);
        else
            onScroll(window, tmpl, SB_HORZ, SB_PAGEDOWN, 0);
        break;
    case VK_UP:
        if (selection)
            moveBy(0, -1);
        else
            onScroll(window, tmpl, SB_VERT, SB_LINEUP, 0);
        break;
    case VK_DOWN:
        if (selection)
            moveBy(0, 1);
        else
            onScroll(window, tmpl, SB_VERT, SB_LINEDOWN, 0);
        break;
    // Sent as a menu command so that the key follows the same path through kEditorCommands as the
    // Clear menu item.
    case VK_DELETE: SendMessageA(window, WM_COMMAND, IDM_CLEAR, 0); break;
    default: break;
    }
}

void installEditorMenu()
{
    if (!editorMenu)
        editorMenu = LoadMenuA(appInstance(), "KTXPTEMP");
    if (!appState.mdiClient || !editorMenu)
        return;
    // The submenu passed along is where the MDI client lists its open windows.
    SendMessageA(appState.mdiClient, WM_MDISETMENU, (WPARAM)editorMenu,
                 (LPARAM)GetSubMenu(editorMenu, kWindowMenuIndex));
}

// WM_MDIACTIVATE reaches both the window losing activation and the one gaining it, and lParam
// names the gaining one in both cases. Comparing it with this window therefore tells which side
// this is.
void onActivate(HWND window, HWND activating)
{
    if (activating == window) {
        installEditorMenu();
        if (frameResources.printAccel)
            appState.currentAccelerators = frameResources.printAccel;
        setTipContext(IDT_TIP_PRINT_TEMPLATE, kHelpContext);
        setStatusHelpId(IDS_STATUS_DEFAULT);
    } else {
        // Another editor puts its own menu up when it is activated next.
        restoreFrameMenu(activating);
        resetStatusContext();
        if (frameResources.frameAccel)
            appState.currentAccelerators = frameResources.frameAccel;
    }
    // Setting an MDI menu doesn't redraw the menu bar by itself.
    if (appState.frameWindow)
        DrawMenuBar(appState.frameWindow);
}

// Returns false if the template was not saved, which mayClose takes as a reason to keep the window
// open. An untitled template asks for a name even on a plain Save.
bool saveTemplate(HWND window, PrintTemplate* tmpl, bool askName)
{
    // Text still in the edit box is not yet in the template and would be left out of the saved
    // file.
    endTextEdit(window);
    if (!savePrintTemplate(window, tmpl, askName || (tmpl->flags & TEMPLATE_UNTITLED)))
        return false;
    retitleEditor(window, tmpl);
    return true;
}

// 1 closes, 0 stays open.
int mayClose(HWND window, PrintTemplate* tmpl)
{
    endTextEdit(window);
    if (tmpl->flags & TEMPLATE_MODIFIED) {
        switch (showMessageId(MB_YESNOCANCEL | MB_ICONQUESTION, IDS_SAVE_CHANGES, tmpl->title)) {
        case IDYES:
            if (!saveTemplate(window, tmpl, false))
                return 0;
            break;
        case IDNO: return 1;
        default: return 0;
        }
    }
    // A template that has never been in a file has an empty path and nothing to list.
    if (tmpl->path[0])
        addRecentFile(tmpl->path);
    return 1;
}

void saveCommand(HWND window) { saveTemplate(window, templateOf(window), false); }
void saveAsCommand(HWND window) { saveTemplate(window, templateOf(window), true); }
void selectAllCommand(HWND window) { selectAllObjects(window, templateOf(window), true); }
bool hasObjects(HWND window)
{
    PrintTemplate* tmpl = templateOf(window);
    return tmpl && tmpl->currentPage && tmpl->currentPage->count() > 0;
}

// A row gives the menu id, the function to run, a test for whether it may run and a test for its
// check mark; a null test means there is none. The functions receive just the window, so the
// formatting commands carry their id as a template argument, which gives each id its own instance.
const Command kEditorCommands[] = {
    {IDM_FILE_SAVE, saveCommand, nullptr, nullptr},
    {IDM_SAVE_AS, saveAsCommand, nullptr, nullptr},
    {IDM_SELECT_ALL, selectAllCommand, hasObjects, nullptr},
    {IDM_PT_CURSOR_TOOL, cursorToolCommand, nullptr, isCursorToolCommand},
    {IDM_PT_RECTANGLE, rectangleToolCommand, nullptr, isRectangleToolCommand},
    {IDM_PT_ROUNDED_RECTANGLE, roundRectToolCommand, nullptr, isRoundRectToolCommand},
    {IDM_PT_ELLIPSE, ellipseToolCommand, nullptr, isEllipseToolCommand},
    {IDM_PT_LINE, lineToolCommand, nullptr, isLineToolCommand},
    {IDM_PT_HORIZONTAL_LINE, hLineToolCommand, nullptr, isHLineToolCommand},
    {IDM_PT_VERTICAL_LINE, vLineToolCommand, nullptr, isVLineToolCommand},
    {IDM_PT_TEXT_LABEL, textToolCommand, nullptr, isTextToolCommand},
    {IDM_PT_TEXT_EXPANDED, textBoxToolCommand, nullptr, isTextBoxToolCommand},
    {IDM_PT_SNAP_TO_GRID, snapToGridCommand, nullptr, snapToGridOn},
    {IDM_PT_SHOW_RULERS, showRulersCommand, nullptr, showRulersOn},
    {IDM_PRINT_TEMPLATE, printUsingCommand, nullptr, nullptr},
    {IDM_PRINT_PREVIEW_TEMPLATE, previewUsingCommand, nullptr, nullptr},
    {IDM_PT_TEMPLATE_INFO, templateInfoCommand, nullptr, nullptr},
    {IDM_PT_NEW_PAGE, newPageCommand, nullptr, nullptr},
    {IDM_PT_PAGES, pagesCommand, nullptr, nullptr},
    {IDM_PT_EDIT_PAGE, editPageCommand, nullptr, nullptr},
    {IDM_PT_NEXT_PAGE, nextPageCommand, nullptr, nullptr},
    {IDM_PT_PREVIOUS_PAGE, previousPageCommand, nullptr, nullptr},
    {IDM_PT_BRING_TO_FRONT, bringToFrontCommand, objectsSelected, nullptr},
    {IDM_PT_SEND_TO_BACK, sendToBackCommand, objectsSelected, nullptr},
    {IDM_PT_COPY_FORMATS, formatCommand<IDM_PT_COPY_FORMATS>, oneObjectSelected, nullptr},
    {IDM_PT_PASTE_FORMATS, formatCommand<IDM_PT_PASTE_FORMATS>, objectsSelected, nullptr},
    {IDM_PT_LINK, formatCommand<IDM_PT_LINK>, oneTextBoxSelected, nullptr},
    {IDM_PT_PLAIN, formatCommand<IDM_PT_PLAIN>, nullptr, formatChecked<IDM_PT_PLAIN>},
    {IDM_PT_BOLD, formatCommand<IDM_PT_BOLD>, nullptr, formatChecked<IDM_PT_BOLD>},
    {IDM_PT_ITALIC, formatCommand<IDM_PT_ITALIC>, nullptr, formatChecked<IDM_PT_ITALIC>},
    {IDM_PT_UNDERLINE, formatCommand<IDM_PT_UNDERLINE>, nullptr, formatChecked<IDM_PT_UNDERLINE>},
    {IDM_PT_ALIGN_TEXT_LEFT, formatCommand<IDM_PT_ALIGN_TEXT_LEFT>, nullptr, formatChecked<IDM_PT_ALIGN_TEXT_LEFT>},
    {IDM_PT_ALIGN_TEXT_CENTER, formatCommand<IDM_PT_ALIGN_TEXT_CENTER>, nullptr,
     formatChecked<IDM_PT_ALIGN_TEXT_CENTER>},
    {IDM_PT_ALIGN_TEXT_RIGHT, formatCommand<IDM_PT_ALIGN_TEXT_RIGHT>, nullptr, formatChecked<IDM_PT_ALIGN_TEXT_RIGHT>},
    {IDM_PT_JUSTIFIED, formatCommand<IDM_PT_JUSTIFIED>, nullptr, formatChecked<IDM_PT_JUSTIFIED>},
    {IDM_PT_FONT, formatCommand<IDM_PT_FONT>, nullptr, nullptr},
    {IDM_PT_TEXT_PROPERTIES, formatCommand<IDM_PT_TEXT_PROPERTIES>, nullptr, nullptr},
    {IDM_PT_SIZE_6, formatCommand<IDM_PT_SIZE_6>, nullptr, formatChecked<IDM_PT_SIZE_6>},
    {IDM_PT_SIZE_8, formatCommand<IDM_PT_SIZE_8>, nullptr, formatChecked<IDM_PT_SIZE_8>},
    {IDM_PT_SIZE_9, formatCommand<IDM_PT_SIZE_9>, nullptr, formatChecked<IDM_PT_SIZE_9>},
    {IDM_PT_SIZE_10, formatCommand<IDM_PT_SIZE_10>, nullptr, formatChecked<IDM_PT_SIZE_10>},
    {IDM_PT_SIZE_12, formatCommand<IDM_PT_SIZE_12>, nullptr, formatChecked<IDM_PT_SIZE_12>},
    {IDM_PT_SIZE_14, formatCommand<IDM_PT_SIZE_14>, nullptr, formatChecked<IDM_PT_SIZE_14>},
    {IDM_PT_SIZE_16, formatCommand<IDM_PT_SIZE_16>, nullptr, formatChecked<IDM_PT_SIZE_16>},
    {IDM_PT_SIZE_20, formatCommand<IDM_PT_SIZE_20>, nullptr, formatChecked<IDM_PT_SIZE_20>},
    {IDM_PT_SIZE_24, formatCommand<IDM_PT_SIZE_24>, nullptr, formatChecked<IDM_PT_SIZE_24>},
    {IDM_PT_SIZE_28, formatCommand<IDM_PT_SIZE_28>, nullptr, formatChecked<IDM_PT_SIZE_28>},
    {IDM_PT_FRAMED, formatCommand<IDM_PT_FRAMED>, nullptr, formatChecked<IDM_PT_FRAMED>},
    {IDM_PT_FILLED, formatCommand<IDM_PT_FILLED>, nullptr, formatChecked<IDM_PT_FILLED>},
    {IDM_PT_RULED, formatCommand<IDM_PT_RULED>, nullptr, formatChecked<IDM_PT_RULED>},
    {IDM_PT_LINE_COLOR, formatCommand<IDM_PT_LINE_COLOR>, nullptr, nullptr},
    {IDM_PT_FILL_COLOR, formatCommand<IDM_PT_FILL_COLOR>, nullptr, nullptr},
    {IDM_PT_HAIRLINE, formatCommand<IDM_PT_HAIRLINE>, nullptr, formatChecked<IDM_PT_HAIRLINE>},
    {IDM_PT_LINE_1, formatCommand<IDM_PT_LINE_1>, nullptr, formatChecked<IDM_PT_LINE_1>},
    {IDM_PT_LINE_2, formatCommand<IDM_PT_LINE_2>, nullptr, formatChecked<IDM_PT_LINE_2>},
    {IDM_PT_LINE_3, formatCommand<IDM_PT_LINE_3>, nullptr, formatChecked<IDM_PT_LINE_3>},
    {IDM_PT_LINE_4, formatCommand<IDM_PT_LINE_4>, nullptr, formatChecked<IDM_PT_LINE_4>},
    {IDM_PT_LINE_8, formatCommand<IDM_PT_LINE_8>, nullptr, formatChecked<IDM_PT_LINE_8>},
    {IDM_PT_LINE_OTHER, formatCommand<IDM_PT_LINE_OTHER>, nullptr, formatChecked<IDM_PT_LINE_OTHER>},
    {IDM_PT_SIZE_OTHER, formatCommand<IDM_PT_SIZE_OTHER>, nullptr, formatChecked<IDM_PT_SIZE_OTHER>},
    {IDM_PT_CELL_LINES, formatCommand<IDM_PT_CELL_LINES>, nullptr, nullptr},
    {IDM_PT_FONT_FACE, formatCommand<IDM_PT_FONT_FACE>, nullptr, nullptr},
    {IDM_CUT, templateCutCommand, templateHasSelection, nullptr},
    {IDM_COPY, templateCopyCommand, templateHasSelection, nullptr},
    {IDM_PASTE, templatePasteCommand, nullptr, nullptr},
    {IDM_CLEAR, templateClearCommand, templateHasSelection, nullptr},
    {IDM_PT_DUPLICATE, templateDuplicateCommand, templateHasSelectedObject, nullptr},
    {IDM_PT_EDIT_OBJECT, editObjectCommand, hasOneSelectedObject, nullptr},
    {IDM_ALIGN_LEFT, alignLeftCommand, canArrangeObjects, nullptr},
    {IDM_ALIGN_RIGHT, alignRightCommand, canArrangeObjects, nullptr},
    {IDM_ALIGN_TOP, alignTopCommand, canArrangeObjects, nullptr},
    {IDM_ALIGN_BOTTOM, alignBottomCommand, canArrangeObjects, nullptr},
    {IDM_CENTER_VERTICALLY, centerVerticallyCommand, canArrangeObjects, nullptr},
    {IDM_CENTER_HORIZONTALLY, centerHorizontallyCommand, canArrangeObjects, nullptr},
    {IDM_SIZE_SHORTEST, sizeShortestCommand, canArrangeObjects, nullptr},
    {IDM_SIZE_TALLEST, sizeTallestCommand, canArrangeObjects, nullptr},
    {IDM_SIZE_NARROWEST, sizeNarrowestCommand, canArrangeObjects, nullptr},
    {IDM_SIZE_WIDEST, sizeWidestCommand, canArrangeObjects, nullptr},
    {IDM_PT_PICTURE, pictureToolCommand, nullptr, isPictureToolCommand},
    {IDM_PT_BITMAP_FILE, bitmapFileToolCommand, nullptr, isBitmapFileToolCommand},
    {IDM_PT_POLYGON, polygonToolCommand, nullptr, isPolygonToolCommand},
};

constexpr std::span<const UnavailableCommand> kEditorUnavailable{};

const UnavailableCommand* findEditorUnavailable(UINT id) { return findUnavailableCommand(kEditorUnavailable, id); }

// Deals with a WM_COMMAND in order of closeness: the edit box's notifications, the editor's own
// commands, the frame's help commands, and last the default MDI handling.
LRESULT onCommand(HWND window, PrintTemplate* tmpl, WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    // Ids from 0xF000 up are system commands, which the default MDI procedure handles.
    if (id > 0xEFFF)
        return DefMDIChildProcA(window, WM_COMMAND, wParam, lParam);
    EditorView* view = viewOf(window);
    // Both the id and the control handle must match. closeTextEdit clears textEdit before
    // destroying the control, so notifications from a dying control don't get in here.
    if (id == kTemplateTextEditId && view->textEdit && (HWND)lParam == view->textEdit) {
        // Typing marks the template; a notification after the focus left commits.
        if (GetFocus() == view->textEdit) {
            if (HIWORD(wParam) == EN_CHANGE)
                markModified(tmpl);
        } else if (HIWORD(wParam) == EN_KILLFOCUS) {
            endTextEdit(window);
        }
        return 0;
    }
    // An id in the table ends here even if runCommand did not run it, so it can't fall through to
    // the frame's handling.
    if (runCommand(kEditorCommands, window, id) || findCommand(kEditorCommands, id))
        return 0;
    if (reportUnavailableCommand(kEditorUnavailable, id))
        return 0;
    if (frameHelpCommand(window, id, lParam))
        return 0;
    return DefMDIChildProcA(window, WM_COMMAND, wParam, lParam);
}

// Makes the window the template's owner and prepares it for the screen: at least one page, a
// current page, a title, and pixel positions for the objects.
void onCreate(HWND window, PrintTemplate* tmpl)
{
    auto* view = new EditorView;
    // The view goes in before the template, because the window procedure takes a template as the
    // sign that the view is there too.
    SetWindowLongPtrA(window, kViewSlot, reinterpret_cast<LONG_PTR>(view));
    SetWindowLongPtrA(window, kTemplateSlot, reinterpret_cast<LONG_PTR>(tmpl));
    if (tmpl->pages.empty()) {
        if (TemplatePage* page = newTemplatePage(tmpl)) {
            page->name = "Page 1";
            tmpl->pages.push_back(page);
        }
    }
    setCurrentPage(tmpl, 0);
    retitleEditor(window, tmpl);
    showPrintTemplateEditorBar(1);
    showCurrentTool();
    int x = 0, y = 0;
    screenResolution(window, &x, &y);
    // Pen widths are held in 1/1440 inch and the division rounds down: a width of 20 at 96 pixels
    // an inch gives 20 * 96 / 1440 = 1 pixel, and a width of 5 gives 0.
    tmpl->defaultStyle.penPixels = (short)(tmpl->defaultStyle.penWidth * x / 1440);
    // Stored before the loop below because boundsToPixels is given only the template and the
    // object, with no window to ask for the resolution.
    tmpl->pixelsPerInchX = x;
    tmpl->pixelsPerInchY = y;
    for (TemplatePage* page : tmpl->pages) {
        for (TemplateObject* object : page->objects) {
            boundsToPixels(tmpl, object);
            updateObjectExtent(nullptr, tmpl, object);
        }
    }
    computeEditorPageGeometry(window, tmpl);
    // Preparing the window is not a change by the user, so the flag is cleared.
    // newPrintTemplateWindow has to set it again for that reason.
    tmpl->flags &= ~TEMPLATE_MODIFIED;
    InvalidateRect(window, nullptr, TRUE);
}

void onDestroy(HWND window)
{
    showPrintTemplateEditorBar(0);
    // The edit is committed and any drag cancelled while the template still exists, since both
    // work on its objects.
    endTextEdit(window);
    cancelTemplateDrag(window);
    PrintTemplate* tmpl = templateOf(window);
    // Cleared before the template is freed, so that messages arriving during the teardown find
    // none and go to the default procedure.
    SetWindowLongPtrA(window, kTemplateSlot, 0);
    if (tmpl) {
        destroyRulerWindow(tmpl);
        freePrintTemplate(tmpl);
    }
    delete viewOf(window);
    SetWindowLongPtrA(window, kViewSlot, 0);
}

LRESULT CALLBACK printTemplateWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // For an MDI child the creation parameter is the MDICREATESTRUCT that openEditorWindow
        // filled in, and its lParam holds the template.
        auto* mdi = reinterpret_cast<MDICREATESTRUCTA*>(create->lpCreateParams);
        onCreate(window, reinterpret_cast<PrintTemplate*>(mdi->lParam));
        return 0;
    }
    PrintTemplate* tmpl = templateOf(window);
    // Some messages arrive before WM_CREATE or after WM_DESTROY, when there is nothing to edit.
    if (!tmpl)
        return DefMDIChildProcA(window, msg, wParam, lParam);
    // The mouse code sees each message first; when it returns true, its result is final and the
    // cases below are not reached.
    if (LRESULT result = 0; handleTemplateMouse(window, tmpl, msg, wParam, lParam, &result))
        return result;
    switch (msg) {
    case WM_PAINT: paintEditor(window, tmpl); return 0;
    case WM_HSCROLL: onScroll(window, tmpl, SB_HORZ, LOWORD(wParam), (short)HIWORD(wParam)); return 0;
    case WM_VSCROLL: onScroll(window, tmpl, SB_VERT, LOWORD(wParam), (short)HIWORD(wParam)); return 0;
    case WM_KEYDOWN: onKeyDown(window, tmpl, (UINT)wParam); return 0;
    case WM_SIZE:
        // The scroll position goes back to 0 below, which would leave an open edit box away from
        // its object.
        endTextEdit(window);
        setEditorScrollRanges(window, tmpl);
        if (tmpl->rulerWindow)
            SendMessageA(tmpl->rulerWindow, WM_USER, 0, 0);
        // Falls through to DefMDIChildProc, which needs WM_SIZE to manage maximized child windows.
        break;
    case WM_COMMAND: return onCommand(window, tmpl, wParam, lParam);
    case kMsgFindUnavailableCommand: {
        UINT id = (UINT)wParam;
        if (const UnavailableCommand* row = findEditorUnavailable(id))
            return (LRESULT)row;
        return (LRESULT)findUnavailableCommand(frameUnavailableCommands(), id);
    }
    case WM_INITMENU:
        updateMenuCommands((HMENU)wParam, kEditorCommands, window);
        greyUnavailableCommands((HMENU)wParam, kEditorUnavailable);
        // The editor keeps no undo of its changes; the shared Edit menu offers it all the same.
        EnableMenuItem((HMENU)wParam, IDM_UNDO, MF_BYCOMMAND | MF_GRAYED);
        return 0;
    case WM_MDIACTIVATE: onActivate(window, (HWND)lParam); return 0;
    case WM_SETFOCUS: closeSelectItemWindowIfCovering(window); return 0;
    case kMsgSettingsChanged:
        computeEditorPageGeometry(window, tmpl);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case kMsgSaveIfModified:
        endTextEdit(window);
        if (tmpl->flags & (TEMPLATE_MODIFIED | TEMPLATE_UNTITLED))
            saveTemplate(window, tmpl, false);
        return 0;
    case WM_CLOSE:
        // An MDI child is destroyed through the client window, so that the client can update its
        // window list and activate another child. onDestroy then frees the template.
        if (mayClose(window, tmpl))
            SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
        return 0;
    case WM_QUERYENDSESSION: return mayClose(window, tmpl);
    case WM_DESTROY: onDestroy(window); return 0;
    default: break;
    }
    return DefMDIChildProcA(window, msg, wParam, lParam);
}

}   // namespace

bool registerPrintTemplateEditorClass()
{
    // The ruler's class comes first since the editor depends on it; finding it already registered
    // is no failure.
    if (!registerRulerClass() && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = printTemplateWndProc;
    // Room for the template and view pointers. Windows zeroes these bytes, which is why templateOf
    // returns null until onCreate has run.
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.hInstance = appInstance();
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = kPrintTemplateClassName;
    return RegisterClassA(&wc) != 0;
}

// Takes ownership of the template. On success the window frees it when destroyed; if no window can
// be made it is freed here, so after a null result the caller must not use it again.
HWND openEditorWindow(PrintTemplate* tmpl, const char* title)
{
    if (!appState.mdiClient) {
        freePrintTemplate(tmpl);
        return nullptr;
    }
    MDICREATESTRUCTA mdi{};
    mdi.szClass = kPrintTemplateClassName;
    mdi.szTitle = title ? title : "";
    mdi.hOwner = appInstance();
    mdi.x = mdi.y = mdi.cx = mdi.cy = CW_USEDEFAULT;
    // Clipping the children keeps the page's repaint off the ruler and the edit box.
    mdi.style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_HSCROLL |
                WS_VSCROLL | WS_CLIPCHILDREN;
    mdi.lParam = reinterpret_cast<LPARAM>(tmpl);
    HWND window = (HWND)SendMessageA(appState.mdiClient, WM_MDICREATE, 0, (LPARAM)&mdi);
    if (!window)
        freePrintTemplate(tmpl);
    else
        SetFocus(window);
    return window;
}

// Returns false both when the file can't be loaded and when the window can't be created. The
// caller's handle is set to null first, so it is defined on each of these paths.
bool openPrintTemplate(const char* path, HWND* window)
{
    if (window)
        *window = nullptr;
    setWaitCursor(1);
    PrintTemplate* tmpl = loadPrintTemplateFile(path);
    setWaitCursor(0);
    if (!tmpl)
        return false;
    std::string title = tmpl->title;
    HWND opened = openEditorWindow(tmpl, title.c_str());
    if (window)
        *window = opened;
    return opened != nullptr;
}

// Opens a window on an empty one-page template. Without a game system it asks for one, suggesting
// the last one used, and cancelling returns null before anything is allocated.
HWND newPrintTemplateWindow(const char* gameSystem)
{
    std::string system = gameSystem ? gameSystem : "";
    if (system.empty()) {
        system = appState.gameSystemName;
        if (runSetGameSystemDialog(appState.frameWindow, &system) != IDOK)
            return nullptr;
    }
    // Leaves room for the terminating zero of the fixed array in the template, so the remembered
    // name and the stored one are the same.
    if (system.size() > sizeof PrintTemplate::gameSystem - 1)
        system.resize(sizeof PrintTemplate::gameSystem - 1);
    appState.gameSystemName = system;
    gameSystem = system.c_str();
    PrintTemplate* tmpl = newPrintTemplate();
    if (!tmpl)
        return nullptr;
    std::string title;
    makeUntitledName(title);
    snprintf(tmpl->title, sizeof tmpl->title, "%s", title.c_str());
    snprintf(tmpl->gameSystem, sizeof tmpl->gameSystem, "%s", gameSystem ? gameSystem : "");
    tmpl->flags = TEMPLATE_MODIFIED | TEMPLATE_UNTITLED;
    tmpl->defaultStyle.flags = STYLE_FRAMED | STYLE_FILLED;
    tmpl->defaultStyle.penWidth = 5;
    tmpl->defaultStyle.lineColor = RGB(0, 0, 0);
    tmpl->defaultStyle.fillColor = RGB(255, 255, 255);
    TextProperties& text = tmpl->defaultTextProps;
    snprintf(text.faceName, sizeof text.faceName, "%s", "Times New Roman");
    text.fontSize = 240;
    text.pitchAndFamily = 18;
    text.textColor = RGB(0, 0, 0);
    text.defaultTab = 720;
    TemplatePage* page = growPageArray(tmpl, 7) ? newTemplatePage(tmpl) : nullptr;
    if (!page) {
        freePrintTemplate(tmpl);
        return nullptr;
    }
    page->name = "Page 1";
    tmpl->pages.push_back(page);
    HWND window = openEditorWindow(tmpl, "");
    // A new template stays modified: closing it asks whether to save it.
    if (PrintTemplate* opened = window ? editorTemplate(window) : nullptr)
        opened->flags |= TEMPLATE_MODIFIED;
    return window;
}

// Can be given a window of another class, for which it returns null; that makes it the way for
// other code to test for an editor and get its template in one step.
PrintTemplate* editorTemplate(HWND window) { return isEditorWindow(window) ? templateOf(window) : nullptr; }

// The page name is added only if there is more than one page, as in "Title: Page 1", and the whole
// is cut at 255 characters.
void retitleEditor(HWND window, PrintTemplate* tmpl)
{
    std::string title = tmpl->title;
    if (tmpl->pageCount() > 1 && tmpl->currentPage)
        title += ": " + tmpl->currentPage->name;
    if (title.size() > 255)
        title.resize(255);
    SetWindowTextA(window, title.c_str());
}

// Works out the page size and printable area in screen pixels from the printer's metrics, then
// resets scrolling. It has to run again when the printer, orientation or form size changes. Letter
// from defaultPaper at 96 pixels an inch gives a page of 816 by 1056 and a printable area from
// (24, 24) to (792, 1032).
void computeEditorPageGeometry(HWND window, PrintTemplate* tmpl)
{
    EditorView* view = viewOf(window);
    bool landscape = (tmpl->flags & TEMPLATE_LANDSCAPE) != 0;
    char message[128] = "";
    PageMetrics m{};
    if (HDC printer = createPrinterDC(landscape, message, sizeof message)) {
        readPageMetrics(printer, &m);
        DeleteDC(printer);
    } else {
        // Without a printer the page is a sheet of the locale's usual paper, so that the
        // editor still has a page to draw on; the reason is told once per window.
        if (!view->toldNoPrinter)
            showMessage("%s", message);
        view->toldNoPrinter = true;
        m = defaultPaper(landscape);
    }
    // A driver that reports no resolution would cause a division by zero below.
    if (m.resolutionX <= 0 || m.resolutionY <= 0)
        m = defaultPaper(landscape);
    view->printerMetrics = m;
    int sx = 0, sy = 0;
    screenResolution(window, &sx, &sy);
    int px = m.resolutionX, py = m.resolutionY;
    RECT& paper = view->paperRect;
    paper.left = m.printableOffsetX * sx / px;
    paper.top = m.printableOffsetY * sy / py;
    // A form size set in the template replaces the printer's sheet, but the printer's right and
    // bottom margins still apply. A form of 7200 by 10080 twips at 96 pixels an inch is 480 by 672
    // pixels; with 24-pixel margins the printable area ends at (456, 648).
    if (tmpl->formWidth > 0 && tmpl->formHeight > 0) {
        view->pageWidthPixels = sx * tmpl->formWidth / 1440;
        view->pageHeightPixels = sy * tmpl->formHeight / 1440;
        paper.right = view->pageWidthPixels - (m.physicalWidth - m.printableWidth - m.printableOffsetX) * sx / px;
        paper.bottom = view->pageHeightPixels - (m.physicalHeight - m.printableHeight - m.printableOffsetY) * sy / py;
    } else {
        view->pageWidthPixels = m.physicalWidth * sx / px;
        view->pageHeightPixels = m.physicalHeight * sy / py;
        paper.right = m.printableWidth * sx / px + paper.left;
        paper.bottom = m.printableHeight * sy / py + paper.top;
    }
    setEditorScrollRanges(window, tmpl);
}

// Sets how far the page can scroll in the present client area and returns to the top left. A page
// 1056 pixels high in a client height of 600 scrolls up to 456; a page that fits gets 0, for which
// Windows hides the bar.
void setEditorScrollRanges(HWND window, PrintTemplate* tmpl)
{
    EditorView* view = viewOf(window);
    if (!view)
        return;
    RECT client;
    GetClientRect(window, &client);
    view->vScrollMax = view->pageHeightPixels - client.bottom;
    view->hScrollMax = view->pageWidthPixels - client.right;
    view->vScrollOn = view->vScrollMax >= 0;
    view->hScrollOn = view->hScrollMax >= 0;
    view->vScrollMax = std::max(view->vScrollMax, 0);
    view->hScrollMax = std::max(view->hScrollMax, 0);
    SetScrollRange(window, SB_VERT, 0, view->vScrollMax, FALSE);
    SetScrollRange(window, SB_HORZ, 0, view->hScrollMax, FALSE);
    tmpl->scroll = {0, 0};
    SetScrollPos(window, SB_VERT, 0, TRUE);
    SetScrollPos(window, SB_HORZ, 0, TRUE);
}

// For a window that isn't an editor, the result is the default-constructed EditorGeometry.
EditorGeometry editorGeometry(HWND window)
{
    EditorGeometry g;
    if (EditorView* view = isEditorWindow(window) ? viewOf(window) : nullptr) {
        g.pageWidth = view->pageWidthPixels;
        g.pageHeight = view->pageHeightPixels;
        g.paper = view->paperRect;
        g.hScrollMax = view->hScrollMax;
        g.vScrollMax = view->vScrollMax;
    }
    return g;
}

// Puts an edit control over a text object, matching its place, alignment, font and tab stops as
// far as a plain control can. Objects of other kinds are ignored. The text returns to the object
// through endTextEdit; closeTextEdit alone drops it.
void beginTextEdit(HWND window, PrintTemplate* tmpl, TemplateObject* object)
{
    EditorView* view = viewOf(window);
    if (!view || !object || (object->kind != TOBJ_TEXT && object->kind != TOBJ_TEXTBOX))
        return;
    // Only one edit can be open at a time, so an earlier one is committed before its fields are
    // reused.
    endTextEdit(window);
    view->editedObject = object;
    RECT r = object->pixelRect;
    if (object->style.flags & STYLE_FRAMED) {
        // Keeps the control inside the frame: a pen of 4 pixels insets it by 4 / 2 + 1 = 3.
        int shrink = object->style.penPixels / 2 + 1;
        InflateRect(&r, -shrink, -shrink);
    }
    const TextProperties& props = object->textProps;
    // The control can't show turned text, so for a quarter turn either way the rectangle's width
    // and height are exchanged around its top left corner: 20 by 100 becomes 100 by 20.
    if (props.orientation == 900 || props.orientation == 2700)
        r = {r.left, r.top, r.left + (r.bottom - r.top), r.top + (r.right - r.left)};
    // Page coordinates become client coordinates, the reverse of the shift in paintEditor.
    OffsetRect(&r, -tmpl->scroll.x, -tmpl->scroll.y);
    DWORD align = props.alignment == 1 ? ES_RIGHT : props.alignment == 2 ? ES_CENTER : ES_LEFT;
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_CLIPSIBLINGS | ES_MULTILINE | ES_AUTOVSCROLL | align,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, window,
                                (HMENU)(INT_PTR)kTemplateTextEditId, appInstance(), nullptr);
    if (!edit) {
        view->editedObject = nullptr;
        showMessage("Couldn't create edit box");
        return;
    }
    view->textEdit = edit;
    SetWindowTextA(edit, object->text.c_str());
    SendMessageA(edit, EM_LIMITTEXT, 5000, 0);
    TextProperties upright = props;
    upright.orientation = 0;
    HDC dc = GetDC(window);
    view->textEditFont = createTextFont(dc, &upright, false);
    int height = 0, average = 0;
    HGDIOBJ old = SelectObject(dc, view->textEditFont ? (HGDIOBJ)view->textEditFont : GetStockObject(SYSTEM_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    height = tm.tmHeight;
    average = tm.tmAveCharWidth;
    SelectObject(dc, old);
    int ppi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(window, dc);
    if (view->textEditFont)
        SendMessageA(edit, WM_SETFONT, (WPARAM)view->textEditFont, FALSE);
    // EM_SETTABSTOPS counts in quarters of the dialog base width. A tab at 720 twips on a 96-pixel
    // screen is 48 pixels; with a base width of 8 that is 48 * 4 / 8 = 24 units.
    int baseUnit = std::max(1, (int)LOWORD(GetDialogBaseUnits()));
    std::vector<INT> tabs;
    if (props.tabCount > 0 && props.tabs)
        for (int i = 0; i < props.tabCount; i++)
            tabs.push_back(props.tabs[i].position * ppi / 1440 * 4 / baseUnit);
    else
        tabs.push_back((props.defaultTab > 0 ? props.defaultTab : 720) * ppi / 1440 * 4 / baseUnit);
    // A single value sets stops at that interval throughout, which is how the default tab takes
    // effect.
    SendMessageA(edit, EM_SETTABSTOPS, tabs.size(), (LPARAM)tabs.data());
    ShowWindow(edit, SW_SHOW);
    SetFocus(edit);
    int width = r.right - r.left, tall = r.bottom - r.top;
    // A small object still gets room for five average characters and one line. With characters 7
    // wide and 16 high, a 30 by 10 box grows to 35 by 16.
    if (width < 5 * average || tall < height)
        SetWindowPos(edit, nullptr, 0, 0, std::max(width, 5 * average), std::max(tall, height),
                     SWP_NOMOVE | SWP_NOZORDER);
}

// Commits the typed text to its object and closes the control; without an open edit it does
// nothing, so callers needn't check first. It doesn't set the modified flag, which typing has
// already done through EN_CHANGE.
void endTextEdit(HWND window)
{
    EditorView* view = viewOf(window);
    if (!view || !view->textEdit)
        return;
    TemplateObject* object = view->editedObject;
    int length = GetWindowTextLengthA(view->textEdit);
    std::string text(length + 1, '\0');
    GetWindowTextA(view->textEdit, text.data(), length + 1);
    // The buffer has a spare place for the terminating zero, and the reported length can exceed
    // the real one, so the string is cut at the first zero.
    text.resize(strlen(text.c_str()));
    if (object) {
        object->text = text;
        // Set even when the text is empty.
        object->hasText = true;
        if (PrintTemplate* tmpl = templateOf(window))
            invalidateObj(window, tmpl, object);
    }
    closeTextEdit(window);
}

// Closes the edit control without saving what was typed; endTextEdit copies the text out before
// coming here.
void closeTextEdit(HWND window)
{
    EditorView* view = viewOf(window);
    if (!view || !view->textEdit)
        return;
    HWND edit = view->textEdit;
    view->textEdit = nullptr;   // its focus change while dying must not commit again
    view->editedObject = nullptr;
    DestroyWindow(edit);
    if (view->textEditFont)
        DeleteObject(view->textEditFont);
    view->textEditFont = nullptr;
}

// Only stores the text. paintEditor shows it while TEMPLATE_PRINTING_FROM_EDITOR is set, so the
// caller must also set that flag and have the window repainted.
void setPrintingNotice(HWND window, const std::string& notice)
{
    if (EditorView* view = isEditorWindow(window) ? viewOf(window) : nullptr)
        view->printingNotice = notice;
}

HWND textEditWindow(HWND window)
{
    EditorView* view = isEditorWindow(window) ? viewOf(window) : nullptr;
    return view ? view->textEdit : nullptr;
}

std::span<const Command> printTemplateCommands() { return kEditorCommands; }
std::span<const UnavailableCommand> printTemplateUnavailableCommands() { return kEditorUnavailable; }

// Destroys the shared menu, after giving the frame its own menu back if the editor's is still
// showing, since the frame would otherwise hold a destroyed handle. Clearing the pointer makes a
// second call do nothing and lets installEditorMenu load the menu again.
void freePrintTemplateMenu()
{
    if (!editorMenu)
        return;
    HWND frame = appState.frameWindow;
    if (frame && IsWindow(frame) && GetMenu(frame) == editorMenu && frameResources.frameMenu)
        SetMenu(frame, frameResources.frameMenu);
    DestroyMenu(editorMenu);
    editorMenu = nullptr;
}
