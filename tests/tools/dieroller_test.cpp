/*
 * Opens the real die roller window, works its controls as a user would and checks the results,
 * histories, stored settings and window places that follow. The DieRollerWindow fixture points the
 * application at a frame window of its own, records help calls and keeps the settings in a
 * sandbox, so a test can store settings, open the roller, close it and open it again to see what
 * was kept. Dialogs and message boxes are answered by a DialogSeam that is given its script
 * beforehand. Table tests without a window cover the font size parser and the choice of sound.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lang/dicespec.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/random.h"
#include "services/settings.h"
#include "support/clipboardlock.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/tools/dicedisplay.h"
#include "windows/tools/dieroller.h"
#include "windows/tools/dierolleroptions.h"

namespace {

// In button order: entry i belongs to control IDC_DIEROLLER_QUICK_FIRST + i and to the setting
// "dierollbutton" with i + 1, so "d20" at index 1 is stored as dierollbutton2.
const char* const kTemplateCaptions[] = {"d100", "d20", "d12", "d10", "d8", "d6", "d4", "3d6", "4dF", "d00"};
constexpr const char* kFontSizeMessage = "The font size for the die is incorrectly formatted, too small or too large.";

struct HelpCall {
    UINT command;
    ULONG_PTR data;
};
// Filled by recordHelp and emptied in SetUp, so a test sees its own calls only.
std::vector<HelpCall> helpCalls;

// Installed in winHelpHook; TRUE reports success, as WinHelp does.
BOOL recordHelp(HWND, const char*, UINT command, ULONG_PTR data)
{
    helpCalls.push_back({command, data});
    return TRUE;
}

// Stands in for the frame: closes the die roller when asked.
LRESULT CALLBACK testFrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Cancel in the roller leads here by way of a message, which is why close() pumps messages
    // before it checks that the window is gone.
    if (msg == kMsgCloseDieRoller) {
        closeDieRoller();
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

std::string text(HWND window)
{
    int length = GetWindowTextLengthA(window);
    // One extra character for the terminating null. The string is then cut to the length actually
    // copied, as GetWindowTextLength may report more than that.
    std::string s((size_t)length + 1, '\0');
    length = GetWindowTextA(window, s.data(), length + 1);
    s.resize(length > 0 ? (size_t)length : 0);
    return s;
}

std::vector<std::string> comboRows(HWND combo)
{
    std::vector<std::string> rows;
    int count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        // CB_GETLBTEXT takes no buffer size, so a row must stay below 256 characters. The buffer
        // starts empty so that a failed call yields an empty row.
        char row[256] = "";
        SendMessageA(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)row);
        rows.push_back(row);
    }
    return rows;
}

int number(const std::string& s)
{
    char* end = nullptr;
    long v = strtol(s.c_str(), &end, 10);
    // strtol returns 0 for an empty text without complaint, hence the separate check. A bad text
    // is recorded as a failure and the caller goes on with whatever was parsed.
    EXPECT_TRUE(!s.empty() && *end == '\0') << "not a number: \"" << s << "\"";
    return (int)v;
}

std::string readDieSetting(const std::string& name)
{
    char value[256] = "";
    HKEY key = openSettingsKey();
    readSettingString(key, setting::dieRoller, name.c_str(), "<none>", value, sizeof value);
    closeSettingsKey(key);
    return value;
}

// The roller reads its settings when it opens, so tests call this before open() or
// rollWithDieRoller.
void writeDieSetting(const std::string& name, const char* value)
{
    HKEY key = openSettingsKey();
    writeSettingString(key, setting::dieRoller, name.c_str(), value);
    closeSettingsKey(key);
}

// Holds Shift down for the thread while alive.
class ShiftHeld {
public:
    ShiftHeld()
    {
        // The whole table is saved, so the destructor puts back every key and not only Shift.
        GetKeyboardState(saved_);
        BYTE keys[256];
        memcpy(keys, saved_, sizeof keys);
        // The high bit means "down". SetKeyboardState changes the calling thread's own table, so
        // this reaches code on this thread that asks GetKeyState.
        keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
        SetKeyboardState(keys);
    }
    ~ShiftHeld() { SetKeyboardState(saved_); }

private:
    BYTE saved_[256];
};

class DieRollerWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerDieRollerClass());
        WNDCLASSA wc = {};
        wc.lpfnWndProc = testFrameProc;
        wc.hInstance = appInstance();
        wc.lpszClassName = "DieRollerTestFrame";
        // The result is not checked: once an earlier test in the same process has registered the
        // class, the call fails and the existing class serves.
        RegisterClassA(&wc);
        // The old values are saved before anything is replaced, for TearDown to put back.
        savedFrame = appState.frameWindow;
        savedHelpHook = winHelpHook;
        winHelpHook = recordHelp;
        helpCalls.clear();
        frame = CreateWindowA("DieRollerTestFrame", "Frame", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr,
                              appInstance(), nullptr);
        ASSERT_NE(frame, nullptr);
        // Set before any test opens the roller, so that its close request reaches testFrameProc.
        appState.frameWindow = frame;
        // A fixed seed makes every run roll the same dice.
        seedRandom(4242);
        // No sounds unless a test provides them.
        writeDieSetting("Play Sound Effects", "0");
    }
    void TearDown() override
    {
        // Closing writes settings. TearDown runs before the sandbox member is destroyed, so they
        // still land in the sandbox. A test may have closed the roller already.
        closeDieRoller();
        appState.frameWindow = savedFrame;
        appState.currentModelessDialog = nullptr;
        winHelpHook = savedHelpHook;
        DestroyWindow(frame);
        // The option is a global that drawing code reads, so it must not leak into the next test.
        dieRollerDrawDice = true;
    }

    HWND open()
    {
        showDieRoller();
        roller = dieRollerWindow();
        // EXPECT, because an ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(roller, nullptr);
        return roller;
    }
    void close()
    {
        // Closes through the Cancel button rather than closeDieRoller, so the route by the frame
        // is covered. The old handle stays in roller, which lets IsWindow check that it is dead.
        clickButton(roller, IDCANCEL);
        pumpMessages();
        EXPECT_EQ(dieRollerWindow(), nullptr);
        EXPECT_FALSE(IsWindow(roller));
    }
    HWND specBox() const { return GetDlgItem(roller, IDC_DIEROLLER_SPEC); }
    HWND resultBox() const { return GetDlgItem(roller, IDC_DIEROLLER_RESULT); }
    // Reads the box's edit field, which holds the latest result; earlier ones are in its list,
    // read with comboRows.
    std::string result() const { return text(resultBox()); }
    // Types into the combo box's inner edit, so that the combo box itself reports the change and
    // the roller updates its buttons.
    void type(const char* spec) { typeInto(findControlByClass(specBox(), "Edit"), spec); }
    void rollTyped(const char* spec)
    {
        type(spec);
        // Roll has to be enabled by the typing itself. A failure leaves this helper without a
        // click, and the test goes on.
        ASSERT_TRUE(isEnabled(roller, IDOK));
        clickButton(roller, IDOK);
    }
    void select(int row)
    {
        SendMessageA(specBox(), CB_SETCURSEL, (WPARAM)row, 0);
        // CB_SETCURSEL sends no notification, so the one a user's choice would cause is sent by
        // hand.
        SendMessageA(roller, WM_COMMAND, MAKEWPARAM(IDC_DIEROLLER_SPEC, CBN_SELCHANGE), (LPARAM)specBox());
    }
    DiceDisplay* display() const
    {
        HWND control = GetDlgItem(roller, IDC_DIEROLLER_DISPLAY);
        // The pointer is read back as WindowSubclass first and only then narrowed. A null pointer
        // passes through dynamic_cast as null, which is how a display that has been removed shows
        // up.
        return dynamic_cast<DiceDisplay*>(reinterpret_cast<WindowSubclass*>(GetWindowLongPtrA(control, GWLP_USERDATA)));
    }
    RECT windowRect() const
    {
        RECT r;
        GetWindowRect(roller, &r);
        return r;
    }

    SettingsSandbox sandbox;
    HWND frame = nullptr;
    HWND roller = nullptr;
    HWND savedFrame = nullptr;
    WinHelpHook savedHelpHook = nullptr;
};

TEST_F(DieRollerWindow, AFirstStartShowsTheTemplateAndWritesItsButtonsOnClose)
{
    open();
    char className[64] = "";
    GetClassNameA(roller, className, sizeof className);
    EXPECT_STREQ(className, "VornicDiceClass");
    EXPECT_EQ(text(roller), "Die Roller");
    EXPECT_TRUE(IsWindowVisible(roller));
    // Without an owner the roller is not forced to stay above the frame.
    EXPECT_EQ(GetWindow(roller, GW_OWNER), nullptr);
    EXPECT_NE(GetClassLongPtrA(roller, GCLP_HICON), 0u);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(controlText(roller, IDC_DIEROLLER_QUICK_FIRST + i), kTemplateCaptions[i]);
    EXPECT_FALSE(isEnabled(roller, IDOK)) << "nothing to roll";
    EXPECT_FALSE(isEnabled(roller, IDC_DIEROLLER_COPY));
    EXPECT_FALSE(isEnabled(roller, IDC_DIEROLLER_DELETE));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(roller, IDC_DIEROLLER_DISPLAY)));
    ASSERT_NE(display(), nullptr);
    // Two characters more than the box takes; the surplus is dropped while typing.
    type(std::string(130, '1').c_str());
    EXPECT_EQ(text(specBox()).size(), 128u) << "texts are limited";

    showDieRoller();
    EXPECT_EQ(dieRollerWindow(), roller) << "one window only";

    close();
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE(i);
        // Nothing was stored beforehand, so these values come from closing. The unused history
        // slots are written as empty texts and not left out.
        EXPECT_EQ(readDieSetting("dierollbutton" + std::to_string(i + 1)), kTemplateCaptions[i]);
        EXPECT_EQ(readDieSetting("dieroll" + std::to_string(i + 1)), "");
    }
    int l, t, r, b;
    // Stored as left, top, right and bottom, separated by blanks.
    EXPECT_EQ(sscanf(readDieSetting("Screen Position").c_str(), "%d %d %d %d", &l, &t, &r, &b), 4);
    EXPECT_GT(r, l);
}

TEST_F(DieRollerWindow, RollingATypedSpecificationShowsItsResultAndKeepsTheHistories)
{
    open();
    rollTyped("3d6");
    std::string first = result();
    EXPECT_GE(number(first), 3);
    EXPECT_LE(number(first), 18);
    ASSERT_NE(display(), nullptr);
    EXPECT_EQ(display()->caption(), first);
    ASSERT_NE(display()->tray(), nullptr);
    EXPECT_EQ(display()->tray()->size(), 3u) << "the dice are in the tray";
    EXPECT_EQ(comboRows(specBox()), std::vector<std::string>{"3d6"});
    EXPECT_EQ(SendMessageA(specBox(), CB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(isEnabled(roller, IDC_DIEROLLER_COPY));
    EXPECT_TRUE(isEnabled(roller, IDC_DIEROLLER_DELETE));
    // The latest result stands in the edit field only; it joins the list when the next roll
    // replaces it.
    EXPECT_TRUE(comboRows(resultBox()).empty());

    // The second roll moves the first result into the result's list.
    clickButton(roller, IDOK);
    EXPECT_EQ(comboRows(resultBox()), std::vector<std::string>{first});
    EXPECT_EQ(comboRows(specBox()), std::vector<std::string>{"3d6"}) << "a specification is listed once";

    // Specifications are compared with their case.
    rollTyped("3D6");
    // A new specification goes to the top.
    EXPECT_EQ(comboRows(specBox()), (std::vector<std::string>{"3D6", "3d6"}));
    rollTyped("3d6");
    // Rolling one that is already listed neither adds it again nor moves it up.
    EXPECT_EQ(comboRows(specBox()), (std::vector<std::string>{"3D6", "3d6"}));
    // Four rolls so far: the last is in the field, the other three in the list.
    EXPECT_EQ(comboRows(resultBox()).size(), 3u);
}

TEST_F(DieRollerWindow, HistoriesKeepTheTenNewestAndComeBackAfterClosing)
{
    open();
    // A plain number rolls to itself, which makes both histories predictable.
    for (int i = 1; i <= 12; i++)
        rollTyped(std::to_string(i).c_str());
    EXPECT_EQ(result(), "12");
    std::vector<std::string> specs, results;
    // Twelve rolls with room for ten leave 12 down to 3.
    for (int i = 12; i >= 3; i--)
        specs.push_back(std::to_string(i));
    // The results lag one roll behind, because 12 is still in the edit field: 11 down to 2.
    for (int i = 11; i >= 2; i--)
        results.push_back(std::to_string(i));
    EXPECT_EQ(comboRows(specBox()), specs);
    EXPECT_EQ(comboRows(resultBox()), results);

    close();
    // Slot 1 holds the newest entry.
    for (int i = 1; i <= 10; i++)
        EXPECT_EQ(readDieSetting("dieroll" + std::to_string(i)), specs[(size_t)i - 1]);
    open();
    EXPECT_EQ(comboRows(specBox()), specs);
    EXPECT_EQ(text(specBox()), "12");
    EXPECT_EQ(SendMessageA(specBox(), CB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(isEnabled(roller, IDOK));
    EXPECT_TRUE(comboRows(resultBox()).empty()) << "results are not kept";
}

TEST_F(DieRollerWindow, AFailedOrEmptyRollChangesNothing)
{
    open();
    // Gives the window a result and a history entry that the failing rolls could damage.
    rollTyped("5");
    {
        DialogSeam seam;
        seam.expectMessage("Number of dice to total is greater than dice rolled.").press(IDOK);
        // Asks for the total of 7 dice out of 6, which the parser refuses with the message above.
        rollTyped("7:6d6");
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, "Illegal Die Specification");
    }
    EXPECT_EQ(result(), "5");
    EXPECT_TRUE(comboRows(resultBox()).empty());
    EXPECT_EQ(comboRows(specBox()), std::vector<std::string>{"5"}) << "the bad specification is not kept";
    // The display loses its caption although the result box keeps the 5.
    EXPECT_EQ(display()->caption(), "");

    rollTyped("0*3d6");   // succeeds with nothing to show
    EXPECT_EQ(result(), "5");
    EXPECT_EQ(comboRows(specBox()), std::vector<std::string>{"5"});
}

TEST_F(DieRollerWindow, QuickButtonsRollTheirCaptionAndShiftClickGivesThemANewOne)
{
    open();
    const int d20 = IDC_DIEROLLER_QUICK_FIRST + 1;
    clickButton(roller, d20);
    int rolled = number(result());
    EXPECT_GE(rolled, 1);
    EXPECT_LE(rolled, 20);
    EXPECT_TRUE(comboRows(specBox()).empty()) << "quick buttons leave the history alone";

    {
        ShiftHeld shift;
        // The specification box is still empty, so there is no text to put on the button.
        clickButton(roller, d20);   // nothing typed: nothing happens
        EXPECT_EQ(controlText(roller, d20), "d20");
        // The range 102 to 116 does not overlap that of a d20, so the roll after the Shift-click
        // proves that the new caption is used.
        type("2d8+100");
        std::string before = result();
        clickButton(roller, d20);
        EXPECT_EQ(controlText(roller, d20), "2d8+100");
        EXPECT_EQ(result(), before) << "a Shift-click rolls nothing";
    }
    clickButton(roller, d20);
    EXPECT_GE(number(result()), 102);
    EXPECT_LE(number(result()), 116);

    close();
    EXPECT_EQ(readDieSetting("dierollbutton2"), "2d8+100");
    open();
    EXPECT_EQ(controlText(roller, d20), "2d8+100");
    // The neighbouring button kept its caption, so only the clicked one was changed.
    EXPECT_EQ(controlText(roller, IDC_DIEROLLER_QUICK_FIRST), "d100");
}

TEST_F(DieRollerWindow, DeleteRemovesTheSelectedSpecification)
{
    // Slots 1 to 3 are filled and slot 4 is left out. Reading stops at the first gap, so slot 5
    // never reaches the list.
    for (int i = 1; i <= 3; i++)
        writeDieSetting("dieroll" + std::to_string(i), std::to_string(i * 10).c_str());
    writeDieSetting("dieroll5", "ignored after the gap");
    open();
    EXPECT_EQ(comboRows(specBox()), (std::vector<std::string>{"10", "20", "30"}));
    select(1);
    clickButton(roller, IDC_DIEROLLER_DELETE);
    EXPECT_EQ(comboRows(specBox()), (std::vector<std::string>{"10", "30"}));
    // With row 1 of three removed, "30" moves up to row 1 and is selected.
    EXPECT_EQ(SendMessageA(specBox(), CB_GETCURSEL, 0, 0), 1) << "the same place";
    clickButton(roller, IDC_DIEROLLER_DELETE);
    // Row 1 was the last, so the selection falls back to row 0.
    EXPECT_EQ(SendMessageA(specBox(), CB_GETCURSEL, 0, 0), 0) << "else the last";
    clickButton(roller, IDC_DIEROLLER_DELETE);
    EXPECT_TRUE(comboRows(specBox()).empty());
    EXPECT_FALSE(isEnabled(roller, IDC_DIEROLLER_DELETE));
    close();
    EXPECT_EQ(readDieSetting("dieroll1"), "");
    // Closing rewrites the slots past the end of the list too, which clears the stray entry.
    EXPECT_EQ(readDieSetting("dieroll5"), "");
}

TEST_F(DieRollerWindow, ADoubleClickInTheListRollsTheEntry)
{
    writeDieSetting("dieroll1", "7");
    writeDieSetting("dieroll2", "40");
    open();
    // The list is found among the combo box's descendants because it is always open there; the
    // list of a drop-down combo box is no child of it.
    HWND list = findControlByClass(specBox(), "ComboLBox");
    ASSERT_NE(list, nullptr);
    RECT row;
    // The click point is taken from the row's real rectangle, so it does not depend on the font
    // height.
    ASSERT_NE(SendMessageA(list, LB_GETITEMRECT, 1, (LPARAM)&row), LB_ERR);
    LPARAM at = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    // The order in which Windows delivers a double click: the first press selects the row and
    // WM_LBUTTONDBLCLK replaces the second press.
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(list, WM_LBUTTONUP, 0, at);
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageA(list, WM_LBUTTONUP, 0, at);
    // 40 is the second row. The first, 7, was in the box when the window opened, so the click must
    // have changed the choice.
    EXPECT_EQ(result(), "40");
}

TEST_F(DieRollerWindow, TheCaptionAddsTheBodyTotalOfSixSidersWhenAsked)
{
    writeDieSetting("Show BODY", "1");
    open();
    rollTyped("4d6");
    bool any = false;
    // bodyTotal also reports through its argument whether any die counted at all; the d20 below
    // shows the caption without that part.
    int body = display()->tray()->bodyTotal(&any);
    EXPECT_TRUE(any);
    EXPECT_EQ(display()->caption(), result() + " / " + std::to_string(body) + " BODY");
    rollTyped("d20");
    EXPECT_EQ(display()->caption(), result()) << "no six-sided die";
}

TEST_F(DieRollerWindow, CopyPutsTheResultOnTheClipboard)
{
    // The clipboard is shared by everything on the desktop, so the lock is held from before the
    // copy until it has been read.
    ClipboardLock lock;
    open();
    rollTyped("42");
    clickButton(roller, IDC_DIEROLLER_COPY);
    ASSERT_TRUE(OpenClipboard(roller));
    HANDLE data = GetClipboardData(CF_TEXT);
    const char* copied = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    // Copied into a string at once, as the pointer holds only until GlobalUnlock and
    // CloseClipboard.
    std::string got = copied ? copied : "<none>";
    if (copied)
        GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(got, "42");

    // Editing the result box decides whether there is anything to copy.
    typeInto(findControlByClass(resultBox(), "Edit"), "");
    EXPECT_FALSE(isEnabled(roller, IDC_DIEROLLER_COPY));
}

TEST_F(DieRollerWindow, HelpShowsItsTopic)
{
    open();
    clickButton(roller, IDC_HELP_BUTTON);
    // The click went through winHelpHook to recordHelp, once.
    ASSERT_EQ(helpCalls.size(), 1u);
    EXPECT_EQ(helpCalls[0].command, (UINT)HELP_CONTEXT);
    EXPECT_EQ(helpCalls[0].data, 101u);
}

TEST_F(DieRollerWindow, ThePlaceAndSizeComeBackAfterClosing)
{
    open();
    RECT created = windowRect();
    HWND control = GetDlgItem(roller, IDC_DIEROLLER_DISPLAY);
    RECT client;
    GetClientRect(roller, &client);
    RECT shown;
    GetWindowRect(control, &shown);
    // A RECT is laid out as two POINTs, so one call turns both corners from screen into client
    // coordinates.
    MapWindowPoints(nullptr, roller, (POINT*)&shown, 2);
    EXPECT_EQ(shown.right, client.right - 4);
    EXPECT_EQ(shown.bottom, client.bottom - 4);

    // The display follows a larger window; the window keeps its size at the least.
    MoveWindow(roller, 40, 50, created.right - created.left + 60, created.bottom - created.top + 30, TRUE);
    RECT grown;
    GetWindowRect(control, &grown);
    MapWindowPoints(nullptr, roller, (POINT*)&grown, 2);
    // The display takes the whole growth, 60 across and 30 down, so its margins stay as they were.
    EXPECT_EQ(grown.right - grown.left, shown.right - shown.left + 60);
    EXPECT_EQ(grown.bottom - grown.top, shown.bottom - shown.top + 30);
    MINMAXINFO info = {};
    SendMessageA(roller, WM_GETMINMAXINFO, 0, (LPARAM)&info);
    // The least size is the one the window was created with, not the larger one it has now.
    EXPECT_EQ(info.ptMinTrackSize.x, created.right - created.left);
    EXPECT_EQ(info.ptMinTrackSize.y, created.bottom - created.top);

    // Taken before closing, since the window is gone afterwards.
    RECT placed = windowRect();
    close();
    char expected[64];
    snprintf(expected, sizeof expected, "%d %d %d %d", (int)placed.left, (int)placed.top, (int)placed.right,
             (int)placed.bottom);
    EXPECT_EQ(readDieSetting("Screen Position"), expected);
    open();
    RECT again = windowRect();
    EXPECT_EQ(again.left, placed.left);
    EXPECT_EQ(again.top, placed.top);
    EXPECT_EQ(again.right, placed.right);
    EXPECT_EQ(again.bottom, placed.bottom);
}

TEST_F(DieRollerWindow, ADamagedPositionIsNotApplied)
{
    // Right and bottom lie before left and top, which would make a width and height of -200.
    writeDieSetting("Screen Position", "300 300 100 100");
    open();
    RECT r = windowRect();
    EXPECT_GT(r.right - r.left, 100);
    EXPECT_GT(r.bottom - r.top, 100);
}

TEST_F(DieRollerWindow, OptionsRefuseABadFontSizeAndWriteWhatOkTakes)
{
    open();
    // Kept for the end of the test, where showing the dice again has to bring this width back.
    RECT wide = windowRect();
    DialogSeam seam;
    // The whole script is queued before the click on Options, because the modal dialog runs inside
    // that click. The refused sizes 7 and 129 leave the dialog open, so the next steps go on in
    // the same one.
    seam.expect("DIEROLLEROPTIONS")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_DIEOPT_FONT_SIZE), "16");
            EXPECT_TRUE(isChecked(dlg, IDC_DIEOPT_SHOW_ROLLS));
            EXPECT_FALSE(isChecked(dlg, IDC_DIEOPT_ALWAYS_ON_TOP));
            EXPECT_FALSE(isChecked(dlg, IDC_DIEOPT_PLAY_SOUNDS)) << "as the fixture stored it";
        })
        .setText(IDC_DIEOPT_FONT_SIZE, "7")
        .press(IDOK)
        .setText(IDC_DIEOPT_FONT_SIZE, "129")
        .press(IDOK)
        .check(IDC_DIEOPT_SHOW_ROLLS, false)
        .check(IDC_DIEOPT_ALWAYS_ON_TOP, true)
        .check(IDC_DIEOPT_SHOW_BODY, true)
        .setText(IDC_DIEOPT_FONT_SIZE, "128")
        .press(IDOK);
    // One message for each refused OK; 128 is the largest size taken and raises none.
    seam.expectMessage(kFontSizeMessage).press(IDOK);
    seam.expectMessage(kFontSizeMessage).press(IDOK);
    clickButton(roller, IDC_DIEROLLER_OPTIONS);
    ASSERT_EQ(seam.messages().size(), 2u);
    EXPECT_EQ(seam.messages()[0].title, "Incorrect Die Size");
    EXPECT_EQ(readDieSetting("Die Font Size"), "128");
    EXPECT_EQ(readDieSetting("Show Rolls"), "0");
    EXPECT_EQ(readDieSetting("Always On Top"), "1");
    EXPECT_EQ(readDieSetting("Show BODY"), "1");
    // Not touched in the dialog, yet written with the others.
    EXPECT_EQ(readDieSetting("Draw Dice"), "1");

    // The display is gone and the window ends where it stood; it stays on top.
    HWND control = GetDlgItem(roller, IDC_DIEROLLER_DISPLAY);
    EXPECT_FALSE(IsWindowVisible(control));
    EXPECT_EQ(display(), nullptr);
    RECT narrow = windowRect();
    RECT at;
    GetWindowRect(control, &at);
    MapWindowPoints(nullptr, roller, (POINT*)&at, 2);
    // The hidden display keeps its place, so its left edge, in client coordinates, gives the width
    // of the narrowed window.
    EXPECT_EQ(narrow.right - narrow.left, at.left);
    EXPECT_LT(narrow.right - narrow.left, wide.right - wide.left);
    EXPECT_TRUE(GetWindowLongA(roller, GWL_EXSTYLE) & WS_EX_TOPMOST);
    rollTyped("3d6");
    EXPECT_GE(number(result()), 3) << "rolls go on without the display";

    // Cancel changes nothing; showing the dice again restores the full size.
    seam.expect("DIEROLLEROPTIONS").setText(IDC_DIEOPT_FONT_SIZE, "40").press(IDCANCEL);
    clickButton(roller, IDC_DIEROLLER_OPTIONS);
    // Still the size taken before; the 40 was dropped with Cancel.
    EXPECT_EQ(readDieSetting("Die Font Size"), "128");
    seam.expect("DIEROLLEROPTIONS")
        .check(IDC_DIEOPT_SHOW_ROLLS, true)
        .check(IDC_DIEOPT_ALWAYS_ON_TOP, false)
        .press(IDOK);
    clickButton(roller, IDC_DIEROLLER_OPTIONS);
    EXPECT_TRUE(IsWindowVisible(control));
    ASSERT_NE(display(), nullptr);
    // The size was accepted while no display existed, so the new display's painter has to pick it
    // up from the options.
    EXPECT_EQ(display()->tray()->painter().fontSize(), 128);
    RECT full = windowRect();
    EXPECT_EQ(full.right - full.left, wide.right - wide.left);
    EXPECT_FALSE(GetWindowLongA(roller, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST(DieRollerOptions, FontSizesAreWholeNumbersFromEightTo128)
{
    struct Case {
        // Blanks around the number and leading zeros are accepted. Signs, fractions, exponents and
        // values too large for an int are refused, so "1e2" is not read as 100.
        const char* text;
        bool accepted;
        int size;
    } cases[] = {
        {"8", true, 8},     {"128", true, 128},        {" 16 ", true, 16},
        {"0020", true, 20}, {"7", false, 0},           {"129", false, 0},
        {"", false, 0},     {"1e2", false, 0},         {"-10", false, 0},
        {"12.5", false, 0}, {"99999999999", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A value the parser can never return, so a refused text is seen to leave the caller's
        // variable alone.
        int size = -1;
        EXPECT_EQ(parseDieFontSize(c.text, size), c.accepted);
        if (c.accepted)
            EXPECT_EQ(size, c.size);
        else
            EXPECT_EQ(size, -1) << "left alone";
    }
}

TEST_F(DieRollerWindow, AScriptedRollShowsTheDisplayAndHandsBackTheResult)
{
    writeDieSetting("Show Rolls", "0");
    std::string rolled = "unchanged";
    rollWithDieRoller("3d6", rolled);
    // rollWithDieRoller opens the window itself, so the handle the helpers need is fetched here
    // and not by open().
    roller = dieRollerWindow();
    ASSERT_NE(roller, nullptr);
    EXPECT_GE(number(rolled), 3);
    EXPECT_LE(number(rolled), 18);
    EXPECT_TRUE(IsWindowVisible(roller));
    EXPECT_TRUE(GetWindowLongA(roller, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(roller, IDC_DIEROLLER_DISPLAY))) << "shown for the scripted roll";
    ASSERT_NE(display(), nullptr);
    EXPECT_EQ(display()->caption(), rolled);
    EXPECT_EQ(result(), rolled);
    EXPECT_EQ(text(specBox()), "3d6");
    EXPECT_TRUE(isEnabled(roller, IDOK));
    // The display is shown for this roll only; the user's choice in the settings is not
    // overwritten.
    EXPECT_EQ(readDieSetting("Show Rolls"), "0") << "the stored option stays";

    std::string list = "unchanged";
    rollWithDieRoller("5p52", list);
    // Five cards are joined by four commas.
    EXPECT_EQ(std::count(list.begin(), list.end(), ','), 4) << list;
    EXPECT_EQ(comboRows(resultBox()), std::vector<std::string>{rolled});

    // A failure or an empty result leaves the caller's text alone.
    std::string kept = "unchanged";
    {
        DialogSeam seam;
        seam.expectMessage("More than 1000 dice may not be rolled.").press(IDOK);
        // One die over the limit of 1000, so the roll fails whatever part of it would have
        // counted.
        rollWithDieRoller("3:1001d6", kept);
    }
    EXPECT_EQ(kept, "unchanged");
    rollWithDieRoller("0*3d6", kept);
    EXPECT_EQ(kept, "unchanged");
    // The result box also keeps the last roll that gave something.
    EXPECT_EQ(result(), list);
}

TEST(DiceSounds, TheSoundFollowsTheDice)
{
    // Cards and one-sided dice have sounds of their own. More than one result group gives
    // severaldice.wav, even for "2d6;1d6" with three equal dice; otherwise the number of dice
    // decides.
    struct Case {
        const char* spec;
        const char* sound;
    } cases[] = {
        {"5p52", "cards.wav"},   {"4d1", "coin.wav"},   {"10d6", "manyDice.wav"},
        {"2d6", "2dice.wav"},    {"3d6", "3dice.wav"},  {"3d6;1d20", "severaldice.wav"},
        {"d20", "1die.wav"},     {"0*3d6", "1die.wav"}, {"2d6;1d6", "severaldice.wav"},
        {"7d4", "manyDice.wav"}, {"3u10", "3dice.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        DiceTray tray;
        std::string result;
        ASSERT_TRUE(rollDieSpec(c.spec, result, &tray));
        // The tray is filled by a real roll, so the choice is checked against the dice and
        // separators the parser leaves there.
        EXPECT_STREQ(diceSoundName(&tray), c.sound);
    }
    EXPECT_STREQ(diceSoundName(nullptr), "3dice.wav");
}

// A short silent sound file.
std::string silentWave()
{
    // 0x80 is the middle of unsigned 8-bit samples and so silence. 800 samples at 8000 a second
    // last a tenth of a second.
    std::string data(800, '\x80');
    // WAVE files store numbers with the low byte first, so the bytes are put together one by one.
    auto le32 = [](uint32_t v) { return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)}; };
    auto le16 = [](uint16_t v) { return std::string{(char)v, (char)(v >> 8)}; };
    // PCM, one channel, 8000 samples and 8000 bytes a second, one byte per sample frame, 8 bits:
    // 16 bytes in all.
    std::string fmt = le16(1) + le16(1) + le32(8000) + le32(8000) + le16(1) + le16(8);
    // The RIFF size counts what follows it: 4 for "WAVE", 8 + 16 for the format chunk and 8 + 800
    // for the data, 836 together.
    return "RIFF" + le32((uint32_t)(4 + 8 + fmt.size() + 8 + data.size())) + "WAVE" + "fmt " +
           le32((uint32_t)fmt.size()) + fmt + "data" + le32((uint32_t)data.size()) + data;
}

TEST_F(DieRollerWindow, SoundsPlayWhenTheirFileIsThereAndAreSkippedOtherwise)
{
    // Overrides the "0" the fixture stored, before the roller reads it.
    writeDieSetting("Play Sound Effects", "1");
    sandbox.folder().write("dice\\1die.wav", silentWave());
    open();
    rollTyped("d20");   // its sound file is there
    EXPECT_GE(number(result()), 1);
    // Looks for 2dice.wav, which was not written; the roll has to finish all the same.
    rollTyped("2d20");   // no file for two dice
    EXPECT_GE(number(result()), 2);
    // Both rolls went through: the second result is in the field and the first in the list.
    EXPECT_EQ(comboRows(resultBox()).size(), 1u);
}

}   // namespace
