/*
 * Starts the whole program on the sample game system, opens sheets from sample, fixture and
 * generated files, and checks the windows, controls, drawing and commands that result. The
 * SheetWindow fixture writes settings, starts the frame and opens files through the program's own
 * open routine; the tests then send messages and compare the controls with the Sheet and DlgItem
 * records behind them. Much of the state is global, such as appState, appPreferences and
 * sourceDirectory, so what a test changes has to be put back. Where a message box is due, a
 * DialogSeam must exist before the action that raises it. Free functions at the top read texts,
 * fonts, rectangles and expression values for the comparisons.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/keywords.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/bmpfile.h"
#include "support/clipboardlock.h"
#include "support/cursorlock.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/frame/frame.h"
#include "windows/frame/openfile.h"
#include "windows/frame/startup.h"
#include "windows/frame/throttle.h"
#include "windows/frame/tipswindow.h"
#include "windows/sheets/charsheetsave.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/sheetdialogcontrols.h"
#include "windows/sheets/sheetdialogwindow.h"

namespace {

// Without RW_SOURCE_DIR the samples are looked for under the current directory, so the tests then
// depend on where they are started.
std::string samplesPath()
{
    const char* root = getenv("RW_SOURCE_DIR");
    return joinPath(root ? root : ".", "samples");
}

// Opens and closes the key around a single value, so that no key is held open while the program
// runs.
void writeSetting(const char* section, const char* name, const char* value)
{
    HKEY key = openSettingsKey();
    writeSettingString(key, section, name, value);
    closeSettingsKey(key);
}

// A text of more than 299 characters comes back cut short. The buffer starts empty, so a window
// without text gives an empty string.
std::string windowText(HWND window)
{
    char text[300] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string className(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Gives the rectangle in the client coordinates of the parent, which are the ones a sheet file
// uses for its fields. MapWindowPoints takes the RECT as two points, hence the count of 2.
RECT childRect(HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), (POINT*)&r, 2);
    return r;
}

// Evaluates an expression against the sheet's own symbols and returns the value as text, so that
// it can be compared with what a control shows. A failure gives "<error>", which a test can tell
// from a number.
std::string evaluate(Sheet* sheet, const char* expression)
{
    ExprValue value{};
    if (parseExp(sheet->symbols, expression, &value) != 0)
        return "<error>";
    std::string text;
    formatValueString(value, text);
    // The text has been built by now, so the value can be released.
    freeValue(value);
    return text;
}

// A control that reports no font gives a zeroed record. Its weight 0 equals neither FW_NORMAL nor
// FW_BOLD, so the weight checks fail instead of passing by chance.
LOGFONTA fontOf(HWND control)
{
    LOGFONTA font = {};
    auto handle = (HFONT)SendMessageA(control, WM_GETFONT, 0, 0);
    if (handle)
        GetObjectA(handle, sizeof font, &font);
    return font;
}

// The running program with the sample game system, in a settings store of the test's own.
class SheetWindow : public testing::Test {
protected:
    // The settings are written before startApplication, so they are in place when the program
    // starts. The preferences are copied before that too, for TearDown to put back.
    void SetUp() override
    {
        savedPrefs = appPreferences;
        writeSetting("wright", "Source Directory", samplesPath().c_str());
        writeSetting("Data Sheets", "datasheet0", "Glasswater\\glasswater.cds");
        writeSetting("Preferences", "showTipWindow", "0");
        writeSetting("Shortcuts", "Show", "0");
        writeSetting("wright", "screenPos", "10 20 900 700");
        frame_ = startApplication(appInstance(), "", SW_SHOWNORMAL);
        pumpMessages();
        // A fatal failure here skips the test body, but TearDown still runs, which is why it tests
        // its window handles before using them.
        ASSERT_NE(frame_, nullptr);
        // Set by hand, so that the tests do not depend on the desktop giving the frame the
        // activation.
        appState.applicationActive = 1;
    }
    void TearDown() override
    {
        // The documents go before the frame, as Close All takes them when the program
        // ends: the frame's own teardown frees what their windows still hold.
        while (appState.mdiClient && IsWindow(appState.mdiClient)) {
            // Takes whichever child is first on each pass. Destroying it removes it from the MDI
            // client, so the loop ends when GetWindow finds no more.
            HWND child = GetWindow(appState.mdiClient, GW_CHILD);
            if (!child)
                break;
            SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)child, 0);
        }
        if (appState.frameWindow && IsWindow(appState.frameWindow))
            DestroyWindow(appState.frameWindow);
        MSG msg;
        // A quit message left in the queue would meet the next test run in the same process, so it
        // is removed before the remaining messages are pumped.
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        pumpMessages();
        appPreferences = savedPrefs;
    }

    // Opens a file the way the program does and returns its window, or null if none was made.
    // Posted messages are pumped first, so that work queued by the opening is done when the test
    // goes on.
    HWND open(const std::string& path)
    {
        HWND window = nullptr;
        // The const path is passed on as a local copy, so the caller's string stays as it was.
        std::string copy = path;
        openFileByType(appState.frameWindow, copy, nullptr, &window, false);
        pumpMessages();
        return window;
    }
    HWND openFixture(const char* name) { return open(fixturePath("sheetwindow", name)); }

    // As a member it is constructed before SetUp and outlives TearDown, so the settings written
    // and read in between stay within it.
    SettingsSandbox sandbox;
    AppPreferences savedPrefs;
    HWND frame_ = nullptr;
};

TEST_F(SheetWindow, TheSampleCharacterShowsItsMainDialogInsideItsWindow)
{
    HWND window = open(joinPath(samplesPath(), "Glasswater\\oskar-reedmarsh.chr"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(className(window), "MdiCharsheetChild");
    EXPECT_EQ(GetParent(window), appState.mdiClient);
    EXPECT_EQ(windowText(window), "oskar-reedmarsh.chr");
    Sheet* sheet = getWindowSheet(window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->window, window);
    EXPECT_EQ(sheet->dialogs[0].window, window);
    EXPECT_TRUE(sheet->dialogs[0].flags & DIALOG_OPEN);
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
    EXPECT_EQ(openCharsheetWindowCount, 1);

    RECT client;
    // The client area starts at 0, so right and bottom are its width and height. Both leave a
    // margin of 10 beyond the lowest and rightmost fields: 310 + 10 = 320 and 176 + 10 = 186.
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 186);

    // The name large and bold at the head; below it the attributes and the list totals,
    // each a label with its number right-aligned after it.
    struct Expected {
        int id;
        const char* cls;
        std::string text;
        RECT rect;
        DWORD align;   // for static texts
        bool nameFont;
    };
    // The ids run on from 20000 in the order of the fields. Numbers are not written out but
    // evaluated from the sheet, so a change to the sample character's scores does not break the
    // rows; Mettle, for example, must show the sum of the three attributes above it.
    const Expected expected[] = {
        {20000, "Edit", "Oskar Reedmarsh", {10, 8, 310, 36}, 0, true},
        {20001, "Static", "Glasswater crew member", {10, 42, 310, 60}, SS_LEFT, false},
        {20002, "Button", "Attributes", {10, 66, 155, 176}, 0, false},
        {20003, "Static", "Strength", {22, 88, 112, 106}, SS_LEFT, false},
        {20004, "Static", evaluate(sheet, "Strength"), {115, 88, 145, 106}, SS_RIGHT, false},
        {20005, "Static", "Memory", {22, 110, 112, 128}, SS_LEFT, false},
        {20006, "Static", evaluate(sheet, "Memory"), {115, 110, 145, 128}, SS_RIGHT, false},
        {20007, "Static", "Nerve", {22, 132, 112, 150}, SS_LEFT, false},
        {20008, "Static", evaluate(sheet, "Nerve"), {115, 132, 145, 150}, SS_RIGHT, false},
        {20009, "Static", "Mettle", {22, 154, 112, 172}, SS_LEFT, false},
        {20010, "Static", evaluate(sheet, "Strength + Memory + Nerve"), {115, 154, 145, 172}, SS_RIGHT, false},
        {20011, "Button", "Totals", {165, 66, 310, 176}, 0, false},
        {20012, "Static", "Beads owed", {177, 88, 267, 106}, SS_LEFT, false},
        {20013, "Static", evaluate(sheet, "CallingBeads + CharmBeads"), {270, 88, 300, 106}, SS_RIGHT, false},
        {20014, "Static", "Load", {177, 110, 267, 128}, SS_LEFT, false},
        {20015, "Static", evaluate(sheet, "GearWeight"), {270, 110, 300, 128}, SS_RIGHT, false},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        HWND control = findControl(window, e.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(className(control), e.cls);
        EXPECT_EQ(windowText(control), e.text);
        RECT r = childRect(control);
        EXPECT_EQ(r.left, e.rect.left);
        EXPECT_EQ(r.top, e.rect.top);
        EXPECT_EQ(r.right, e.rect.right);
        EXPECT_EQ(r.bottom, e.rect.bottom);
        // SS_LEFT is 0, so of the rows here it is the right-aligned numbers that enter this check
        // and the one on the text's size.
        if (e.align) {
            EXPECT_EQ((DWORD)GetWindowLongA(control, GWL_STYLE) & SS_TYPEMASK, e.align);
        }
        // The dialog's own font, 10-point Tahoma; the name in its 14-point bold entry.
        LOGFONTA font = {};
        GetObjectA((HFONT)SendMessageA(control, WM_GETFONT, 0, 0), sizeof font, &font);
        EXPECT_STREQ(font.lfFaceName, "Tahoma");
        // A negative height is the character height in pixels. At 96 pixels to the inch 10 points
        // give 10 * 96 / 72 = 13 and 14 points give 18, both cut to whole pixels.
        EXPECT_EQ(font.lfHeight, e.nameFont ? -18 : -13);
        EXPECT_EQ(font.lfWeight, e.nameFont ? FW_BOLD : FW_NORMAL);
        // What it shows is whole at that font.
        if (e.align) {
            HDC dc = GetDC(control);
            HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(control, WM_GETFONT, 0, 0));
            // DT_CALCRECT draws nothing but enlarges this rectangle. Wrapping text increases
            // bottom, and a single word wider than the control increases right, so the two
            // comparisons catch both ways of not fitting.
            RECT need = {0, 0, r.right - r.left, 0};
            DrawTextA(dc, e.text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK);
            // The control's font must leave the device context before the context is released.
            SelectObject(dc, old);
            ReleaseDC(control, dc);
            EXPECT_LE(need.bottom, r.bottom - r.top);
            EXPECT_LE(need.right, r.right - r.left);
        }
    }
    // The table ends at 20015, so a control with the next id would be a field it does not cover.
    EXPECT_EQ(findControl(window, 20016), nullptr);
    // If this expression failed, the expected text of its row would itself be "<error>" and could
    // match a control that shows the same.
    EXPECT_NE(evaluate(sheet, "CallingBeads + CharmBeads"), "<error>");
}

TEST_F(SheetWindow, ActivationNamesTheListsInTheTipAndSetsTheModelessWindow)
{
    // Three sheets give three cases: one with lists and a name field, one with fields but without
    // lists, and one of texts alone.
    HWND oskar = open(joinPath(samplesPath(), "Glasswater\\oskar-reedmarsh.chr"));
    ASSERT_NE(oskar, nullptr);
    HWND fields = openFixture("allfields.chr");
    ASSERT_NE(fields, nullptr);
    HWND texts = openFixture("fieldtext.chr");
    ASSERT_NE(texts, nullptr);

    // The modeless window is checked before the tip window shows: the test programs share
    // one Wine desktop, and another program taking the foreground hands it back to the
    // tip window, whose activation rightly makes it the modeless window.
    SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)texts, 0);
    pumpMessages();
    // Only texts: no modeless window for the keyboard.
    EXPECT_EQ(appState.currentModelessDialog, nullptr);
    EXPECT_EQ(appState.currentAccelerators, frameResources.frameAccel);
    SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)fields, 0);
    pumpMessages();
    EXPECT_EQ(appState.currentModelessDialog, fields);
    // The sample's name field takes the keyboard.
    SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)oskar, 0);
    pumpMessages();
    EXPECT_EQ(appState.currentModelessDialog, oskar);

    showTipWindow();
    SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)oskar, 0);
    pumpMessages();
    ASSERT_NE(tipWindow(), nullptr);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the tip
    // begins with these words.
    EXPECT_EQ(controlText(tipWindow(), IDC_TIP_TEXT).rfind("To add items to the Callings, Gear and Charms lists", 0),
              0u);
    SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)fields, 0);
    pumpMessages();
    // A sheet without lists gets the general tip of sheet dialogs.
    EXPECT_EQ(controlText(tipWindow(), IDC_TIP_TEXT).rfind("To change other information", 0), 0u);
}

// The first control must show a value, 3, inside its sentence, while the second text comes through
// unaltered.
TEST_F(SheetWindow, ATextFieldWithPercentSignsShowsItsFieldsFilled)
{
    HWND window = openFixture("fieldtext.chr");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(controlText(window, 20000), "Lamp is 3.");
    EXPECT_EQ(controlText(window, 20001), "Plain 100 percent");
}

TEST_F(SheetWindow, EveryFieldKindBecomesItsControlWithTheFilesIdsTextsAndStyles)
{
    HWND window = openFixture("allfields.chr");
    ASSERT_NE(window, nullptr);
    // Zero cannot mark a missing type, because BS_PUSHBUTTON is itself 0.
    constexpr int none = -1;
    struct Expected {
        int id;
        const char* cls;
        const char* text;   // null: not compared
        int type;           // static or button type (the low four style bits), or none
        // Bits in styleOn must all be set and bits in styleOff must all be clear; a style named in
        // neither is not checked.
        DWORD styleOn;
        DWORD styleOff;
    };
    const Expected expected[] = {
        {20000, "Static", "Lamplighter", SS_CENTER, 0, 0},
        {20001, "Static", "Shade", SS_OWNERDRAW, 0, 0},
        {20002, "Static", "0", SS_RIGHT, 0, 0},
        {20003, "Button", "Lit", BS_AUTOCHECKBOX, WS_TABSTOP, 0},
        {20004, "Edit", "Notes", none, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, ES_MULTILINE},
        {20005, "Edit", "Long notes", none, ES_MULTILINE | WS_VSCROLL | ES_WANTRETURN, 0},
        {20006, "Edit", "1", none, ES_AUTOHSCROLL, ES_MULTILINE},
        {20007, "Edit", "5", none, ES_AUTOHSCROLL, ES_MULTILINE},
        {20008, "ComboBox", nullptr, none, CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP, 0},
        {20009, "Button", "Gear", BS_GROUPBOX, 0, 0},
        {20010, "Button", "Light", BS_PUSHBUTTON, WS_TABSTOP, 0},
        {20011, "Button", "Snuff", BS_OWNERDRAW, WS_TABSTOP, 0},
        {20012, "Static", "Lamp + 1", SS_OWNERDRAW, 0, 0},
        {20013, "ListBox", nullptr, none, WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL | WS_BORDER,
         0},
    };
    Sheet* sheet = getWindowSheet(window);
    ASSERT_NE(sheet, nullptr);
    // The item list is walked in step with the table, so the rows have to stand in the order of
    // the fields. The null check after the loop shows that no item is left over.
    DlgItem* item = sheet->dialogs[0].items;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        ASSERT_NE(item, nullptr);
        HWND control = findControl(window, e.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(item->window, control);
        // The link runs both ways: the item knows its control, and the control's user data leads
        // back to the item.
        EXPECT_EQ((DlgItem*)GetWindowLongPtrA(control, GWLP_USERDATA), item);
        EXPECT_EQ(className(control), e.cls);
        if (e.text) {
            EXPECT_EQ(windowText(control), e.text);
        }
        DWORD style = (DWORD)GetWindowLongA(control, GWL_STYLE);
        if (e.type != none) {
            // The types in the table fit in four bits; the largest is SS_OWNERDRAW with 0xD.
            EXPECT_EQ((int)(style & 0xF), e.type);
        }
        EXPECT_EQ(style & e.styleOn, e.styleOn);
        EXPECT_EQ(style & e.styleOff, 0u);
        EXPECT_TRUE(style & WS_VISIBLE);
        RECT r = childRect(control);
        EXPECT_EQ(r.left, item->rect[0]);
        EXPECT_EQ(r.top, item->rect[1]);
        EXPECT_EQ(r.right - r.left, item->rect[2]);
        // A combo box sets its own closed height and a list box may shrink to whole rows, so
        // neither need keep the height given in the file.
        if (item->kind != KW_combobox && item->kind != KW_list) {
            EXPECT_EQ(r.bottom - r.top, item->rect[3]);
        }
        item = item->next;
    }
    EXPECT_EQ(item, nullptr);

    // Kind data: the check box's state, the combo's pairs, the list's items.
    EXPECT_TRUE(isChecked(window, 20003));
    HWND combo = findControl(window, 20008);
    // Fatal, because the calls below read entry 0.
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
    char entry[32] = "";
    // CB_GETLBTEXT takes no buffer size, so the buffer must be large enough for the entries of the
    // fixture.
    SendMessageA(combo, CB_GETLBTEXT, 0, (LPARAM)entry);
    EXPECT_STREQ(entry, "Abe");
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 0, 0), 1);   // sorted, keeping its pair number
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);     // the current pair, 1
    HWND list = findControl(window, 20013);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
    auto* row = (Item*)SendMessageA(list, LB_GETITEMDATA, 0, 0);
    ASSERT_NE(row, nullptr);
    // The list field is the last item of the dialog, as in the table above.
    DlgItem* packField = sheet->dialogs[0].items;
    while (packField->next)
        packField = packField->next;
    // The row's data is the sheet's own first list item and not a copy, so the control depends on
    // that item staying alive.
    EXPECT_EQ(row, packField->list->items);
    // The first field that takes the focus is the dialog's focused control.
    EXPECT_EQ(dlgFocusedControl(&sheet->dialogs[0]), findControl(window, 20003));
    // Creating and filling the controls must not count as an edit by the user.
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
}

TEST_F(SheetWindow, FontsFollowTheDialogAndItsFontListAndTheDefaultWeight)
{
    HWND window = openFixture("allfields.chr");
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    // The resolution is read from the device, so the expected height holds at other scalings: 96
    // gives 10 * 96 / 72 = 13 and 120 gives 16.
    int ppi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);

    LOGFONTA dialogFont = fontOf(findControl(window, 20000));
    EXPECT_STREQ(dialogFont.lfFaceName, "Arial");
    EXPECT_EQ(dialogFont.lfHeight, -(10 * ppi / 72));
    EXPECT_EQ(dialogFont.lfWeight, FW_NORMAL);

    // fontindex 1: the first entry of the font list, bold by its size word.
    Sheet* sheet = getWindowSheet(window);
    // The second field, 20001, is the one that uses the font list.
    EXPECT_EQ(dlgItemWindowData(sheet->dialogs[0].items->next)->fontIndex, 1);
    HFONT listFont = dlgFontForIndex(&sheet->dialogs[0], 1);
    LOGFONTA entry = {};
    GetObjectA(listFont, sizeof entry, &entry);
    EXPECT_STREQ(entry.lfFaceName, "Courier New");
    EXPECT_EQ(entry.lfWeight, FW_BOLD);

    // An edit-variable field holding its default shows the opposite weight; one that
    // differs keeps the dialog's.
    EXPECT_EQ(fontOf(findControl(window, 20006)).lfWeight, FW_BOLD);
    EXPECT_EQ(fontOf(findControl(window, 20007)).lfWeight, FW_NORMAL);
    DlgItem* steps = findDlgItemByName(&sheet->dialogs[0], "Steps");
    ASSERT_NE(steps, nullptr);
    EXPECT_TRUE(steps->flags & DLGITEM_DEFAULTWEIGHT);
    SetWindowTextA(steps->window, "7");
    // Called directly after the text is set, it compares the field with its default again: 7 is no
    // longer the default, so both the bold font and the flag must go.
    applyDefaultWeight(&sheet->dialogs[0], steps);
    EXPECT_EQ(fontOf(steps->window).lfWeight, FW_NORMAL);
    EXPECT_FALSE(steps->flags & DLGITEM_DEFAULTWEIGHT);
}

TEST_F(SheetWindow, ColoursComeFromTheFontRecordsAndTheDialogBackground)
{
    HWND window = openFixture("allfields.chr");
    ASSERT_NE(window, nullptr);
    // The colour messages are sent by hand with this canvas as the device context, so the colours
    // that the window selects can be read back from it. The brush it returns is checked
    // separately.
    MemoryCanvas canvas(40, 40);
    // The text colour of a plain field is the dialog font's, of a field with a font index
    // its entry's; the background is the dialog's own colour.
    auto brush = (HBRUSH)SendMessageA(window, WM_CTLCOLORSTATIC, (WPARAM)canvas.dc(),
                                      (LPARAM)findControl(window, 20000));
    EXPECT_EQ(GetTextColor(canvas.dc()), RGB(128, 0, 0));
    EXPECT_EQ(GetBkColor(canvas.dc()), RGB(255, 0, 0));
    LOGBRUSH lb = {};
    GetObjectA(brush, sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, RGB(255, 0, 0));
    SendMessageA(window, WM_CTLCOLORSTATIC, (WPARAM)canvas.dc(), (LPARAM)findControl(window, 20001));
    EXPECT_EQ(GetTextColor(canvas.dc()), RGB(0, 128, 0));
    // Edit fields without a colour of their own are on the window colour.
    SendMessageA(window, WM_CTLCOLOREDIT, (WPARAM)canvas.dc(), (LPARAM)findControl(window, 20004));
    EXPECT_EQ(GetBkColor(canvas.dc()), GetSysColor(COLOR_WINDOW));

    // The window's background is filled with the dialog's colour.
    SendMessageA(window, WM_ERASEBKGND, (WPARAM)canvas.dc(), 0);
    EXPECT_EQ(canvas.pixel(1, 1), RGB(255, 0, 0));
    // The far corner of the 40 by 40 canvas shows that the fill reaches the whole of it.
    EXPECT_EQ(canvas.pixel(39, 39), RGB(255, 0, 0));
}

// A 4 by 2 picture: red, green, blue and white over four black pixels.
void writeSkinBitmap(const std::string& path)
{
    const COLORREF top[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
    // The callback is asked for the colour of a pixel; y 0 is the top row, and the other row is
    // black.
    std::string bytes = bmpFileBytes(4, 2, [&](int x, int y) { return y == 0 ? top[x] : RGB(0, 0, 0); });
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(h);
}

// A 2 by 2 picture of one colour.
void writeSolidBitmap(const std::string& path, COLORREF color)
{
    // Bitmap rows are padded to a multiple of four bytes: two pixels of three bytes take 6, so a
    // row has 8. Zeroing the array fills the padding.
    unsigned char rows[2][8] = {};
    for (auto& row : rows)
        for (int x = 0; x < 2; x++) {
            // A 24-bit bitmap stores its pixels as blue, green, red.
            row[x * 3] = GetBValue(color);
            row[x * 3 + 1] = GetGValue(color);
            row[x * 3 + 2] = GetRValue(color);
        }
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    // The pixels follow directly after the two headers: 14 + 40 = 54 bytes in, which with 16 bytes
    // of rows makes a file of 70 bytes.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + sizeof rows;
    info.biSize = sizeof info;
    info.biWidth = 2;
    // A positive height means that the bottom row is stored first; here the two rows are equal, so
    // the order makes no difference.
    info.biHeight = 2;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biSizeImage = sizeof rows;
    std::string bytes((const char*)&file, sizeof file);
    bytes.append((const char*)&info, sizeof info);
    bytes.append((const char*)rows, sizeof rows);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(h);
}

// Writes exactly the bytes of the string, replacing a file that exists. Line ends are not
// translated, so the caller supplies its own "\r\n".
void writeTextFile(const std::string& path, const std::string& text)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, text.data(), (DWORD)text.size(), &written, nullptr);
    CloseHandle(h);
}

// A one-dialog sheet with the skin and the skin flags given.
std::string writeSkinnedSheet(const std::string& folder, const std::string& skin, const char* flags)
{
    std::string forward = skin;
    for (char& c : forward)
        if (c == '\\')
            c = '/';
    // The dialog is 40 by 20, the size of the canvas on which the skin test draws. The flags get a
    // line of their own, which stays blank when there are none.
    std::string text =
        "\"Character Sheet file v. 1\"\r\ngamesystem Glasswater\r\nversion 273\r\nlevel 2\r\n"
        "dialog Skinned 40 20\r\nloc 0 0\r\nopen\r\nskin \"" +
        forward + "\"\r\n" + flags + "\r\ntext \"On skin\" 2 2 30 10 left\r\nend\r\nend\r\n";
    // The name is fixed, so a second call overwrites the first sheet; the skin test destroys each
    // window before it writes the next.
    std::string path = joinPath(folder, "skinned.chr");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, text.data(), (DWORD)text.size(), &written, nullptr);
    CloseHandle(h);
    return path;
}

TEST_F(SheetWindow, TheSkinIsDrawnUnderTheFieldsTiledOrStretched)
{
    // Skins are found relative to the source directory.
    std::string savedSource = sourceDirectory;
    // Changed only after SetUp has started the program with the samples as its source directory,
    // and put back at the end of the test.
    sourceDirectory = sandbox.folder().path();
    writeSkinBitmap(joinPath(sandbox.folder().path(), "skin.bmp"));
    struct Case {
        const char* flags;
        POINT at;
        COLORREF expected;
    };
    // The picture is 4 by 2. Tiled, x 5 falls on column 5 - 4 = 1, green, and y 3 on row 1, black.
    // Unstretched, x 5 lies beyond the picture and shows the button face. Stretched over 40 by 20,
    // a picture pixel covers 10 by 10, so x 39 is column 3, white, and y 19 is row 1, black.
    const Case cases[] = {
        {"", {0, 0}, RGB(255, 0, 0)},                                    // tiled from the top left
        {"", {5, 0}, RGB(0, 255, 0)},                                    // the second tile
        {"", {3, 3}, RGB(0, 0, 0)},                                      // the second row of tiles
        {"notileskin", {5, 0}, GetSysColor(COLOR_BTNFACE)},              // once, at its own size
        {"notileskin strskinhorz", {39, 0}, RGB(255, 255, 255)},         // stretched across
        {"notileskin strskinhorz strskinvert", {0, 19}, RGB(0, 0, 0)},   // and down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flags) + " at " + std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        HWND window = open(writeSkinnedSheet(sandbox.folder().path(), "skin.bmp", c.flags));
        ASSERT_NE(window, nullptr);
        // Shows that the picture was loaded, so that a wrong pixel below points to the drawing and
        // not to the file.
        ASSERT_NE(getWindowSheet(window)->dialogs[0].skinPicture, nullptr);
        MemoryCanvas canvas(40, 20);
        SendMessageA(window, WM_ERASEBKGND, (WPARAM)canvas.dc(), 0);
        EXPECT_EQ(canvas.pixel(c.at.x, c.at.y), c.expected);
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
    }
    sourceDirectory = savedSource;
}

TEST_F(SheetWindow, APictureSwitchShowsThePictureItsValueChooses)
{
    std::string folder = sandbox.folder().path();
    std::string savedSource = sourceDirectory;
    sourceDirectory = folder;
    writeSolidBitmap(joinPath(folder, "one.bmp"), RGB(255, 0, 0));
    writeSolidBitmap(joinPath(folder, "two.bmp"), RGB(0, 0, 255));
    writeSolidBitmap(joinPath(folder, "other.bmp"), RGB(0, 255, 0));
    // A dispbm line holds the value expression, the rectangle, the name, the number of pictures
    // and then their files. The five fields differ mainly in the expression, and the last one
    // lists no picture.
    std::string sheetText =
        "\"Character Sheet file v. 1\"\r\ngamesystem Glasswater\r\nversion 273\r\nlevel 2\r\n"
        "dialog Pictures 100 40\r\nloc 0 0\r\nopen\r\n"
        "dispbm \"0\" 0 0 16 16 Zero 2 one.bmp two.bmp\r\n"
        "dispbm \"2\" 20 0 16 16 Two 2 one.bmp two.bmp\r\n"
        "dispbm \"9\" 40 0 16 16 Nine 2 one.bmp two.bmp\r\n"
        "dispbm \"'other.bmp'\" 60 0 16 16 Named 2 one.bmp two.bmp\r\n"
        "dispbm \"1\" 80 0 16 16 Empty 0\r\nend\r\nend\r\n";
    writeTextFile(joinPath(folder, "pictures.chr"), sheetText);
    HWND window = open(joinPath(folder, "pictures.chr"));
    ASSERT_NE(window, nullptr);
    struct Case {
        int id;
        COLORREF center;
    };
    // With two pictures in the list, the value 9 goes back to the second one, blue. The quoted
    // 'other.bmp' is in no list and is loaded by its name, hence green.
    const Case cases[] = {
        {20000, RGB(255, 0, 0)},   // 0 and below: the first picture
        {20001, RGB(0, 0, 255)},   // n: picture n
        {20002, RGB(0, 0, 255)},   // beyond the list: the last picture
        {20003, RGB(0, 255, 0)},   // a text: the picture file it names
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MemoryCanvas canvas(16, 16);
        // Filled in by hand as Windows would do for an owner-drawn control, but with the canvas as
        // its device context, so that the pixels can be read.
        DRAWITEMSTRUCT draw = {};
        draw.CtlType = ODT_STATIC;
        draw.CtlID = c.id;
        draw.hwndItem = findControl(window, c.id);
        draw.hDC = canvas.dc();
        draw.rcItem = {0, 0, 16, 16};
        EXPECT_EQ(SendMessageA(window, WM_DRAWITEM, c.id, (LPARAM)&draw), 1);
        EXPECT_EQ(canvas.pixel(8, 8), c.center);
        // The picture is only 2 by 2, so without stretching it would not reach this corner.
        EXPECT_EQ(canvas.pixel(15, 15), c.center);   // stretched to the control
    }
    // Without pictures the variable's name is shown on the button face.
    MemoryCanvas canvas(16, 16);
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_STATIC;
    draw.CtlID = 20004;
    draw.hwndItem = findControl(window, 20004);
    draw.hDC = canvas.dc();
    draw.rcItem = {0, 0, 16, 16};
    SendMessageA(window, WM_DRAWITEM, 20004, (LPARAM)&draw);
    // Only a corner pixel is compared, for the background; the letters of the name are not
    // checked.
    EXPECT_EQ(canvas.pixel(0, 0), GetSysColor(COLOR_BTNFACE));
    sourceDirectory = savedSource;
}

TEST_F(SheetWindow, AMissingSkinIsReportedAndTheDialogOpensWithout)
{
    DialogSeam seam;
    // Registered before the file is opened, because the message appears during the opening.
    seam.expectMessage("Unable to load skin file").press(IDOK);
    HWND window = open(writeSkinnedSheet(sandbox.folder().path(), "nowhere/stone.bmp", ""));
    ASSERT_NE(window, nullptr);
    // Fatal, because the title of message 0 is read next.
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Skin File Not Found");
    // The failed load leaves the picture null, and the field below is still created.
    EXPECT_EQ(getWindowSheet(window)->dialogs[0].skinPicture, nullptr);
    EXPECT_EQ(windowText(findControl(window, 20000)), "On skin");
}

TEST_F(SheetWindow, ATransparentTextIsDrawnInItsFontColourOverTheBackground)
{
    HWND window = openFixture("allfields.chr");
    ASSERT_NE(window, nullptr);
    Sheet* sheet = getWindowSheet(window);
    // The second item is the transparent text with the id 20001.
    DlgItem* shade = sheet->dialogs[0].items->next;
    MemoryCanvas canvas(60, 12);
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_STATIC;
    draw.CtlID = 20001;
    draw.hwndItem = shade->window;
    draw.hDC = canvas.dc();
    draw.rcItem = {0, 0, 60, 12};
    EXPECT_EQ(SendMessageA(window, WM_DRAWITEM, 20001, (LPARAM)&draw), 1);
    // Every pixel is the white canvas, the text's green, or (at smoothed edges) a blend of
    // the two: the background under the text stays as it was.
    int green = 0, other = 0;
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 60; x++) {
            COLORREF c = canvas.pixel(x, y);
            if (c == RGB(0, 128, 0))
                green++;
            else if (GetRValue(c) != GetBValue(c) || GetGValue(c) < GetRValue(c))
                other++;
        }
    // A number of pure green pixels shows that text was drawn at all; an untouched white canvas
    // would also give no other pixels.
    EXPECT_GT(green, 10);
    EXPECT_EQ(other, 0);
}

TEST_F(SheetWindow, ATextWithATooltipShowsItWhileThePointerRestsOnIt)
{
    CursorLock cursorLock;   // the test places the pointer
    HWND window = openFixture("allfields.chr");
    ASSERT_NE(window, nullptr);
    HWND shade = findControl(window, 20001);
    HWND plain = findControl(window, 20000);
    // Only a field with a tooltip or a script takes the mouse.
    EXPECT_EQ(SendMessageA(shade, WM_NCHITTEST, 0, 0), HTCLIENT);
    // A static control without notification answers that the mouse passes through it, so it would
    // get no mouse messages to start a tooltip.
    EXPECT_NE(SendMessageA(plain, WM_NCHITTEST, 0, 0), HTCLIENT);

    RECT r;
    GetWindowRect(shade, &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(shade, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(dlgToolTipWindow(), nullptr);   // not before the timer
    // The timer message is sent directly, so the test need not wait for the delay.
    SendMessageA(shade, WM_TIMER, 101, 0);
    HWND tip = dlgToolTipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(className(tip), "WrightToolTip");
    EXPECT_EQ(GetParent(tip), frame_);
    EXPECT_EQ(windowText(tip), "40");
    // The tip belongs 10 pixels under the field. The point is converted to the frame's client
    // coordinates because the tip is a child of the frame and childRect measures it there.
    POINT below = {r.left, r.bottom + 10};
    ScreenToClient(frame_, &below);
    EXPECT_EQ(childRect(tip).top, below.y);

    // The pointer still inside keeps it; outside, the next tick removes it.
    SendMessageA(shade, WM_TIMER, 101, 0);
    EXPECT_EQ(dlgToolTipWindow(), tip);
    SetCursorPos(r.right + 200, r.bottom + 200);
    // The tick looks at where the pointer really is, so the pointer has to be moved before the
    // message is sent.
    SendMessageA(shade, WM_TIMER, 101, 0);
    EXPECT_EQ(dlgToolTipWindow(), nullptr);
    // The tip is destroyed and not just hidden.
    EXPECT_FALSE(IsWindow(tip));
}

TEST_F(SheetWindow, DialogsRememberedOpenGetTheirOwnWindowsWithTitles)
{
    HWND window = openFixture("allfields.chr");
    ASSERT_NE(window, nullptr);
    Sheet* sheet = getWindowSheet(window);
    // Nothing in the test opens dialog 1; opening the sheet has already created its window.
    HWND extra = sheet->dialogs[1].window;
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(className(extra), "KTXDlgClass");
    EXPECT_EQ(windowText(extra), "Extra: allfields.chr");
    EXPECT_EQ(getWindowSheet(extra), sheet);
    // The window carries both its sheet and the index of its dialog, which lead back to
    // dialogs[1].
    EXPECT_EQ(getWindowIndex(extra), 1);
    EXPECT_EQ(windowText(findControl(extra, 20000)), "Spare");
    RECT r = childRect(extra);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 50);
    RECT client;
    GetClientRect(extra, &client);
    EXPECT_EQ(client.right, 150);
    EXPECT_EQ(client.bottom, 90);

    // Opening it again activates the same window; dialog 0 has no window of its own.
    EXPECT_EQ(openDlgWindow(sheet, 1), 1);
    EXPECT_EQ(sheet->dialogs[1].window, extra);
    DialogSeam seam;
    seam.expectMessage("no window for main dialog").press(IDOK);
    // The main window is taken out of the record for this one call, so that openDlgWindow finds
    // none, and is put back because the later steps use it.
    sheet->dialogs[0].window = nullptr;
    EXPECT_EQ(openDlgWindow(sheet, 0), 0);
    sheet->dialogs[0].window = window;

    // A new title reaches every window of the sheet.
    strcpy(sheet->name, "renamed.chr");
    // Copying the new name changes no caption by itself; this call brings the titles into line.
    retitleSheetWindows(sheet);
    EXPECT_EQ(windowText(window), "renamed.chr");
    EXPECT_EQ(windowText(extra), "Extra: renamed.chr");

    // Moving it records its place; it is never maximised.
    SetWindowPos(extra, nullptr, 60, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(sheet->dialogs[1].x, 60);
    EXPECT_EQ(sheet->dialogs[1].y, 70);
    SendMessageA(extra, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_FALSE(IsZoomed(extra));

    // Closing the dialog window clears its open flag; the sheet window stays.
    SendMessageA(extra, WM_CLOSE, 0, 0);
    pumpMessages();
    EXPECT_FALSE(IsWindow(extra));
    // The record must forget the handle, or a later opening would take the destroyed window for an
    // open one.
    EXPECT_EQ(sheet->dialogs[1].window, nullptr);
    EXPECT_FALSE(sheet->dialogs[1].flags & DIALOG_OPEN);
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(SheetWindow, StretchingFieldsGetALayoutAndOthersAFixedSize)
{
    HWND fixed = openFixture("allfields.chr");
    ASSERT_NE(fixed, nullptr);
    Sheet* fixedSheet = getWindowSheet(fixed);
    EXPECT_EQ(dlgWindowData(&fixedSheet->dialogs[0])->layout, nullptr);
    MINMAXINFO info = {};
    SendMessageA(fixed, WM_GETMINMAXINFO, 0, (LPARAM)&info);
    RECT window;
    GetWindowRect(fixed, &window);
    // The least width and the greatest height both equal the present size, which is how the window
    // is held to it.
    EXPECT_EQ(info.ptMinTrackSize.x, window.right - window.left);
    EXPECT_EQ(info.ptMaxTrackSize.y, window.bottom - window.top);

    HWND stretch = openFixture("stretch.chr");
    ASSERT_NE(stretch, nullptr);
    Sheet* sheet = getWindowSheet(stretch);
    ResizeLayout* layout = dlgWindowData(&sheet->dialogs[0])->layout.get();
    ASSERT_NE(layout, nullptr);
    // The upper field grows; the lower one grows too and moves down as the upper grows.
    DWORD upper = 0, lower = 0;
    // The layout is searched by control id, so the test does not rely on the order of its entries.
    // An id that is absent leaves its flags at 0 and fails below.
    for (const LayoutControl& c : layout->controls()) {
        if (c.id == 20000)
            upper = c.flags;
        if (c.id == 20001)
            lower = c.flags;
    }
    // Compared for equality, so an extra flag fails as well as a missing one.
    EXPECT_EQ(upper, LayoutStretchHeight);
    EXPECT_EQ(lower, LayoutStretchHeight | LayoutStretchWidth | LayoutMoveDown);

    // Resizing lays the fields out again and records their rectangles in the dialog.
    RECT before = childRect(findControl(stretch, 20001));
    GetWindowRect(stretch, &window);
    // The window grows by 40 across and 30 down; its border stays the same, so the client area
    // grows by the same amounts.
    SetWindowPos(stretch, nullptr, 0, 0, window.right - window.left + 40, window.bottom - window.top + 30,
                 SWP_NOMOVE | SWP_NOZORDER);
    pumpMessages();
    RECT after = childRect(findControl(stretch, 20001));
    EXPECT_GT(after.top, before.top);
    EXPECT_GT(after.right - after.left, before.right - before.left);
    // The dialog was 220 wide, so the record must now say 260.
    EXPECT_EQ(sheet->dialogs[0].width, 220 + 40);
    DlgItem* lowerItem = sheet->dialogs[0].items->next;
    // The item's rectangle is left, top, width and height, and must agree with where the control
    // really is.
    EXPECT_EQ(lowerItem->rect[1], after.top);
    EXPECT_EQ(lowerItem->rect[2], after.right - after.left);
}

TEST_F(SheetWindow, AComboBoxWithAnUnreadableValueListStopsTheWindowWithAMessage)
{
    DialogSeam seam;
    seam.expectMessage("Error creating dialog control").press(IDOK);
    // The null that open returns is the expected result here: one control that cannot be created
    // gives up the whole window.
    HWND window = openFixture("badcombo.chr");
    EXPECT_EQ(window, nullptr);
    // Nothing pending means that the expected message really was shown.
    EXPECT_EQ(seam.pending(), 0u);
    // The window that was partly built must be taken out of the count and out of the MDI client.
    EXPECT_EQ(openCharsheetWindowCount, 0);
    EXPECT_EQ(FindWindowExA(appState.mdiClient, nullptr, "MdiCharsheetChild", nullptr), nullptr);
}

TEST_F(SheetWindow, FocusedEditFieldsAreReportedAndTypingMarksThemChanged)
{
    HWND window = openFixture("allfields.chr");
    ASSERT_NE(window, nullptr);
    Sheet* sheet = getWindowSheet(window);
    DlgItem* notes = findDlgItemByName(&sheet->dialogs[0], "NoteText");
    ASSERT_NE(notes, nullptr);
    SetFocus(notes->window);
    EXPECT_EQ(focusedField(), notes);
    EXPECT_EQ(appState.currentAccelerators, frameResources.editAccel);
    EXPECT_EQ(dlgFocusedControl(&sheet->dialogs[0]), notes->window);
    // A single-line field gets all its text selected when it is entered.
    DWORD start = 1, end = 0;
    SendMessageA(notes->window, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 5u);

    typeInto(notes->window, "Ink");
    // Typing alone marks the field; the value has not been committed yet.
    EXPECT_TRUE(fieldValueChanged(notes));

    // The focus moving to a combo box ends the field's report and makes KTXACCEL current.
    SetFocus(findControl(window, 20008));
    EXPECT_EQ(focusedField(), nullptr);
    EXPECT_EQ(appState.currentAccelerators, frameResources.frameAccel);

    // A multi-line field keeps its selection between visits.
    DlgItem* longText = findDlgItemByName(&sheet->dialogs[0], "LongText");
    ASSERT_NE(longText, nullptr);
    EXPECT_TRUE(longText->flags & DLGITEM_MULTILINE);
    SetFocus(longText->window);
    SendMessageA(longText->window, EM_SETSEL, 2, 4);
    // The selection from 2 to 4 must survive leaving and coming back, where the single-line field
    // above would have all its text selected.
    SetFocus(findControl(window, 20008));
    SetFocus(longText->window);
    SendMessageA(longText->window, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 4u);
}

TEST_F(SheetWindow, EditCommandsActOnTheFocusedEditField)
{
    // The clipboard is shared by the whole desktop, so it is held for the length of the test.
    ClipboardLock clipboard;
    HWND window = openFixture("allfields.chr");
    ASSERT_NE(window, nullptr);
    HWND notes = findControl(window, 20004);
    SetFocus(notes);   // all its text selected
    // The commands go to the sheet window, which passes them to the field that has the focus.
    SendMessageA(window, WM_COMMAND, IDM_CUT, 0);
    EXPECT_EQ(windowText(notes), "");
    SendMessageA(window, WM_COMMAND, IDM_PASTE, 0);
    EXPECT_EQ(windowText(notes), "Notes");
    // Clear without a selection deletes the character after the caret.
    SendMessageA(notes, EM_SETSEL, 0, 0);
    SendMessageA(window, WM_COMMAND, IDM_CLEAR, 0);
    EXPECT_EQ(windowText(notes), "otes");
    // From "otes" the characters 1 and 2 are selected, so clearing them leaves "os".
    SendMessageA(notes, EM_SETSEL, 1, 3);
    SendMessageA(window, WM_COMMAND, IDM_CLEAR, 0);
    EXPECT_EQ(windowText(notes), "os");

    // Cut and Copy are grey without a selection; nothing is cut from a check box.
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, IDM_CUT, "Cu&t");
    AppendMenuA(menu, MF_STRING, IDM_CLEAR, "Cle&ar");
    SendMessageA(window, WM_INITMENUPOPUP, (WPARAM)menu, 0);
    EXPECT_TRUE(GetMenuState(menu, IDM_CUT, MF_BYCOMMAND) & MF_GRAYED);
    // Clear stays available without a selection, since it can delete the character after the
    // caret.
    EXPECT_FALSE(GetMenuState(menu, IDM_CLEAR, MF_BYCOMMAND) & MF_GRAYED);
    // With the focus on a check box there is no edit field to act on, so Clear turns grey too.
    SetFocus(findControl(window, 20003));
    SendMessageA(window, WM_INITMENUPOPUP, (WPARAM)menu, 0);
    EXPECT_TRUE(GetMenuState(menu, IDM_CLEAR, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(menu);
    EXPECT_EQ(windowText(notes), "os");
}

TEST_F(SheetWindow, AButtonCountsItsClickAndRunsItsScriptThroughTheThrottle)
{
    HWND window = openFixture("allfields.chr");
    ASSERT_NE(window, nullptr);
    Sheet* sheet = getWindowSheet(window);
    // The click is counted at once, but the script only waits in the throttle, which is why Lamp
    // is still 0 until the messages are pumped.
    clickButton(window, 20010);
    EXPECT_EQ(evaluate(sheet, "LightIt"), "1");   // counted before the script runs
    EXPECT_EQ(evaluate(sheet, "Lamp"), "0");
    pumpMessages();
    EXPECT_EQ(evaluate(sheet, "Lamp"), "1");
    EXPECT_EQ(throttleState.pending, 0);
    // The formula that reads the variable shows its new value at once.
    EXPECT_EQ(windowText(findControl(window, 20002)), "2");
    clickButton(window, 20010);
    pumpMessages();
    EXPECT_EQ(evaluate(sheet, "LightIt"), "2");
}

// A dialog window that refuses to close, counting the questions.
int refusingAsked = 0;
// The former window procedure is kept in a global, because the replacement has to pass messages on
// to it.
WNDPROC refusingPrevious = nullptr;
// Answers only the question whether the window may close, with 0 for no; other messages go on, so
// the window keeps working.
LRESULT CALLBACK refusingDialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_QUERYENDSESSION) {
        refusingAsked++;
        return 0;
    }
    return CallWindowProcA(refusingPrevious, window, msg, wParam, lParam);
}

TEST_F(SheetWindow, ClosingAsksTheDialogWindowsAndOffersToSaveAChangedSheet)
{
    HWND window = openFixture("allfields.chr");
    ASSERT_NE(window, nullptr);
    Sheet* sheet = getWindowSheet(window);
    HWND extra = sheet->dialogs[1].window;
    ASSERT_NE(extra, nullptr);

    // A dialog window that refuses keeps the sheet open, and nothing is asked.
    refusingAsked = 0;
    refusingPrevious = (WNDPROC)SetWindowLongPtrA(extra, GWLP_WNDPROC, (LONG_PTR)refusingDialogProc);
    // The sheet is marked changed on purpose: if the dialog windows were not asked first, the
    // question about saving would appear.
    markSheetModified(sheet, 1);
    {
        DialogSeam seam;
        EXPECT_EQ(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), 0);
        EXPECT_EQ(refusingAsked, 1);
        EXPECT_TRUE(seam.messages().empty());
    }
    // The window gets its own procedure back, or it would go on refusing in the two cases below.
    SetWindowLongPtrA(extra, GWLP_WNDPROC, (LONG_PTR)refusingPrevious);

    // A changed sheet asks; Cancel keeps it, No closes it with its dialog windows.
    {
        DialogSeam seam;
        seam.expectMessage("File 'allfields.chr' has been changed.").press(IDCANCEL);
        SendMessageA(window, WM_CLOSE, 0, 0);
        pumpMessages();
        EXPECT_TRUE(IsWindow(window));
        // Cancel must keep the mark too, so that the next attempt to close asks again.
        EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    }
    {
        DialogSeam seam;
        seam.expectMessage("has been changed").press(IDNO);
        SendMessageA(window, WM_CLOSE, 0, 0);
        pumpMessages();
        EXPECT_FALSE(IsWindow(window));
        EXPECT_FALSE(IsWindow(extra));
        EXPECT_EQ(openCharsheetWindowCount, 0);
    }
}

TEST_F(SheetWindow, AnUnchangedSheetClosesWithoutAQuestionButNotWhileBusy)
{
    HWND window = openFixture("allfields.chr");
    ASSERT_NE(window, nullptr);
    Sheet* sheet = getWindowSheet(window);
    // A focused field with a script and a typed value keeps the application busy.
    DlgItem* notes = findDlgItemByName(&sheet->dialogs[0], "NoteText");
    SetFocus(notes->window);
    typeInto(notes->window, "Ink");
    // Allocated with strdup and released by the free below, so it must be taken off the field
    // again before the sheet closes.
    notes->script = strdup("Lamp = 3");
    {
        DialogSeam seam;
        // Zero means that the sheet may not close now. The sheet is busy, and it is refused
        // without a question.
        EXPECT_EQ(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), 0);
        EXPECT_TRUE(IsWindow(window));
    }
    free(notes->script);
    notes->script = nullptr;
    // Both marks have to go, the field's and the sheet's, for the sheet to count as unchanged in
    // the second attempt.
    setFieldValueChanged(notes, false);
    sheet->flags &= ~SHEET_CHANGED;   // the uncommitted typing marked it changed
    DialogSeam seam;
    EXPECT_NE(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), 0);
    EXPECT_TRUE(seam.messages().empty());
    // A sheet that agrees to close also gives up its focused field.
    EXPECT_EQ(focusedField(), nullptr);
}

TEST_F(SheetWindow, MinimisingTheSheetTakesItsDialogWindowsAlong)
{
    HWND window = openFixture("allfields.chr");
    ASSERT_NE(window, nullptr);
    HWND extra = getWindowSheet(window)->dialogs[1].window;
    ASSERT_NE(extra, nullptr);
    ShowWindow(window, SW_MINIMIZE);
    pumpMessages();
    EXPECT_TRUE(IsIconic(extra));
    // The minimised dialog window lines up with the left edge of the sheet's icon.
    EXPECT_EQ(childRect(extra).left, childRect(window).left);
    ShowWindow(window, SW_RESTORE);
    pumpMessages();
    EXPECT_FALSE(IsIconic(extra));
}

TEST_F(SheetWindow, SaveWritesTheSheetAndANewTitleOnlyAfterSuccess)
{
    HWND window = openFixture("allfields.chr");
    ASSERT_NE(window, nullptr);
    Sheet* sheet = getWindowSheet(window);
    std::string target = joinPath(sandbox.folder().path(), "saved.chr");
    // The target is put straight into the path, so the save goes there without a file dialog.
    strcpy(sheet->path, target.c_str());
    markSheetModified(sheet, 1);
    ASSERT_EQ(saveCharsheet(window, sheet, false), 1);
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
    // The name is the last part of the new path, and the caption follows it.
    EXPECT_STREQ(sheet->name, "saved.chr");
    EXPECT_EQ(windowText(window), "saved.chr");
    EXPECT_NE(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);

    // Into a folder that does not exist nothing is written and the sheet keeps its name.
    std::string missing = joinPath(sandbox.folder().path(), "nowhere\\lost.chr");
    strcpy(sheet->path, missing.c_str());
    // The first save cleared the mark, so it is set again to show that a failure leaves it in
    // place.
    markSheetModified(sheet, 1);
    DialogSeam seam;
    seam.expectMessage("Unable to create temporary file").press(IDOK);
    EXPECT_EQ(saveCharsheet(window, sheet, false), 0);
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    // The path already names the missing folder, but name changes only after a successful save and
    // still holds the last good one.
    EXPECT_STREQ(sheet->name, "saved.chr");
}

}   // namespace
