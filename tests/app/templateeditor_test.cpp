// The print template editor window: opening, the page and its scrolling, keys, closing,
// hit testing and selection, and the mouse creating, moving and sizing objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "model/printtemplatefile.h"
#include "resources/resource.h"
#include "sheetfixture.h"
#include "support/testprinter.h"
#include "windows/frame/frame.h"
#include "windows/frame/framebars.h"
#include "windows/frame/newfiledialog.h"
#include "windows/frame/recentfiles.h"
#include "windows/printing/printers.h"
#include "windows/templates/templateeditor.h"
#include "windows/templates/templatemouse.h"
#include "windows/templates/templateregions.h"
#include "windows/templates/templateruler.h"

namespace {

// Fixture that drives an editor window by sending it messages and then reads the result from the
// template behind it. SetUp fixes what outlives a window: the remembered printer, the current tool
// and the grid preference. A test then opens a window with openEmpty or open, places objects with
// add or draws them with dragMouse, and checks object rectangles, selection state and flags. The
// members window and editor belong together: opening again overwrites both, so pointers taken from
// the earlier template must not be used afterwards.
class TemplateEditor : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        // GTEST_SKIP returns from this function at once, so the lines below do not run on a
        // skipped test. TearDown still runs and therefore must not rely on a window or a template
        // being there.
        if (!installTestPrinter())
            GTEST_SKIP() << "this Wine prefix takes no PostScript printer";
        rememberPrinter(kTestPrinterName, "winspool", "FILE:");
        // The tool is kept outside the window and would carry over from one test to the next. With
        // a drawing tool left on, a press meant to select or move would start a new object.
        setEditorTool(0, IDM_PT_CURSOR_TOOL);
        // With the grid off, the pixel coordinates a test sends come out unchanged in the object
        // rectangles. Tests about snapping switch it on themselves.
        appPreferences.snapToGrid = 0;
    }
    void TearDown() override
    {
        // Put back before the base class takes its part down, so a test that stopped halfway with
        // a drawing tool chosen does not affect the next one.
        setEditorTool(0, IDM_PT_CURSOR_TOOL);
        SheetFixture::TearDown();
    }

    // An editor on an empty one-page template titled t.prt.
    HWND openEmpty(int pages = 1)
    {
        // The template is filled in completely, pages and default pen included, before a window is
        // opened on it, because the title and the current page are taken from the pages.
        PrintTemplate* tmpl = newPrintTemplate();
        strcpy(tmpl->title, "t.prt");
        for (int i = 0; i < pages; i++) {
            TemplatePage* page = newTemplatePage(tmpl);
            page->name = "Page " + std::to_string(i + 1);
            tmpl->pages.push_back(page);
        }
        // Pen widths are in twips, 1440 to the inch: 15 * 96 / 1440 = 1.
        tmpl->defaultStyle.penWidth = 15;   // one pixel at 96 dpi
        window = openEditorWindow(tmpl, "t.prt");
        pumpMessages();
        editor = editorTemplate(window);
        return window;
    }
    // Places an object without the mouse, so neither the current tool nor the selection takes
    // part. Coordinates are editor pixels. The new object goes to the end of the page's list,
    // which puts it above those added earlier.
    TemplateObject* add(int kind, int x1, int y1, int x2, int y2, bool filled = true)
    {
        TemplateObject* object = newTemplateObject(editor, kind);
        object->style.flags = STYLE_FRAMED | (filled ? (DWORD)STYLE_FILLED : 0u);
        object->style.penWidth = 15;
        // Whole-number division: 15 twips give 1 pixel at 96 dpi and still 1 at 120 dpi, where the
        // exact value is 1.25.
        object->style.penPixels = (short)(15 * editor->pixelsPerInchX / 1440);
        editor->currentPage->objects.push_back(object);
        // Comes after the pen is set, since the bounds call also works out the extent, which
        // allows for the pen. A test that changes penPixels later has to call it again.
        setObjectBounds(window, editor, object, x1, y1, x2, y2, false);
        return object;
    }
    // Takes the wanted client size and works out the outer size, which is what SetWindowPos
    // expects. AdjustWindowRectEx leaves no room for scroll bars, so the client area can end up
    // smaller than asked; tests measure it with client() instead of assuming it.
    void resizeClient(int width, int height)
    {
        RECT r = {0, 0, width, height};
        AdjustWindowRectEx(&r, GetWindowLongA(window, GWL_STYLE), FALSE, GetWindowLongA(window, GWL_EXSTYLE));
        SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOMOVE);
        pumpMessages();
    }
    SIZE client()
    {
        RECT r;
        GetClientRect(window, &r);
        return {r.right, r.bottom};
    }
    // SendMessage returns after the window has handled the message, so a test can check the result
    // on the next line without pumping. Coordinates are packed into 16 bits each and are relative
    // to the client area.
    void mouse(UINT msg, int x, int y, WPARAM keys = 0) { SendMessageA(window, msg, keys, MAKELPARAM(x, y)); }
    // Sends a press, a move to the halfway point, a move to the end and the release. The release
    // leaves MK_LBUTTON out because the key state of a button-up message describes the buttons
    // still down. The checks at the end make each test that drags also verify that the capture and
    // the drag mode were given up.
    void dragMouse(int x1, int y1, int x2, int y2, WPARAM keys = 0)
    {
        mouse(WM_LBUTTONDOWN, x1, y1, MK_LBUTTON | keys);
        mouse(WM_MOUSEMOVE, (x1 + x2) / 2, (y1 + y2) / 2, MK_LBUTTON | keys);
        mouse(WM_MOUSEMOVE, x2, y2, MK_LBUTTON | keys);
        mouse(WM_LBUTTONUP, x2, y2, keys);
        EXPECT_EQ(GetCapture(), nullptr) << "the drag let the mouse go";
        EXPECT_EQ(templateDragMode(), DRAG_NONE);
    }
    // The index follows the order of creation: after one add, the first object drawn with a tool
    // is object(1).
    TemplateObject* object(int index) { return editor->currentPage->objects[index]; }
    int count() { return editor->currentPage->count(); }
    static std::string titleOf(HWND w)
    {
        char text[300] = "";
        GetWindowTextA(w, text, sizeof text);
        return text;
    }

    HWND window = nullptr;
    PrintTemplate* editor = nullptr;
};

TEST_F(TemplateEditor, ASavedTemplateOpensWithTheEditorsMenuKeysAndBarAndClosingRecordsIt)
{
    std::string path = samplesPath() + "\\Glasswater\\crew-card.prt";
    window = open(path);
    ASSERT_NE(window, nullptr);
    char cls[64] = "";
    GetClassNameA(window, cls, sizeof cls);
    EXPECT_STREQ(cls, "MdiPrintTemplateChild");
    editor = editorTemplate(window);
    ASSERT_NE(editor, nullptr);
    // Opening must not count as a change, otherwise the WM_CLOSE further down would ask whether to
    // save and this test has no answer prepared.
    EXPECT_FALSE(editor->flags & TEMPLATE_MODIFIED);
    EXPECT_EQ(editor->currentPageIndex, 0);
    EXPECT_EQ(titleOf(window),
              editor->pageCount() > 1 ? "crew-card.prt: " + editor->currentPage->name : std::string("crew-card.prt"));
    // Every object has its screen rectangle.
    for (TemplateObject* o : editor->currentPage->objects)
        EXPECT_GT(o->extent.right, o->extent.left);

    HMENU menu = GetMenu(appState.frameWindow);
    ASSERT_NE(menu, nullptr);
    char text[64] = "";
    // The next to last menu is looked up by position, because a popup has no command id to find it
    // by.
    GetMenuStringA(menu, GetMenuItemCount(menu) - 2, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Window");
    EXPECT_EQ(appState.currentAccelerators, frameResources.printAccel);
    EXPECT_NE(printTemplateEditorBarWindow(), nullptr);

    SendMessageA(window, WM_CLOSE, 0, 0);
    pumpMessages();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(printTemplateEditorBarWindow(), nullptr);
    ASSERT_FALSE(recentFiles().empty());
    std::string shown = path;
    // The samples path may hold forward slashes while the recent list is compared with
    // backslashes, so the expected text is brought to one form first.
    std::replace(shown.begin(), shown.end(), '/', '\\');
    EXPECT_EQ(recentFiles().front(), shown);
    EXPECT_NE(GetMenu(appState.frameWindow), menu) << "the frame has its own menu back";
}

TEST_F(TemplateEditor, FileNewOfAPrintTemplateOpensAnUntitledOnePageTemplate)
{
    newFileCommand(appState.frameWindow, {"PRT", "Glasswater"});
    pumpMessages();
    window = activeMdiChild();
    editor = editorTemplate(window);
    ASSERT_NE(editor, nullptr);
    // rfind with position 0 can match at the start only, so this is a prefix test and whatever
    // follows the word does not matter.
    EXPECT_EQ(titleOf(window).rfind("Untitled", 0), 0u);
    EXPECT_STREQ(editor->gameSystem, "Glasswater");
    ASSERT_EQ(editor->pageCount(), 1);
    EXPECT_EQ(editor->currentPage->name, "Page 1");
    EXPECT_TRUE(editor->flags & TEMPLATE_UNTITLED);
    EXPECT_STREQ(editor->defaultTextProps.faceName, "Times New Roman");
    EXPECT_EQ(editor->defaultTextProps.fontSize, 240);

    // Answering No closes it and records nothing (it has no path).
    DialogSeam seam;
    // The answer has to be queued before WM_CLOSE, since the question comes up while that message
    // is being handled. A pending count of 0 afterwards proves that it was asked.
    seam.expectMessage("has been changed").press(IDNO);
    SendMessageA(window, WM_CLOSE, 0, 0);
    pumpMessages();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(recentFiles().empty());
}

TEST_F(TemplateEditor, AModifiedTemplateStaysOpenOnCancelAndOnNoRecordsNothing)
{
    TempFolder folder;
    std::string path = folder.file("card.prt");
    // Works on a copy, so the shared sample stays as it is whatever happens on closing.
    CopyFileA((samplesPath() + "\\Glasswater\\crew-card.prt").c_str(), path.c_str(), FALSE);
    window = open(path);
    editor = editorTemplate(window);
    ASSERT_NE(editor, nullptr);
    // The flag is set by hand: closing looks at it and does not need an actual edit to ask.
    editor->flags |= TEMPLATE_MODIFIED;
    {
        // The inner block ends this seam before the second one is created, so the two closing
        // attempts have separate scripts and separate pending counts.
        DialogSeam seam;
        seam.expectMessage("File 'card.prt' has been changed.").press(IDCANCEL);
        SendMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(IsWindow(window));
        EXPECT_EQ(seam.pending(), 0u);
    }
    DialogSeam seam;
    seam.expectMessage("has been changed").press(IDNO);
    SendMessageA(window, WM_CLOSE, 0, 0);
    pumpMessages();
    EXPECT_FALSE(IsWindow(window));
    // A close without changes puts the path on the recent list, as the test of the saved template
    // shows. Here the path is just as valid, and it is the answer No that keeps it off.
    EXPECT_TRUE(recentFiles().empty());
}

TEST_F(TemplateEditor, TheTitleNamesTheCurrentPageOnlyWhenThereAreSeveral)
{
    openEmpty(1);
    EXPECT_EQ(titleOf(window), "t.prt");
    // Destroys the child directly instead of sending it WM_CLOSE, so no question about changes can
    // come up before the second template is opened.
    SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
    openEmpty(2);
    EXPECT_EQ(titleOf(window), "t.prt: Page 1");
}

TEST_F(TemplateEditor, ASmallWindowScrollsExactlyToThePageAndEveryResizeGoesBackToTheCorner)
{
    openEmpty();
    resizeClient(300, 200);
    EditorGeometry g = editorGeometry(window);
    // The checks below mean something only if the page is larger than the window in both
    // directions, hence ASSERT.
    ASSERT_GT(g.pageWidth, 300);
    ASSERT_GT(g.pageHeight, 200);
    EXPECT_LT(g.paper.left, g.paper.right);
    EXPECT_LE(g.paper.right, g.pageWidth);
    // Measured after the resize, because scroll bars take their room from the client area. The
    // largest scroll position is the page size less this, which brings the page's far edge exactly
    // to the window's edge.
    SIZE c = client();
    EXPECT_EQ(g.hScrollMax, g.pageWidth - c.cx);
    EXPECT_EQ(g.vScrollMax, g.pageHeight - c.cy);

    // The thumb position travels in the high word of wParam. Tracking scrolls at once, while the
    // page follows the thumb.
    SendMessageA(window, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 60), 0);
    EXPECT_EQ(editor->scroll.y, 60);
    SendMessageA(window, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(editor->scroll.y, g.vScrollMax);
    SendMessageA(window, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(editor->scroll.y, g.vScrollMax) << "held at the end";
    // A position of 5 would be visible at once, as the page is at its end. The tracking messages
    // have already done the scrolling by the time this one arrives.
    SendMessageA(window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5), 0);
    EXPECT_EQ(editor->scroll.y, g.vScrollMax) << "the final thumb position does nothing";
    SendMessageA(window, WM_HSCROLL, SB_PAGEDOWN, 0);
    // A page step is the client width less 16 pixels, so a strip of the previous view stays
    // visible. The scroll bar must agree with the template's own scroll value.
    EXPECT_EQ(editor->scroll.x, c.cx - 16);
    EXPECT_EQ(GetScrollPos(window, SB_HORZ), c.cx - 16);

    resizeClient(320, 220);
    EXPECT_EQ(editor->scroll.x, 0);
    EXPECT_EQ(editor->scroll.y, 0);

    // A form of two inches square fits the window: nothing scrolls.
    editor->formWidth = editor->formHeight = 2880;
    // The form size was written straight into the template, so the window has to be told to work
    // out its geometry again. 2880 twips are 2 inches, 192 pixels at 96 dpi, which is less than
    // the client area in both directions.
    SendMessageA(window, kMsgSettingsChanged, 0, 0);
    g = editorGeometry(window);
    EXPECT_EQ(g.pageWidth, 2 * editor->pixelsPerInchX);
    EXPECT_EQ(g.hScrollMax, 0);
    EXPECT_EQ(g.vScrollMax, 0);
    SendMessageA(window, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(editor->scroll.y, 0);
}

TEST_F(TemplateEditor, WithoutAPrinterThePageIsTheUsualPaperAndTheReasonIsToldOnce)
{
    rememberPrinter("", "", "");
    DialogSeam seam;
    // Queued before the window is opened, because opening already needs the page size and so runs
    // into the absent printer.
    seam.expectMessage("No default printer").press(IDOK);
    openEmpty();
    EXPECT_EQ(seam.pending(), 0u);
    EditorGeometry g = editorGeometry(window);
    // Letter or A4 at the screen's resolution.
    EXPECT_GE(g.pageWidth, 8 * editor->pixelsPerInchX);
    // Lower bounds that hold for both sizes: Letter is 8.5 by 11 inches and A4 about 8.27 by
    // 11.69.
    EXPECT_GE(g.pageHeight, 11 * editor->pixelsPerInchY);
    // Makes the editor work out the page again, still without a printer. The message count must
    // stay at 1; a second box would also find no answer queued.
    SendMessageA(window, kMsgSettingsChanged, 0, 0);
    EXPECT_EQ(seam.messages().size(), 1u);
}

TEST_F(TemplateEditor, ArrowKeysScrollWithoutASelectionAndMoveItByAPixelWithOne)
{
    openEmpty();
    resizeClient(300, 200);
    // The two directions differ in step: Down goes a line of 8 pixels, Right a whole page of the
    // client width less 16.
    pressKey(window, VK_DOWN);
    EXPECT_EQ(editor->scroll.y, 8);
    pressKey(window, VK_RIGHT);
    EXPECT_EQ(editor->scroll.x, client().cx - 16);
    pressKey(window, VK_LEFT);
    EXPECT_EQ(editor->scroll.x, 0);
    EXPECT_FALSE(editor->flags & TEMPLATE_MODIFIED);

    TemplateObject* box = add(TOBJ_RECTANGLE, 40, 40, 80, 70);
    selectObject(window, editor, box, true);
    pressKey(window, VK_RIGHT);
    pressKey(window, VK_DOWN);
    EXPECT_EQ(box->pixelRect.left, 41);
    EXPECT_EQ(box->pixelRect.top, 41);
    EXPECT_EQ(box->pixelRect.right, 81);
    // The rectangle in twips is derived again from the moved pixels: at 96 dpi, 41 * 1440 / 96 =
    // 615. Both rectangles have to change together, or the object would be in two places.
    EXPECT_EQ(box->twipsRect.left, 41 * 1440 / editor->pixelsPerInchX);
    EXPECT_TRUE(editor->flags & TEMPLATE_MODIFIED);
    EXPECT_EQ(editor->scroll.y, 8) << "moving does not scroll";
}

TEST_F(TemplateEditor, TabMovesASingleSelectionOnAndWrapsAndIgnoresOtherCounts)
{
    openEmpty();
    TemplateObject* a = add(TOBJ_RECTANGLE, 10, 10, 30, 30);
    TemplateObject* b = add(TOBJ_ELLIPSE, 50, 10, 70, 30);
    TemplateObject* c = add(TOBJ_TEXT, 90, 10, 130, 30);
    // Gives one digit for each object and then the page's own count, as in "010/1". Comparing both
    // catches a count that has drifted away from the objects' flags.
    auto selected = [&]() {
        std::string s;
        for (TemplateObject* o : {a, b, c})
            s += (o->state & OBJECT_SELECTED) ? '1' : '0';
        return s + "/" + std::to_string(editor->currentPage->selectedCount);
    };
    pressKey(window, VK_TAB);
    EXPECT_EQ(selected(), "000/0");
    selectObject(window, editor, c, true);
    pressKey(window, VK_TAB);
    EXPECT_EQ(selected(), "100/1") << "from the last to the first";
    pressKey(window, VK_TAB);
    EXPECT_EQ(selected(), "010/1");
    // selectObject adds to the selection and does not clear it, so b and c are now both selected.
    // Tests that need a single selection have to deselect the other object.
    selectObject(window, editor, c, true);
    pressKey(window, VK_TAB);
    EXPECT_EQ(selected(), "011/2") << "two selected: nothing";
}

TEST_F(TemplateEditor, HitTestingFindsFramesBodiesAndHandlesInTheirOrder)
{
    openEmpty();
    TemplateObject* filled = add(TOBJ_RECTANGLE, 0, 0, 200, 200);
    // Added after the filled rectangle and so tried before it. Being unfilled, it can be hit on
    // its outline but not in its middle.
    TemplateObject* frame = add(TOBJ_RECTANGLE, 50, 50, 150, 150, false);
    TemplateObject* slanted = add(TOBJ_LINE, 300, 300, 400, 400);
    slanted->style.penPixels = 8;   // 4 pixels either side
    setObjectBounds(window, editor, slanted, 300, 300, 400, 400, false);
    TemplateObject* level = add(TOBJ_HLINE, 300, 100, 400, 100);
    // Nothing is selected while these rows run, so no object offers handles and onHandle is false
    // throughout.
    const struct {
        int x, y;
        TemplateObject* hit;
        bool onHandle;
    } rows[] = {
        {50, 100, frame, false},      // the unfilled frame's band
        {100, 100, filled, false},    // its middle falls through to the filled one below
        {10, 10, filled, false},      // the filled one anywhere inside
        {350, 350, slanted, false},   // on the slanted line
        {353, 347, slanted, false},   // 4.2 pixels off: within half its pen and a pixel
        {356, 344, nullptr, false},   // 8.5 pixels off
        {350, 100, level, false},     // on the horizontal line
        {350, 103, nullptr, false},   // beyond half its pen
        {500, 500, nullptr, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
        ObjectHit hit = hitTestObject(editor, row.x, row.y);
        EXPECT_EQ(hit.object, row.hit);
        EXPECT_EQ(hit.onHandle, row.onHandle);
    }
    // A selected object's handle wins over the object drawn above it.
    TemplateObject* below = add(TOBJ_RECTANGLE, 500, 500, 560, 560);
    // Covers 540 to 620 and is filled, so the point 559,559 lies in its body as well as on the
    // corner of the selected rectangle below.
    add(TOBJ_RECTANGLE, 540, 540, 620, 620);
    selectObject(window, editor, below, true);
    ObjectHit hit = hitTestObject(editor, 559, 559);
    EXPECT_EQ(hit.object, below);
    EXPECT_TRUE(hit.onHandle);
    // The right edge is exclusive: a rectangle ending at 560 has its last pixel, and its handle
    // point, at 559. The anchor is the opposite corner, which stays put while this one is dragged.
    EXPECT_EQ(hit.grabbed.x, 559);
    EXPECT_EQ(hit.anchor.x, 500);
    EXPECT_EQ(hit.anchor.y, 500);
}

TEST_F(TemplateEditor, TheExtentOfAThinPenIsStillTwoPixelsLargerOnEachSide)
{
    openEmpty();
    TemplateObject* box = add(TOBJ_RECTANGLE, 20, 20, 60, 60);
    // 20 - 2 = 18 and 60 + 2 = 62. Other positions depend on this margin too: the ruler of a text
    // sits on the top of its extent, not of its pixelRect.
    EXPECT_EQ(box->extent.left, 18);
    EXPECT_EQ(box->extent.bottom, 62);
}

TEST_F(TemplateEditor, DrawingWithAToolMakesTheOnlySelectedObjectAndReturnsToTheCursor)
{
    openEmpty();
    TemplateObject* old = add(TOBJ_RECTANGLE, 300, 300, 340, 340);
    selectObject(window, editor, old, true);
    appPreferences.snapToGrid = 1;
    SendMessageA(window, WM_COMMAND, IDM_PT_RECTANGLE, 0);
    EXPECT_EQ(currentToolKind(), TOBJ_RECTANGLE);
    // The press at 5,5 snaps to 4,4, while the release at 13,10 is taken as it is. The grid is on
    // for this drag only.
    dragMouse(5, 5, 13, 10);
    ASSERT_EQ(count(), 2);
    TemplateObject* made = object(1);
    EXPECT_EQ(made->kind, TOBJ_RECTANGLE);
    // Snapped at the press, raw at the release.
    EXPECT_EQ(made->pixelRect.left, 4);
    EXPECT_EQ(made->pixelRect.top, 4);
    EXPECT_EQ(made->pixelRect.right, 13);
    EXPECT_EQ(made->pixelRect.bottom, 10);
    EXPECT_EQ(made->style.flags, editor->defaultStyle.flags);
    EXPECT_FALSE(old->state & OBJECT_SELECTED);
    EXPECT_TRUE(made->state & OBJECT_SELECTED);
    EXPECT_EQ(editor->currentPage->selectedCount, 1);
    EXPECT_EQ(currentToolCommand(), IDM_PT_CURSOR_TOOL);
    // The tool used last is remembered apart from the current one, which has already gone back to
    // the cursor. The right button below relies on that.
    EXPECT_EQ(lastToolCommand(), IDM_PT_RECTANGLE);
    EXPECT_TRUE(editor->flags & TEMPLATE_MODIFIED);

    // The right button brings the last tool back.
    appPreferences.snapToGrid = 0;
    mouse(WM_RBUTTONDOWN, 400, 100, MK_RBUTTON);
    mouse(WM_MOUSEMOVE, 450, 140, MK_RBUTTON);
    mouse(WM_RBUTTONUP, 450, 140);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TemplateEditor, AToolClickOnPaperKeepsTheToolAndOnAnObjectSelectsIt)
{
    openEmpty();
    TemplateObject* box = add(TOBJ_RECTANGLE, 100, 100, 160, 160);
    SendMessageA(window, WM_COMMAND, IDM_PT_ELLIPSE, 0);
    // A press and release on the same spot has no size, so it creates nothing and leaves the tool
    // ready for a proper drag.
    mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    mouse(WM_LBUTTONUP, 20, 20);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(currentToolKind(), TOBJ_ELLIPSE);
    mouse(WM_LBUTTONDOWN, 120, 120, MK_LBUTTON);
    mouse(WM_LBUTTONUP, 120, 120);
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(box->state & OBJECT_SELECTED);
    // Hitting an object with a drawing tool selects it and gives the tool up; kind 0 means that no
    // drawing tool is active.
    EXPECT_EQ(currentToolKind(), 0);
}

TEST_F(TemplateEditor, ALineDrawnRightToLeftKeepsItsFirstPointAtThePress)
{
    openEmpty();
    SendMessageA(window, WM_COMMAND, IDM_PT_LINE, 0);
    dragMouse(200, 50, 100, 90);
    ASSERT_EQ(count(), 1);
    // The rectangle of a line holds its two end points in drawing order and is not sorted: left is
    // 200 and right is 100. Code that reads it must not take right - left for a positive width.
    EXPECT_EQ(object(0)->pixelRect.left, 200);
    EXPECT_EQ(object(0)->pixelRect.top, 50);
    EXPECT_EQ(object(0)->pixelRect.right, 100);
    EXPECT_EQ(object(0)->pixelRect.bottom, 90);
    SendMessageA(window, WM_COMMAND, IDM_PT_HORIZONTAL_LINE, 0);
    dragMouse(20, 150, 80, 190);
    EXPECT_EQ(object(1)->pixelRect.bottom, 150) << "a horizontal line keeps the press's row";
}

TEST_F(TemplateEditor, DraggingMovesTheSelectionAndAShiftDragOnAHandleMakesASquare)
{
    openEmpty();
    TemplateObject* a = add(TOBJ_RECTANGLE, 40, 40, 80, 60);
    TemplateObject* b = add(TOBJ_RECTANGLE, 140, 40, 180, 60);
    selectObject(window, editor, b, true);
    // Only b is selected at first. The press lands inside a and adds it to the selection, and the
    // move that follows must leave a at 40.
    dragMouse(50, 50, 60, 75, MK_SHIFT);   // Shift on a body toggles it, no drag
    EXPECT_TRUE(a->state & OBJECT_SELECTED);
    EXPECT_EQ(a->pixelRect.left, 40);
    // Moves by 10 and 25 pixels: a goes from 40,40 to 50,65, and b, selected but not under the
    // mouse, from 140 to 150.
    dragMouse(50, 50, 60, 75);
    EXPECT_EQ(a->pixelRect.left, 50);
    EXPECT_EQ(a->pixelRect.top, 65);
    EXPECT_EQ(b->pixelRect.left, 150) << "every selected object moves";

    selectObject(window, editor, b, false);
    // The bottom-right handle of a (now 50,65 - 90,85), dragged with Shift.
    dragMouse(89, 84, 149, 104, MK_SHIFT);
    EXPECT_EQ(a->pixelRect.left, 50);
    EXPECT_EQ(a->pixelRect.top, 65);
    int width = a->pixelRect.right - a->pixelRect.left, height = a->pixelRect.bottom - a->pixelRect.top;
    EXPECT_EQ(width, height) << "the shorter side wins";
    EXPECT_EQ(height, 105 - 65);
}

TEST_F(TemplateEditor, ARubberBandSelectsOnlyWhatLiesWhollyInsideAndShiftKeepsTheRest)
{
    openEmpty();
    TemplateObject* inside = add(TOBJ_RECTANGLE, 20, 20, 40, 40);
    TemplateObject* across = add(TOBJ_RECTANGLE, 90, 20, 140, 40);
    TemplateObject* distant = add(TOBJ_RECTANGLE, 300, 300, 320, 320);
    selectObject(window, editor, distant, true);
    // The band runs from 10,10 to 100,60. The first rectangle ends at 40 and is inside; the second
    // reaches from 90 to 140 and sticks out on the right.
    dragMouse(10, 10, 100, 60, MK_SHIFT);
    EXPECT_TRUE(inside->state & OBJECT_SELECTED);
    EXPECT_FALSE(across->state & OBJECT_SELECTED);
    EXPECT_TRUE(distant->state & OBJECT_SELECTED) << "kept with Shift";
    // Starts on bare paper and encloses nothing, so the count of 0 shows that the old selection
    // was dropped.
    dragMouse(200, 200, 210, 210);
    EXPECT_EQ(editor->currentPage->selectedCount, 0) << "a band without Shift starts afresh";
}

TEST_F(TemplateEditor, ANewTextIsEditedInPlaceAndTheTextCommitsWhenTheMouseIsPressedElsewhere)
{
    openEmpty();
    SendMessageA(window, WM_COMMAND, IDM_PT_TEXT_LABEL, 0);
    dragMouse(30, 30, 200, 80);
    HWND edit = textEditWindow(window);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetDlgCtrlID(edit), kTemplateTextEditId);
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 5000);
    typeInto(edit, "Name:");
    EXPECT_TRUE(editor->flags & TEMPLATE_MODIFIED);
    // The press on bare paper ends the editing: the edit window is destroyed and its text is
    // stored in the object.
    mouse(WM_LBUTTONDOWN, 400, 400, MK_LBUTTON);
    mouse(WM_LBUTTONUP, 400, 400);
    EXPECT_EQ(textEditWindow(window), nullptr);
    EXPECT_EQ(object(0)->text, "Name:");

    // A double click opens it again; a vertical one edits upright, sides exchanged.
    object(0)->textProps.orientation = 900;
    mouse(WM_LBUTTONDBLCLK, 100, 50, MK_LBUTTON);
    edit = textEditWindow(window);
    ASSERT_NE(edit, nullptr);
    char text[32] = "";
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "Name:");
    RECT r;
    GetWindowRect(edit, &r);
    const RECT& p = object(0)->pixelRect;
    // A frame takes half the pen, rounded down, plus one pixel from each side: for a one-pixel pen
    // 2 * (0 + 1) = 2.
    int shrink = (object(0)->style.flags & STYLE_FRAMED) ? 2 * (object(0)->style.penPixels / 2 + 1) : 0;
    // The text object is 170 by 50 pixels, so its upright edit window is 170 tall and 50 wide,
    // each less the shrink.
    EXPECT_EQ(r.bottom - r.top, (p.right - p.left) - shrink);
    EXPECT_EQ(r.right - r.left, (p.bottom - p.top) - shrink);
}

// The editor keeps no undo: the shared Edit menu's Undo is greyed and, sent all the
// same, changes nothing.
TEST_F(TemplateEditor, UndoIsGreyedAndChangesNothing)
{
    openEmpty();
    TemplateObject* box = add(TOBJ_RECTANGLE, 40, 40, 80, 70);
    selectObject(window, editor, box, true);
    HMENU menu = GetMenu(appState.frameWindow);
    // The editor sets the state of the menu items when the menu is about to open, so this message
    // has to come before the state is read.
    SendMessageA(window, WM_INITMENU, (WPARAM)menu, 0);
    EXPECT_TRUE(GetMenuState(menu, IDM_UNDO, MF_BYCOMMAND) & MF_GRAYED);
    // No answer is queued. The seam is here to record messages, and an empty list shows that the
    // command passes silently.
    DialogSeam seam;
    SendMessageA(window, WM_COMMAND, IDM_UNDO, 0);
    EXPECT_TRUE(seam.messages().empty());
    EXPECT_EQ(count(), 1);
}

TEST_F(TemplateEditor, SelectingATextWithRulersOnMakesOneRulerAndDeselectingDestroysIt)
{
    appPreferences.showRuler = 1;
    openEmpty();
    TemplateObject* text = add(TOBJ_TEXTBOX, 60, 80, 260, 140);
    TemplateObject* box = add(TOBJ_RECTANGLE, 300, 80, 340, 120);
    selectObject(window, editor, text, true);
    HWND ruler = editor->rulerWindow;
    ASSERT_NE(ruler, nullptr);
    EXPECT_TRUE(text->state & OBJECT_OWNS_RULER);
    EXPECT_EQ(GetParent(ruler), window);
    RECT r;
    GetWindowRect(ruler, &r);
    // Turns screen coordinates into those of the editor's client area, where the extent is
    // measured. A RECT is passed as its two corner points, hence the 2.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.bottom - r.top, kRulerHeight);
    EXPECT_EQ(r.bottom, text->extent.top) << "just above its object";
    selectObject(window, editor, box, true);
    EXPECT_EQ(editor->rulerWindow, ruler) << "still one ruler";
    // The rectangle stays selected, so it is the text losing its selection that takes the ruler
    // away, not an empty selection.
    selectObject(window, editor, text, false);
    EXPECT_FALSE(IsWindow(ruler));
    EXPECT_EQ(editor->rulerWindow, nullptr);
    EXPECT_FALSE(text->state & OBJECT_OWNS_RULER);

    // Freed with its object, the ruler goes too; Show Rulers off takes it away.
    selectObject(window, editor, text, true);
    ruler = editor->rulerWindow;
    SendMessageA(window, WM_COMMAND, IDM_PT_SHOW_RULERS, 0);
    EXPECT_FALSE(IsWindow(ruler));
    EXPECT_EQ(appPreferences.showRuler, 0);
    // The command is a switch. Turned on again, it gives a new ruler to the text that is still
    // selected, without another call to selectObject.
    SendMessageA(window, WM_COMMAND, IDM_PT_SHOW_RULERS, 0);
    ruler = editor->rulerWindow;
    ASSERT_NE(ruler, nullptr);
    // The object leaves the page's list before it is freed, otherwise the page would keep a
    // pointer to freed memory. It was added first, so it is at the front.
    editor->currentPage->objects.erase(editor->currentPage->objects.begin());
    freeTemplateObject(editor, text);
    EXPECT_FALSE(IsWindow(ruler));
    EXPECT_EQ(editor->rulerWindow, nullptr);
}

// Adds a selected text box with its ruler to the editor fixture. Mouse messages go to the ruler
// window here, in its own client coordinates, and the tests read the outcome from the text's
// properties.
class TemplateRuler : public TemplateEditor {
protected:
    void SetUp() override
    {
        TemplateEditor::SetUp();
        // A skip in the base class only returns from the base SetUp. Without this check the code
        // below would go on to open an editor without the test printer.
        if (IsSkipped())
            return;
        appPreferences.showRuler = 1;
        openEmpty();
        text = add(TOBJ_TEXTBOX, 60, 80, 360, 140);
        selectObject(window, editor, text, true);
        ruler = editor->rulerWindow;
        ASSERT_NE(ruler, nullptr);
        // Cleared last, so that a test finding the flag set knows that its own action on the ruler
        // set it.
        editor->flags &= ~TEMPLATE_MODIFIED;
    }
    // Client x of a position in twips.
    int xOf(int twips) { return rulerMargin() + twips * editor->pixelsPerInchX / 1440; }
    void rulerMouse(UINT msg, int x, int y, WPARAM keys = 0) { SendMessageA(ruler, msg, keys, MAKELPARAM(x, y)); }
    // Tab stops and gaps are pressed below the indent markers, above the tab markers.
    void rulerDrag(int x1, int x2, int y2 = 16, WPARAM keys = 0)
    {
        rulerMouse(WM_LBUTTONDOWN, x1, 16, MK_LBUTTON | keys);
        rulerMouse(WM_MOUSEMOVE, x2, y2, MK_LBUTTON | keys);
        rulerMouse(WM_LBUTTONUP, x2, y2, keys);
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // Writes the stops in array order as position:kind, so one comparison covers number, order,
    // position in twips and kind: "1440:1 1440:3 ".
    std::string tabs()
    {
        std::string s;
        for (int i = 0; i < text->textProps.tabCount; i++)
            s += std::to_string(text->textProps.tabs[i].position) + ":" + std::to_string(text->textProps.tabs[i].kind) +
                 " ";
        return s;
    }
    TemplateObject* text = nullptr;
    HWND ruler = nullptr;
};

TEST_F(TemplateRuler, FourClicksOnTheTabKindBoxComeBackToTheStartingKind)
{
    RECT box = rulerTabKindBox();
    // The starting kind is read, not assumed to be 0. From kind 2, for example, the clicks give 3,
    // 0, 1 and 2.
    int start = editor->newTabKind;
    for (int i = 1; i <= 4; i++) {
        rulerMouse(WM_LBUTTONDOWN, box.left + 2, box.top + 2, MK_LBUTTON);
        rulerMouse(WM_LBUTTONUP, box.left + 2, box.top + 2);
        EXPECT_EQ(editor->newTabKind, (start + i) % 4);
    }
}

TEST_F(TemplateRuler, TabStopsAreAddedMovedReplacedAndDraggedOff)
{
    int inch = editor->pixelsPerInchX;
    // A click adds one of the box's kind; one at the same place goes after it.
    editor->newTabKind = 1;
    // Press and release at the same place on a free spot add a stop. At 96 dpi the pointer is 96
    // pixels past the margin, which turns back into exactly 1440 twips.
    rulerDrag(xOf(1440), xOf(1440));
    EXPECT_EQ(tabs(), "1440:1 ");
    EXPECT_TRUE(editor->flags & TEMPLATE_MODIFIED);
    // The return value is the index of the new stop; 1 puts it behind the existing one at the same
    // position.
    EXPECT_EQ(addTabStop(ruler, editor, text, 1440, 3), 1);
    EXPECT_EQ(tabs(), "1440:1 1440:3 ");
    removeTabStop(ruler, editor, text, 1);
    // Dragged half an inch right it moves, keeping its kind.
    rulerDrag(xOf(1440), xOf(1440) + inch / 2);
    EXPECT_EQ(tabs(), "2160:1 ");
    // Dropped within a pixel of another, it replaces that one.
    addTabStop(ruler, editor, text, 720, 0);
    // Lands one pixel beyond the stop at 2160. At 96 dpi that is 145 pixels, or 145 * 1440 / 96 =
    // 2175 twips; the dragged stop keeps this position and its kind 0, and the other one is gone.
    rulerDrag(xOf(720), xOf(2160) + 1);
    EXPECT_EQ(tabs(), std::to_string((xOf(2160) + 1 - rulerMargin()) * 1440 / inch) + ":0 ");
    // Dragged below the ruler it is removed, and the array with the last one.
    rulerDrag(xOf(2160), xOf(2160), kRulerHeight + 10);
    EXPECT_EQ(tabs(), "");
    // An empty list is a null array, so code that walks the stops has to go by tabCount.
    EXPECT_EQ(text->textProps.tabs, nullptr);
}

TEST_F(TemplateRuler, TheFirstLineIndentStopsAtZeroAndTheLeftIndentAtTheRulersWidth)
{
    text->textProps.firstIndent = 720;
    // The height of the press chooses the marker: 5 takes the first line indent, 11 further down
    // the left indent. Both are pressed 2 pixels right of their position.
    int x = xOf(720) + 2;
    rulerMouse(WM_LBUTTONDOWN, x, 5, MK_LBUTTON);
    // 400 pixels to the left are 6000 twips at 96 dpi, far more than the 720 there are, so the
    // indent is held at 0.
    rulerMouse(WM_MOUSEMOVE, x - 400, 5, MK_LBUTTON);
    rulerMouse(WM_LBUTTONUP, x - 400, 5);
    EXPECT_EQ(text->textProps.firstIndent, 0);
    EXPECT_TRUE(editor->flags & TEMPLATE_MODIFIED);

    x = xOf(0) + 2;
    rulerMouse(WM_LBUTTONDOWN, x, 11, MK_LBUTTON);
    rulerMouse(WM_MOUSEMOVE, x + 5000, 11, MK_LBUTTON);
    rulerMouse(WM_LBUTTONUP, x + 5000, 11);
    RECT client;
    GetClientRect(ruler, &client);
    int widthPixels = text->extent.right + rulerMargin() - text->extent.left - 2 * text->style.penPixels;
    // The limit is the ruler's width without its margin, turned into twips. An extent 304 pixels
    // wide with a one-pixel pen leaves 302 pixels, which is 4530 twips at 96 dpi.
    EXPECT_EQ(text->textProps.leftIndent, (widthPixels - rulerMargin()) * 1440 / editor->pixelsPerInchX);
}

TEST_F(TemplateRuler, CtrlDragsMakeGapsAndACtrlClickLeavesNone)
{
    int inch = editor->pixelsPerInchX;
    rulerDrag(xOf(1440), xOf(1440), 16, MK_CONTROL);
    ASSERT_NE(text->lineGaps, nullptr);
    // The list of gaps is created by the press and stays, though empty, so a non-null lineGaps
    // does not mean that there is a gap.
    EXPECT_EQ(text->lineGaps->count(), 0) << "no gap of length 0";
    rulerDrag(xOf(1440), xOf(1440) + inch, 16, MK_CONTROL);
    ASSERT_EQ(text->lineGaps->count(), 1);
    EXPECT_EQ(text->lineGaps->gaps[0].start, 1440);
    EXPECT_EQ(text->lineGaps->gaps[0].length, 1440);
    EXPECT_TRUE(editor->flags & TEMPLATE_MODIFIED);
}

// Tests the arithmetic alone, without a window or a printer, so it runs even where the fixtures
// above skip. The anchor is the end that stays fixed, and a drag to the left moves the start
// instead. From 2000 towards 900, the gap ending at 1200 stops it: start 1200, length 800.
TEST(RulerGaps, ADragStopsAtItsNeighboursAndAtTheLimit)
{
    LineGapList gaps;
    gaps.insertGap(1000, 200);   // 1000 - 1200
    gaps.insertGap(3000, 500);   // 3000 - 3500
    const struct {
        const char* what;
        int anchor, pointer;
        int start, length;
    } rows[] = {
        {"right in a free stretch", 1500, 2000, 1500, 500},
        {"left in a free stretch", 2000, 1500, 1500, 500},
        {"right into the next gap", 2000, 3200, 2000, 1000},
        {"left into the previous gap", 2000, 900, 1200, 800},
        {"left past the start", 500, -100, 0, 500},
        {"right past the last gap", 4000, 40000, 4000, 32767 - 4000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Preset to values that no row expects, so a result that was never written shows up as a
        // failure.
        int start = -1, length = -1;
        gapFromDrag(gaps, row.anchor, row.pointer, 32767, &start, &length);
        EXPECT_EQ(start, row.start);
        EXPECT_EQ(length, row.length);
    }
}

}   // namespace
