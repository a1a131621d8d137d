// The Data menu editor and a dialog's Window Information on an open character sheet
// whose Data menu is Main, Extra, a separator and Stash; and the font routines the
// dialog and list information share.
#include <gtest/gtest.h>

#include <windows.h>

#include <commdlg.h>

#include <string>
#include <vector>

#include "model/sheet.h"
#include "resources/resource.h"
#include "services/fontdialog.h"
#include "services/windowutil.h"
#include "sheetfixture.h"
#include "support/dialoglayout.h"
#include "windows/editors/datamenueditor.h"
#include "windows/editors/dialogfont.h"
#include "windows/editors/dialoginfo.h"
#include "windows/frame/preferencesdialog.h"
#include "windows/lists/listinfodialog.h"
#include "windows/sheets/sheetdialogcontrols.h"

namespace {

// The size argument carries the points in its low bits and the styles above them: 0x100 bold,
// 0x200 italic, 0x400 underline, 0x800 strikeout.
FontSpec font(const char* face, int size, COLORREF color)
{
    FontSpec spec{};
    strcpy(spec.face, face);
    spec.size = (short)size;
    spec.color = color;
    return spec;
}

struct FontCase {
    FontSpec font;
    const char* text;
};

TEST(DescribeFont, NamesSizeStylesAndColour)
{
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is red and 0x00123456 reads as 0x56,
    // 0x34, 0x12, or 86, 52, 18. Black adds no words, and a colour without a name is given by its
    // parts.
    const FontCase cases[] = {
        {font("MS Sans Serif", 10 | 0x100, 0x0000FF), "MS Sans Serif 10, Bold, Red"},
        {font("MS Sans Serif", 10 | 0x100, 0), "MS Sans Serif 10, Bold"},
        {font("Arial", 12 | 0x200 | 0x400 | 0x800, 0x808080), "Arial 12, Italic, Underline, Strikeout, Gray"},
        {font("Arial", 8, 0x00123456), "Arial 8, R: 86, G: 52, B: 18"},
        {font("Arial", 9, 0xC0C0C0), "Arial 9, Silver"},
    };
    for (const FontCase& c : cases)
        EXPECT_EQ(describeFont(c.font), c.text);
}

TEST(DlgFontToLogFont, TurnsPointsIntoAHeightInWholeNumbers)
{
    LOGFONTA lf = dlgFontToLogFont(font("Arial", 10 | 0x100 | 0x200, 0), 96);
    // The height is negative, which in a LOGFONT asks for a character height and not a cell
    // height.
    EXPECT_EQ(lf.lfHeight, -13) << "960 / 72 is 13 in whole numbers";
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_TRUE(lf.lfItalic);
    EXPECT_FALSE(lf.lfUnderline);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    // 9 points at 120 dots per inch give 1080 / 72, exactly 15.
    EXPECT_EQ(dlgFontToLogFont(font("Arial", 9, 0), 120).lfHeight, -15);
}

// What the font dialog hands back in tests.
struct FontAnswer {
    // The size is in tenths of a point, as CHOOSEFONT's iPointSize is, so 120 means 12 points.
    bool chosen = true;
    const char* face = "Arial";
    int weight = FW_NORMAL;
    int tenths = 120;
    COLORREF color = 0;
};
FontAnswer fontAnswer;
int fontDialogsShown = 0;

// Takes the place of the system's font dialog. The answer comes from globals because the hook is
// handed nothing but the CHOOSEFONTA; a cancel returns before anything in it is changed.
BOOL answerFontDialog(CHOOSEFONTA* choice)
{
    fontDialogsShown++;
    if (!fontAnswer.chosen)
        return FALSE;
    strcpy(choice->lpLogFont->lfFaceName, fontAnswer.face);
    choice->lpLogFont->lfWeight = fontAnswer.weight;
    choice->iPointSize = fontAnswer.tenths;
    choice->rgbColors = fontAnswer.color;
    return TRUE;
}

class FontChoice : public testing::Test {
protected:
    void SetUp() override
    {
        // The hook is global, so the earlier one is kept for TearDown, and the answer and the
        // count are reset so that no test depends on the one before.
        saved = fontDialogHook;
        fontDialogHook = answerFontDialog;
        fontAnswer = FontAnswer{};
        fontDialogsShown = 0;
    }
    void TearDown() override { fontDialogHook = saved; }
    FontDialogHook saved = nullptr;
};

TEST_F(FontChoice, AWeightAboveNormalIsBoldAndACancelOrEmptyFaceChangesNothing)
{
    FontSpec spec = font("Courier", 8, 0);
    // 600 lies between FW_NORMAL, 400, and FW_BOLD, 700, so a test for exactly FW_BOLD would miss
    // it.
    fontAnswer.weight = 600;
    fontAnswer.color = 0x0000FF;
    ASSERT_TRUE(chooseDlgFont(nullptr, spec));
    EXPECT_STREQ(spec.face, "Arial");
    EXPECT_EQ(spec.size, 12 | 0x100);
    EXPECT_EQ(spec.color, 0x0000FFu);

    // The spec still has the bold bit from the first choice; a normal weight must clear it, not
    // just leave it unset.
    fontAnswer.weight = FW_NORMAL;
    ASSERT_TRUE(chooseDlgFont(nullptr, spec));
    EXPECT_EQ(spec.size, 12);

    FontSpec before = spec;
    // Here the dialog reports success, yet an empty face name must count as no choice.
    fontAnswer.face = "";
    EXPECT_FALSE(chooseDlgFont(nullptr, spec));
    fontAnswer.chosen = false;
    EXPECT_FALSE(chooseDlgFont(nullptr, spec));
    // The description covers face, size, styles and colour, so equal texts mean the spec was left
    // alone.
    EXPECT_EQ(describeFont(spec), describeFont(before));
    // The two accepted choices, the empty face and the cancel each showed the dialog once.
    EXPECT_EQ(fontDialogsShown, 4);
}

class DataMenuEditor : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        ASSERT_NE(openFields(), nullptr);
        // From here on changed() tells only of what the test itself does.
        markSheetModified(sheet, 0);
        // Each entry is a kind and an index within that kind: 2 is a dialog, 3 a separator and 1 a
        // list. So 2:1 is the second dialog, Extra, and 1:0 the first list, Stash.
        ASSERT_EQ(entries(), (std::vector<std::string>{"2:0", "2:1", "3:0", "1:0"}));
        savedHook = fontDialogHook;
        fontDialogHook = answerFontDialog;
        fontAnswer = FontAnswer{};
    }
    void TearDown() override
    {
        fontDialogHook = savedHook;
        SheetFixture::TearDown();
    }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < sheet->menuPositionCount; i++)
            out.push_back(std::to_string(sheet->menuPositions[i][0]) + ":" +
                          std::to_string(sheet->menuPositions[i][1]));
        return out;
    }
    static std::vector<std::string> rows(HWND d) { return listRows(GetDlgItem(d, IDC_DATAMENU_LIST)); }
    // The call returns once the editor has closed, so everything the dialogs are to do must be
    // lined up in the seam beforehand.
    void run() { SendMessageA(window, WM_COMMAND, IDM_DATA_MENU, 0); }
    bool changed() const { return (sheet->flags & SHEET_CHANGED) != 0; }
    // Adds dialogs through New Dialog until the sheet has `count`.
    void addDialogs(int count)
    {
        // Relies on the dialogs filling the first rows of the list. Going from two to five selects
        // rows 1, 2 and 3 in turn, and each new dialog goes in right behind the selected row,
        // ahead of the separator.
        DialogSeam seam;
        auto& editor = seam.expect("editDataMenu");
        // The editor's actions first: a later expectation may move it.
        for (int i = sheet->dialogCount; i < count; i++)
            editor.selectList(IDC_DATAMENU_LIST, i - 1).press(IDC_DATAMENU_NEW_DIALOG);
        editor.press(IDOK);
        // Nothing has run yet, so dialogCount is still the old count and this loop prepares one
        // answer for each New Dialog press above.
        for (int i = sheet->dialogCount; i < count; i++)
            seam.expect("changeDlgInfo").setText(IDC_DLGINFO_TITLE, "Dialog " + std::to_string(i)).press(IDOK);
        run();
        ASSERT_EQ(seam.pending(), 0u);
        ASSERT_EQ(sheet->dialogCount, count);
    }
    void closeUnsaved()
    {
        // The mark is cleared first so that the sheet counts as unchanged when its window goes.
        markSheetModified(sheet, 0);
        // An MDI child is closed through its client window, which keeps track of its children.
        // Both pointers are cleared afterwards, so a caller that needs the path must copy it
        // before this call.
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
        window = nullptr;
        sheet = nullptr;
    }
    FontDialogHook savedHook = nullptr;
};

TEST_F(DataMenuEditor, ShowsTheEntriesWithButtonsForTheFirstRow)
{
    DialogSeam seam;
    seam.expect("editDataMenu")
        .inspect([](HWND d) {
            EXPECT_EQ(rows(d), (std::vector<std::string>{"Main", "Extra", "------", "Stash"}));
            EXPECT_FALSE(isEnabled(d, IDC_DATAMENU_UP));
            EXPECT_TRUE(isEnabled(d, IDC_DATAMENU_DOWN));
            EXPECT_FALSE(isEnabled(d, IDC_DATAMENU_DELETE)) << "Main's window is open";
            EXPECT_TRUE(isEnabled(d, IDC_DATAMENU_EDIT));
        })
        .selectList(IDC_DATAMENU_LIST, 3)
        .inspect([](HWND d) {
            // Row 3 is the last of the four, so there is nothing below to change places with.
            EXPECT_FALSE(isEnabled(d, IDC_DATAMENU_DOWN));
            EXPECT_TRUE(isEnabled(d, IDC_DATAMENU_DELETE));
        })
        // The greyed Down reached all the same does nothing.
        .inspect([](HWND d) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_DATAMENU_DOWN, BN_CLICKED), 0); })
        .inspect([](HWND d) { EXPECT_EQ(rows(d).back(), "Stash"); })
        .press(IDOK);
    run();
    EXPECT_EQ(seam.pending(), 0u);
    // Looking, selecting and a refused move do not mark the sheet, even when the editor is left
    // with OK.
    EXPECT_FALSE(changed());
}

TEST_F(DataMenuEditor, MovingAndSeparatorsChangeTheMenuAndTheLimitsHold)
{
    DialogSeam seam;
    auto& editor = seam.expect("editDataMenu");
    // The selection follows the moved row from 3 to 2, so pressing Up again would move the same
    // entry.
    editor.selectList(IDC_DATAMENU_LIST, 3).press(IDC_DATAMENU_UP).inspect([](HWND d) {
        EXPECT_EQ(rows(d), (std::vector<std::string>{"Main", "Extra", "Stash", "------"}));
        EXPECT_EQ(SendDlgItemMessageA(d, IDC_DATAMENU_LIST, LB_GETCURSEL, 0, 0), 2);
    });
    // The sixth separator is allowed; then the button is greyed.
    for (int i = 0; i < 5; i++)
        editor.press(IDC_DATAMENU_SEPARATOR);
    editor.inspect([](HWND d) { EXPECT_FALSE(isEnabled(d, IDC_DATAMENU_SEPARATOR)); }).press(IDOK);
    run();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_TRUE(changed());
    // Stash is still selected, so the five new separators come after it: four entries become nine,
    // six of them separators.
    EXPECT_EQ(entries(), (std::vector<std::string>{"2:0", "2:1", "1:0", "3:0", "3:0", "3:0", "3:0", "3:0", "3:0"}));

    HWND listBox = CreateWindowA("LISTBOX", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Fills the menu through the function itself, with a bare list box in place of the editor's.
    // Every entry names list 0, which is allowed, and no limit but the total applies.
    while (sheet->menuPositionCount < maxMenuPositions)
        ASSERT_TRUE(addDataMenuEntry(listBox, sheet, 0, DATAMENU_LIST, 0));
    seam.expectMessage("Too many items in data menu").press(IDOK);
    EXPECT_FALSE(addDataMenuEntry(listBox, sheet, 0, DATAMENU_LIST, 0));
    // A refused entry must leave the count where it was, or the next write would go past the
    // table.
    EXPECT_EQ(sheet->menuPositionCount, maxMenuPositions);
    DestroyWindow(listBox);
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(DataMenuEditor, ANewDialogCancelledLeavesNoTrace)
{
    DialogSeam seam;
    seam.expect("editDataMenu").press(IDC_DATAMENU_NEW_DIALOG).press(IDOK);
    seam.expect("changeDlgInfo")
        .inspect([](HWND d) { EXPECT_EQ(controlText(d, IDC_DLGINFO_TITLE), "Untitled Dialog"); })
        .press(IDCANCEL);
    run();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(sheet->dialogCount, 2);
    // Slot 2 lies just past the two dialogs in use and is the one the new dialog would have taken;
    // it must not keep the default title.
    EXPECT_EQ(sheet->dialogs[2].title[0], '\0');
    EXPECT_EQ(entries().size(), 4u);
    EXPECT_FALSE(changed());
}

TEST_F(DataMenuEditor, DeletingDialogThreeOfFiveRenumbersTheLaterOnesEverywhere)
{
    addDialogs(5);
    EXPECT_EQ(entries(), (std::vector<std::string>{"2:0", "2:1", "2:2", "2:3", "2:4", "3:0", "1:0"}));
    // addDialogs sets just the titles, so these are the values a new dialog starts with.
    EXPECT_EQ(sheet->dialogs[2].width, 250);
    EXPECT_EQ(sheet->dialogs[2].x, -1);
    // Dialog 4 open in its window.
    SendMessageA(window, WM_COMMAND, IDM_DATA_DIALOG_FIRST + 4, 0);
    pumpMessages();
    HWND last = sheet->dialogs[4].window;
    ASSERT_NE(last, nullptr);
    // Opening the dialog comes before this, so the mark seen later can come only from the editor.
    markSheetModified(sheet, 0);

    DialogSeam seam;
    seam.expect("editDataMenu")
        .selectList(IDC_DATAMENU_LIST, 4)
        .inspect([](HWND d) { EXPECT_FALSE(isEnabled(d, IDC_DATAMENU_DELETE)) << "its window is open"; })
        .selectList(IDC_DATAMENU_LIST, 2)
        .press(IDC_DATAMENU_DELETE)
        .press(IDC_DATAMENU_DELETE)
        .inspect([](HWND d) {
            EXPECT_EQ(rows(d), (std::vector<std::string>{"Main", "Extra", "Dialog 3", "Dialog 4", "------", "Stash"}));
        })
        .press(IDOK);
    // The two Delete presses meet these answers in order: No keeps the row and its selection, so
    // the second press asks about the same dialog.
    seam.expectMessage("Do you really want to delete 'Dialog 2'?").press(IDNO);
    seam.expectMessage("Do you really want to delete 'Dialog 2'?").press(IDYES);
    run();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_TRUE(changed());
    EXPECT_EQ(sheet->dialogCount, 4);
    EXPECT_EQ(entries(), (std::vector<std::string>{"2:0", "2:1", "2:2", "2:3", "3:0", "1:0"}));
    // The dialog in slot 4 is now in slot 3. Its window stays open through the move, so the index
    // kept with the window and the pointer found from it must both follow.
    EXPECT_STREQ(sheet->dialogs[3].title, "Dialog 4");
    EXPECT_EQ(sheet->dialogs[3].window, last);
    EXPECT_EQ(getWindowIndex(last), 3);
    SheetDialog* shown = nullptr;
    EXPECT_EQ(getWindowDialog(last, &shown), sheet);
    EXPECT_EQ(shown, &sheet->dialogs[3]);
    EXPECT_NE(dlgWindowData(&sheet->dialogs[3]), nullptr) << "the open window's data moved with it";
    // The last slot was copied down, so what it leaves behind must be cleared and not stay as a
    // second Dialog 4.
    EXPECT_EQ(sheet->dialogs[4].title[0], '\0');
}

TEST_F(DataMenuEditor, DeletingAListRenumbersTheEntriesOfLaterLists)
{
    DialogSeam seam;
    seam.expect("editDataMenu")
        .selectList(IDC_DATAMENU_LIST, 3)
        .press(IDC_DATAMENU_NEW_LIST)
        .selectList(IDC_DATAMENU_LIST, 3)
        .press(IDC_DATAMENU_DELETE)
        .inspect([](HWND d) {
            EXPECT_EQ(rows(d), (std::vector<std::string>{"Main", "Extra", "------", "Spare"}));
        })
        .press(IDOK);
    seam.expect("changeListInfo").setText(IDC_LISTINFO_NAME, "Spare").press(IDOK);
    seam.expectMessage("Do you really want to delete 'Stash'?").press(IDYES);
    run();
    EXPECT_EQ(seam.pending(), 0u);
    // Spare was list 1 with the entry 1:1. With Stash gone it becomes list 0 and its entry 1:0, so
    // the entries look the same as at the start and the name is what proves the right list was
    // deleted.
    EXPECT_EQ(sheet->listCount, 1);
    EXPECT_STREQ(sheet->lists[0].name, "Spare");
    EXPECT_EQ(entries(), (std::vector<std::string>{"2:0", "2:1", "3:0", "1:0"}));
}

// The parameter tells whether the sheet is saved in its binary form; each test runs once for
// either.
class DataMenuSaved : public DataMenuEditor, public testing::WithParamInterface<bool> {};

TEST_P(DataMenuSaved, TheOrderAndANewDialogSurviveSaveAndReopen)
{
    if (GetParam())
        sheet->flags |= SHEET_BINARY;
    addDialogs(3);
    DialogSeam seam;
    // Row 2 is the new dialog, and Up puts it above Extra.
    seam.expect("editDataMenu").selectList(IDC_DATAMENU_LIST, 2).press(IDC_DATAMENU_UP).press(IDOK);
    run();
    ASSERT_TRUE(changed());
    SendMessageA(window, WM_COMMAND, IDM_FILE_SAVE, 0);
    EXPECT_FALSE(changed());
    // Copied, since closeUnsaved leaves sheet null.
    std::string path = sheet->path;
    closeUnsaved();
    window = open(path);
    ASSERT_NE(window, nullptr);
    sheet = getWindowSheet(window);
    EXPECT_EQ(sheet->dialogCount, 3);
    EXPECT_STREQ(sheet->dialogs[2].title, "Dialog 2");
    // The new dialog stands second in the menu but keeps index 2: the order of the entries and the
    // numbering of the dialogs are saved separately.
    EXPECT_EQ(entries(), (std::vector<std::string>{"2:0", "2:2", "2:1", "3:0", "1:0"}));
}

INSTANTIATE_TEST_SUITE_P(Forms, DataMenuSaved, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Binary" : "Text"; });

class WindowInformation : public DataMenuEditor {
protected:
    // The command goes to the dialog's own window, and that decides which dialog is edited.
    void runOn(HWND target) { SendMessageA(target, WM_COMMAND, IDM_WINDOW_INFORMATION, 0); }
    static std::string caption(HWND w)
    {
        char text[256] = "";
        GetWindowTextA(w, text, sizeof text);
        return text;
    }
};

TEST_F(WindowInformation, OkWithoutAChangeLeavesTheSheetUnmarkedAndCancelChangesNothing)
{
    DialogSeam seam;
    seam.expect("changeDlgInfo")
        .inspect([](HWND d) {
            EXPECT_EQ(controlText(d, IDC_DLGINFO_TITLE), "Main");
            EXPECT_EQ(controlText(d, IDC_DLGINFO_CHECK_EXP), "Base < 1000");
            EXPECT_FALSE(isEnabled(d, IDC_DLGINFO_SET_COLOR));
        })
        .press(IDOK);
    // The two expectations serve the two calls below in turn: first an OK with nothing edited,
    // then edits thrown away by Cancel.
    seam.expect("changeDlgInfo").setText(IDC_DLGINFO_TITLE, "Other").setText(IDC_DLGINFO_CHECK_EXP, "").press(IDCANCEL);
    runOn(window);
    runOn(window);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_FALSE(changed());
    EXPECT_STREQ(sheet->dialogs[0].title, "Main");
    ASSERT_NE(sheet->dialogs[0].checkExp, nullptr);
    EXPECT_STREQ(sheet->dialogs[0].checkExp, "Base < 1000");
}

TEST_F(WindowInformation, ClearingTheCheckIsAChange)
{
    DialogSeam seam;
    seam.expect("changeDlgInfo").setText(IDC_DLGINFO_CHECK_EXP, "").press(IDOK);
    runOn(window);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_TRUE(changed());
    // An emptied check is stored as a null pointer and not as an empty string, which is why the
    // other tests assert the pointer before reading the text.
    EXPECT_EQ(sheet->dialogs[0].checkExp, nullptr);
}

TEST_F(WindowInformation, ANewTitleRetitlesTheWindowAndTheDataMenu)
{
    SendMessageA(window, WM_COMMAND, IDM_DATA_DIALOG_FIRST + 1, 0);
    pumpMessages();
    HWND extra = sheet->dialogs[1].window;
    ASSERT_NE(extra, nullptr);
    // Set after Extra has been opened, so opening it cannot pass for the edit.
    markSheetModified(sheet, 0);
    DialogSeam seam;
    seam.expect("changeDlgInfo").setText(IDC_DLGINFO_TITLE, "Deck").setText(IDC_DLGINFO_MENUCHAR, "k").press(IDOK);
    runOn(extra);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_TRUE(changed());
    EXPECT_STREQ(sheet->dialogs[1].title, "Deck");
    // The title is looked for within the caption, which may hold more than that.
    EXPECT_NE(caption(extra).find("Deck"), std::string::npos) << caption(extra);
    HMENU menu = installedSheetMenu();
    ASSERT_NE(menu, nullptr);
    char text[64] = "";
    GetMenuStringA(menu, IDM_DATA_DIALOG_FIRST + 1, text, sizeof text, MF_BYCOMMAND);
    // The ampersand goes in front of the chosen letter where it stands in the title, so k in Deck
    // gives Dec&k.
    EXPECT_STREQ(text, "Dec&k");
}

TEST_F(WindowInformation, AWiderFontScalesTheFieldsAndTheClientArea)
{
    SheetDialog* main = &sheet->dialogs[0];
    DlgWindowData* data = dlgWindowData(main);
    ASSERT_NE(data, nullptr);
    int oldWidth = data->charWidth;
    DlgItem* base = field("Base");
    // Copied now because the edit rescales these fields in place, and the old values are needed to
    // work out the new ones.
    short x = base->rect[0], width = base->rect[2], clientWidth = main->width;
    fontAnswer.face = "Arial";
    fontAnswer.tenths = 240;
    DialogSeam seam;
    seam.expect("changeDlgInfo")
        .press(IDC_DLGINFO_CHANGE_FONT)
        .inspect([](HWND d) { EXPECT_EQ(controlText(d, IDC_DLGINFO_FONT), "Arial 24"); })
        .press(IDOK);
    runOn(window);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_TRUE(changed());
    int newWidth = data->charWidth;
    // Without a wider font the checks below would prove little, so the test stops here.
    ASSERT_GT(newWidth, oldWidth);
    // Positions grow by the ratio of the character widths and are rounded to the nearest whole
    // number. With widths of 6 and 15, for instance, the factor is 2.5 and a position of 11
    // becomes 27.5, stored as 28.
    double fx = (double)newWidth / oldWidth;
    EXPECT_EQ(base->rect[0], (short)(x * fx + 0.5));
    EXPECT_EQ(base->rect[2], (short)(width * fx + 0.5));
    EXPECT_EQ(main->width, (short)(clientWidth * fx + 0.5));
    RECT client;
    GetClientRect(window, &client);
    RECT control;
    getChildWindowRect(base->window, &control);
    // The control on the screen must have moved along with the stored rectangle.
    EXPECT_EQ(control.left, base->rect[0]);
    EXPECT_EQ(control.right - control.left, base->rect[2]);
}

TEST_F(WindowInformation, AMissingSkinIsReportedAndTheOwnColourGetsItsBrush)
{
    ColorDialogHook savedColor = colorDialogHook;
    // Answers the colour dialog with a fixed colour. The Set Color button is not pressed in this
    // test, so ticking the own colour and OK must be enough to ask for one.
    colorDialogHook = [](CHOOSECOLORA* choice) -> BOOL {
        choice->rgbResult = 0x336699;
        return TRUE;
    };
    DialogSeam seam;
    seam.expect("changeDlgInfo")
        .setText(IDC_DLGINFO_SKIN, "no-such-skin.bmp")
        .check(IDC_DLGINFO_OWN_COLOR)
        .inspect([](HWND d) { EXPECT_TRUE(isEnabled(d, IDC_DLGINFO_SET_COLOR)); })
        .press(IDOK);
    seam.expectMessage("Unable to load skin file: no-such-skin.bmp").press(IDOK);
    runOn(window);
    // Restored before the checks, as an assertion that fails would leave the test with the hook
    // still in place.
    colorDialogHook = savedColor;
    EXPECT_EQ(seam.pending(), 0u);
    // The skin that could not be loaded does not undo the rest: the colour, its flag and its brush
    // are all kept.
    EXPECT_EQ(sheet->dialogs[0].bgColor, 0x336699u);
    ASSERT_FALSE(seam.messages().empty());
    EXPECT_EQ(seam.messages().back().title, "Skin File Not Found");
    EXPECT_TRUE(changed());
    EXPECT_TRUE(sheet->dialogs[0].flags & DIALOG_HAS_BGCOLOR);
    EXPECT_NE(sheet->dialogs[0].background, nullptr);
}

class WindowInformationSaved : public WindowInformation, public testing::WithParamInterface<bool> {};

TEST_P(WindowInformationSaved, EditsSurviveSaveAndReopen)
{
    if (GetParam())
        sheet->flags |= SHEET_BINARY;
    DialogSeam seam;
    // Covers two optional strings, a title and a flag, so a field lost in either file form shows
    // up after reopening.
    seam.expect("changeDlgInfo")
        .setText(IDC_DLGINFO_TITLE, "Deck")
        .setText(IDC_DLGINFO_CHECK_MSG, "Too much")
        .setText(IDC_DLGINFO_KEYWORD, "DeckHelp")
        .check(IDC_DLGINFO_NO_TILE)
        .press(IDOK);
    runOn(window);
    ASSERT_TRUE(changed());
    SendMessageA(window, WM_COMMAND, IDM_FILE_SAVE, 0);
    std::string path = sheet->path;
    closeUnsaved();
    window = open(path);
    ASSERT_NE(window, nullptr);
    sheet = getWindowSheet(window);
    // Taken from the sheet that was read back; the one edited above is gone.
    const SheetDialog& main = sheet->dialogs[0];
    EXPECT_STREQ(main.title, "Deck");
    ASSERT_NE(main.checkMsg, nullptr);
    EXPECT_STREQ(main.checkMsg, "Too much");
    ASSERT_NE(main.help, nullptr);
    EXPECT_STREQ(main.help, "DeckHelp");
    EXPECT_TRUE(main.flags & DIALOG_NOTILESKIN);
}

INSTANTIATE_TEST_SUITE_P(Forms, WindowInformationSaved, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Binary" : "Text"; });

}   // namespace

namespace {

// Returning TRUE for WM_INITDIALOG lets the dialog manager set the focus, and zero leaves all
// other messages to it. No text is filled in, so the controls are measured as the templates define
// them.
INT_PTR CALLBACK plainDlgProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

TEST(SheetEditorLayout, EveryControlIsWholeAndApartAndEveryTextHasItsRoom)
{
    for (const char* name :
         {"EDITVARIABLES", "EDITVARDEF", "EDITFUNCDEF", "EDITARRAYDEF", "editDataMenu", "changeDlgInfo"}) {
        // The templates are looked up by name in the running test program, so it must be linked
        // with the resources that hold them.
        HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), name, nullptr, plainDlgProc, 0);
        ASSERT_NE(dialog, nullptr) << name;
        // Each fault is added without stopping, so one run lists them all; a template that cannot
        // be created ends the test at once.
        for (const std::string& fault : dialogLayoutFaults(dialog))
            ADD_FAILURE() << name << ": " << fault;
        // The dialog was created modeless, so it is closed with DestroyWindow and not with
        // EndDialog.
        DestroyWindow(dialog);
    }
}

}   // namespace
