// The print template editor's object commands: the clipboard (cut, copy, paste, clear,
// duplicate, and formats of other programs), aligning and sizing, the object dialogs
// and the Picture, Bitmap File and Polygon tools.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "model/printtemplatefile.h"
#include "resources/resource.h"
#include "services/fileservices.h"
#include "sheetfixture.h"
#include "support/bmpfile.h"
#include "support/clipboardlock.h"
#include "support/testprinter.h"
#include "windows/lists/itemclipboard.h"
#include "windows/printing/lengthunits.h"
#include "windows/printing/printers.h"
#include "windows/templates/templatealign.h"
#include "windows/templates/templateclipboard.h"
#include "windows/templates/templateeditor.h"
#include "windows/templates/templatemouse.h"
#include "windows/templates/templateobjectdialogs.h"
#include "windows/templates/templateregions.h"

namespace {

// Each test builds its page with add(), sends commands or mouse messages to the editor window as a
// user would, then reads the objects back. Positions are given in twips, 1440 to the inch, and
// pixel values are worked out from ppi so that the checks hold at other screen resolutions.
class TemplateObjects : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        // Choosing a picture file makes its folder current; the test gives it back.
        GetCurrentDirectoryA(sizeof savedFolder, savedFolder);
        // A skip leaves SetUp at once and the test body doesn't run, but gtest still calls
        // TearDown. That is why the folder is read before this line and why TearDown checks editor
        // for null.
        if (!installTestPrinter())
            GTEST_SKIP() << "this Wine prefix takes no PostScript printer";
        rememberPrinter(kTestPrinterName, "winspool", "FILE:");
        // The tool and the preferences belong to the program and not to a window, so they outlast
        // a test. They are set here for every test, whatever the one before left behind.
        setEditorTool(0, IDM_PT_CURSOR_TOOL);
        appPreferences.snapToGrid = 0;
        // With the ruler off, selecting a text makes no ruler window. The test about rulers turns
        // it on before it adds its texts.
        appPreferences.showRuler = 0;
        // The dialogs show lengths in this unit, so the tests can expect strings such as "0.5in"
        // for 720 twips.
        appPreferences.measure = MEASURE_INCHES;
        PrintTemplate* tmpl = newPrintTemplate();
        strcpy(tmpl->title, "t.prt");
        TemplatePage* page = newTemplatePage(tmpl);
        page->name = "Page 1";
        tmpl->pages.push_back(page);
        // Objects made by the editor itself, such as a pasted foreign text, take these defaults. A
        // font size of 240 twips is 12 points at 20 twips each.
        tmpl->defaultStyle.flags = STYLE_FRAMED;
        tmpl->defaultStyle.penWidth = 15;
        strcpy(tmpl->defaultTextProps.faceName, "Arial");
        tmpl->defaultTextProps.fontSize = 240;
        window = openEditorWindow(tmpl, "t.prt");
        pumpMessages();
        editor = editorTemplate(window);
        ASSERT_NE(editor, nullptr);
        // The horizontal resolution serves for both axes in the tests. At 96 pixels to the inch
        // one pixel is 15 twips.
        ppi = editor->pixelsPerInchX;
    }
    void TearDown() override
    {
        setEditorTool(0, IDM_PT_CURSOR_TOOL);
        // The hook is a global pointer, so one left set would answer the file dialogs of later
        // tests.
        fileDialogHook = nullptr;
        // Done before the base class tears down, so that nothing there meets a template still
        // marked as changed.
        if (editor)
            editor->flags &= ~TEMPLATE_MODIFIED;
        SheetFixture::TearDown();
        SetCurrentDirectoryA(savedFolder);
    }

    // An object in twips, selected or not.
    TemplateObject* add(int kind, RECT twips, bool selected = true, int pen = 0, bool framed = false)
    {
        TemplateObject* object = newTemplateObject(editor, kind);
        // The style is written over, so the template's framed default with its pen of 15 doesn't
        // slip into the geometry. An object has a frame only if the test asks for one.
        object->style.flags = framed ? (DWORD)STYLE_FRAMED : 0u;
        object->style.penWidth = (short)pen;
        object->twipsRect = twips;
        if (kind == TOBJ_TEXT || kind == TOBJ_TEXTBOX) {
            object->hasText = true;
            strcpy(object->textProps.faceName, "Arial");
            object->textProps.fontSize = 240;
        }
        // Objects go straight onto the page's list, past the editing commands, so object(i)
        // follows the order of the add() calls.
        editor->currentPage->objects.push_back(object);
        // twipsRect is the source here and pixelRect is derived from it, so this must follow the
        // assignment above. A left edge of 1440 becomes 96 pixels at 96 pixels to the inch.
        boundsToPixels(editor, object);
        updateObjectExtent(window, editor, object);
        // Selecting adds to what is already selected, so several calls in a row build up a
        // selection of several objects.
        if (selected)
            selectObject(window, editor, object, true);
        return object;
    }
    // SendMessage returns only when the command is finished, including any dialog it runs. The
    // answers to a dialog must therefore be set up in a DialogSeam before the call.
    void command(UINT id) { SendMessageA(window, WM_COMMAND, id, 0); }
    TemplateObject* object(int index) { return editor->currentPage->objects[index]; }
    int count() { return editor->currentPage->count(); }
    bool modified() { return (editor->flags & TEMPLATE_MODIFIED) != 0; }
    // Called once the objects are in place, so that modified() afterwards tells only what the
    // tested command did.
    void unmark() { editor->flags &= ~TEMPLATE_MODIFIED; }
    void mouse(UINT msg, int x, int y, WPARAM keys = 0) { SendMessageA(window, msg, keys, MAKELPARAM(x, y)); }
    // The pointer goes to the end by way of the midpoint, so a drag from 100,100 to 200,180 also
    // passes 150,140. The button flag is left out of the release, as in a real one, while the
    // Shift flag stays if given.
    void dragMouse(int x1, int y1, int x2, int y2, WPARAM keys = 0)
    {
        mouse(WM_LBUTTONDOWN, x1, y1, MK_LBUTTON | keys);
        mouse(WM_MOUSEMOVE, (x1 + x2) / 2, (y1 + y2) / 2, MK_LBUTTON | keys);
        mouse(WM_MOUSEMOVE, x2, y2, MK_LBUTTON | keys);
        mouse(WM_LBUTTONUP, x2, y2, keys);
        EXPECT_EQ(GetCapture(), nullptr) << "the drag let the mouse go";
    }
    // What another program puts on the clipboard: it owns it, this program holds nothing.
    static void putForeign(UINT format, HANDLE data)
    {
        // Emptying the clipboard sends WM_DESTROYCLIPBOARD to the window that owned it. That is
        // how the program learns that the objects it holds are no longer wanted.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        // Null data leaves the clipboard empty, which is enough to take it from this program. A
        // handle that is set belongs to the system from then on, so it isn't freed here.
        if (data)
            SetClipboardData(format, data);
        CloseClipboard();
    }
    static HGLOBAL globalText(const char* text)
    {
        // The clipboard takes movable global memory. The extra byte is for the closing null, by
        // which readers of CF_TEXT find the end.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
        memcpy(GlobalLock(block), text, strlen(text) + 1);
        GlobalUnlock(block);
        return block;
    }
    static HGLOBAL metafilePicture(int mode, int x, int y)
    {
        // The mode and the extents go into the header unchecked and have no tie to the 100 by 50
        // rectangle drawn. Tests can so pass extents of zero or a mode that doesn't exist.
        HDC dc = CreateMetaFileA(nullptr);
        Rectangle(dc, 0, 0, 100, 50);
        HMETAFILE mf = CloseMetaFile(dc);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
        auto* pict = static_cast<METAFILEPICT*>(GlobalLock(block));
        *pict = {mode, x, y, mf};
        GlobalUnlock(block);
        return block;
    }
    static std::string clipboardText()
    {
        // The result is empty both when the clipboard can't be opened and when it holds no text.
        // The words are copied into the string before closing, since the handle remains the
        // clipboard's.
        std::string text;
        if (!OpenClipboard(nullptr))
            return text;
        if (HANDLE data = GetClipboardData(CF_TEXT)) {
            text = static_cast<const char*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return text;
    }

    // The null pointers and the 96 stand if SetUp stops early.
    HWND window = nullptr;
    PrintTemplate* editor = nullptr;
    int ppi = 96;
    char savedFolder[MAX_PATH] = "";
};

// --- the clipboard -------------------------------------------------------------------

TEST_F(TemplateObjects, CopyOfOneTextOffersTheObjectsAndItsTextAndPastesCopiesInPlaceWithFreshIds)
{
    // The clipboard is shared by all programs of the session, so a test that uses it takes this
    // lock first and keeps it to its end.
    ClipboardLock lock;
    TemplateObject* text = add(TOBJ_TEXT, {1440, 1440, 4320, 2160});
    text->text = "Crew of the Glasswater";
    // The unselected rectangle must stay out of the copy. It makes the page two objects long, so
    // the two pastes land at 2 and 3.
    add(TOBJ_RECTANGLE, {0, 0, 720, 720}, false);
    unmark();
    command(IDM_COPY);
    EXPECT_FALSE(modified()) << "copying changes nothing";
    EXPECT_TRUE(IsClipboardFormatAvailable(templateObjectClipboardFormat()));
    EXPECT_EQ(clipboardText(), "Crew of the Glasswater");

    // Pasting twice from one copy shows that a paste leaves the held objects in place for the next
    // one.
    command(IDM_PASTE);
    command(IDM_PASTE);
    ASSERT_EQ(count(), 4);
    EXPECT_TRUE(modified());
    for (int i : {2, 3}) {
        TemplateObject* copy = object(i);
        EXPECT_EQ(copy->kind, TOBJ_TEXT);
        EXPECT_EQ(copy->text, "Crew of the Glasswater");
        EXPECT_TRUE(EqualRect(&copy->twipsRect, &text->twipsRect)) << "a paste lies over what was copied";
        EXPECT_STREQ(copy->textProps.faceName, "Arial");
        EXPECT_NE(copy->id, text->id);
    }
    // Text chains refer to objects by id, so two copies with the same id could not be told apart.
    EXPECT_NE(object(2)->id, object(3)->id);
    // A paste drops the earlier selection and selects only what it brought in, which leaves a
    // count of one after both pastes.
    EXPECT_FALSE(text->state & OBJECT_SELECTED);
    EXPECT_TRUE(object(3)->state & OBJECT_SELECTED) << "the last paste is selected";
    EXPECT_FALSE(object(2)->state & OBJECT_SELECTED);
    EXPECT_EQ(editor->currentPage->selectedCount, 1);
}

TEST_F(TemplateObjects, CutTakesTheSelectionOffThePageAndPasteBringsItBackAnotherProgramEmptyingFreesIt)
{
    ClipboardLock lock;
    add(TOBJ_RECTANGLE, {0, 0, 720, 720});
    add(TOBJ_ELLIPSE, {1440, 0, 2160, 720}, false);
    // This line runs from the lower right to the upper left, with left 2880 greater than right
    // 2160. Sorting the edges on the way through the clipboard would turn it into the other
    // diagonal.
    add(TOBJ_LINE, {2880, 720, 2160, 0});
    unmark();
    command(IDM_CUT);
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(object(0)->kind, TOBJ_ELLIPSE);
    EXPECT_EQ(editor->currentPage->selectedCount, 0);
    EXPECT_TRUE(modified());
    // The program keeps the cut objects itself, and a paste makes its objects from this list.
    ASSERT_NE(heldTemplateObjects(), nullptr);
    EXPECT_EQ(heldTemplateObjects()->size(), 2u);

    command(IDM_PASTE);
    ASSERT_EQ(count(), 3);
    // The pasted objects go to the end of the page in their old order, after the ellipse that was
    // not cut.
    EXPECT_EQ(object(1)->kind, TOBJ_RECTANGLE);
    EXPECT_EQ(object(2)->kind, TOBJ_LINE);
    EXPECT_EQ(object(2)->twipsRect.left, 2880) << "a line keeps its direction";
    EXPECT_EQ(editor->currentPage->selectedCount, 2);

    putForeign(CF_TEXT, nullptr);
    EXPECT_EQ(heldTemplateObjects(), nullptr) << "emptied by another program, the held objects are gone";
    // With the held objects gone and the clipboard empty, a paste has no source and must leave the
    // page as it was.
    command(IDM_PASTE);
    EXPECT_EQ(count(), 3);
}

TEST_F(TemplateObjects, CuttingOrClearingATextTakesItsRulerAway)
{
    ClipboardLock lock;
    // This must come before add(), because it is the selecting in there that makes the ruler.
    appPreferences.showRuler = 1;
    // The order counts: the cut comes first and the clear doesn't touch the clipboard, so the
    // paste after the loop still finds the text box of the first round.
    for (UINT id : {IDM_CUT, IDM_CLEAR}) {
        add(TOBJ_TEXTBOX, {1440, 1440, 4320, 2160});
        ASSERT_NE(editor->rulerWindow, nullptr) << id;
        // The handle is kept aside because the editor's own is null afterwards. With it the test
        // can tell a destroyed window from one merely forgotten.
        HWND ruler = editor->rulerWindow;
        command(id);
        EXPECT_EQ(count(), 0) << id;
        EXPECT_EQ(editor->rulerWindow, nullptr) << id;
        EXPECT_FALSE(IsWindow(ruler)) << id;
    }
    // Pasted back and selected, the text gets a ruler of its own.
    command(IDM_PASTE);
    ASSERT_EQ(count(), 1);
    EXPECT_TRUE(object(0)->state & OBJECT_OWNS_RULER);
    EXPECT_TRUE(IsWindow(editor->rulerWindow));
}

TEST_F(TemplateObjects, CutWhileAnotherProgramHoldsTheClipboardOpenLosesNothing)
{
    ClipboardLock lock;
    add(TOBJ_RECTANGLE, {0, 0, 720, 720});
    unmark();
    // The first event says that the thread has the clipboard open, the second lets it close it
    // again. Without the first, the cut could run before the clipboard was taken.
    HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr), done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        bool open = OpenClipboard(nullptr);
        SetEvent(opened);
        // The ten seconds limit how long a failure can hold up the run. In the normal course the
        // event comes as soon as the cut is over.
        WaitForSingleObject(done, 10000);
        if (open)
            CloseClipboard();
    });
    WaitForSingleObject(opened, 10000);
    DialogSeam seam;
    // The message box runs inside the command, so its answer has to be ready before the command is
    // sent.
    seam.expectMessage("Can't open clipboard").press(IDOK);
    command(IDM_CUT);
    // The thread must be released before join(), which would otherwise sit out the whole ten
    // seconds.
    SetEvent(done);
    other.join();
    CloseHandle(opened);
    CloseHandle(done);
    // The objects may leave the page only once the clipboard is won. Here it wasn't, so the object
    // is still there, selected, and the template unchanged.
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(object(0)->state & OBJECT_SELECTED);
    EXPECT_FALSE(modified());
}

TEST_F(TemplateObjects, CutOrCopyWithNothingSelectedLeavesTheClipboardAlone)
{
    ClipboardLock lock;
    add(TOBJ_RECTANGLE, {0, 0, 720, 720}, false);
    putForeign(CF_TEXT, globalText("kept"));
    // The number goes up with each change of the clipboard's contents. It would give away even an
    // emptying followed by the same text.
    DWORD sequence = GetClipboardSequenceNumber();
    // Called directly and not through the window's commands, so that the functions' own handling
    // of an empty selection is tested.
    cutObjects(window, editor);
    copyObjects(window, editor);
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
    EXPECT_EQ(clipboardText(), "kept");
    EXPECT_EQ(count(), 1);
}

TEST_F(TemplateObjects, ClearAndTheDeleteKeyFreeTheSelectedObjects)
{
    add(TOBJ_RECTANGLE, {0, 0, 720, 720});
    add(TOBJ_ELLIPSE, {1440, 0, 2160, 720}, false);
    unmark();
    command(IDM_CLEAR);
    ASSERT_EQ(count(), 1);
    EXPECT_TRUE(modified());
    // The rectangle is gone, so the ellipse has moved up to index 0.
    selectObject(window, editor, object(0), true);
    // The key reaches the window as a plain key message and not as a command, a second way to the
    // same deletion.
    SendMessageA(window, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(editor->currentPage->selectedCount, 0);
}

TEST_F(TemplateObjects, WithTheTextBeingEditedTheClipboardCommandsActOnTheText)
{
    ClipboardLock lock;
    TemplateObject* text = add(TOBJ_TEXT, {1440, 1440, 4320, 2160});
    text->text = "Glasswater";
    beginTextEdit(window, editor, text);
    HWND edit = textEditWindow(window);
    ASSERT_NE(edit, nullptr);
    // Characters 0 to 5 are "Glass", so the cut leaves "water" in the edit window.
    SendMessageA(edit, EM_SETSEL, 0, 5);
    unmark();
    // The command still goes to the template window, which has to pass it to the edit window.
    // Acting on the selected object instead would take the whole text off the page.
    command(IDM_CUT);
    EXPECT_EQ(clipboardText(), "Glass");
    EXPECT_EQ(count(), 1) << "the object stays";
    EXPECT_TRUE(modified());
    // Position 5 is now the end of "water", so the paste gives "waterGlass".
    SendMessageA(edit, EM_SETSEL, 5, 5);
    command(IDM_PASTE);
    // Editing ends before the comparison, so that the words in the edit window have reached the
    // object.
    endTextEdit(window);
    EXPECT_EQ(text->text, "waterGlass");
}

TEST_F(TemplateObjects, DuplicateMovesCopies16PixelsAndKeepsLinksOnlyInsideTheGroup)
{
    TemplateObject* first = add(TOBJ_TEXTBOX, {0, 0, 1440, 1440});
    TemplateObject* second = add(TOBJ_TEXTBOX, {2880, 0, 4320, 1440});
    TemplateObject* outside = add(TOBJ_TEXTBOX, {0, 2880, 1440, 4320}, false);
    // The chain runs from first to second to outside, each link stored at both ends as an id. Only
    // the first two are selected, so the chain is cut between second and outside when it is
    // duplicated.
    first->nextId = second->id;
    second->prevId = first->id;
    second->nextId = outside->id;
    outside->prevId = second->id;
    TemplateObject* line = add(TOBJ_LINE, {5760, 1440, 4320, 0});
    unmark();
    command(IDM_PT_DUPLICATE);
    // Four originals and three copies, since outside isn't selected. The copies follow the
    // originals' order: the two boxes at 4 and 5, the line at 6.
    ASSERT_EQ(count(), 7);
    TemplateObject *a = object(4), *b = object(5), *l = object(6);
    // The step is counted in pixels and not in twips. At 96 pixels to the inch 16 pixels are 240
    // twips.
    EXPECT_EQ(a->pixelRect.left, first->pixelRect.left + 16);
    EXPECT_EQ(a->pixelRect.top, first->pixelRect.top + 16);
    EXPECT_EQ(l->pixelRect.left, line->pixelRect.left + 16) << "both points of a line";
    EXPECT_EQ(l->pixelRect.right, line->pixelRect.right + 16);
    // Left is still greater than right, so the copy runs the same way as the original.
    EXPECT_GT(l->pixelRect.left, l->pixelRect.right);
    EXPECT_EQ(a->nextId, b->id) << "the copies link to each other";
    EXPECT_EQ(b->prevId, a->id);
    // The original's link led to a box that has no copy, and 0 stands for no link. Keeping the old
    // id would leave two boxes claiming the same successor.
    EXPECT_EQ(b->nextId, 0) << "not into the chain of the originals";
    EXPECT_EQ(outside->prevId, second->id);
    EXPECT_NE(a->id, first->id);
    EXPECT_EQ(editor->currentPage->selectedCount, 3);
    EXPECT_FALSE(first->state & OBJECT_SELECTED);
    EXPECT_TRUE(a->state & OBJECT_SELECTED);
    EXPECT_TRUE(modified());
}

TEST_F(TemplateObjects, AForeignTextBecomesATextObjectCentredInTheView)
{
    ClipboardLock lock;
    putForeign(CF_TEXT, globalText("Two\r\nlines"));
    command(IDM_PASTE);
    ASSERT_EQ(count(), 1);
    TemplateObject* text = object(0);
    EXPECT_EQ(text->kind, TOBJ_TEXT);
    EXPECT_EQ(text->text, "Two\r\nlines");
    // An object made from foreign text starts with the id 0, while copies of the program's own
    // objects get ids of their own.
    EXPECT_EQ(text->id, 0);
    RECT client;
    GetClientRect(window, &client);
    // The middle of the window in twips: a client area 800 pixels wide at 96 to the inch gives 400
    // * 1440 / 96 = 6000. The checks allow one twip because halving an odd sum rounds.
    int cx = client.right / 2 * 1440 / ppi, cy = client.bottom / 2 * 1440 / ppi;
    EXPECT_NEAR((text->twipsRect.left + text->twipsRect.right) / 2, cx, 1);
    EXPECT_NEAR((text->twipsRect.top + text->twipsRect.bottom) / 2, cy, 1);
    // Two lines of a 12-point font and the default frame's pen.
    int height = text->twipsRect.bottom - text->twipsRect.top;
    // Two lines need more than their font sizes together, 480 twips. The upper bound of 960 would
    // catch extra lines counted by mistake.
    EXPECT_GT(height, 2 * 240);
    EXPECT_LT(height, 4 * 240);
    EXPECT_TRUE(text->state & OBJECT_SELECTED);
    EXPECT_TRUE(modified());
}

TEST_F(TemplateObjects, APictureBesideATextPastesAsABitmapFile)
{
    ClipboardLock lock;
    std::string bmp = bmpFileBytes(48, 24, RGB(200, 0, 0));
    // CF_DIB holds a bitmap file without its file header, starting at the info header. The test so
    // drops the first part of the file's bytes.
    size_t dibSize = bmp.size() - sizeof(BITMAPFILEHEADER);
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, dibSize);
    memcpy(GlobalLock(dib), bmp.data() + sizeof(BITMAPFILEHEADER), dibSize);
    GlobalUnlock(dib);
    // Both formats must go in during one opening, so putForeign() won't do: it empties the
    // clipboard on each call.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The text is offered first and the picture must still win, so the choice can't depend on the
    // order of the formats.
    SetClipboardData(CF_TEXT, globalText("words"));
    SetClipboardData(CF_DIB, dib);
    CloseClipboard();
    command(IDM_PASTE);
    ASSERT_EQ(count(), 1);
    TemplateObject* picture = object(0);
    EXPECT_EQ(picture->kind, TOBJ_BITMAP);
    // One pixel of the picture takes one pixel of the screen: 48 pixels at 96 to the inch are 720
    // twips.
    EXPECT_EQ(picture->twipsRect.right - picture->twipsRect.left, 48 * 1440 / ppi);
    EXPECT_EQ(picture->twipsRect.bottom - picture->twipsRect.top, 24 * 1440 / ppi);

    // Copied back, other programs get the picture.
    command(IDM_COPY);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(IsClipboardFormatAvailable(templateObjectClipboardFormat()));
}

TEST_F(TemplateObjects, MetafileSizesFollowTheMappingModeAndSizeLessPicturesAreTwoInches)
{
    // Each case gives a mapping mode, two extents and the size expected in twips. Fixed modes
    // count in their own unit: 254 tenths of a millimetre are one inch, 1440 twips. The two
    // scalable modes take positive extents as hundredths of a millimetre, so 2540 is also 1440.
    // Negative extents give only a ratio: -2 to -1 yields 5760 by 2880. Modes outside 1 to 8 are
    // refused, and so is an extent of 40000 twips.
    struct Case {
        int mode, x, y;
        bool ok;
        int width, height;
    } cases[] = {
        {MM_TEXT, ppi, ppi / 2, true, 1440, 720},
        {MM_LOMETRIC, 254, 127, true, 1440, 720},
        {MM_HIMETRIC, 2540, 5080, true, 1440, 2880},
        {MM_LOENGLISH, 100, 50, true, 1440, 720},
        {MM_HIENGLISH, 1000, 2000, true, 1440, 2880},
        {MM_TWIPS, 300, 400, true, 300, 400},
        {MM_ANISOTROPIC, 0, 0, true, 2880, 2880},
        {MM_ISOTROPIC, -2, -1, true, 5760, 2880},
        {MM_ANISOTROPIC, -5, 0, true, 2880, 2880},   // no height: no aspect to keep
        {MM_ANISOTROPIC, 2540, 1270, true, 1440, 720},
        {0, 10, 10, false, 0, 0},
        {9, 10, 10, false, 0, 0},
        {MM_TWIPS, 40000, 10, false, 0, 0},
    };
    for (const Case& c : cases) {
        // The object is on no page. The size comes from its mode and extents alone, and from the
        // editor's resolution for MM_TEXT.
        TemplateObject object;
        object.kind = TOBJ_METAFILE;
        object.mapMode = c.mode;
        object.extentX = c.x;
        object.extentY = c.y;
        // No case expects -1, so a size that was not filled in can't pass for a right one.
        int width = -1, height = -1;
        DialogSeam seam;
        if (!c.ok)
            seam.expectMessage("Error determining metafile size").press(IDOK);
        EXPECT_EQ(metafileSizeTwips(editor, &object, &width, &height), c.ok) << c.mode << " " << c.x << " " << c.y;
        if (c.ok) {
            EXPECT_EQ(width, c.width) << c.mode << " " << c.x << " " << c.y;
            EXPECT_EQ(height, c.height) << c.mode << " " << c.x << " " << c.y;
        }
    }
}

TEST_F(TemplateObjects, AForeignMetafileWithoutExtentsPastesTwoInchesSquareAndCopiesBack)
{
    ClipboardLock lock;
    putForeign(CF_METAFILEPICT, metafilePicture(MM_ANISOTROPIC, 0, 0));
    command(IDM_PASTE);
    ASSERT_EQ(count(), 1);
    TemplateObject* picture = object(0);
    EXPECT_EQ(picture->kind, TOBJ_METAFILE);
    EXPECT_NE(picture->metafile, nullptr);
    EXPECT_GT(picture->metafileSize, 0);
    // Extents of zero give no size and no ratio, so both sides become two inches, 2880 twips.
    EXPECT_EQ(picture->twipsRect.right - picture->twipsRect.left, 2880);
    EXPECT_EQ(picture->twipsRect.bottom - picture->twipsRect.top, 2880);

    command(IDM_COPY);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_METAFILEPICT);
    ASSERT_NE(data, nullptr);
    auto* pict = static_cast<METAFILEPICT*>(GlobalLock(data));
    EXPECT_EQ(pict->mm, MM_ANISOTROPIC);
    // The clipboard frees what it is given when it is emptied. Handing over the object's own
    // metafile would leave the object with a dead handle.
    EXPECT_NE(pict->hMF, picture->metafile) << "other programs get a copy";
    GlobalUnlock(data);
    CloseClipboard();
}

TEST_F(TemplateObjects, AMetafileWithAnUnknownModeIsRefusedAndNothingIsPasted)
{
    ClipboardLock lock;
    // The mapping modes run from 1 to 8, so 42 has no unit from which a size could be worked out.
    putForeign(CF_METAFILEPICT, metafilePicture(42, 100, 100));
    DialogSeam seam;
    seam.expectMessage("Error determining metafile size").press(IDOK);
    command(IDM_PASTE);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(modified());
}

// --- aligning and sizing -------------------------------------------------------------

TEST_F(TemplateObjects, AlignLeftLinesUpTheOuterEdgeOfAFrame)
{
    TemplateObject* plain = add(TOBJ_RECTANGLE, {2880, 0, 4320, 720});
    // A frame lies half inside and half outside the rectangle, so with a pen of 160 its outer edge
    // is 80 twips beyond it. That edge starts at 4240 and must come to 2880, the left of the
    // unframed box, which puts the rectangle itself at 2960.
    TemplateObject* framed = add(TOBJ_RECTANGLE, {4320, 1440, 5760, 2160}, true, 160, true);
    unmark();
    command(IDM_ALIGN_LEFT);
    EXPECT_EQ(plain->twipsRect.left, 2880);
    EXPECT_EQ(framed->twipsRect.left, 2880 + 80);
    // The width of 1440 is kept, so the right edge comes to 2960 + 1440 = 4400.
    EXPECT_EQ(framed->twipsRect.right, 5760 - 4320 + 2960) << "moved, not resized";
    EXPECT_EQ(framed->pixelRect.left, (2880 + 80) * ppi / 1440) << "its pixels follow";
    EXPECT_TRUE(modified());
}

TEST_F(TemplateObjects, AlignRightTopAndBottomTakeTheFarthestEdgeOfTheSelection)
{
    struct Case {
        UINT command;
        // A pointer to the member lets one loop check the right, top and bottom edges.
        LONG RECT::*side;
        int expected;
    } cases[] = {
        {IDM_ALIGN_RIGHT, &RECT::right, 5000},
        {IDM_ALIGN_TOP, &RECT::top, 100},
        {IDM_ALIGN_BOTTOM, &RECT::bottom, 3000},
    };
    for (const Case& c : cases) {
        // Each command moves the objects, so every case starts again from an empty page.
        while (count())
            removeObjectFromPage(window, editor, 0, true);
        TemplateObject* a = add(TOBJ_ELLIPSE, {1000, 100, 2000, 1000});
        TemplateObject* b = add(TOBJ_ELLIPSE, {4000, 2000, 5000, 3000});
        // This one reaches beyond the selection on all sides. If it were counted, the edges would
        // come out as 0 or 9000 and not as the expected values.
        TemplateObject* unselected = add(TOBJ_ELLIPSE, {0, 0, 9000, 9000}, false);
        command(c.command);
        EXPECT_EQ(a->twipsRect.*c.side, c.expected) << c.command;
        EXPECT_EQ(b->twipsRect.*c.side, c.expected) << c.command;
        EXPECT_EQ(unselected->twipsRect.right, 9000) << c.command;
    }
}

TEST_F(TemplateObjects, AlignNeedsTwoObjectsAndIsGreyedWithOne)
{
    TemplateObject* only = add(TOBJ_RECTANGLE, {2880, 0, 4320, 720});
    EXPECT_FALSE(canArrangeObjects(window));
    unmark();
    // Called directly, since the greyed menu item is only the first guard and the function must
    // also do nothing with a single object.
    align(window, editor, IDM_ALIGN_RIGHT);
    EXPECT_EQ(only->twipsRect.left, 2880);
    EXPECT_FALSE(modified());
}

TEST_F(TemplateObjects, VerticalCenterTakesTheTopmostOrWithShiftTheBottomMostObject)
{
    TemplateObject* top = add(TOBJ_RECTANGLE, {0, 1000, 1000, 2000});
    TemplateObject* bottom = add(TOBJ_RECTANGLE, {2000, 5000, 3000, 7000});
    command(IDM_CENTER_VERTICALLY);
    // The topmost object has its middle at 1500. The other one is 2000 high, so it has to run from
    // 500 to 2500.
    EXPECT_EQ(bottom->twipsRect.top, 500);
    EXPECT_EQ(bottom->twipsRect.bottom, 2500);
    EXPECT_EQ(top->twipsRect.top, 1000);

    // The box goes back to its old place for the second run. Setting the twips is enough, because
    // the centring works from them.
    bottom->twipsRect = {2000, 5000, 3000, 7000};
    // A command message carries no key flags, so Shift has to be set in the thread's keyboard
    // state. The value 0x80 is the bit for a key held down. The old state goes back at once, so
    // that later commands don't see Shift.
    BYTE keys[256];
    GetKeyboardState(keys);
    BYTE saved = keys[VK_SHIFT];
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    command(IDM_CENTER_VERTICALLY);
    keys[VK_SHIFT] = saved;
    SetKeyboardState(keys);
    // With Shift the bottom box is the measure. Its middle is at 6000, so the box 1000 high starts
    // at 5500.
    EXPECT_EQ(top->twipsRect.top, 5500);
    EXPECT_EQ(bottom->twipsRect.top, 5000);

    command(IDM_CENTER_HORIZONTALLY);
    // The middle is that of the box from 0 to 1000, though it is now the lower of the two, at 5500
    // against 5000. Height on the page has no say in centring sideways.
    EXPECT_EQ((bottom->twipsRect.left + bottom->twipsRect.right) / 2, 500);
}

TEST_F(TemplateObjects, SameSizeLeavesHorizontalLinesOutOfHeightsAndVerticalOnesOutOfWidths)
{
    TemplateObject* tall = add(TOBJ_RECTANGLE, {0, 0, 2000, 3000});
    // Its outer height is 1000 plus the pen of 40, half of it on each side. Sizes are compared and
    // set with the frame included.
    TemplateObject* low = add(TOBJ_RECTANGLE, {3000, 1000, 4000, 2000}, true, 40, true);
    TemplateObject* hline = add(TOBJ_HLINE, {0, 5000, 3000, 5000});
    TemplateObject* vline = add(TOBJ_VLINE, {6000, 0, 6000, 500});
    command(IDM_SIZE_SHORTEST);
    // The outer heights are 3000, 1040 and 500. The horizontal line has a height of 0 and would
    // win if it were not left out.
    EXPECT_EQ(tall->twipsRect.bottom, 500) << "the vertical line is the shortest";
    // The outer height is to be 500, so the rectangle gets 460 and ends at 1460. Its top stays.
    EXPECT_EQ(low->twipsRect.bottom, 1000 + 500 - 40) << "the frame counts";
    EXPECT_EQ(low->twipsRect.top, 1000);
    EXPECT_EQ(hline->twipsRect.bottom, 5000) << "no height for a horizontal line";
    command(IDM_SIZE_WIDEST);
    EXPECT_EQ(tall->twipsRect.right, 3000) << "the horizontal line is the widest";
    EXPECT_EQ(vline->twipsRect.right, 6000) << "no width for a vertical line";
    // Here too the outer width is 3000, so the rectangle itself is 2960 wide.
    EXPECT_EQ(low->twipsRect.right - low->twipsRect.left + 40, 3000);
}

// --- the object dialogs --------------------------------------------------------------

TEST_F(TemplateObjects, EditObjectSetsTheSizeAndPlaceAndABadLengthKeepsTheDialogAndTheObject)
{
    // The box is 2880 twips wide and starts at 720 from the top, which the dialog has to show as
    // 2in and 0.5in.
    TemplateObject* box = add(TOBJ_ELLIPSE, {1440, 720, 4320, 2160});
    unmark();
    {
        DialogSeam seam;
        seam.expect("EditObjectDlg")
            .inspect([](HWND dlg) {
                char text[32];
                GetDlgItemTextA(dlg, IDC_EDITOBJ_WIDTH, text, sizeof text);
                EXPECT_STREQ(text, "2in");
                GetDlgItemTextA(dlg, IDC_EDITOBJ_TOP, text, sizeof text);
                EXPECT_STREQ(text, "0.5in");
                // An ellipse has no size of its own to go back to. Only objects that hold a
                // picture offer the button.
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_EDITOBJ_ORIGINAL_SIZE)));
            })
            .setText(IDC_EDITOBJ_WIDTH, "wide")
            .press(IDOK)
            .inspect([](HWND dlg) { EXPECT_TRUE(IsWindow(dlg)) << "the dialog stays open"; })
            .press(IDCANCEL);
        // The message comes up while OK is being handled, between the two presses of the dialog
        // above. The dialog then goes on, so it needs the Cancel to end.
        seam.expectMessage("Unrecognizable measurement").press(IDOK);
        command(IDM_PT_EDIT_OBJECT);
    }
    RECT unchanged = {1440, 720, 4320, 2160};
    EXPECT_TRUE(EqualRect(&box->twipsRect, &unchanged));
    EXPECT_FALSE(modified());
    {
        DialogSeam seam;
        seam.expect("EditObjectDlg").setText(IDC_EDITOBJ_WIDTH, "1in").setText(IDC_EDITOBJ_LEFT, "3in").press(IDOK);
        command(IDM_PT_EDIT_OBJECT);
    }
    // The fields hold left and width, not two edges. 3in is 4320, and one inch of width puts the
    // right edge at 5760. The vertical edges stay because their fields weren't touched.
    RECT moved = {4320, 720, 5760, 2160};
    EXPECT_TRUE(EqualRect(&box->twipsRect, &moved));
    EXPECT_EQ(box->pixelRect.left, 3 * ppi);
    EXPECT_TRUE(modified());
}

TEST_F(TemplateObjects, EditObjectOfATextStoresItsWordsAndOfAMetafileGivesItsOriginalSizeInPlace)
{
    TemplateObject* text = add(TOBJ_TEXT, {1440, 1440, 4320, 2160});
    text->text = "old";
    {
        DialogSeam seam;
        seam.expect("EditTextObjectDlg")
            .inspect([](HWND dlg) {
                char words[16];
                GetDlgItemTextA(dlg, IDC_EDITOBJ_TEXT, words, sizeof words);
                EXPECT_STREQ(words, "old");
                // The text field follows the dialog's right and bottom edges.
                RECT before, after, frame;
                GetWindowRect(GetDlgItem(dlg, IDC_EDITOBJ_TEXT), &before);
                GetWindowRect(dlg, &frame);
                // The dialog grows by 60 and 40 pixels without moving, and the text field must
                // grow by just as much. The difference is measured, so the field's place in the
                // dialog doesn't matter.
                SetWindowPos(dlg, nullptr, 0, 0, frame.right - frame.left + 60, frame.bottom - frame.top + 40,
                             SWP_NOMOVE | SWP_NOZORDER);
                GetWindowRect(GetDlgItem(dlg, IDC_EDITOBJ_TEXT), &after);
                EXPECT_EQ(after.right - after.left, before.right - before.left + 60);
                EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 40);
            })
            .setText(IDC_EDITOBJ_TEXT, "Crew\r\nroster")
            .press(IDOK);
        command(IDM_PT_EDIT_OBJECT);
    }
    EXPECT_EQ(text->text, "Crew\r\nroster");
    RECT same = {1440, 1440, 4320, 2160};
    EXPECT_TRUE(EqualRect(&text->twipsRect, &same)) << "no length was changed";

    // The command needs exactly one selected object, and add() would only add the picture to the
    // selection.
    selectObject(window, editor, text, false);
    TemplateObject* picture = add(TOBJ_METAFILE, {2000, 3000, 2100, 3100});
    // These give an original size of 1440 by 720 twips, while the object itself is only 100 by
    // 100. The top left corner stays, so the rectangle ends at 3440 and 3720.
    picture->mapMode = MM_TWIPS;
    picture->extentX = 1440;
    picture->extentY = 720;
    {
        DialogSeam seam;
        // The button sets the size and closes the dialog by itself, so no OK follows it.
        seam.expect("EditObjectDlg").press(IDC_EDITOBJ_ORIGINAL_SIZE);
        command(IDM_PT_EDIT_OBJECT);
    }
    RECT original = {2000, 3000, 3440, 3720};
    EXPECT_TRUE(EqualRect(&picture->twipsRect, &original));
}

TEST_F(TemplateObjects, ARoundRectanglesDialogSetsItsCorners)
{
    TemplateObject* box = add(TOBJ_ROUNDRECT, {0, 0, 2880, 1440});
    DialogSeam seam;
    seam.expect("EditRBox")
        .inspect([](HWND dlg) {
            char text[32];
            GetDlgItemTextA(dlg, IDC_EDITRBOX_CORNER_WIDTH, text, sizeof text);
            EXPECT_STREQ(text, "0.1in");
        })
        .setText(IDC_EDITRBOX_CORNER_WIDTH, "0.25in")
        .setText(IDC_EDITRBOX_CORNER_HEIGHT, "18pt")
        .setText(IDC_EDITOBJ_HEIGHT, "2in")
        .press(IDOK);
    command(IDM_PT_EDIT_OBJECT);
    // 0.25in and 18pt are both 360 twips, since a point is 20. A field so takes other units than
    // the one chosen in the preferences.
    EXPECT_EQ(box->cornerWidth, 360);
    EXPECT_EQ(box->cornerHeight, 360);
    EXPECT_EQ(box->twipsRect.bottom, 2880);
    EXPECT_TRUE(modified());
}

TEST_F(TemplateObjects, EditObjectIsGreyedUnlessExactlyOneObjectIsSelected)
{
    add(TOBJ_RECTANGLE, {0, 0, 720, 720});
    EXPECT_TRUE(hasOneSelectedObject(window));
    add(TOBJ_RECTANGLE, {1440, 0, 2160, 720});
    EXPECT_FALSE(hasOneSelectedObject(window));
    // False takes the selection off all objects, so the last two checks cover the case of none
    // selected.
    selectAllObjects(window, editor, false);
    EXPECT_FALSE(hasOneSelectedObject(window));
    EXPECT_FALSE(templateHasSelectedObject(window));
}

TEST_F(TemplateObjects, ADoubleClickOnAPictureReferenceEditsItAndCancelKeepsIt)
{
    // It is left unselected, so the double click has to find the object by its place alone.
    TemplateObject* picture = add(TOBJ_PICTURE_REF, {1440, 1440, 2880, 2880}, false);
    picture->reference = "Main:Portrait";
    int x = picture->pixelRect.left + 10, y = picture->pixelRect.top + 10;
    unmark();
    {
        DialogSeam seam;
        // The field is changed before Cancel, so the test would notice a dialog that writes to the
        // object while one types.
        seam.expect("editPictureRef").setText(IDC_PICREF_REFERENCE, "changed").press(IDCANCEL);
        mouse(WM_LBUTTONDBLCLK, x, y);
    }
    EXPECT_EQ(picture->reference, "Main:Portrait");
    EXPECT_FALSE(modified());
    {
        DialogSeam seam;
        seam.expect("editPictureRef")
            .inspect([](HWND dlg) { EXPECT_TRUE(IsDlgButtonChecked(dlg, IDC_PICREF_SHEET_PICTURE)); })
            .setText(IDC_PICREF_REFERENCE, "portrait & \"file\"")
            .setText(IDC_PICREF_DEFAULT_FILE, "nobody.png")
            .check(IDC_PICREF_EXPRESSION)
            .press(IDOK);
        mouse(WM_LBUTTONDBLCLK, x, y);
    }
    // The ampersand and the quotes must come through the dialog unchanged, since an expression may
    // need them.
    EXPECT_EQ(picture->reference, "portrait & \"file\"");
    EXPECT_EQ(picture->defaultFile, "nobody.png");
    EXPECT_EQ(picture->refKind, REF_EXPRESSION);
    EXPECT_TRUE(modified());
}

TEST_F(TemplateObjects, CellCountsBelowTwoAreNoneAndAHundredIsRefused)
{
    struct Case {
        const char *across, *down;
        bool accepted;
        int storedAcross, storedDown;
        const char* message;
    } cases[] = {
        {"0", "1", true, 0, 0, nullptr},
        {"2", "99", true, 2, 99, nullptr},
        {"100", "3", false, 0, 0, "Horizontal cell count must be less than 100"},
        {"4", "abc", false, 0, 0, "Vertical cell count"},
    };
    for (const Case& c : cases) {
        // One word holds the style bits and both cell counts. It starts with 7 cells across, so a
        // stored 0 shows that the old count was replaced, and a refused dialog can be seen to
        // leave it alone.
        DWORD flags = STYLE_FRAMED | STYLE_RULED;
        setHorizontalCells(reinterpret_cast<DrawStyle*>(&flags), 7);
        DWORD before = flags;
        DialogSeam seam;
        auto& dialog = seam.expect("GridLinesDlg")
                           .setText(IDC_GRIDLINES_HORIZONTAL, c.across)
                           .setText(IDC_GRIDLINES_VERTICAL, c.down);
        dialog.press(IDOK);
        if (!c.accepted) {
            // A refused count leaves the dialog open, so these cases need a Cancel to end it. The
            // accepted ones close at OK.
            dialog.press(IDCANCEL);
            seam.expectMessage(c.message).press(IDOK);
        }
        INT_PTR result = runCellLinesDialog(window, &flags);
        EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL) << c.across << " " << c.down;
        if (!c.accepted) {
            EXPECT_EQ(flags, before);
            continue;
        }
        DrawStyle style{};
        style.flags = flags;
        // A single cell has no dividing line, so both 0 and 1 are stored as 0.
        EXPECT_EQ(horizontalCells(style), c.storedAcross);
        EXPECT_EQ(verticalCells(style), c.storedDown);
        // The counts lie above the lowest three bits, so these must hold the same style as before.
        EXPECT_EQ(flags & 7u, (DWORD)(STYLE_FRAMED | STYLE_RULED)) << "the other bits stay";
    }
}

TEST_F(TemplateObjects, AnOtherSizeMustLieInItsRange)
{
    double size = 0;
    {
        DialogSeam seam;
        seam.expect("FontSizeDlg")
            .inspect([](HWND dlg) {
                char text[32];
                GetDlgItemTextA(dlg, IDC_OTHERSIZE_VALUE, text, sizeof text);
                EXPECT_STREQ(text, "12");
            })
            .setText(IDC_OTHERSIZE_VALUE, "  127pt")
            .press(IDOK);
        EXPECT_TRUE(askOtherSize(window, "FontSizeDlg", 12, 3.0, 127.0, &size));
    }
    EXPECT_EQ(size, 127.0);
    {
        DialogSeam seam;
        seam.expect("FontSizeDlg").setText(IDC_OTHERSIZE_VALUE, "127.5").press(IDOK).press(IDCANCEL);
        seam.expectMessage("The value must be in the range 3.000000 to 127.000000").press(IDOK);
        // A value that the dialog doesn't show, to prove that a cancelled question leaves the
        // caller's variable alone.
        size = 5;
        EXPECT_FALSE(askOtherSize(window, "FontSizeDlg", 12, 3.0, 127.0, &size));
        EXPECT_EQ(size, 5);
    }
    {
        // A size with a fraction reads back as it was shown.
        DialogSeam seam;
        seam.expect("FontSizeDlg").press(IDOK);
        EXPECT_TRUE(askOtherSize(window, "FontSizeDlg", 13.5, 3.0, 127.0, &size));
        EXPECT_EQ(size, 13.5);
    }
    {
        DialogSeam seam;
        seam.expect("LineThicknessDlg").setText(IDC_OTHERSIZE_VALUE, "0.01").press(IDOK);
        // The lower bound is also part of the range, even where it is a fraction.
        EXPECT_TRUE(askOtherSize(window, "LineThicknessDlg", 1, 0.01, 32.0, &size));
        EXPECT_DOUBLE_EQ(size, 0.01);
    }
}

TEST_F(TemplateObjects, TheFontFaceDialogListsTheScreensFamiliesAndSetsTheChosenFace)
{
    TextProperties props{};
    strcpy(props.faceName, "Arial");
    // A marker that the dialog must replace, because a character set left over from the old face
    // may not suit the new one.
    props.charSet = 77;
    std::string chosen;
    DialogSeam seam;
    seam.expect("selectFont")
        .inspect([&](HWND dlg) {
            HWND combo = GetDlgItem(dlg, IDC_SELECTFONT_FACE);
            ASSERT_GT(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
            char text[64] = "";
            SendMessageA(combo, CB_GETLBTEXT, 0, (LPARAM)text);
            // The installed fonts differ from one machine to another, so the name to expect is
            // read from the list itself.
            chosen = text;
            // Setting the choice by message sends the dialog no change notice. The face must
            // therefore be read from the list when OK is pressed.
            SendMessageA(combo, CB_SETCURSEL, 0, 0);
        })
        .press(IDOK);
    ASSERT_EQ(runFontFaceDialog(window, &props), IDOK);
    EXPECT_EQ(props.faceName, chosen);
    EXPECT_NE(props.charSet, 77) << "the face's own character set";
}

// --- the Picture, Bitmap File and Polygon tools ---------------------------------------

TEST_F(TemplateObjects, ThePolygonToolAsksForSidesRefusesTooFewOrTooManyAndRemembersTheAnswer)
{
    command(IDM_PT_POLYGON);
    EXPECT_EQ(currentToolKind(), TOBJ_POLYGON);
    {
        DialogSeam seam;
        // The dialog comes up within the drag, with six sides offered at first. It stays open
        // through the answers 2 and 40000, both refused with the same words, and accepts 5.
        seam.expect("PolygonInfo")
            .inspect([](HWND dlg) { EXPECT_EQ(GetDlgItemInt(dlg, IDC_POLYGON_SIDES, nullptr, FALSE), 6u); })
            .setText(IDC_POLYGON_SIDES, "2")
            .press(IDOK)
            .setText(IDC_POLYGON_SIDES, "40000")
            .press(IDOK)
            .setText(IDC_POLYGON_SIDES, "5")
            .setText(IDC_POLYGON_ROTATION, "-45")
            .press(IDOK);
        seam.expectMessage("There must be at least three sides.").press(IDOK);
        seam.expectMessage("There must be at least three sides.").press(IDOK);
        dragMouse(100, 100, 200, 180);
        ASSERT_EQ(seam.messages().size(), 2u);
        EXPECT_EQ(seam.messages()[0].title, "Incorrect Value");
    }
    ASSERT_EQ(count(), 1);
    TemplateObject* polygon = object(0);
    EXPECT_EQ(polygon->kind, TOBJ_POLYGON);
    EXPECT_EQ(polygon->sides, 5);
    EXPECT_EQ(polygon->rotation, -45);
    EXPECT_EQ(polygon->points.size(), 5u);
    // A tool serves for one object and then gives way to the cursor, so the command has to be sent
    // again below.
    EXPECT_EQ(currentToolKind(), 0);

    command(IDM_PT_POLYGON);
    DialogSeam seam;
    seam.expect("PolygonInfo")
        .inspect([](HWND dlg) {
            BOOL read = FALSE;
            // The rotation is read as a signed number, since an unsigned reading would refuse the
            // minus sign.
            EXPECT_EQ((int)GetDlgItemInt(dlg, IDC_POLYGON_ROTATION, &read, TRUE), -45);
            EXPECT_EQ(GetDlgItemInt(dlg, IDC_POLYGON_SIDES, nullptr, FALSE), 5u);
        })
        .press(IDCANCEL);
    dragMouse(300, 100, 400, 180);
    EXPECT_EQ(count(), 1) << "a cancelled polygon is not made";
}

TEST_F(TemplateObjects, TheBitmapFileToolReadsThePictureChosenAndRefusesAFileThatIsNoPicture)
{
    TempFolder folder;
    folder.write("crest.bmp", bmpFileBytes(20, 10, RGB(0, 0, 255)));
    // It has the name of a bitmap but not the contents, so the refusal must come from reading the
    // file and not from its extension.
    folder.write("notes.bmp", "this is no picture");
    std::string good = folder.file("crest.bmp"), bad = folder.file("notes.bmp");
    // The hook is a plain function pointer, so the lambda can't capture a local variable. A static
    // one can be used without capturing.
    static std::string answer;
    fileDialogHook = [](OPENFILENAMEA* ofn, bool, DWORD*) -> BOOL {
        EXPECT_STREQ(ofn->lpstrTitle, "Read Picture File");
        snprintf(ofn->lpstrFile, ofn->nMaxFile, "%s", answer.c_str());
        return TRUE;
    };
    answer = bad;
    command(IDM_PT_BITMAP_FILE);
    {
        DialogSeam seam;
        seam.expectMessage("Cannot read image file").press(IDOK);
        dragMouse(100, 100, 200, 180);
    }
    // The drag had already given a rectangle, but without a picture no object may be left on the
    // page.
    EXPECT_EQ(count(), 0);

    answer = good;
    command(IDM_PT_BITMAP_FILE);
    dragMouse(100, 100, 200, 180);
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(object(0)->kind, TOBJ_BITMAP);
    EXPECT_EQ(object(0)->picture.width, 20);
    EXPECT_NE(object(0)->picture.bytes, nullptr);

    // Its dialog offers the picture's own size.
    DialogSeam seam;
    seam.expect("EditObjectDlg").press(IDC_EDITOBJ_ORIGINAL_SIZE);
    command(IDM_PT_EDIT_OBJECT);
    // The drag made the object 100 by 80 pixels. Its own size of 20 by 10 pixels is 300 by 150
    // twips at 96 to the inch.
    EXPECT_EQ(object(0)->twipsRect.right - object(0)->twipsRect.left, 20 * 1440 / ppi);
    EXPECT_EQ(object(0)->twipsRect.bottom - object(0)->twipsRect.top, 10 * 1440 / ppi);
    // Out of the folder before it is removed.
    SetCurrentDirectoryA(savedFolder);
}

TEST_F(TemplateObjects, ThePictureToolMakesAnEmptyReferenceThatADoubleClickEdits)
{
    command(IDM_PT_PICTURE);
    dragMouse(100, 100, 200, 180);
    ASSERT_EQ(count(), 1);
    TemplateObject* picture = object(0);
    EXPECT_EQ(picture->kind, TOBJ_PICTURE_REF);
    // The tool asks nothing when the drag ends. The object stays without a reference until its
    // dialog is filled in.
    EXPECT_TRUE(picture->reference.empty());
    EXPECT_TRUE(picture->defaultFile.empty());
    DialogSeam seam;
    seam.expect("editPictureRef")
        .setText(IDC_PICREF_REFERENCE, "Main:Portrait")
        .check(IDC_PICREF_FIELD_NAME)
        .press(IDOK);
    // The middle of the rectangle just dragged, from 100,100 to 200,180.
    mouse(WM_LBUTTONDBLCLK, 150, 140);
    EXPECT_EQ(picture->reference, "Main:Portrait");
    EXPECT_EQ(picture->refKind, REF_FIELD_NAME);
}

TEST_F(TemplateObjects, AShiftDragOnAMetafilesHandleKeepsThePicturesProportions)
{
    // The object starts square while its picture is twice as wide as high, so the drag has to
    // correct the shape and not just keep it.
    TemplateObject* picture = add(TOBJ_METAFILE, {1440, 1440, 2880, 2880});
    picture->mapMode = MM_TWIPS;
    picture->extentX = 2000;
    picture->extentY = 1000;
    // The right and bottom edges lie just outside the rectangle, so one pixel less hits the handle
    // at the corner.
    int right = picture->pixelRect.right - 1, bottom = picture->pixelRect.bottom - 1;
    // The pointer goes 40 pixels across but only 5 down. At 96 pixels to the inch the square of 96
    // becomes about 136 wide and, with Shift, about 68 high.
    dragMouse(right, bottom, right + 40, bottom + 5, MK_SHIFT);
    // A reference and not a copy, so it shows the new rectangle after each drag.
    const RECT& p = picture->pixelRect;
    EXPECT_EQ(p.left, 1440 * ppi / 1440);
    EXPECT_GT(p.right - p.left, 96);
    EXPECT_NEAR(p.bottom - p.top, (p.right - p.left) / 2, 1) << "half as high as wide, like the picture";
    // Without Shift it takes the shape dragged.
    right = p.right - 1;
    bottom = p.bottom - 1;
    // Only the height is dragged, by 60 pixels. Held to the proportions it would stay near half
    // the width, so a height more than 30 above that shows that they were let go.
    dragMouse(right, bottom, right, bottom + 60);
    EXPECT_GT(picture->pixelRect.bottom - picture->pixelRect.top,
              (picture->pixelRect.right - picture->pixelRect.left) / 2 + 30);
}

}   // namespace
