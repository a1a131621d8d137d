/*
 * Tests the MDI window that shows one list of a character sheet: where it opens, which rows it
 * holds, how it paints and how it answers keys, double clicks and menu commands. The fixture
 * starts the program and opens the party file; each test then opens list 0 (Skills) or list 1
 * (Spells) and mostly sends messages straight to the window. Each shown Item stores its list box
 * and row number, so rowNames checks that link whenever it reads the rows. Layout is checked in
 * client coordinates, and painting by drawing into memory bitmaps and comparing pixels.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/item.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/cursorlock.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/frame/openfile.h"
#include "windows/frame/startup.h"
#include "windows/lists/listformat.h"
#include "windows/lists/listwindow.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/windowpacking.h"

namespace {

// Falls back to the current directory when RW_SOURCE_DIR is not set.
std::string samplesPath()
{
    const char* root = getenv("RW_SOURCE_DIR");
    return joinPath(root ? root : ".", "samples");
}

void writeSetting(const char* section, const char* name, const char* value)
{
    HKEY key = openSettingsKey();
    writeSettingString(key, section, name, value);
    closeSettingsKey(key);
}

std::string readSetting(const char* section, const char* name)
{
    char text[256] = "";
    HKEY key = openSettingsKey();
    readSettingString(key, section, name, "<none>", text, sizeof text);
    closeSettingsKey(key);
    return text;
}

std::string windowText(HWND window)
{
    char text[300] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Gives the rectangle in the parent's client coordinates, the same ones MoveWindow takes for a
// child. MapWindowPoints treats the RECT as two points, its corners.
RECT childRect(HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), (POINT*)&r, 2);
    return r;
}

// The names of the rows' items, and whether every shown item knows its own row.
std::vector<std::string> rowNames(HWND listBox)
{
    std::vector<std::string> names;
    int count = (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
    for (int row = 0; row < count; row++) {
        auto* item = reinterpret_cast<Item*>(SendMessageA(listBox, LB_GETITEMDATA, row, 0));
        names.push_back(item && item->name ? item->name : "?");
        // A row without an item compares as -2, which no row number can equal, so it fails here
        // while the remaining rows are still read.
        EXPECT_EQ(item ? item->row : -2, row) << "row of " << names.back();
        EXPECT_EQ(item ? item->listBox : nullptr, listBox);
    }
    return names;
}

// Searches depth first: an item, then its children, then its next sibling. It therefore also finds
// items in closed sublists, which have no row. Case matters, and null means there is no match.
Item* findItem(Item* chain, const char* name)
{
    for (Item* item = chain; item; item = item->next) {
        if (item->name && strcmp(item->name, name) == 0)
            return item;
        if (Item* inner = findItem(item->firstChild, name))
            return inner;
    }
    return nullptr;
}

// The program with the party fixture open, in a settings store of the test's own.
class ListWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // Kept before the program starts and restored at the very end of TearDown, because some
        // tests change these global preferences.
        savedPrefs = appPreferences;
        writeSetting("wright", "Source Directory", samplesPath().c_str());
        writeSetting("Preferences", "showTipWindow", "0");
        writeSetting("Shortcuts", "Show", "0");
        writeSetting("wright", "screenPos", "10 20 900 700");
        frame_ = startApplication(appInstance(), "", SW_SHOWNORMAL);
        pumpMessages();
        ASSERT_NE(frame_, nullptr);
        appState.applicationActive = 1;
        // Opened where it lies, without a copy, because no test here saves the sheet.
        std::string path = fixturePath("listwindow", "party.chr");
        openFileByType(appState.frameWindow, path, nullptr, &sheetWindow_, false);
        pumpMessages();
        ASSERT_NE(sheetWindow_, nullptr);
        sheet_ = getWindowSheet(sheetWindow_);
        ASSERT_NE(sheet_, nullptr);
        ASSERT_EQ(sheet_->listCount, 2);
    }
    // Child windows are destroyed first, then the frame, and then a WM_QUIT left in the queue is
    // removed, since it would end the next test's message loop. Each window is checked because
    // SetUp may have stopped early.
    void TearDown() override
    {
        while (appState.mdiClient && IsWindow(appState.mdiClient)) {
            HWND child = GetWindow(appState.mdiClient, GW_CHILD);
            if (!child)
                break;
            SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)child, 0);
        }
        if (appState.frameWindow && IsWindow(appState.frameWindow))
            DestroyWindow(appState.frameWindow);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        pumpMessages();
        appPreferences = savedPrefs;
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a
    // failure the result may be null, which several callers check for themselves.
    HWND openList(int n)
    {
        EXPECT_TRUE(openListWindow(sheet_, n));
        pumpMessages();
        return sheet_->lists[n].window;
    }
    HWND rows(HWND window) { return GetDlgItem(window, IDC_LIST_ROWS); }
    // Sends what a list box sends its owner for a typed character, so the window needs no keyboard
    // focus. The cast keeps a character above 127 from being sign-extended.
    void typeKey(HWND window, char c)
    {
        SendMessageA(window, WM_CHARTOITEM, MAKEWPARAM((unsigned char)c, 0), (LPARAM)rows(window));
    }

    SettingsSandbox sandbox;
    AppPreferences savedPrefs;
    HWND frame_ = nullptr;
    HWND sheetWindow_ = nullptr;
    Sheet* sheet_ = nullptr;
};

TEST_F(ListWindow, OpensAtItsStoredPlaceWithItsTitleRowsAndHeader)
{
    HWND window = openList(0);
    ASSERT_NE(window, nullptr);
    char cls[32];
    GetClassNameA(window, cls, sizeof cls);
    EXPECT_STREQ(cls, "KTXlistClass");
    EXPECT_EQ(windowText(window), "Skills: party.chr");
    EXPECT_EQ(getWindowSheet(window), sheet_);
    EXPECT_EQ(getWindowIndex(window), 0);
    EXPECT_TRUE(sheet_->lists[0].flags & LIST_OPEN);
    RECT r = childRect(window);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right - r.left, 260);
    EXPECT_EQ(r.bottom - r.top, 200);
    // Crafts is a closed sublist, so its children do not appear between it and Bargaining.
    EXPECT_EQ(rowNames(rows(window)),
              (std::vector<std::string>{"Archery", "Boating", "Crafts", "Bargaining", "Bartering"}));
    EXPECT_EQ(getListCurrent(rows(window)), 0);
    // With a header the rows start a line lower and keep their scroll bar.
    EXPECT_GT(childRect(rows(window)).top, 0);
    EXPECT_TRUE(GetWindowLongA(rows(window), GWL_STYLE) & LBS_DISABLENOSCROLL);

    // Opening it again shows the same window.
    EXPECT_TRUE(openListWindow(sheet_, 0));
    EXPECT_EQ(sheet_->lists[0].window, window);
}

// Skills is not marked as open and has to stay closed, so the flag decides and not merely the
// presence of a list.
TEST_F(ListWindow, TheSheetOpensTheListWindowsItRemembersAsOpen)
{
    sheet_->lists[1].flags |= LIST_OPEN;
    openSheetWindows(sheet_);
    pumpMessages();
    EXPECT_EQ(sheet_->lists[0].window, nullptr);
    ASSERT_NE(sheet_->lists[1].window, nullptr);
    EXPECT_EQ(windowText(sheet_->lists[1].window), "Spells: party.chr");
}

TEST_F(ListWindow, ABlankTotalPromptGivesTheRowsTheWholeWindowAndANewListIsPacked)
{
    appPreferences.overlappingWindows = 0;
    // Asked for before the window opens; afterwards the window itself would occupy the spot and
    // the answer would be different.
    POINT spot = findFreeWindowSpot(sheet_, 200, 300);
    HWND window = openList(1);
    ASSERT_NE(window, nullptr);
    RECT r = childRect(window);
    EXPECT_EQ(r.left, spot.x);
    EXPECT_EQ(r.top, spot.y);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 300);
    RECT client;
    GetClientRect(window, &client);
    RECT box = childRect(rows(window));
    EXPECT_EQ(box.top, 0);
    // With no header above and no total line below, the rows fill the client area from top to
    // bottom.
    EXPECT_EQ(box.bottom, client.bottom);
}

// A place of -1, -1 means never placed and becomes CW_USEDEFAULT when overlapping is allowed. Any
// stored place, such as 30, 40, is used as it stands.
TEST_F(ListWindow, ANeverPlacedListTakesTheDefaultPlaceWhenWindowsMayOverlap)
{
    appPreferences.overlappingWindows = 1;
    MDICREATESTRUCTA create{};
    placeNewWindow(sheet_, -1, -1, 200, 300, &create);
    EXPECT_EQ(create.x, CW_USEDEFAULT);
    EXPECT_EQ(create.y, CW_USEDEFAULT);
    placeNewWindow(sheet_, 30, 40, 200, 300, &create);
    EXPECT_EQ(create.x, 30);
    EXPECT_EQ(create.y, 40);
}

TEST_F(ListWindow, AStoredPlaceOutsideTheClientIsReplacedAndMovesAreRemembered)
{
    SheetList& list = sheet_->lists[0];
    list.location[0] = 5000;
    list.location[1] = 5000;
    HWND window = openList(0);
    ASSERT_NE(window, nullptr);
    EXPECT_LT(childRect(window).left, 5000);

    // MoveWindow delivers its move and size messages before it returns, so the stored place can be
    // read without pumping. It is kept as left, top, width and height.
    MoveWindow(window, 40, 50, 300, 220, TRUE);
    EXPECT_EQ(list.location[0], 40);
    EXPECT_EQ(list.location[1], 50);
    EXPECT_EQ(list.location[2], 300);
    EXPECT_EQ(list.location[3], 220);
}

TEST_F(ListWindow, ClosingForgetsTheWindowAndTheRows)
{
    HWND window = openList(0);
    ASSERT_NE(window, nullptr);
    // Fetched before closing: the item belongs to the sheet and outlives the window, so the test
    // can see that its list box and row were reset.
    Item* archery = findItem(sheet_->lists[0].items, "Archery");
    SendMessageA(window, WM_CLOSE, 0, 0);
    pumpMessages();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(sheet_->lists[0].window, nullptr);
    EXPECT_FALSE(sheet_->lists[0].flags & LIST_OPEN);
    EXPECT_EQ(archery->listBox, nullptr);
    EXPECT_EQ(archery->row, -1);
}

// Opening or closing a sublist shifts the rows below it, and their items must be renumbered.
// Crafts adds three rows and moves Bartering from 4 to 7; Glasswork adds two more and moves it to
// 9. Closing Crafts removes those five and leaves the first five rows.
TEST_F(ListWindow, SublistsOpenAndCloseKeepingEveryRowNumberInStep)
{
    HWND window = openList(0);
    HWND box = rows(window);
    Item* crafts = findItem(sheet_->lists[0].items, "Crafts");
    Item* glasswork = findItem(sheet_->lists[0].items, "Glasswork");
    Item* bartering = findItem(sheet_->lists[0].items, "Bartering");

    setListCurrent(box, 2);
    // Enter arrives as a typed character and opens the current row's sublist, here Crafts at row
    // 2.
    SendMessageA(window, WM_CHARTOITEM, MAKEWPARAM('\r', 0), (LPARAM)box);
    EXPECT_TRUE(crafts->flags1 & ITEM_OPEN);
    EXPECT_EQ(rowNames(box), (std::vector<std::string>{"Archery", "Boating", "Crafts", "Carving", "Glasswork",
                                                       "Weaving", "Bargaining", "Bartering"}));
    toggleSublist(box, 4, glasswork, nullptr, nullptr);
    EXPECT_EQ(rowNames(box), (std::vector<std::string>{"Archery", "Boating", "Crafts", "Carving", "Glasswork",
                                                       "Blowing", "Grinding", "Weaving", "Bargaining", "Bartering"}));
    EXPECT_EQ(bartering->row, 9);

    // Closing the outer sublist takes the inner one's rows with it and closes it.
    setListCurrent(box, 2);
    SendMessageA(window, WM_COMMAND, IDM_OPEN_CLOSE_SUBLIST, 0);
    EXPECT_FALSE(crafts->flags1 & ITEM_OPEN);
    EXPECT_FALSE(glasswork->flags1 & ITEM_OPEN);
    EXPECT_EQ(glasswork->row, -1);
    EXPECT_EQ(findItem(sheet_->lists[0].items, "Blowing")->row, -1);
    EXPECT_EQ(rowNames(box), (std::vector<std::string>{"Archery", "Boating", "Crafts", "Bargaining", "Bartering"}));
}

// The double-click notification carries no position, so the window has to find out from the
// pointer which part of the row was hit. The test therefore moves the real pointer before sending
// it: x 150 falls on the name and x 6 on the picture.
TEST_F(ListWindow, DoubleClickingTheSublistPictureOpensItAndItsNameEditsIt)
{
    CursorLock cursorLock;   // the test places the pointer
    HWND window = openList(0);
    HWND box = rows(window);
    Item* crafts = findItem(sheet_->lists[0].items, "Crafts");
    setListCurrent(box, 2);
    RECT row;
    SendMessageA(box, LB_GETITEMRECT, 2, (LPARAM)&row);
    auto doubleClickAt = [&](int x) {
        POINT at{x, (row.top + row.bottom) / 2};
        ClientToScreen(box, &at);
        SetCursorPos(at.x, at.y);
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_LIST_ROWS, LBN_DBLCLK), (LPARAM)box);
    };
    {
        DialogSeam seam;
        // Which dialog edits a sublist depends on whether its cost is set on the list, so the
        // expected name is picked from the item's flag.
        seam.expect(crafts->flags1 & ITEM_SETLISTCOST ? "SublistCostDlg" : "SublistDlg").press(IDCANCEL);
        doubleClickAt(150);
        EXPECT_EQ(seam.pending(), 0u);
    }
    EXPECT_FALSE(crafts->flags1 & ITEM_OPEN);
    doubleClickAt(6);
    EXPECT_TRUE(crafts->flags1 & ITEM_OPEN);
    // The five first rows and the three children of Crafts.
    EXPECT_EQ(SendMessageA(box, LB_GETCOUNT, 0, 0), 8);
}

TEST_F(ListWindow, DoubleClickingAnItemOpensItsEditDialog)
{
    HWND window = openList(0);
    HWND box = rows(window);
    setListCurrent(box, 0);
    DialogSeam seam;
    seam.expect("UnivarDlg").press(IDCANCEL);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_LIST_ROWS, LBN_DBLCLK), (LPARAM)box);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(rowNames(box).front(), "Archery");
}

// The typed text and the current row carry over from one step to the next, so the steps work only
// in this order. A character that does not extend a match is tried again on its own as the start
// of a new text.
TEST_F(ListWindow, TypingFindsTheNextRowBeginningWithTheTypedTextAndRestartsOnAMiss)
{
    HWND window = openList(0);
    HWND box = rows(window);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_LIST_ROWS, LBN_SELCHANGE), (LPARAM)box);
    const struct {
        char key;
        int row;
    } steps[] = {
        {'b', 1},   // Boating, the first "b" after Archery
        {'a', 3},   // "ba": Bargaining
        {'r', 4},   // "bar": the next after Bargaining is Bartering
        {'z', 4},   // nothing begins with "barz" or "z": the row stays
        {'c', 2},   // the search starts again from "c": Crafts
        {'A', 0},   // "ca" has no match; "a" wraps round to Archery
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        typeKey(window, step.key);
        EXPECT_EQ(getListCurrent(box), step.row);
    }
}

TEST_F(ListWindow, RowsPaintInTheListsFormatAndTheTotalLineShowsUnlessBlank)
{
    HWND window = openList(0);
    HWND box = rows(window);
    MemoryCanvas canvas(260, 20);
    // The row is painted in the font the device context already holds, so the comparison canvas
    // needs the same font or the pixels would not agree.
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_LISTBOX;
    draw.CtlID = IDC_LIST_ROWS;
    draw.itemID = 0;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.hwndItem = box;
    draw.hDC = canvas.dc();
    draw.rcItem = RECT{0, 0, 240, 16};
    draw.itemData = SendMessageA(box, LB_GETITEMDATA, 0, 0);
    SendMessageA(window, WM_DRAWITEM, IDC_LIST_ROWS, (LPARAM)&draw);

    // The same row drawn straight from its texts: the name at x 4, the cost right-aligned
    // in the column five characters and 4 pixels from the right edge.
    TEXTMETRICA tm{};
    GetTextMetricsA(canvas.dc(), &tm);
    // Both texts are centred in the 16 pixel row. The name stops one average character before the
    // cost column, which leaves a gap between the two.
    RECT name{4, (16 - tm.tmHeight) / 2, 240 - 5 * tm.tmAveCharWidth - 4 - tm.tmAveCharWidth, 16};
    RECT cost{240 - 5 * tm.tmAveCharWidth - 4, (16 - tm.tmHeight) / 2, 236, 16};
    MemoryCanvas right(260, 20);
    SelectObject(right.dc(), GetStockObject(SYSTEM_FONT));
    drawTextEllipsis(right.dc(), "Archery", 7, name, TA_LEFT);
    drawTextEllipsis(right.dc(), "4", 1, cost, TA_RIGHT);
    bool same = true;
    for (int y = 0; y < 16 && same; y++)
        for (int x = 0; x < 240 && same; x++)
            same = (GetRValue(canvas.pixel(x, y)) < 128) == (GetRValue(right.pixel(x, y)) < 128);
    EXPECT_TRUE(same);

    // The total line: ink in the band under the rows; none for Spells, whose prompt is " ".
    auto footerInk = [](HWND list) {
        RECT client;
        GetClientRect(list, &client);
        MemoryCanvas footer(client.right, client.bottom);
        SendMessageA(list, WM_PRINTCLIENT, (WPARAM)footer.dc(), PRF_CLIENT);
        RECT box = childRect(GetDlgItem(list, IDC_LIST_ROWS));
        int ink = 0;
        for (int y = box.bottom; y < client.bottom; y++)
            for (int x = 0; x < client.right; x++)
                ink += GetRValue(footer.pixel(x, y)) < 128;
        return ink;
    };
    EXPECT_GT(footerInk(window), 0);
    EXPECT_EQ(footerInk(openList(1)), 0);
}

// A total drawn again over an old one (7, then 10, then 13) looks exactly like 13
// drawn once: the band is cleared before each total is drawn.
TEST_F(ListWindow, ANewTotalReplacesTheOldOneInsteadOfDrawingOverIt)
{
    HWND window = openList(0);
    SheetList* list = &sheet_->lists[0];
    RECT client;
    GetClientRect(window, &client);
    MemoryCanvas repainted(client.right, client.bottom);
    MemoryCanvas once(client.right, client.bottom);
    for (double total : {7.0, 10.0, 13.0}) {
        // The total is set directly, so the painting is tested without changing any item's cost.
        list->total = total;
        SendMessageA(window, WM_PRINTCLIENT, (WPARAM)repainted.dc(), PRF_CLIENT);
    }
    // The total is still 13 here, so this clean canvas shows what the last of the three paintings
    // should look like.
    SendMessageA(window, WM_PRINTCLIENT, (WPARAM)once.dc(), PRF_CLIENT);
    int differing = 0;
    for (int y = 0; y < client.bottom; y++)
        for (int x = 0; x < client.right; x++)
            differing += repainted.pixel(x, y) != once.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// Rows are painted again once a message box closes: one painted while it was up may
// have come out blank.
TEST_F(ListWindow, RowsArePaintedAgainOnceAMessageBoxCloses)
{
    HWND box = rows(openList(0));
    // Empties the update region first, so a region found after the message must come from the box
    // closing.
    UpdateWindow(box);
    RECT pending;
    ASSERT_FALSE(GetUpdateRect(box, &pending, FALSE));
    DialogSeam seam;
    seam.expectMessage("A note").press(IDOK);
    showMessage("A note");
    // Looked at before any message is pumped, because a paint would clear the region again.
    EXPECT_TRUE(GetUpdateRect(box, &pending, FALSE));
}

TEST_F(ListWindow, ChoosingAListFormatIsRememberedWhenTheWindowIsMadeAgain)
{
    HWND window = openList(0);
    // Command 2002 chooses the second alternate format, which is stored by its name, "Detail", and
    // not by its number. The window is then closed and opened again to show that the choice is
    // found from the setting.
    SendMessageA(window, WM_COMMAND, 2002, 0);
    EXPECT_EQ(chosenListFormat(&sheet_->lists[0]), 2);
    EXPECT_EQ(readSetting("AltFormat", "Glasswater\\Skills"), "Detail");
    SendMessageA(window, WM_CLOSE, 0, 0);
    pumpMessages();
    window = openList(0);
    EXPECT_EQ(chosenListFormat(&sheet_->lists[0]), 2);

    // The List Format menu lists the formats with the chosen one checked.
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, IDM_RECENT_FILES, "Recent Files");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)file, "File");
    HMENU formats = CreatePopupMenu();
    AppendMenuA(formats, MF_STRING, IDM_LIST_FORMAT_DEFAULT, "Default");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)formats, "List Format");
    SendMessageA(window, WM_INITMENU, (WPARAM)bar, 0);
    // The menu went in with its Default entry alone; the list's two alternate formats are added
    // when the menu is about to be shown.
    EXPECT_EQ(GetMenuItemCount(formats), 3);
    EXPECT_TRUE(GetMenuState(formats, 2002, MF_BYCOMMAND) & MF_CHECKED);
    DestroyMenu(bar);

    SendMessageA(window, WM_COMMAND, IDM_LIST_FORMAT_DEFAULT, 0);
    EXPECT_EQ(readSetting("AltFormat", "Glasswater\\Skills"), "");
    SendMessageA(window, WM_CLOSE, 0, 0);
    pumpMessages();
    openList(0);
    EXPECT_EQ(chosenListFormat(&sheet_->lists[0]), 0);
}

TEST_F(ListWindow, AMaximizedListWindowIsShownNormallyWhenActivated)
{
    HWND window = openList(0);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    // In this message lParam names the window being activated, so the window sees that it is its
    // own turn and leaves the maximized state.
    SendMessageA(window, WM_MDIACTIVATE, 0, (LPARAM)window);
    EXPECT_FALSE(IsZoomed(window));
}

}   // namespace
