/*
 * Runs BaseDialog and UnitEntry against real windows and checks what the user and the program
 * would see afterwards. Most dialog tests use PersonDialog, which edits a small record. Modal runs
 * are scripted in a DialogSeam before doModal is called. Modeless ones are created under a test
 * frame, and their end is a message to that frame, so the tests must pump messages before they
 * look at the result. The fixture swaps its frame into the shared appState and puts the old one
 * back afterwards. The UnitEntry tests need no dialog, just a bare edit window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/basedialog.h"
#include "services/controls.h"
#include "services/help.h"
#include "services/unitentry.h"
#include "support/dialogseam.h"
#include "support/windowdriver.h"

namespace {

// What the test dialog edits.
struct PersonData {
    std::string name;
    bool flag = false;
    // A zero-based row of the list; -1 is the list box value for no selection.
    int choice = -1;
};

// A dialog as the program's dialogs are written: filled from its record at start, the
// record written back only on OK; its name field completes from its list.
class PersonDialog : public BaseDialog {
public:
    // The record is held by reference and must outlive the dialog. deletions may be null;
    // otherwise it must also live until the object is deleted.
    PersonDialog(HWND parent, PersonData& data, int helpId = 0, int* deletions = nullptr)
        : BaseDialog("TestBaseDialog", parent, helpId), data_(data), deletions_(deletions)
    {
    }
    ~PersonDialog() override
    {
        // Counting here lets a test see whether the object was deleted, and how often, without
        // touching the object itself.
        if (deletions_)
            ++*deletions_;
    }
    std::vector<int> commands;   // every command id onCommand saw

    // Fills the controls in an order that matters: the list has its rows before a row is selected,
    // and it exists before the completer, which is built on it. The name is set while completer_
    // is still null, so a change notice caused by that does not start a completion.
    INT_PTR onInitDialog() override
    {
        list_ = std::make_unique<ListBoxControl>(window(), IDC_TESTDLG_LIST, ListBoxControl::kNoSelectOnAdd);
        for (const char* t : {"Apple", "Abbey", "Banana"})
            list_->add(t);
        list_->setCurrent(data_.choice);
        setItemText(IDC_TESTDLG_NAME, data_.name);
        setChecked(IDC_TESTDLG_FLAG, data_.flag ? BST_CHECKED : BST_UNCHECKED);
        completer_ = new AutoCompleteEdit(getItem(IDC_TESTDLG_NAME), *list_);
        // Each entry packs a control id and its layout flags into one DWORD, and a 0 ends the
        // table. Being static, the table still exists after this method returns.
        static const DWORD layout[] = {IDC_TESTDLG_LIST | LayoutStretchWidth | LayoutStretchHeight,
                                       IDC_TESTDLG_NAME | LayoutStretchWidth,
                                       IDC_TESTDLG_CENTRE | LayoutCenter | LayoutMoveDown, 0};
        setLayout(layout);
        return 1;
    }
    // Notes the id, then handles two cases itself. A change in the name field runs the completer
    // and stops there; OK copies the controls into the record and goes on to the base class, as do
    // the other commands. Cancel therefore ends the dialog with the record as it was.
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        commands.push_back(id);
        // The notification code is in the high word of wParam. The check of completer_ covers
        // changes that come before onInitDialog has made it.
        if (id == IDC_TESTDLG_NAME && HIWORD(wParam) == EN_CHANGE && completer_) {
            completer_->complete();
            return 1;
        }
        if (id == IDOK) {
            // The record is written before the base class is called, since that call ends the
            // dialog and the controls are needed here.
            getItemText(IDC_TESTDLG_NAME, data_.name);
            data_.flag = isChecked(IDC_TESTDLG_FLAG) == BST_CHECKED;
            data_.choice = list_->currentIndex();
        }
        return BaseDialog::onCommand(id, wParam, lParam);
    }

private:
    PersonData& data_;
    int* deletions_;
    std::unique_ptr<ListBoxControl> list_;
    AutoCompleteEdit* completer_ = nullptr;   // deleted with the edit's window
};

// What the user does in the dialog: a new name, the flag, the last entry.
void editPerson(HWND dlg)
{
    HWND edit = findControl(dlg, IDC_TESTDLG_NAME);
    // Selecting the whole text makes the typing replace it: "Ann" becomes "Bob", not "AnnBob".
    SendMessageA(edit, EM_SETSEL, 0, -1);
    // Typing sends change notices, so the completer runs here too. The row Banana shares the B,
    // yet the tests expect plain "Bob": a suggestion has to give way to the next letter typed.
    typeInto(edit, "Bob");
    clickButton(dlg, IDC_TESTDLG_FLAG);
    // Rows count from 0 in the order they were added, Apple, Abbey, Banana, so this is Banana and
    // the record gets choice 2.
    pickListRow(findControl(dlg, IDC_TESTDLG_LIST), 2);
}

// Stands in for the program's frame: the ended dialog's window handle arrives in lParam, and
// destroyEndedDialog finishes it off.
LRESULT CALLBACK frameProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == kMsgEndModelessDialog) {
        destroyEndedDialog(reinterpret_cast<HWND>(lp));
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// A frame window that ends modeless dialogs as the program's frame does, made the
// program's frame for the test.
class BaseDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A window class lasts for the whole process and cannot be registered twice under one
        // name, while SetUp runs for each test.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = frameProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "BaseDialogTestFrame";
            RegisterClassA(&wc);
            registered = true;
        }
        frame = CreateWindowA("BaseDialogTestFrame", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
        // Saved so that TearDown can put back what was there before the test.
        savedFrame = appState.frameWindow;
        appState.frameWindow = frame;
        appState.currentModelessDialog = nullptr;
        savedHelpHook = winHelpHook;
    }
    void TearDown() override
    {
        // Pumping comes first: end messages still in the queue need the frame window and its
        // procedure, and would be lost once the frame is destroyed.
        pumpMessages();
        winHelpHook = savedHelpHook;
        appState.frameWindow = savedFrame;
        appState.currentModelessDialog = nullptr;
        DestroyWindow(frame);
    }
    HWND frame = nullptr;
    HWND savedFrame = nullptr;
    WinHelpHook savedHelpHook = nullptr;
};

// ---- modal ----

TEST_F(BaseDialogTest, ModalDialogWritesItsRecordBackOnOk)
{
    PersonData data{"Ann", false, 0};
    PersonDialog dlg(frame, data);
    // This value is compared but never used as a window, so it shows whether the modal run wrote
    // to the variable.
    HWND sentinel = reinterpret_cast<HWND>(0x1234);
    appState.currentModelessDialog = sentinel;
    // doModal does not return until the dialog has ended, so the checks and the button press are
    // laid down beforehand.
    DialogSeam seam;
    seam.expect("TestBaseDialog")
        .inspect([&](HWND h) {
            EXPECT_EQ(dlg.window(), h);
            EXPECT_EQ(controlText(h, IDC_TESTDLG_NAME), "Ann");
            EXPECT_EQ(listRows(findControl(h, IDC_TESTDLG_LIST)),
                      (std::vector<std::string>{"Apple", "Abbey", "Banana"}));
            editPerson(h);
            EXPECT_EQ(controlText(h, IDC_TESTDLG_NAME), "Bob");
        })
        .press(IDOK);
    EXPECT_EQ(dlg.doModal(), IDOK);
    EXPECT_TRUE(dlg.modal());
    EXPECT_EQ(data.name, "Bob");
    EXPECT_TRUE(data.flag);
    EXPECT_EQ(data.choice, 2);
    EXPECT_EQ(appState.currentModelessDialog, sentinel);   // a modal dialog leaves it alone
}

TEST_F(BaseDialogTest, ModalDialogLeavesItsRecordOnCancel)
{
    PersonData data{"Ann", false, 0};
    PersonDialog dlg(frame, data);
    DialogSeam seam;
    // The same edits as in the OK test, so the closing button is the one difference that can
    // explain the untouched record.
    seam.expect("TestBaseDialog").inspect(editPerson).press(IDCANCEL);
    EXPECT_EQ(dlg.doModal(), IDCANCEL);
    EXPECT_EQ(data.name, "Ann");
    EXPECT_FALSE(data.flag);
    EXPECT_EQ(data.choice, 0);
}

TEST_F(BaseDialogTest, HelpButtonGoesToTheHandlerOnlyWithoutAHelpContext)
{
    // Static storage lets the hook below use the vector without a capture, which a lambda must not
    // have if it is to convert to a plain function pointer.
    static std::vector<ULONG_PTR> helpCalls;
    helpCalls.clear();
    winHelpHook = [](HWND, const char*, UINT command, ULONG_PTR data) -> BOOL {
        // Other help commands are answered with TRUE as well but not recorded, so the comparison
        // below sees context calls alone.
        if (command == HELP_CONTEXT)
            helpCalls.push_back(data);
        return TRUE;
    };
    // With 0 the click must reach onCommand and no help call is made. With 57 it turns into one
    // help call carrying 57, and onCommand does not see the button.
    for (int helpId : {0, 57}) {
        SCOPED_TRACE(helpId);
        helpCalls.clear();
        PersonData data;
        PersonDialog dlg(frame, data, helpId);
        DialogSeam seam;
        seam.expect("TestBaseDialog").inspect([](HWND h) { clickButton(h, IDC_HELP_BUTTON); }).press(IDCANCEL);
        dlg.doModal();
        bool handlerSawHelp = std::find(dlg.commands.begin(), dlg.commands.end(), IDC_HELP_BUTTON) !=
                              dlg.commands.end();
        EXPECT_EQ(handlerSawHelp, helpId == 0);
        EXPECT_EQ(helpCalls, helpId ? std::vector<ULONG_PTR>{57} : std::vector<ULONG_PTR>{});
    }
}

// ---- modeless ----

TEST_F(BaseDialogTest, ModelessDialogEndsWhenTheFrameHandlesItsMessage)
{
    for (int button : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(button == IDOK ? "OK" : "Cancel");
        PersonData data{"Ann", false, 0};
        int deletions = 0;
        // On the heap, because the dialog object is deleted when the frame handles the end
        // message. The counter lives in the test and can be read after that.
        PersonDialog* holder = new PersonDialog(frame, data, 0, &deletions);
        // The address of holder is handed over so that the owner's pointer becomes null together
        // with the dialog; no stale pointer is left to test or delete.
        HWND h = holder->create(&holder);
        ASSERT_NE(h, nullptr);
        EXPECT_FALSE(holder->modal());
        EXPECT_EQ(appState.currentModelessDialog, h);
        editPerson(h);
        clickButton(h, button);
        // Still there until the frame has the message; the owner's variable too.
        EXPECT_TRUE(IsWindow(h));
        EXPECT_NE(holder, nullptr);
        EXPECT_EQ(deletions, 0);
        // Delivers the end message to frameProc. The window, the object, the owner's pointer and
        // the current-dialog entry all go in this step.
        pumpMessages();
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(holder, nullptr);
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(appState.currentModelessDialog, nullptr);
        EXPECT_EQ(data.name, button == IDOK ? "Bob" : "Ann");
        EXPECT_EQ(data.flag, button == IDOK);
        EXPECT_EQ(data.choice, button == IDOK ? 2 : 0);
    }
}

TEST_F(BaseDialogTest, SecondEndOfAModelessDialogDoesNothing)
{
    PersonData data;
    int deletions = 0;
    auto* dlg = new PersonDialog(frame, data, 0, &deletions);
    HWND h = dlg->create();
    ASSERT_NE(h, nullptr);
    // Both calls come before the queue is pumped, so the dialog is already ending at the second
    // one. It still answers 1, and the count below shows that the object is deleted once, not
    // twice.
    EXPECT_EQ(dlg->endDialog(IDOK), 1);
    EXPECT_EQ(dlg->endDialog(IDOK), 1);
    pumpMessages();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(deletions, 1);
}

TEST_F(BaseDialogTest, ActivationAndDestructionKeepTheCurrentModelessDialog)
{
    PersonData data;
    auto* first = new PersonDialog(frame, data);
    auto* second = new PersonDialog(frame, data);
    HWND a = first->create();
    HWND b = second->create();
    // A new modeless dialog makes itself the current one, so the later of the two wins.
    EXPECT_EQ(appState.currentModelessDialog, b);
    // The activation messages are sent by hand, which keeps the test independent of which window
    // really has the focus on the desktop.
    SendMessageA(a, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(appState.currentModelessDialog, a);
    SendMessageA(a, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(appState.currentModelessDialog, nullptr);

    SendMessageA(b, WM_ACTIVATE, WA_CLICKACTIVE, 0);
    EXPECT_EQ(appState.currentModelessDialog, b);
    // The owner ends the other one: none is current afterwards, whatever was.
    DestroyWindow(a);
    // Destroying the window directly does not delete the object as the frame's end message does,
    // so the test deletes it. Here b was current and a was the one destroyed, yet the entry is
    // cleared.
    delete first;
    EXPECT_EQ(appState.currentModelessDialog, nullptr);
    DestroyWindow(b);
    delete second;
}

TEST_F(BaseDialogTest, DefaultCommandHandlerAnswersEveryCommand)
{
    // Allocated with new and not deleted here: the Cancel below ends the dialog through the frame,
    // which deletes the object.
    auto* dlg = new BaseDialog("TestBaseDialog", frame, 0);
    HWND h = dlg->create();
    ASSERT_NE(h, nullptr);
    // Calling the procedure directly shows its own return value, where 1 means handled.
    EXPECT_EQ(baseDialogProc(h, WM_COMMAND, MAKEWPARAM(4321, 0), 0), 1);
    // The help context is 0, so the help button too ends up at the default command handler.
    EXPECT_EQ(baseDialogProc(h, WM_COMMAND, MAKEWPARAM(IDC_HELP_BUTTON, 0), 0), 1);
    EXPECT_TRUE(IsWindow(h));
    clickButton(h, IDCANCEL);   // the plain class ends itself on Cancel
    pumpMessages();
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(BaseDialogTest, WindowWithoutAnObjectGetsTheDefaultProcedure)
{
    HWND sentinel = reinterpret_cast<HWND>(0x4321);
    appState.currentModelessDialog = sentinel;
    // The last argument is the object to bind, and 0 leaves the window with none. Its DWLP_USER
    // slot stays 0, which tells it from a bound dialog.
    HWND h = CreateDialogParamA(appInstance(), "TestBaseDialog", frame, baseDialogProc, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetWindowLongPtrA(h, DWLP_USER), 0);
    // A 0 tells Windows that the dialog procedure did not handle the message; even OK does not end
    // this window.
    EXPECT_EQ(baseDialogProc(h, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0), 0);
    destroyEndedDialog(h);   // not a bound dialog: the frame leaves it alone
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(appState.currentModelessDialog, sentinel);
    DestroyWindow(h);
}

// ---- layout ----

RECT childRect(HWND dlg, int id)
{
    RECT r;
    GetWindowRect(GetDlgItem(dlg, id), &r);
    // GetWindowRect gives screen coordinates. Mapping the rectangle as two points into the dialog
    // makes rectangles comparable before and after a resize.
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(BaseDialogTest, LayoutMovesTheControlsAndKeepsTheFirstMinimum)
{
    PersonData data;
    auto* dlg = new PersonDialog(frame, data);
    HWND h = dlg->create();
    ASSERT_NE(h, nullptr);
    RECT window;
    GetWindowRect(h, &window);
    int width = window.right - window.left, height = window.bottom - window.top;
    RECT list = childRect(h, IDC_TESTDLG_LIST), ok = childRect(h, IDOK), flag = childRect(h, IDC_TESTDLG_FLAG);
    RECT centre = childRect(h, IDC_TESTDLG_CENTRE);

    // The size change is handled before SetWindowPos returns, so the new rectangles can be read
    // without pumping.
    SetWindowPos(h, nullptr, 0, 0, width + 60, height + 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT list2 = childRect(h, IDC_TESTDLG_LIST), ok2 = childRect(h, IDOK), flag2 = childRect(h, IDC_TESTDLG_FLAG);
    EXPECT_EQ(list2.right - list.right, 60);
    EXPECT_EQ(list2.bottom - list.bottom, 40);
    EXPECT_EQ(ok2.left - ok.left, 60);   // beside the list
    EXPECT_EQ(ok2.top, ok.top);
    EXPECT_EQ(flag2.left - flag.left, 60);   // beside the name field
    RECT centre2 = childRect(h, IDC_TESTDLG_CENTRE), client;
    GetClientRect(h, &client);
    // Centred on the new client width: a control 50 wide in a client area of 300 starts at (300 -
    // 50) / 2 = 125.
    EXPECT_EQ(centre2.left, (client.right - (centre.right - centre.left)) / 2);
    EXPECT_EQ(centre2.top - centre.top, 40);   // below the list

    // Removing the layout also drops its minimum size, so the next one starts from the window's
    // size at that moment, already 60 wider and 40 higher than at the start.
    dlg->setLayout(nullptr);
    EXPECT_EQ(dlg->layout(), nullptr);
    static const DWORD again[] = {IDC_TESTDLG_LIST | LayoutStretchHeight, 0};
    dlg->setLayout(again);
    MINMAXINFO info = {};
    SendMessageA(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, width + 60);   // no earlier layout left: the present size
    static const DWORD third[] = {IDC_TESTDLG_LIST | LayoutStretchWidth | LayoutStretchHeight, 0};
    // Enlarged before the layout is swapped, so a minimum taken anew would be width + 100 and
    // height + 70 and would fail the checks below.
    SetWindowPos(h, nullptr, 0, 0, width + 100, height + 70, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    dlg->setLayout(third);
    // Cleared so that the answer to the earlier query cannot satisfy these checks.
    info = {};
    SendMessageA(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, width + 60);   // the replaced layout's minimum stays
    EXPECT_EQ(info.ptMinTrackSize.y, height + 40);
    DestroyWindow(h);
    delete dlg;
}

// ---- owner-drawn list entries ----

int pixelsOf(const MemoryCanvas& canvas, RECT r, COLORREF colour)
{
    // A match counts as 1 in the sum. The right and bottom edges are left out, as usual for a
    // RECT, so {0, 0, 100, 16} covers 1600 pixels.
    int n = 0;
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++)
            n += canvas.pixel(x, y) == colour;
    return n;
}

TEST_F(BaseDialogTest, ListEntriesAreDrawnInTheSelectionOrWindowColours)
{
    struct Case {
        const char* name;
        UINT type;
        int item;
        UINT state;
        COLORREF background;   // CLR_INVALID: nothing drawn
        bool text;
    };
    // Item -1 is how Windows asks for the focus drawing of an empty list: there is a background to
    // paint but no text to fetch.
    const Case cases[] = {
        {"selected entry", ODT_LISTBOX, 0, ODS_SELECTED, GetSysColor(COLOR_HIGHLIGHT), true},
        {"plain entry", ODT_LISTBOX, 2, 0, GetSysColor(COLOR_WINDOW), true},
        {"empty list: background only", ODT_LISTBOX, -1, ODS_SELECTED, GetSysColor(COLOR_HIGHLIGHT), false},
        {"not a list box: nothing", ODT_BUTTON, 0, ODS_SELECTED, CLR_INVALID, false},
    };
    PersonData data;
    auto* dlg = new PersonDialog(frame, data);
    HWND h = dlg->create();
    ASSERT_NE(h, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Larger than the 100 by 16 item, so there is a margin in which drawing outside the item
        // would show.
        MemoryCanvas canvas(120, 20);
        DRAWITEMSTRUCT item = {};
        item.CtlType = c.type;
        item.itemID = static_cast<UINT>(c.item);
        item.itemState = c.state;
        item.hwndItem = GetDlgItem(h, IDC_TESTDLG_LIST);
        item.hDC = canvas.dc();
        item.rcItem = {0, 0, 100, 16};
        EXPECT_EQ(baseDialogProc(h, WM_DRAWITEM, IDC_TESTDLG_LIST, reinterpret_cast<LPARAM>(&item)), 1);
        const RECT whole = {0, 0, 100, 16};
        if (c.background == CLR_INVALID) {
            // The canvas starts white, so 1600 white pixels mean that nothing was painted.
            EXPECT_EQ(pixelsOf(canvas, whole, RGB(255, 255, 255)), 100 * 16);
            continue;
        }
        int background = pixelsOf(canvas, whole, c.background);
        // More than half of the item must keep the background colour, which leaves room for the
        // text without depending on the font's exact shapes.
        EXPECT_GT(background, 100 * 16 / 2);
        EXPECT_EQ(background == 100 * 16, !c.text);            // the text leaves other pixels
        EXPECT_EQ(canvas.pixel(110, 5), RGB(255, 255, 255));   // nothing outside the item
    }
    DestroyWindow(h);
    delete dlg;
}

TEST_F(BaseDialogTest, MeasuredItemHeightIsTheDialogsTextHeight)
{
    PersonData data;
    auto* dlg = new PersonDialog(frame, data);
    HWND h = dlg->create();
    ASSERT_NE(h, nullptr);
    // The expected height is taken from the dialog's own device context with no other font
    // selected into it.
    HDC dc = GetDC(h);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    ReleaseDC(h, dc);
    MEASUREITEMSTRUCT item = {};
    item.CtlType = ODT_LISTBOX;
    // A height no ordinary font has, so the equality below shows that the handler really set the
    // field.
    item.itemHeight = 999;
    EXPECT_EQ(baseDialogProc(h, WM_MEASUREITEM, IDC_TESTDLG_LIST, reinterpret_cast<LPARAM>(&item)), 1);
    EXPECT_EQ(item.itemHeight, static_cast<UINT>(tm.tmHeight));
    DestroyWindow(h);
    delete dlg;
}

TEST_F(BaseDialogTest, DefaultButtonMovesBetweenButtons)
{
    PersonData data;
    auto* dlg = new PersonDialog(frame, data);
    HWND h = dlg->create();
    ASSERT_NE(h, nullptr);
    // The mask cuts the button type out of the other style bits; the default and the plain push
    // button differ just in that type.
    auto style = [&](int id) { return GetWindowLongA(GetDlgItem(h, id), GWL_STYLE) & BS_TYPEMASK; };
    // Passed by address: it names the button that loses the default look, and the call updates it
    // to the one that gains it.
    int current = IDOK;
    dlg->setDefaultButton(&current, IDCANCEL);
    EXPECT_EQ(current, IDCANCEL);
    // The low word of the answer is the id; the high word carries a flag and is cut off.
    EXPECT_EQ(LOWORD(SendMessageA(h, DM_GETDEFID, 0, 0)), IDCANCEL);
    EXPECT_EQ(style(IDCANCEL), BS_DEFPUSHBUTTON);
    EXPECT_EQ(style(IDOK), BS_PUSHBUTTON);
    dlg->setDefaultButton(&current, IDC_HELP_BUTTON);
    EXPECT_EQ(current, IDC_HELP_BUTTON);
    EXPECT_EQ(LOWORD(SendMessageA(h, DM_GETDEFID, 0, 0)), IDC_HELP_BUTTON);
    EXPECT_EQ(style(IDC_HELP_BUTTON), BS_DEFPUSHBUTTON);
    EXPECT_EQ(style(IDCANCEL), BS_PUSHBUTTON);
    DestroyWindow(h);
    delete dlg;
}

// ---- UnitEntry ----

struct EditWindow {
    // A popup without a parent that is never shown. The struct owns it, and the destructor removes
    // it even when a check fails.
    HWND hwnd = CreateWindowA("EDIT", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, GetModuleHandleA(nullptr),
                              nullptr);
    ~EditWindow() { DestroyWindow(hwnd); }
    std::string text() const
    {
        char buf[100] = "";
        GetWindowTextA(hwnd, buf, sizeof buf);
        return buf;
    }
};

TEST(UnitEntry, ReadsNumbersInAnyUnit)
{
    struct Case {
        const char* text;
        int target;
        double value;
    };
    // A suffix names the unit the number is in, and the result is in the target unit: 2.54cm read
    // as inches gives 1. Without a suffix, or with an unknown one as in "5x", the number is taken
    // in the target unit. Case and a space before the suffix do not matter, and text without a
    // number reads as 0.
    const Case cases[] = {
        {"2.54cm", UnitInches, 1},        {"1in", UnitPoints, 72},        {"12", UnitMillimetres, 12},
        {"12", UnitCentimetres, 12},      {"1\"", UnitCentimetres, 2.54}, {"25.4MM", UnitInches, 1},
        {"72 Pt", UnitInches, 1},         {"3 cm", UnitCentimetres, 3},   {"2.54cm", UnitMillimetres, 25.4},
        {"5x", UnitCentimetres, 5},       {"abc", UnitInches, 0},         {"", UnitPoints, 0},
        {"-1in", UnitMillimetres, -25.4},
    };
    EditWindow edit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetWindowTextA(edit.hwnd, c.text);
        // No case expects this value, so a result of 0 shows that the call wrote it.
        double value = -999;
        UnitEntry::readValue(edit.hwnd, &value, c.target);
        EXPECT_NEAR(value, c.value, 1e-9);
    }
}

TEST(UnitEntry, ShowsAtMostTwoDecimalsWithTheSuffix)
{
    struct Case {
        double value;
        int unit;
        const char* text;
    };
    // Rounded to two decimals, then stripped of trailing zeros: 3.999 becomes 4.00 and is shown as
    // 4. A unit number that is not known, here 9, gives an empty text.
    const Case cases[] = {
        {3.999, UnitInches, "4\""},        {2.5, UnitCentimetres, "2.5cm"},
        {2.0, UnitPoints, "2pt"},          {0, UnitMillimetres, "0mm"},
        {10.1, UnitCentimetres, "10.1cm"}, {1.25, UnitInches, "1.25\""},
        {20, UnitPoints, "20pt"},          {7, 9, ""},
    };
    EditWindow edit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UnitEntry::showValue(edit.hwnd, c.value, c.unit);
        EXPECT_EQ(edit.text(), c.text);
    }
}

TEST(UnitEntry, StepsAndClampsInTheUnit)
{
    struct Case {
        const char* before;
        int steps;
        double increment;
        int unit;
        const char* after;
    };
    // The new value is the old one plus steps times increment, held within the limits: 1 + 3 * 0.5
    // = 2.5, while 1 - 5 = -4 is raised to 0 and 9 + 4 = 13 is lowered to 10. Zero steps still
    // rewrite the text in the given unit, so 1in becomes 2.54cm.
    const Case cases[] = {
        {"1cm", 3, 0.5, UnitCentimetres, "2.5cm"}, {"1cm", -5, 1, UnitCentimetres, "0cm"},   // clamped to the minimum
        {"9cm", 4, 1, UnitCentimetres, "10cm"},                                              // clamped to the maximum
        {"1in", 0, 1, UnitCentimetres, "2.54cm"},   // read in the unit it was typed in
        {"2", -1, 0.25, UnitInches, "1.75\""},
    };
    EditWindow edit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        SetWindowTextA(edit.hwnd, c.before);
        // The limits 0 and 10 are in the unit passed before them, not in the one that was typed.
        UnitEntry::step(edit.hwnd, c.steps, c.increment, c.unit, 0, 10);
        EXPECT_EQ(edit.text(), c.after);
    }
}

}   // namespace
