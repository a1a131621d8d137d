/*
 * Tests the window driver helpers against real windows: a dialog built from an in-memory template,
 * a bare window that records key messages, and an off-screen canvas. The fixture creates the
 * dialog and passes it the address of its log, to which the dialog procedure appends each
 * WM_COMMAND. A test acts on a control through a helper, then checks the control's own state and
 * the logged notifications. Because setting up a control can send notifications too, the log is
 * cleared between preparing and acting where the counts matter.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "support/windowdriver.h"

namespace {

enum : int {
    IdName = 101,     // edit
    IdApply = 102,    // push button
    IdShared = 103,   // auto check box
    IdRaces = 104,    // list box with LBS_NOTIFY
    IdNotes = 105,    // second edit
    IdCodes = 106,    // owner-drawn list box without strings
    IdSkills = 107,   // multi-select list box
    IdInner = 201,    // edit inside a container window, not a direct child of the dialog
};

// Atoms of the predefined control classes in a dialog template.
enum : WORD { ButtonAtom = 0x0080, EditAtom = 0x0081, ListBoxAtom = 0x0083 };

// Builds an in-memory dialog template, as the resource compiler lays one out.
class TemplateBuilder {
public:
    // Writes the header in the field order of DLGTEMPLATE: the style fills words 0 and 1, the
    // extended style 2 and 3, the item count 4. The style must not contain DS_SETFONT, because no
    // font data follows the title.
    explicit TemplateBuilder(DWORD style)
    {
        addDword(style);
        addDword(0);           // extended style
        words_.push_back(0);   // item count, set as items are added
        addRect(0, 0, 200, 160);
        words_.push_back(0);   // no menu
        words_.push_back(0);   // the dialog class
        addString("Driver test");
    }

    TemplateBuilder& item(WORD atom, DWORD style, int id, const char* text, short x, short y, short cx, short cy)
    {
        // The header takes 11 words before the title, and "Driver test" adds 11 characters and a
        // terminator, which makes 23. That is odd, so one padding word goes in and the first item
        // starts at word 24.
        if (words_.size() % 2) {
            words_.push_back(0);   // items start on a DWORD boundary
        }
        addDword(style | WS_CHILD | WS_VISIBLE);
        addDword(0);
        addRect(x, y, cx, cy);
        words_.push_back(static_cast<WORD>(id));
        // 0xFFFF says that the next word is a class atom; without it the dialog manager would read
        // a class name string here.
        words_.push_back(0xFFFF);
        words_.push_back(atom);
        addString(text);
        words_.push_back(0);   // no creation data
        // Word 4 is the item count in the header; an item left out of it would not be created.
        ++words_[4];
        return *this;
    }

    // The pointer leads into the vector, so it holds only until the next item() call or the end of
    // the builder.
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void addDword(DWORD v)
    {
        // The low word goes first, as a DWORD lies in little-endian memory.
        words_.push_back(LOWORD(v));
        words_.push_back(HIWORD(v));
    }
    void addRect(short x, short y, short cx, short cy)
    {
        for (short v : {x, y, cx, cy}) {
            words_.push_back(static_cast<WORD>(v));
        }
    }
    void addString(const char* text)
    {
        for (const char* p = text; *p; ++p) {
            // Template text is UTF-16, so each byte is widened to one word, which suits plain
            // ASCII. Going through unsigned char keeps a byte above 0x7F from being sign-extended.
            words_.push_back(static_cast<unsigned char>(*p));
        }
        words_.push_back(0);
    }

    std::vector<WORD> words_;
};

// One WM_COMMAND the dialog received.
struct Notification {
    int id;
    int code;
    HWND from;
};

// Returns TRUE for the two messages it handles and FALSE for the rest, which leaves those to the
// default dialog processing.
INT_PTR CALLBACK recordingDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        // The last argument of CreateDialogIndirectParamA arrives here as lParam. Keeping it in
        // the dialog's own slot lets WM_COMMAND find the log without a global.
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        return TRUE;
    }
    if (msg == WM_COMMAND) {
        auto* log = reinterpret_cast<std::vector<Notification>*>(GetWindowLongPtrA(dlg, DWLP_USER));
        // WM_COMMAND packs the control id in the low word of wParam and the notification code in
        // the high word; lParam is the control's handle.
        log->push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
        return TRUE;
    }
    return FALSE;
}

// A modeless dialog with the controls a user meets: two edits, a button, a check box,
// a plain, an owner-drawn and a multi-select list box, and an edit one level deeper.
class WindowDriverTest : public testing::Test {
protected:
    void SetUp() override
    {
        TemplateBuilder tmpl(WS_POPUP | WS_CAPTION | WS_VISIBLE);
        // The test that looks up the nth control of a class depends on this order, so an edit,
        // button or list box inserted here shifts its indexes.
        tmpl.item(EditAtom, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, IdName, "", 5, 5, 100, 12)
            .item(ButtonAtom, BS_PUSHBUTTON | WS_TABSTOP, IdApply, "Apply", 110, 5, 40, 14)
            .item(ButtonAtom, BS_AUTOCHECKBOX | WS_TABSTOP, IdShared, "Shared", 5, 20, 60, 10)
            .item(ListBoxAtom, LBS_NOTIFY | WS_BORDER, IdRaces, "", 5, 35, 60, 40)
            .item(EditAtom, ES_AUTOHSCROLL | WS_BORDER, IdNotes, "", 70, 35, 100, 12)
            .item(ListBoxAtom, LBS_OWNERDRAWFIXED | LBS_NOTIFY | WS_BORDER, IdCodes, "", 5, 80, 60, 40)
            .item(ListBoxAtom, LBS_MULTIPLESEL | LBS_NOTIFY | WS_BORDER, IdSkills, "", 70, 80, 60, 40);
        // The dialog keeps the address of log, so log must outlive it; TearDown destroys the
        // dialog while the fixture's members still exist.
        dlg = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), tmpl.get(), nullptr, recordingDlgProc,
                                         reinterpret_cast<LPARAM>(&log));
        ASSERT_NE(dlg, nullptr);
        HWND box = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 5, 130, 100, 20, dlg, nullptr, nullptr, nullptr);
        // The parent is box, not dlg, so GetDlgItem on the dialog cannot find this edit. For a
        // child window the menu argument carries the control id.
        inner = CreateWindowA("EDIT", "deep", WS_CHILD | WS_VISIBLE, 0, 0, 80, 16, box,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdInner)), nullptr, nullptr);
        ASSERT_NE(inner, nullptr);
        for (const char* race : {"Dwarf", "Elf", "Human"}) {
            SendDlgItemMessageA(dlg, IdRaces, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(race));
        }
        for (const char* skill : {"Climb", "Swim", "Ride"}) {
            SendDlgItemMessageA(dlg, IdSkills, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(skill));
        }
        pumpMessages();
        // Drops whatever creating and filling the controls has sent, so that each test counts from
        // zero.
        log.clear();
    }

    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp failed, and then dlg may be null.
        // Destroying the dialog destroys its children as well, inner included.
        if (dlg) {
            DestroyWindow(dlg);
        }
    }

    int count(int id, int code) const
    {
        int n = 0;
        for (const Notification& note : log) {
            // The comparison adds 1 for a match and 0 otherwise.
            n += note.id == id && note.code == code;
        }
        return n;
    }

    // The control that sent the last such notification, or nullptr.
    HWND last(int id, int code) const
    {
        HWND from = nullptr;
        for (const Notification& note : log) {
            // There is no early exit, so a later match overwrites an earlier one.
            if (note.id == id && note.code == code) {
                from = note.from;
            }
        }
        return from;
    }

    HWND dlg = nullptr;
    HWND inner = nullptr;
    std::vector<Notification> log;
};

TEST_F(WindowDriverTest, FindsControlsAtAnyDepth)
{
    EXPECT_EQ(findControl(dlg, IdName), GetDlgItem(dlg, IdName));
    EXPECT_EQ(findControl(dlg, IdInner), inner);
    EXPECT_EQ(findControl(dlg, 999), nullptr);
    EXPECT_EQ(controlText(dlg, IdInner), "deep");
    EXPECT_EQ(controlText(dlg, IdApply), "Apply");
    // A missing control gives empty text, the same result as an empty control; only findControl
    // tells the two apart.
    EXPECT_EQ(controlText(dlg, 999), "");
}

TEST_F(WindowDriverTest, FindsTheNthControlOfAClassIgnoringCase)
{
    // Indexes start at 0 and run over nested controls too, so the edit inside the container is
    // number 2 and number 3 does not exist. The check box is Button number 1, because push buttons
    // and check boxes share that class.
    struct Case {
        const char* className;
        int index;
        int expectedId;   // 0: none
    } cases[] = {
        {"Edit", 0, IdName},     {"EDIT", 1, IdNotes},     {"edit", 2, IdInner},    {"Edit", 3, 0},
        {"ListBox", 0, IdRaces}, {"listbox", 2, IdSkills}, {"Button", 1, IdShared}, {"ComboBox", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " #" + std::to_string(c.index));
        HWND found = findControlByClass(dlg, c.className, c.index);
        if (c.expectedId == 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(GetDlgCtrlID(found), c.expectedId);
        }
    }
}

TEST_F(WindowDriverTest, TypingReplacesTheTextAndNotifiesEachCharacter)
{
    struct Case {
        const char* before;
        const char* typed;
        // Typing "Bo" over "Old name" must give 2, not 3: the first character replaces the old
        // text in a single change, with no separate clearing before it.
        int changes;   // EN_CHANGE notifications expected
    } cases[] = {
        {"", "Gimli", 5},
        {"Old name", "Bo", 2},   // the whole old text is replaced, not appended to
        {"Old name", "", 1},     // clearing is one change
    };
    HWND edit = findControl(dlg, IdName);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.typed);
        SetWindowTextA(edit, c.before);
        // SetWindowTextA itself makes a single-line edit send EN_CHANGE, so the log is cleared
        // after it and before the typing.
        log.clear();
        typeInto(edit, c.typed);
        EXPECT_EQ(controlText(dlg, IdName), c.typed);
        EXPECT_EQ(count(IdName, EN_CHANGE), c.changes);
        EXPECT_EQ(GetFocus(), edit);
    }
    EXPECT_EQ(count(IdNotes, EN_CHANGE), 0);
}

TEST_F(WindowDriverTest, ClickingNotifiesTheParentAndTogglesACheckBox)
{
    clickButton(dlg, IdApply);
    EXPECT_EQ(count(IdApply, BN_CLICKED), 1);
    EXPECT_EQ(last(IdApply, BN_CLICKED), findControl(dlg, IdApply));

    // An auto check box flips its own state at each click, so the second click brings it back to
    // unchecked, while both clicks still notify the dialog.
    EXPECT_FALSE(isChecked(dlg, IdShared));
    clickButton(dlg, IdShared);
    EXPECT_TRUE(isChecked(dlg, IdShared));
    clickButton(dlg, IdShared);
    EXPECT_FALSE(isChecked(dlg, IdShared));
    EXPECT_EQ(count(IdShared, BN_CLICKED), 2);
}

TEST_F(WindowDriverTest, ReportsEnabledAndCheckedStates)
{
    EXPECT_TRUE(isEnabled(dlg, IdApply));
    EnableWindow(findControl(dlg, IdApply), FALSE);
    EXPECT_FALSE(isEnabled(dlg, IdApply));
    // This sets the state without a click, so isChecked has to read the control itself.
    CheckDlgButton(dlg, IdShared, BST_CHECKED);
    EXPECT_TRUE(isChecked(dlg, IdShared));
    // A control that is not there is neither.
    EXPECT_FALSE(isEnabled(dlg, 999));
    EXPECT_FALSE(isChecked(dlg, 999));
}

TEST_F(WindowDriverTest, PickingARowSelectsItAndNotifiesTheParent)
{
    HWND races = findControl(dlg, IdRaces);
    pickListRow(races, 2);
    EXPECT_EQ(SendMessageA(races, LB_GETCURSEL, 0, 0), 2);
    pickListRow(races, 0);
    EXPECT_EQ(SendMessageA(races, LB_GETCURSEL, 0, 0), 0);
    // Setting the selection with LB_SETCURSEL sends no LBN_SELCHANGE, so a count of 2 shows that
    // each pick also notified the dialog, as a user's choice would.
    EXPECT_EQ(count(IdRaces, LBN_SELCHANGE), 2);
    EXPECT_EQ(last(IdRaces, LBN_SELCHANGE), races);
}

TEST_F(WindowDriverTest, PickingRowsOfAMultiSelectListKeepsTheEarlierOnes)
{
    HWND skills = findControl(dlg, IdSkills);
    pickListRow(skills, 0);
    pickListRow(skills, 2);
    // LB_GETSEL returns a positive value for a selected row, 0 for an unselected one and LB_ERR,
    // which is -1, on failure. Testing for greater than 0 therefore rejects an error too.
    EXPECT_GT(SendMessageA(skills, LB_GETSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageA(skills, LB_GETSEL, 1, 0), 0);
    EXPECT_GT(SendMessageA(skills, LB_GETSEL, 2, 0), 0);
    EXPECT_EQ(count(IdSkills, LBN_SELCHANGE), 2);
}

TEST_F(WindowDriverTest, ListsRowTextsOrTheItemDataOfOwnerDrawnRows)
{
    EXPECT_EQ(listRows(findControl(dlg, IdRaces)), (std::vector<std::string>{"Dwarf", "Elf", "Human"}));

    HWND codes = findControl(dlg, IdCodes);
    EXPECT_TRUE(listRows(codes).empty());
    // An owner-drawn list box without LBS_HASSTRINGS stores the lParam of LB_ADDSTRING as item
    // data instead of reading it as a string pointer, so plain numbers can be added. They come
    // back as unpadded upper-case hex, with 0 as "0x0".
    for (LPARAM data : {LPARAM(0x2A), LPARAM(0xBEEF), LPARAM(0)}) {
        SendMessageA(codes, LB_ADDSTRING, 0, data);
    }
    EXPECT_EQ(listRows(codes), (std::vector<std::string>{"0x2A", "0xBEEF", "0x0"}));
}

// What a window procedure saw of the keyboard.
std::vector<std::string>* keyTrace;

// Records key messages only while keyTrace points to a vector. At other times, as during creation
// and destruction of the window, everything goes to DefWindowProcA.
LRESULT CALLBACK keyTraceProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const char* name = msg == WM_KEYDOWN ? "down" : msg == WM_CHAR ? "char" : msg == WM_KEYUP ? "up" : nullptr;
    if (name && keyTrace) {
        // The transition bit tells a release from a press, as handlers that test it need.
        bool released = (static_cast<DWORD>(lParam) & 0x80000000u) != 0;
        // wParam is a virtual key code in the down and up messages but a character code in
        // WM_CHAR, so the A key gives 65, then 97, then 65 again.
        keyTrace->push_back(std::string(name) + " " + std::to_string(wParam) + (released ? " released" : ""));
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST(WindowDriverKeys, PressKeySendsDownCharAndUpToTheWindowProcedure)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = keyTraceProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "RwKeyTraceWindow";
    RegisterClassA(&wc);
    HWND window = CreateWindowA(wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);

    struct Case {
        UINT vk;
        std::vector<std::string> expected;
    } cases[] = {
        {'A', {"down 65", "char 97", "up 65 released"}},   // a letter typed without Shift
        {'7', {"down 55", "char 55", "up 55 released"}},
        {VK_RETURN, {"down 13", "char 13", "up 13 released"}},
        {VK_ESCAPE, {"down 27", "char 27", "up 27 released"}},
        {VK_BACK, {"down 8", "char 8", "up 8 released"}},
        {VK_LEFT, {"down 37", "up 37 released"}},   // keys that make no character
        {VK_F5, {"down 116", "up 116 released"}},
        {VK_DELETE, {"down 46", "up 46 released"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("vk " + std::to_string(c.vk));
        std::vector<std::string> trace;
        keyTrace = &trace;
        pressKey(window, c.vk);
        // The trace vector ends with this pass of the loop, so the pointer is reset before a later
        // message could write through it.
        keyTrace = nullptr;
        EXPECT_EQ(trace, c.expected);
    }
    DestroyWindow(window);
}

TEST_F(WindowDriverTest, PressKeyEditsAsTheKeyDoesOnce)
{
    struct Case {
        UINT vk;
        const char* expected;
    } cases[] = {
        {VK_BACK, "ab"},   // caret at the end
        {VK_HOME, "abc"},
        {VK_DELETE, "abc"},   // caret at the end: nothing after it
        {'X', "abcx"},
    };
    HWND edit = findControl(dlg, IdName);
    for (const Case& c : cases) {
        SCOPED_TRACE("vk " + std::to_string(c.vk));
        SetWindowTextA(edit, "abc");
        // Setting the text puts the caret back at the start, so it has to be moved behind the "c"
        // after that, not before.
        SendMessageA(edit, EM_SETSEL, 3, 3);
        pressKey(edit, c.vk);
        EXPECT_EQ(controlText(dlg, IdName), c.expected);
    }
    // Delete at the start removes one character, not two.
    SetWindowTextA(edit, "abc");
    SendMessageA(edit, EM_SETSEL, 0, 0);
    pressKey(edit, VK_DELETE);
    EXPECT_EQ(controlText(dlg, IdName), "bc");
}

TEST(MemoryCanvasTest, ReadsBackWhatWasDrawn)
{
    MemoryCanvas canvas(40, 30);
    const COLORREF colour = RGB(0x12, 0x34, 0x56);   // distinct channels: a swap shows
    HBRUSH brush = CreateSolidBrush(colour);
    // FillRect leaves out the right and bottom edges, so the painted pixels run from 10 to 19
    // across and from 5 to 14 down. Hence (19, 14) is coloured, while (20, 14) and (19, 15) keep
    // the white that the canvas starts with.
    RECT r = {10, 5, 20, 15};
    FillRect(canvas.dc(), &r, brush);
    // The brush was never selected into the canvas, so it can be deleted as soon as the fill is
    // done.
    DeleteObject(brush);

    struct Probe {
        int x, y;
        // Points outside the 40 by 30 canvas must give CLR_INVALID, as GetPixel does; x = 40 and y
        // = 30 are already outside.
        COLORREF expected;
    } probes[] = {
        {10, 5, colour},
        {19, 14, colour},
        {15, 10, colour},
        {9, 5, RGB(255, 255, 255)},
        {10, 4, RGB(255, 255, 255)},
        {20, 14, RGB(255, 255, 255)},
        {19, 15, RGB(255, 255, 255)},
        {0, 0, RGB(255, 255, 255)},
        {39, 29, RGB(255, 255, 255)},
        {40, 0, CLR_INVALID},
        {0, 30, CLR_INVALID},
        {-1, 0, CLR_INVALID},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(canvas.pixel(p.x, p.y), p.expected);
    }
}

TEST(MemoryCanvasTest, AgreesWithGetPixelAndFreesItsObjects)
{
    HDC dc = nullptr;
    HGDIOBJ bitmap = nullptr;
    {
        MemoryCanvas canvas(8, 8);
        dc = canvas.dc();
        // Both handles are copied out of the block so that they can be examined after the canvas
        // is gone.
        bitmap = GetCurrentObject(dc, OBJ_BITMAP);
        EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
        SetPixel(dc, 3, 6, RGB(200, 0, 10));
        // GetPixel serves as the reference; the literal colour in the next check also catches a
        // mistake that both readings would share.
        EXPECT_EQ(canvas.pixel(3, 6), GetPixel(dc, 3, 6));
        EXPECT_EQ(canvas.pixel(3, 6), RGB(200, 0, 10));
    }
    // GetObjectType returns 0 for a handle that no longer names an object. No GDI object should be
    // created between the end of the block and these checks, because a freed handle value can be
    // given out again.
    EXPECT_EQ(GetObjectType(dc), 0u);
    EXPECT_EQ(GetObjectType(bitmap), 0u);
}

}   // namespace
