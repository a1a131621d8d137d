// The print template editor's commands as the user gives them: the format commands on
// the selection or the defaults, the drawing order, Clear, the pages with their list,
// page information and text-box links, Template Information, new templates, and printing
// a sheet through the template being edited.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/gamesystem.h"
#include "model/printtemplatefile.h"
#include "resources/resource.h"
#include "services/fileservices.h"
#include "sheetfixture.h"
#include "support/bmpfile.h"
#include "support/testprinter.h"
#include "windows/frame/frame.h"
#include "windows/frame/newfiledialog.h"
#include "windows/frame/preferencesdialog.h"
#include "windows/printing/printers.h"
#include "windows/templates/templateeditor.h"
#include "windows/templates/templateformats.h"
#include "windows/templates/templatemouse.h"
#include "windows/templates/templateregions.h"

namespace {

// The edit box of a dialog's combo box, where the user types.
HWND comboEdit(HWND dlg, int id) { return FindWindowExA(GetDlgItem(dlg, id), nullptr, "Edit", nullptr); }

// Opens template editors and works them through command and mouse messages. SetUp puts the tool,
// grid snapping, printer and print dialog into a known state, and TearDown takes the hooks out
// again, including those a test installs itself.
class TemplateCommands : public SheetFixture {
protected:
    TestPrinterLock printerLock;   // first, so that it is held before anything prints
    void SetUp() override
    {
        SheetFixture::SetUp();
        // GTEST_SKIP returns from SetUp and the body is not run, but TearDown still is. It
        // therefore sets the hooks to null without assuming that they were installed.
        if (!installTestPrinter())
            GTEST_SKIP() << "this Wine prefix takes no PostScript printer";
        rememberPrinter(kTestPrinterName, "winspool", "FILE:");
        // Tests that draw choose another tool; setting the cursor here and in TearDown keeps that
        // choice from reaching the next test.
        setEditorTool(0, IDM_PT_CURSOR_TOOL);
        // With snapping off, bounds and mouse points are not pulled to grid positions, so objects
        // lie where a test puts them.
        appPreferences.snapToGrid = 0;
        // A fresh answer also resets the count of shown dialogs, which the printing tests compare
        // with exact numbers.
        printAnswer = PrintAnswer{};
        printAnswer.output = output.file("out.ps");
        printDialogHook = answerPrintDialog;
    }
    // Runs after skipped and failed tests too. The hooks go before the base class tears down, so
    // no later dialog call lands in this test's answers.
    void TearDown() override
    {
        printDialogHook = nullptr;
        colorDialogHook = nullptr;
        fileDialogHook = nullptr;
        setEditorTool(0, IDM_PT_CURSOR_TOOL);
        SheetFixture::TearDown();
    }

    // An editor on an empty template of the sample game system with these pages.
    HWND openEmpty(std::initializer_list<const char*> pages = {"Page 1"})
    {
        // Built in memory and not with the New command, so no dialog appears and the starting
        // values are known. Widths and font sizes are in twentieths of a point: the pen of 15 is
        // 0.75 points and the font size of 240 is 12 points.
        PrintTemplate* tmpl = newPrintTemplate();
        strcpy(tmpl->title, "t.prt");
        strcpy(tmpl->gameSystem, "Glasswater");
        tmpl->level = 2;   // the sample sheets' level
        for (const char* name : pages) {
            TemplatePage* page = newTemplatePage(tmpl);
            page->name = name;
            tmpl->pages.push_back(page);
        }
        tmpl->defaultStyle.penWidth = 15;
        snprintf(tmpl->defaultTextProps.faceName, sizeof tmpl->defaultTextProps.faceName, "%s", "Arial");
        tmpl->defaultTextProps.fontSize = 240;
        window = openEditorWindow(tmpl, "t.prt");
        pumpMessages();
        // Taken from the window, so the tests look at the very template that the commands change.
        editor = editorTemplate(window);
        return window;
    }
    // Puts an object straight on a page without marking the template as modified, which the checks
    // for an unmodified template rely on. A negative page means the current one. Style and text
    // properties are copied from the defaults as they are at this moment, so changing the defaults
    // later does not reach the object.
    TemplateObject* add(int kind, int x1, int y1, int x2, int y2, int page = -1)
    {
        TemplateObject* object = newTemplateObject(editor, kind);
        object->style = editor->defaultStyle;
        copyTextProperties(&object->textProps, &editor->defaultTextProps);
        (page < 0 ? editor->currentPage : editor->pages[(size_t)page])->objects.push_back(object);
        setObjectBounds(window, editor, object, x1, y1, x2, y2, false);
        return object;
    }
    // Clears the selection first, so the objects given are the whole selection afterwards.
    void select(std::initializer_list<TemplateObject*> objects)
    {
        selectAllObjects(window, editor, false);
        for (TemplateObject* o : objects)
            selectObject(window, editor, o, true);
    }
    // Returns after the handler and its modal dialogs are done, so a DialogSeam has to be filled
    // before. Posted messages are not pumped here.
    void command(UINT id) { SendMessageA(window, WM_COMMAND, id, 0); }
    void mouse(UINT msg, int x, int y, WPARAM keys = 0) { SendMessageA(window, msg, keys, MAKELPARAM(x, y)); }
    // The move is sent with the button held and the release without it, as Windows reports them.
    // With a drawing tool chosen, the two points are opposite corners of the new object.
    void dragMouse(int x1, int y1, int x2, int y2)
    {
        mouse(WM_LBUTTONDOWN, x1, y1, MK_LBUTTON);
        mouse(WM_MOUSEMOVE, x2, y2, MK_LBUTTON);
        mouse(WM_LBUTTONUP, x2, y2);
    }
    // The menu as the user opens it: checked and enabled by the editor's state now.
    UINT menuState(UINT id)
    {
        // Menu states are brought up to date in answer to WM_INITMENU; without that message the
        // checks would be those of an earlier moment. The id must be in the menu, as GetMenuState
        // answers -1 for a missing one and every flag bit is set in that.
        HMENU menu = GetMenu(appState.frameWindow);
        SendMessageA(window, WM_INITMENU, (WPARAM)menu, 0);
        return GetMenuState(menu, id, MF_BYCOMMAND);
    }
    bool modified() const { return (editor->flags & TEMPLATE_MODIFIED) != 0; }
    // Static, so that an inspect lambda without a captured object can call it on a dialog.
    static std::string titleOf(HWND w)
    {
        char text[300] = "";
        GetWindowTextA(w, text, sizeof text);
        return text;
    }

    // Receives the printed files. As a member it outlives TearDown.
    TempFolder output;
    // The editor opened last and its template. A test that destroys the window gets a new pair
    // from the next openEmpty.
    HWND window = nullptr;
    PrintTemplate* editor = nullptr;
};

TEST_F(TemplateCommands, BoldOnTwoTextsThatDifferTakesTheDefaultsBoldInvertedForBoth)
{
    openEmpty();
    TemplateObject* a = add(TOBJ_TEXT, 20, 20, 120, 50);
    TemplateObject* b = add(TOBJ_TEXTBOX, 20, 80, 120, 110);
    // One text is bold and the other italic, so the selection has no common style and the default
    // decides. The default is not bold; inverted, that means bold for both.
    a->textProps.style = TEXT_BOLD;
    b->textProps.style = TEXT_ITALIC;
    select({a, b});
    EXPECT_FALSE(menuState(IDM_PT_BOLD) & MF_CHECKED) << "the default is not bold";
    command(IDM_PT_BOLD);
    EXPECT_EQ(a->textProps.style, TEXT_BOLD);
    EXPECT_EQ(b->textProps.style, TEXT_BOLD | TEXT_ITALIC) << "only the bold bit is handed on";
    EXPECT_TRUE(modified());
    EXPECT_FALSE(menuState(IDM_PT_BOLD) & MF_CHECKED) << "the two still differ in italic: the default shows";
    // With one object selected the check follows that object and no longer the default.
    select({a});
    EXPECT_TRUE(menuState(IDM_PT_BOLD) & MF_CHECKED);
}

TEST_F(TemplateCommands, TextCommandsOnARectangleAndATextChangeOnlyTheText)
{
    // A pointer to member lets one loop check style, alignment and size. Sizes are points times
    // 20: 14 gives 280 and 6 gives 120.
    struct Case {
        UINT command;
        short TextProperties::*field;
        short expected;
    } cases[] = {
        {IDM_PT_ITALIC, &TextProperties::style, TEXT_ITALIC},
        {IDM_PT_ALIGN_TEXT_CENTER, &TextProperties::alignment, 2},
        {IDM_PT_ALIGN_TEXT_RIGHT, &TextProperties::alignment, 1},
        {IDM_PT_JUSTIFIED, &TextProperties::alignment, 3},
        {IDM_PT_SIZE_14, &TextProperties::fontSize, 280},
        {IDM_PT_SIZE_6, &TextProperties::fontSize, 120},
    };
    for (const Case& c : cases) {
        // Each case gets its own editor, so no earlier command can have set what this one checks.
        openEmpty();
        TemplateObject* rect = add(TOBJ_RECTANGLE, 20, 20, 120, 50);
        TemplateObject* text = add(TOBJ_TEXT, 20, 80, 120, 110);
        // Copied before the command, because the rectangle carries text properties too and they
        // must come out unchanged.
        TextProperties before = rect->textProps;
        select({rect, text});
        command(c.command);
        EXPECT_EQ(text->textProps.*c.field, c.expected) << c.command;
        EXPECT_EQ(rect->textProps.*c.field, before.*c.field) << c.command << ": a rectangle has no text";
        select({text});
        EXPECT_TRUE(menuState(c.command) & MF_CHECKED) << c.command;
        // WM_MDIDESTROY destroys the window without sending WM_CLOSE, so the changed template
        // raises no question about saving.
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
    }
}

TEST_F(TemplateCommands, ALineWidthWithoutASelectionChangesTheDefaultsAndWithOneTheObject)
{
    openEmpty();
    // With nothing selected the command changes the defaults. 8 points are 160 twips; at 96 pixels
    // per inch that makes 160 * 96 / 1440 = 10 whole pixels, the rest being cut off by the integer
    // division.
    command(IDM_PT_LINE_8);
    EXPECT_EQ(editor->defaultStyle.penWidth, 160);
    EXPECT_EQ(editor->defaultStyle.penPixels, 160 * editor->pixelsPerInchX / 1440);
    EXPECT_FALSE(modified()) << "the defaults are not stored";
    EXPECT_TRUE(menuState(IDM_PT_LINE_8) & MF_CHECKED);
    EXPECT_FALSE(menuState(IDM_PT_HAIRLINE) & MF_CHECKED);

    TemplateObject* rect = add(TOBJ_RECTANGLE, 40, 40, 140, 90);
    // A width of 5 twips, a quarter of a point, is what the menu shows as Hairline. It is set
    // directly, so the check has to come from the object while the default is still 160.
    rect->style.penWidth = 5;
    rect->style.penPixels = 0;
    select({rect});
    EXPECT_TRUE(menuState(IDM_PT_HAIRLINE) & MF_CHECKED);
    // 2 points are 2 * 20 = 40 twips. Twips and pixels are stored side by side and have to change
    // together.
    command(IDM_PT_LINE_2);
    EXPECT_EQ(rect->style.penWidth, 40);
    EXPECT_EQ(rect->style.penPixels, 40 * editor->pixelsPerInchX / 1440);
    EXPECT_TRUE(modified());
    EXPECT_TRUE(menuState(IDM_PT_LINE_2) & MF_CHECKED);
    EXPECT_EQ(editor->defaultStyle.penWidth, 160) << "the defaults stay";
}

TEST_F(TemplateCommands, TheAskedSizesFaceAndCellLinesChangeTheSelectionAndCancelChangesNothing)
{
    openEmpty();
    TemplateObject* text = add(TOBJ_TEXT, 20, 20, 120, 50);
    TemplateObject* rect = add(TOBJ_RECTANGLE, 40, 80, 140, 130);
    select({text, rect});
    {
        DialogSeam seam;
        // OK stores points times 20, so 13.5 becomes 270 and half points stay whole numbers.
        seam.expect("FontSizeDlg").setText(IDC_OTHERSIZE_VALUE, "13.5").press(IDOK);
        command(IDM_PT_SIZE_OTHER);
        EXPECT_EQ(seam.pending(), 0u);
    }
    EXPECT_EQ(text->textProps.fontSize, 270);
    EXPECT_TRUE(modified());
    EXPECT_TRUE(menuState(IDM_PT_SIZE_OTHER) & MF_CHECKED) << "13.5 points is none of the listed sizes";
    {
        DialogSeam seam;
        // 2.5 points become 50 twips. Both objects take them, because a text object has a line
        // style as well.
        seam.expect("LineThicknessDlg").setText(IDC_OTHERSIZE_VALUE, "2.5").press(IDOK);
        command(IDM_PT_LINE_OTHER);
    }
    EXPECT_EQ(rect->style.penWidth, 50);
    EXPECT_EQ(text->style.penWidth, 50) << "a line width is no text command";
    EXPECT_EQ(rect->style.penPixels, 50 * editor->pixelsPerInchX / 1440);
    {
        DialogSeam seam;
        seam.expect("GridLinesDlg")
            .setText(IDC_GRIDLINES_HORIZONTAL, "3")
            .setText(IDC_GRIDLINES_VERTICAL, "4")
            .press(IDOK);
        command(IDM_PT_CELL_LINES);
    }
    EXPECT_EQ(horizontalCells(rect->style), 3);
    EXPECT_EQ(verticalCells(rect->style), 4);
    {
        DialogSeam seam;
        seam.expect("selectFont").setText(IDC_SELECTFONT_FACE, "Courier New").press(IDOK);
        command(IDM_PT_FONT_FACE);
    }
    EXPECT_STREQ(text->textProps.faceName, "Courier New");
    {
        DialogSeam seam;
        // The 20 is a valid entry, so the unchanged 270 shows that Cancel dropped it and not that
        // it was refused.
        seam.expect("FontSizeDlg").setText(IDC_OTHERSIZE_VALUE, "20").press(IDCANCEL);
        command(IDM_PT_SIZE_OTHER);
    }
    EXPECT_EQ(text->textProps.fontSize, 270) << "Cancel keeps the size";
}

TEST_F(TemplateCommands, FrameFillAndRuleToggleTheSelectionAndTheirChecks)
{
    openEmpty();
    TemplateObject* rect = add(TOBJ_RECTANGLE, 40, 40, 140, 90);
    // Starts with the frame bit alone, so both directions get tested: the commands flip one bit
    // each, the frame goes off, and fill and rule come on.
    rect->style.flags = STYLE_FRAMED;
    select({rect});
    EXPECT_TRUE(menuState(IDM_PT_FRAMED) & MF_CHECKED);
    EXPECT_FALSE(menuState(IDM_PT_FILLED) & MF_CHECKED);
    command(IDM_PT_FRAMED);
    command(IDM_PT_FILLED);
    command(IDM_PT_RULED);
    EXPECT_EQ(rect->style.flags, (DWORD)(STYLE_FILLED | STYLE_RULED));
    EXPECT_FALSE(menuState(IDM_PT_FRAMED) & MF_CHECKED);
    EXPECT_TRUE(menuState(IDM_PT_RULED) & MF_CHECKED);
}

// Zero makes the hook answer Cancel, so black cannot be chosen through it.
COLORREF chosenColor = 0;
// Stands in for the colour dialog. It writes a custom colour even when it then cancels, because a
// user can define custom colours before leaving the dialog either way.
BOOL answerColor(CHOOSECOLORA* choice)
{
    EXPECT_TRUE(choice->lpCustColors != nullptr);
    choice->lpCustColors[3] = RGB(1, 2, 3);
    if (!chosenColor)
        return FALSE;
    choice->rgbResult = chosenColor;
    return TRUE;
}

TEST_F(TemplateCommands, ColoursComeFromTheColourDialogWithTheTemplatesCustomColours)
{
    openEmpty();
    TemplateObject* rect = add(TOBJ_RECTANGLE, 40, 40, 140, 90);
    COLORREF line = rect->style.lineColor;
    select({rect});
    colorDialogHook = answerColor;
    // Cancel is tried first, while the template is unmodified, so the flag can show that nothing
    // was taken.
    chosenColor = 0;
    command(IDM_PT_LINE_COLOR);
    EXPECT_EQ(rect->style.lineColor, line) << "cancelled";
    EXPECT_FALSE(modified());
    chosenColor = RGB(200, 10, 10);
    command(IDM_PT_LINE_COLOR);
    command(IDM_PT_FILL_COLOR);
    EXPECT_EQ(rect->style.lineColor, RGB(200, 10, 10));
    EXPECT_EQ(rect->style.fillColor, RGB(200, 10, 10));
    EXPECT_EQ(editor->customColors[3], RGB(1, 2, 3)) << "the template keeps its custom colours";
    EXPECT_TRUE(modified());
}

TEST_F(TemplateCommands, CopyFormatsTakesTheObjectsAsDefaultsAndPasteFormatsHandsThemOn)
{
    openEmpty();
    TemplateObject* source = add(TOBJ_TEXT, 20, 20, 120, 50);
    source->style.lineColor = RGB(0, 0, 255);
    // 480 is 24 points and differs from the default of 240, so the copy can be seen in the
    // defaults.
    source->textProps.fontSize = 480;
    TemplateObject* target = add(TOBJ_TEXTBOX, 20, 80, 120, 110);
    select({source, target});
    EXPECT_TRUE(menuState(IDM_PT_COPY_FORMATS) & MF_GRAYED) << "only with one object";
    select({source});
    // Copy Formats writes the object's formats into the template's defaults and Paste Formats
    // applies these to the selection. Copying therefore leaves the template unmodified while
    // pasting marks it.
    command(IDM_PT_COPY_FORMATS);
    EXPECT_EQ(editor->defaultStyle.lineColor, RGB(0, 0, 255));
    EXPECT_EQ(editor->defaultTextProps.fontSize, 480);
    EXPECT_FALSE(modified());
    select({target});
    command(IDM_PT_PASTE_FORMATS);
    EXPECT_EQ(target->style.lineColor, RGB(0, 0, 255));
    EXPECT_EQ(target->textProps.fontSize, 480);
    EXPECT_TRUE(modified());
}

TEST_F(TemplateCommands, BringToFrontAndSendToBackMoveTheSelectionInItsOrder)
{
    openEmpty();
    TemplateObject* a = add(TOBJ_RECTANGLE, 10, 10, 50, 50);
    TemplateObject* b = add(TOBJ_ELLIPSE, 20, 20, 60, 60);
    TemplateObject* c = add(TOBJ_RECTANGLE, 30, 30, 70, 70);
    TemplateObject* d = add(TOBJ_ELLIPSE, 40, 40, 80, 80);
    // The object list is the drawing order, and its last entry lies in front. From a, b, c, d the
    // selected a and c move to the end and stay in their order, which gives b, d, a, c.
    select({a, c});
    command(IDM_PT_BRING_TO_FRONT);
    EXPECT_EQ(editor->currentPage->objects, (std::vector<TemplateObject*>{b, d, a, c}));
    EXPECT_TRUE(modified());
    // In b, d, a, c the object d comes before c, so the two move to the start as d, c, followed by
    // b and a.
    select({d, c});
    command(IDM_PT_SEND_TO_BACK);
    EXPECT_EQ(editor->currentPage->objects, (std::vector<TemplateObject*>{d, c, b, a}));
    selectAllObjects(window, editor, false);
    EXPECT_TRUE(menuState(IDM_PT_BRING_TO_FRONT) & MF_GRAYED);
}

TEST_F(TemplateCommands, DeleteRemovesTheSelectedObjectsAndInAnEditBoxItsSelectedText)
{
    openEmpty();
    TemplateObject* a = add(TOBJ_RECTANGLE, 10, 10, 50, 50);
    TemplateObject* b = add(TOBJ_ELLIPSE, 60, 60, 100, 100);
    TemplateObject* text = add(TOBJ_TEXT, 120, 120, 300, 160);
    select({a, text});
    // The pointers a and text are not used after this; the checks look at b, which has moved up to
    // index 0.
    pressKey(window, VK_DELETE);
    ASSERT_EQ(editor->currentPage->count(), 1);
    EXPECT_EQ(editor->currentPage->objects[0], b);
    EXPECT_EQ(editor->currentPage->selectedCount, 0);
    EXPECT_TRUE(modified());

    // Cleared by hand, so the last check of this test sees only the change made in the edit box.
    editor->flags &= ~TEMPLATE_MODIFIED;
    TemplateObject* label = add(TOBJ_TEXT, 120, 120, 300, 160);
    label->text = "Crew";
    beginTextEdit(window, editor, label);
    HWND edit = textEditWindow(window);
    ASSERT_NE(edit, nullptr);
    // Selects characters 0 and 1, the "Cr" of "Crew". While the edit box is open, Clear works on
    // its text and leaves the page's objects alone.
    SendMessageA(edit, EM_SETSEL, 0, 2);
    command(IDM_CLEAR);
    EXPECT_EQ(controlText(window, kTemplateTextEditId), "ew");
    EXPECT_EQ(editor->currentPage->count(), 2) << "the objects stay";
    EXPECT_TRUE(modified());
}

TEST_F(TemplateCommands, NextAndPreviousPageWrapAndRetitle)
{
    openEmpty({"Front", "Back", "Notes"});
    TemplateObject* a = add(TOBJ_RECTANGLE, 10, 10, 50, 50);
    select({a});
    // Going back from page 0 wraps to the last one, index 2, and going forward from there returns
    // to 0.
    command(IDM_PT_PREVIOUS_PAGE);
    EXPECT_EQ(editor->currentPageIndex, 2);
    EXPECT_EQ(titleOf(window), "t.prt: Notes");
    EXPECT_FALSE(a->state & OBJECT_SELECTED) << "leaving a page deselects it";
    command(IDM_PT_NEXT_PAGE);
    EXPECT_EQ(editor->currentPageIndex, 0);
    command(IDM_PT_NEXT_PAGE);
    EXPECT_EQ(titleOf(window), "t.prt: Back");
    SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);

    openEmpty();
    // A single page wraps to itself, and the title then shows the file name without a page name.
    command(IDM_PT_NEXT_PAGE);
    EXPECT_EQ(editor->currentPageIndex, 0);
    EXPECT_EQ(titleOf(window), "t.prt");
}

TEST_F(TemplateCommands, NewPageIsNamedAfterItsPlaceAndBecomesCurrent)
{
    openEmpty({"Page 1", "Page 2"});
    {
        DialogSeam seam;
        seam.expect("EditPageDlg").press(IDCANCEL);
        command(IDM_PT_NEW_PAGE);
    }
    EXPECT_EQ(editor->pageCount(), 2) << "Cancel adds nothing";
    EXPECT_FALSE(modified());
    DialogSeam seam;
    // The first page is current, so the new one is proposed as "Page 1-1" and inserted at index 1,
    // which moves "Page 2" to index 2. The expression field opens once the kind is Optional.
    seam.expect("EditPageDlg")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_EDITPAGE_NAME), "Page 1-1");
            EXPECT_FALSE(isEnabled(dlg, IDC_EDITPAGE_EXPRESSION)) << "a normal page has no expression";
        })
        .selectCombo(IDC_EDITPAGE_KIND, "Optional")
        .inspect([](HWND dlg) { EXPECT_TRUE(isEnabled(dlg, IDC_EDITPAGE_EXPRESSION)); })
        .setText(IDC_EDITPAGE_EXPRESSION, "tide > 2")
        .press(IDOK);
    command(IDM_PT_NEW_PAGE);
    ASSERT_EQ(editor->pageCount(), 3);
    EXPECT_EQ(editor->pages[1]->name, "Page 1-1");
    EXPECT_EQ(editor->pages[1]->kind, PAGE_OPTIONAL);
    EXPECT_EQ(editor->pages[1]->condition, "tide > 2");
    EXPECT_EQ(editor->currentPageIndex, 1);
    EXPECT_EQ(titleOf(window), "t.prt: Page 1-1");
    EXPECT_TRUE(modified());
}

TEST_F(TemplateCommands, PageInformationRefusesADuplicateNameAndRenamesBackgroundReferencesOnce)
{
    openEmpty({"Paper", "Front", "Back"});
    editor->pages[0]->kind = PAGE_BACKGROUND;
    // Pages refer to their background by name and case does not matter, so "paper" and "Paper"
    // both mean page 0 and both have to be renamed.
    editor->pages[1]->background = "paper";
    editor->pages[2]->background = "Paper";
    DialogSeam seam;
    // The first OK is refused because "front" equals "Front" apart from case. The dialog stays
    // open with the page untouched, and the second name then passes and raises the question about
    // references.
    seam.expect("EditPageDlg")
        .setText(IDC_EDITPAGE_NAME, "front")
        .press(IDOK)
        .inspect([&](HWND) { EXPECT_EQ(editor->pages[0]->name, "Paper") << "nothing taken yet"; })
        .setText(IDC_EDITPAGE_NAME, "Parchment")
        .press(IDOK);
    seam.expectMessage("Another page is already named 'front'. Each page name must be unique.").press(IDOK);
    seam.expectMessage(
            "Do you want to change all references to the old page name (Paper) to the new page name "
            "(Parchment)?")
        .press(IDYES);
    command(IDM_PT_EDIT_PAGE);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(seam.messages().size(), 2u) << "asked once for both pages";
    EXPECT_EQ(editor->pages[0]->name, "Parchment");
    EXPECT_EQ(editor->pages[1]->background, "Parchment");
    EXPECT_EQ(editor->pages[2]->background, "Parchment");
    EXPECT_TRUE(modified());
}

TEST_F(TemplateCommands, ABackgroundPageMadeNormalStaysUnlessItsReferencesMayGo)
{
    openEmpty({"Paper", "Front"});
    editor->pages[0]->kind = PAGE_BACKGROUND;
    editor->pages[1]->background = "Paper";
    DialogSeam seam;
    // Each OK raises one question. No to the first keeps the dialog open with the kind and the
    // reference as they were; Yes to the second stores the new kind and clears the reference.
    seam.expect("EditPageDlg")
        .selectCombo(IDC_EDITPAGE_KIND, "Normal")
        .press(IDOK)
        .inspect([&](HWND) {
            EXPECT_EQ(editor->pages[0]->kind, PAGE_BACKGROUND);
            EXPECT_EQ(editor->pages[1]->background, "Paper");
        })
        .press(IDOK);
    seam.expectMessage("You have changed the type of a background page").press(IDNO);
    seam.expectMessage("Do you want to remove all references to the background page named 'Paper'?").press(IDYES);
    command(IDM_PT_EDIT_PAGE);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(editor->pages[0]->kind, PAGE_NORMAL);
    EXPECT_EQ(editor->pages[1]->background, "") << "the reference went with it";
    EXPECT_TRUE(modified());

    // The background list offers only the background pages other than the page itself.
    editor->pages[0]->kind = PAGE_BACKGROUND;
    command(IDM_PT_NEXT_PAGE);
    // The seam's queue ran empty with the first dialog, so the same seam can be filled again for
    // the next command.
    seam.expect("EditPageDlg")
        .inspect([](HWND dlg) { EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_EDITPAGE_BACKGROUND, CB_GETCOUNT, 0, 0), 2); })
        .selectCombo(IDC_EDITPAGE_BACKGROUND, "Paper")
        .press(IDOK);
    command(IDM_PT_EDIT_PAGE);
    EXPECT_EQ(editor->pages[1]->background, "Paper");
}

TEST_F(TemplateCommands, ThePageListDeletesMovesAndChoosesTheCurrentPage)
{
    openEmpty({"A", "B", "C"});
    setCurrentPage(editor, 1);
    DialogSeam seam;
    // B starts as current at index 1. Down makes the order A, C, B and the current index 2, where
    // Down has nowhere left to go. Deleting B then passes the selection to C.
    seam.expect("PrintTemplatePageDlg")
        .inspect([](HWND dlg) {
            HWND list = GetDlgItem(dlg, IDC_PTPAGES_LIST);
            EXPECT_EQ(listRows(list), (std::vector<std::string>{"0\tA", "0\tB", "0\tC"}));
            EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
        })
        .press(IDC_PTPAGES_DOWN)
        .inspect([&](HWND dlg) {
            EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_PTPAGES_LIST)), (std::vector<std::string>{"0\tA", "0\tC", "0\tB"}));
            EXPECT_EQ(editor->currentPageIndex, 2) << "the current page moved with its line";
            EXPECT_FALSE(isEnabled(dlg, IDC_PTPAGES_DOWN));
        })
        .press(IDC_PTPAGES_DELETE)
        .inspect([&](HWND dlg) {
            EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_PTPAGES_LIST)), (std::vector<std::string>{"0\tA", "0\tC"}));
            EXPECT_EQ(editor->currentPage->name, "C") << "the line now selected is current";
        })
        .press(IDOK);
    // Expectations are queued in the order in which the windows open. This question appears while
    // the page list is still open and so comes second.
    seam.expectMessage("Delete page B?").press(IDYES);
    command(IDM_PT_PAGES);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(editor->pageCount(), 2);
    EXPECT_EQ(editor->currentPage->name, "C") << "the line now selected is current";
    EXPECT_TRUE(modified());
}

TEST_F(TemplateCommands, ThePageListAddsUpToFiftyPagesAndNeverDeletesTheLast)
{
    openEmpty();
    DialogSeam seam;
    seam.expect("PrintTemplatePageDlg")
        .inspect([](HWND dlg) {
            // Delete is off while there is one page, as a template has to keep at least one, and
            // it comes on as soon as the second page is added.
            EXPECT_FALSE(isEnabled(dlg, IDC_PTPAGES_DELETE)) << "one page";
            EXPECT_TRUE(isEnabled(dlg, IDC_PTPAGES_ADD));
        })
        .press(IDC_PTPAGES_ADD)
        .inspect([](HWND dlg) {
            EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_PTPAGES_LIST)),
                      (std::vector<std::string>{"0\tPage 1", "0\tPage 2"}));
            EXPECT_TRUE(isEnabled(dlg, IDC_PTPAGES_DELETE));
        })
        .press(IDOK);
    // Add opens the page dialog over the list. OK without typing accepts the proposed name, "Page
    // 2".
    seam.expect("EditPageDlg").press(IDOK);
    command(IDM_PT_PAGES);
    EXPECT_EQ(seam.pending(), 0u);
    ASSERT_EQ(editor->pageCount(), 2);
    EXPECT_EQ(editor->currentPageIndex, 1) << "the page selected on closing";
    EXPECT_EQ(titleOf(window), "t.prt: Page 2");

    // Fills the template up to the limit directly, without 48 rounds of dialogs. The name uses the
    // count before the page is added, so the names run from "More 2" to "More 49" and stay unique.
    while (editor->pageCount() < 50) {
        TemplatePage* page = newTemplatePage(editor);
        page->name = "More " + std::to_string(editor->pageCount());
        editor->pages.push_back(page);
    }
    seam.expect("PrintTemplatePageDlg")
        .inspect([](HWND dlg) { EXPECT_FALSE(isEnabled(dlg, IDC_PTPAGES_ADD)) << "fifty pages"; })
        .press(IDOK);
    command(IDM_PT_PAGES);
}

TEST_F(TemplateCommands, ALinkAsksAboutANewContinuationTagAndAboutTextItWouldLose)
{
    openEmpty({"Page 1", "Page 2"});
    TemplateObject* start = add(TOBJ_TEXTBOX, 20, 20, 200, 60);
    start->continuationTag = "gear";
    // The last argument puts this box on page index 1 while page 0 is still current, so the test
    // changes pages before it selects the box.
    TemplateObject* rest = add(TOBJ_TEXTBOX, 20, 20, 200, 300, 1);
    rest->text = "left over";
    // The text is set past the editor, so the flag that goes with it has to be set by hand.
    rest->hasText = true;
    command(IDM_PT_NEXT_PAGE);
    select({rest});
    EXPECT_FALSE(menuState(IDM_PT_LINK) & MF_GRAYED);
    DialogSeam seam;
    // Three presses of OK meet three questions. "spells" has no starting box, and No returns to
    // the dialog. "Gear" finds "gear" in spite of its case, so what remains is the text the box
    // holds: No keeps it and returns once more, and Yes gives it up.
    seam.expect("EditTextLinkDlg")
        .inspect([](HWND dlg) {
            EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_TEXTLINK_TAG, CB_GETCOUNT, 0, 0), 1) << "every tag in use";
        })
        .check(IDC_TEXTLINK_CONTINUATION)
        .inspect([](HWND dlg) { EXPECT_FALSE(isEnabled(dlg, IDOK)) << "a continuation needs a tag"; })
        .inspect([](HWND dlg) {
            typeInto(comboEdit(dlg, IDC_TEXTLINK_TAG), "spells");
            EXPECT_TRUE(isEnabled(dlg, IDOK));
        })
        .press(IDOK)
        .setText(IDC_TEXTLINK_TAG, "Gear")
        .press(IDOK)
        .press(IDOK);
    seam.expectMessage("There is no starting text box with the continuation tag 'spells'.").press(IDNO);
    seam.expectMessage("throw the text away?").press(IDNO);
    seam.expectMessage("throw the text away?").press(IDYES);
    command(IDM_PT_LINK);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_TRUE(rest->textFlags & TEXT_CONTINUATION_BOX);
    EXPECT_EQ(rest->continuationTag, "Gear");
    // A continuation box shows the rest of its starting box's text, so text of its own has no
    // place there.
    EXPECT_EQ(rest->text, "");
    EXPECT_TRUE(modified());

    select({rest, start});
    EXPECT_TRUE(menuState(IDM_PT_LINK) & MF_GRAYED) << "only one text box at a time";
}

TEST_F(TemplateCommands, TemplateInformationChecksTheLevelAndMarksEveryStoredChange)
{
    TempFolder folder;
    openEmpty();
    // With a path and without the untitled flag, Save writes straight to this file and needs no
    // Save As dialog.
    strcpy(editor->path, folder.file("t.prt").c_str());
    editor->flags &= ~TEMPLATE_UNTITLED;
    DialogSeam seam;
    // One dialog gets three presses of OK, staying open after each refusal. 65536 is one too many,
    // "abc" is no number and meets the same message, and 65535 is the largest level taken.
    seam.expect("EDITTEMPLATEINFO")
        .setText(IDC_PTINFO_LEVEL, "65536")
        .press(IDOK)
        .setText(IDC_PTINFO_LEVEL, "abc")
        .press(IDOK)
        .setText(IDC_PTINFO_LEVEL, "65535")
        .press(IDOK);
    seam.expectMessage("Level must be less than 65536").press(IDOK);
    seam.expectMessage("Level must be less than 65536").press(IDOK);
    command(IDM_PT_TEMPLATE_INFO);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(editor->level, 65535u);
    EXPECT_TRUE(modified());

    // The level survives saving and reading back.
    command(IDM_FILE_SAVE);
    EXPECT_FALSE(modified());
    // Reads the file into a second template, independent of the one being edited. The test has to
    // free it.
    PrintTemplate* read = loadPrintTemplateFile(editor->path);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->level, 65535u);
    freePrintTemplate(read);

    // A change of a printing option alone is a change to keep.
    seam.expect("EDITTEMPLATEINFO").check(IDC_PTINFO_INHIBIT_DETAILS).press(IDOK);
    command(IDM_PT_TEMPLATE_INFO);
    EXPECT_TRUE(editor->flags & TEMPLATE_INHIBIT_DETAILS);
    EXPECT_TRUE(modified());
    // Closing a modified template asks first. Cancel has to leave the window in place.
    seam.expectMessage("has been changed").press(IDCANCEL);
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(TemplateCommands, AFormSizeNeedsBothFieldsAndHeightAloneIsAChange)
{
    openEmpty();
    // Form sizes are in twips, 1440 to the inch: 6 inches wide and 3 inches high.
    editor->formWidth = 8640;
    editor->formHeight = 4320;
    EditorGeometry before = editorGeometry(window);
    DialogSeam seam;
    seam.expect("EDITTEMPLATEINFO")
        .inspect([](HWND dlg) { EXPECT_FALSE(controlText(dlg, IDC_PTINFO_FORM_WIDTH).empty()); })
        .setText(IDC_PTINFO_FORM_HEIGHT, "4in")
        .press(IDOK);
    command(IDM_PT_TEMPLATE_INFO);
    // 4 inches are 4 * 1440 = 5760. The width was not edited but passes through its text field as
    // well, and it has to come back as exactly 8640.
    EXPECT_EQ(editor->formHeight, 5760);
    EXPECT_EQ(editor->formWidth, 8640);
    EXPECT_TRUE(modified());
    EXPECT_EQ(editorGeometry(window).pageHeight, 4 * editor->pixelsPerInchY) << "the page follows the form";

    // The height field still holds a value, yet emptying the width clears both, because a form
    // size with one side missing is no size.
    seam.expect("EDITTEMPLATEINFO").setText(IDC_PTINFO_FORM_WIDTH, "").press(IDOK);
    command(IDM_PT_TEMPLATE_INFO);
    EXPECT_EQ(editor->formHeight, 0);
    EXPECT_EQ(editor->formWidth, 0);
    EXPECT_NE(editorGeometry(window).pageHeight, 4 * editor->pixelsPerInchY) << "the printer's paper again";
    (void)before;

    // The width is valid and the height is not. Both fields have to be checked before either is
    // stored, or the 3 inches would remain after Cancel.
    seam.expect("EDITTEMPLATEINFO")
        .setText(IDC_PTINFO_FORM_WIDTH, "3in")
        .setText(IDC_PTINFO_FORM_HEIGHT, "3 parsecs")
        .press(IDOK)
        .press(IDCANCEL);
    seam.expectMessage("Invalid measurement").press(IDOK);
    command(IDM_PT_TEMPLATE_INFO);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(editor->formWidth, 0) << "a refused length stores nothing";
}

// Walks the program's linked list of game systems and compares names without regard to case.
bool knownGameSystem(const char* name)
{
    for (GameSystem* gs = gameSystems; gs; gs = gs->next)
        if (lstrcmpiA(gs->name, name) == 0)
            return true;
    return false;
}

TEST_F(TemplateCommands, ANewTemplateWithoutAGameSystemAsksForOneAndMakesItCurrent)
{
    {
        DialogSeam seam;
        seam.expect("setGameSystem").press(IDCANCEL);
        EXPECT_EQ(newPrintTemplateWindow(""), nullptr);
    }
    // The first child of the MDI client would be a document window, so null shows that none was
    // left behind by the cancelled command.
    EXPECT_EQ(GetWindow(appState.mdiClient, GW_CHILD), nullptr) << "Cancel makes no template";
    // The name must be unknown at the start, or finding it in the list afterwards would prove
    // nothing.
    ASSERT_FALSE(knownGameSystem("Starfall"));
    DialogSeam seam;
    seam.expect("setGameSystem")
        .inspect([](HWND dlg) {
            typeInto(comboEdit(dlg, IDC_SETGS_COMBO), "");
            EXPECT_FALSE(isEnabled(dlg, IDOK)) << "no name";
            typeInto(comboEdit(dlg, IDC_SETGS_COMBO), "Starfall");
        })
        .press(IDOK);
    // The dialog runs inside this call, so the name typed there is already in the template that
    // the returned window holds.
    window = newPrintTemplateWindow("");
    ASSERT_NE(window, nullptr);
    editor = editorTemplate(window);
    EXPECT_STREQ(editor->gameSystem, "Starfall");
    EXPECT_EQ(appState.gameSystemName, "Starfall");
    EXPECT_TRUE(knownGameSystem("Starfall"));
    // A new template starts with the hairline width of 5 twips and with shapes both framed and
    // filled.
    EXPECT_EQ(editor->defaultStyle.penWidth, 5);
    EXPECT_EQ(editor->defaultStyle.flags, (DWORD)(STYLE_FRAMED | STYLE_FILLED));
    EXPECT_EQ(editor->defaultTextProps.pitchAndFamily, 18);
}

TEST_F(TemplateCommands, PrintUsingNeedsAnOpenSheetOfTheGameSystemAndPrintsTheOneThereIs)
{
    openEmpty();
    add(TOBJ_TEXT, 40, 40, 300, 80)->text = "Crew card";
    {
        DialogSeam seam;
        // Without an open sheet the command stops at this message, and the print dialog is not
        // reached: its count stays at 0.
        seam.expectMessage("No character sheets using the Glasswater game system are currently open.").press(IDOK);
        command(IDM_PRINT_TEMPLATE);
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_EQ(seam.messages()[0].title, "No Character Sheets Open");
    }
    EXPECT_EQ(printAnswer.shown, 0);
    HWND sheetWindow = open(samplesPath() + "\\Glasswater\\oskar-reedmarsh.chr");
    ASSERT_NE(sheetWindow, nullptr);
    // Brings the template's window back to the front after the sheet has been opened.
    SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)window, 0);
    command(IDM_PRINT_TEMPLATE);
    EXPECT_EQ(printAnswer.shown, 1) << "one sheet is printed without asking";
    EXPECT_EQ(countPostScriptPages(readWholeFile(printAnswer.output)), 1);
    EXPECT_FALSE(editor->flags & TEMPLATE_PRINTING_FROM_EDITOR);
    // Printing works at the printer's resolution. If that stayed in the template, the editor would
    // convert between twips and pixels at the wrong scale.
    HDC dc = GetDC(window);
    EXPECT_EQ(editor->pixelsPerInchX, GetDeviceCaps(dc, LOGPIXELSX)) << "back at the screen's resolution";
    ReleaseDC(window, dc);

    // A preview ended by its Print button prints the same sheet.
    printAnswer.output = output.file("again.ps");
    DialogSeam seam;
    seam.expect("PrintPreview")
        .inspect([&](HWND) {
            EXPECT_TRUE(editor->flags & TEMPLATE_PRINTING_FROM_EDITOR) << "the editor shows its notice meanwhile";
        })
        .press(IDC_PREVIEW_PRINT);
    command(IDM_PRINT_PREVIEW_TEMPLATE);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(printAnswer.shown, 2);
    EXPECT_EQ(countPostScriptPages(readWholeFile(printAnswer.output)), 1);
}

TEST_F(TemplateCommands, WithTwoOpenSheetsTheUserChoosesOne)
{
    openEmpty();
    TempFolder sheets;
    std::string oskar = readWholeFile(samplesPath() + "\\Glasswater\\oskar-reedmarsh.chr");
    // The same sheet under two names, opened with b first. The list shows a first, so it is sorted
    // by name and not by the order of opening.
    sheets.write("b-oskar.chr", oskar);
    sheets.write("a-oskar.chr", oskar);
    ASSERT_NE(open(sheets.file("b-oskar.chr")), nullptr);
    ASSERT_NE(open(sheets.file("a-oskar.chr")), nullptr);
    SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)window, 0);
    DialogSeam seam;
    seam.expect("ChooseCharsheetFile")
        .inspect([](HWND dlg) {
            EXPECT_EQ(titleOf(dlg), "Preview Character Sheet");
            EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_CHOOSESHEET_LIST)),
                      (std::vector<std::string>{"a-oskar.chr", "b-oskar.chr"}));
        })
        .press(IDCANCEL);
    command(IDM_PRINT_PREVIEW_TEMPLATE);
    EXPECT_EQ(seam.pending(), 0u) << "Cancel previews nothing";
}

// Answers for the hook below. A test fills both before it sends a command that opens a file
// dialog.
std::string savedAs;
std::string pictureChosen;
// Serves two dialogs through one hook and tells them apart by the save flag: opening gets the
// picture's path and saving the template's.
BOOL answerSaveAs(OPENFILENAMEA* ofn, bool save, DWORD* error)
{
    *error = 0;
    if (!save) {
        EXPECT_STREQ(ofn->lpstrTitle, "Read Picture File");
        lstrcpynA(ofn->lpstrFile, pictureChosen.c_str(), (int)ofn->nMaxFile);
        return !pictureChosen.empty();
    }
    lstrcpynA(ofn->lpstrFile, savedAs.c_str(), (int)ofn->nMaxFile);
    return TRUE;
}

// Everything through the editor's own commands and the mouse: a new template, a text box
// whose text runs on, a continuation page with a box that takes the rest, both linked by
// a tag, and a picture read from a file; saved, opened again and printed for a sheet.
TEST_F(TemplateCommands, ATemplateMadeFromNothingSavesReopensAndPrintsItsContinuationPage)
{
    TempFolder folder;
    savedAs = folder.file("gear.prt");
    // A blue picture of 24 by 12 pixels. The width of 24 is looked for again after the template
    // has been reopened.
    folder.write("crest.bmp", bmpFileBytes(24, 12, RGB(0, 0, 255)));
    pictureChosen = folder.file("crest.bmp");
    char startFolder[MAX_PATH] = "";
    // Remembered because choosing a file changes the current directory, and the temporary folder
    // cannot be removed while the process is in it.
    GetCurrentDirectoryA(MAX_PATH, startFolder);
    fileDialogHook = answerSaveAs;
    newFileCommand(appState.frameWindow, {"PRT", "Glasswater"});
    pumpMessages();
    window = activeMdiChild();
    editor = editorTemplate(window);
    ASSERT_NE(editor, nullptr);

    std::string gear;
    // Twenty lines are far more than a box of 140 - 60 = 80 pixels can show, so text is left over
    // for the continuation page.
    for (int i = 1; i <= 20; i++)
        gear += "Rope and hook number " + std::to_string(i) + "\r";
    DialogSeam seam;
    seam.expect("EDITTEMPLATEINFO")
        .inspect([](HWND dlg) { EXPECT_EQ(controlText(dlg, IDC_PTINFO_GAME_SYSTEM), "Glasswater"); })
        .setText(IDC_PTINFO_LEVEL, "2")
        .setText(IDC_PTINFO_DESCRIPTION, "Gear that runs on")
        .press(IDOK);
    command(IDM_PT_TEMPLATE_INFO);
    command(IDM_PT_TEXT_EXPANDED);
    // Drawing with the text tool opens the edit box on the new object at once, ready for typing.
    dragMouse(60, 60, 400, 140);
    ASSERT_NE(textEditWindow(window), nullptr);
    typeInto(textEditWindow(window), gear.c_str());
    // A tag without the continuation mark makes this the starting box. It has to exist before the
    // second box is linked, or the program would ask about an unknown tag.
    seam.expect("EditTextLinkDlg")
        .setText(IDC_TEXTLINK_TAG, "gear")
        .inspect([](HWND dlg) { EXPECT_FALSE(isChecked(dlg, IDC_TEXTLINK_CONTINUATION)); })
        .press(IDOK);
    command(IDM_PT_LINK);
    EXPECT_EQ(textEditWindow(window), nullptr) << "the link commits the text";
    // The picture tool draws its frame like the other tools, and the file comes from the hook and
    // not from the seam.
    command(IDM_PT_BITMAP_FILE);
    dragMouse(60, 180, 160, 240);
    // Choosing the picture moved into its folder, which is removed at the end.
    SetCurrentDirectoryA(startFolder);

    seam.expect("EditPageDlg")
        .setText(IDC_EDITPAGE_NAME, "More gear")
        .selectCombo(IDC_EDITPAGE_KIND, "Continuation")
        .press(IDOK);
    // The page goes in behind the current one and becomes current itself, so the next box is drawn
    // on it.
    command(IDM_PT_NEW_PAGE);
    ASSERT_EQ(editor->currentPageIndex, 1);
    command(IDM_PT_TEXT_EXPANDED);
    dragMouse(60, 60, 460, 760);
    // The tag is already in use and the box holds no text, so neither of the questions about
    // linking comes up.
    seam.expect("EditTextLinkDlg").setText(IDC_TEXTLINK_TAG, "gear").check(IDC_TEXTLINK_CONTINUATION).press(IDOK);
    command(IDM_PT_LINK);
    EXPECT_EQ(seam.pending(), 0u);
    // The template is still untitled, so Save asks for a name and the hook supplies savedAs. Both
    // flags have to be clear afterwards.
    command(IDM_FILE_SAVE);
    EXPECT_FALSE(editor->flags & (TEMPLATE_MODIFIED | TEMPLATE_UNTITLED));
    // With nothing left to save, closing asks no question and the window really goes.
    SendMessageA(window, WM_CLOSE, 0, 0);
    pumpMessages();
    ASSERT_FALSE(IsWindow(window));

    // From here on everything that is checked has been read back from the file.
    window = open(savedAs);
    editor = editorTemplate(window);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->pageCount(), 2);
    EXPECT_EQ(editor->pages[1]->name, "More gear");
    EXPECT_EQ(editor->level, 2u);
    EXPECT_EQ(editor->description, "Gear that runs on");
    EXPECT_EQ(editor->pages[1]->kind, PAGE_CONTINUATION);
    // The objects return in their drawing order: the text box first, then the picture.
    ASSERT_EQ(editor->pages[0]->count(), 2);
    EXPECT_EQ(editor->pages[0]->objects[0]->continuationTag, "gear");
    EXPECT_EQ(editor->pages[0]->objects[1]->kind, TOBJ_BITMAP);
    EXPECT_EQ(editor->pages[0]->objects[1]->picture.width, 24);
    EXPECT_NE(editor->pages[0]->objects[1]->picture.bytes, nullptr) << "the picture is kept in the template";
    EXPECT_NE(editor->pages[0]->objects[0]->text.find("number 20"), std::string::npos);
    ASSERT_EQ(editor->pages[1]->count(), 1);
    EXPECT_TRUE(editor->pages[1]->objects[0]->textFlags & TEXT_CONTINUATION_BOX);

    ASSERT_NE(open(samplesPath() + "\\Glasswater\\oskar-reedmarsh.chr"), nullptr);
    // The template has to be the active window again, since opening the sheet has added another
    // one.
    SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)window, 0);
    command(IDM_PRINT_TEMPLATE);
    EXPECT_EQ(printAnswer.shown, 1);
    EXPECT_EQ(countPostScriptPages(readWholeFile(printAnswer.output)), 2)
        << "the first page, then the continuation page with the rest of the gear";
}

}   // namespace
