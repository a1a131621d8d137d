/*
 * Drives the list box and edit helpers against real windows, by sending messages and simulated
 * keys and then reading the controls back. A Host window is parent to the controls: hostProc
 * records the WM_COMMAND notifications its children send and hands EN_CHANGE to the completer, so
 * typing in an edit runs completion inside the keystroke. The WindowSubclass tests use a separate
 * window whose own procedure counts calls, which shows what is passed on. A WindowSubclass object
 * is created with new and is deleted with its window unless a test deletes it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "services/controls.h"
#include "support/windowdriver.h"

namespace {

// A top-level window holding the controls under test; it keeps the notifications its
// children send and completes its edit on EN_CHANGE, as an owning dialog does.
struct Host {
    HWND hwnd = nullptr;
    std::vector<std::pair<int, int>> commands;   // (control id, notification)
    // Not owned. Null means edit changes are only recorded; tests set it back to null before
    // destroying the edit, so hostProc cannot call through it afterwards.
    AutoCompleteEdit* completer = nullptr;

    Host();
    ~Host() { DestroyWindow(hwnd); }
    // A child window takes its control id through the menu parameter, hence the cast. Extra styles
    // such as LBS_SORT or LBS_MULTIPLESEL are added to the fixed ones.
    HWND addListBox(int id, DWORD style = 0)
    {
        return CreateWindowA("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_HASSTRINGS | style, 10, 10, 150,
                             120, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                             nullptr);
    }
    HWND addEdit(int id)
    {
        return CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 170, 10, 150, 20, hwnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    }
};

LRESULT CALLBACK hostProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // Null until the constructor has stored the pointer, so messages sent while the window is
    // being created go to DefWindowProcA.
    auto* host = reinterpret_cast<Host*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (host && m == WM_COMMAND) {
        host->commands.push_back({LOWORD(wp), HIWORD(wp)});
        // The control id is not compared, so a change in any edit of this host runs the one
        // completer. The notification has been recorded by then.
        if (HIWORD(wp) == EN_CHANGE && host->completer)
            host->completer->complete();
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// Registers the window class on the first call only, as a second registration of the same name
// would fail. The window keeps the address of this object, so a Host must stay where it was built.
Host::Host()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = hostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ControlsTestHost";
        RegisterClassA(&wc);
        registered = true;
    }
    hwnd = CreateWindowA("ControlsTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// Gives the entries the data values 100, 101, 102 in the order passed, so a test can tell which
// entry was deleted or moved. The data goes to the index LB_ADDSTRING returns, because a sorted
// box may not append.
void fill(HWND listBox, std::initializer_list<const char*> texts)
{
    LPARAM data = 100;
    for (const char* t : texts) {
        int i = static_cast<int>(SendMessageA(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t)));
        SendMessageA(listBox, LB_SETITEMDATA, i, data++);
    }
}

int current(HWND listBox) { return static_cast<int>(SendMessageA(listBox, LB_GETCURSEL, 0, 0)); }

std::string editText(HWND edit)
{
    char buf[256] = "";
    GetWindowTextA(edit, buf, sizeof buf);
    return buf;
}

// Start and end of the selection, end exclusive; equal values mean a bare caret. {2, 8} in
// "Strength" selects "rength".
std::pair<int, int> editSelection(HWND edit)
{
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
}

// ---- WindowSubclass ----

// The window's own procedure: counts what reaches it.
int originalDestroys = 0;
int originalUserMessages = 0;
// WM_DESTROY is counted and still gets default handling. The 7 for WM_USER + 1 is a value
// DefWindowProcA would not give, so a caller can tell that this procedure answered.
LRESULT CALLBACK countingProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_DESTROY)
        originalDestroys++;
    if (m == WM_USER + 1) {
        originalUserMessages++;
        return 7;
    }
    return DefWindowProcA(w, m, wp, lp);
}

HWND makeCountingWindow()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = countingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SubclassTestWindow";
        RegisterClassA(&wc);
        registered = true;
    }
    originalDestroys = originalUserMessages = 0;
    return CreateWindowA("SubclassTestWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// Answers WM_USER + 2 itself and counts its own deletion.
struct CountingSubclass : WindowSubclass {
    // Points to a counter in the test, because the count has to be read after the object is gone.
    int* deletions;
    int seen = 0;
    CountingSubclass(HWND w, int* d) : WindowSubclass(w), deletions(d) {}
    ~CountingSubclass() override { ++*deletions; }
    LRESULT handleMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) override
    {
        seen++;
        if (m == WM_USER + 2)
            return 42;
        return WindowSubclass::handleMessage(w, m, wp, lp);
    }
};

TEST(WindowSubclass, InstalledObjectSeesMessagesAndPassesTheRestOn)
{
    HWND w = makeCountingWindow();
    int deletions = 0;
    auto* sub = new CountingSubclass(w, &deletions);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(subclassWndProc));
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(sub));
    EXPECT_EQ(SendMessageA(w, WM_USER + 2, 0, 0), 42);
    EXPECT_EQ(SendMessageA(w, WM_USER + 1, 0, 0), 7);   // the previous procedure's answer
    EXPECT_EQ(originalUserMessages, 1);
    EXPECT_GE(sub->seen, 2);
    delete sub;
    EXPECT_EQ(deletions, 1);
    DestroyWindow(w);
}

TEST(WindowSubclass, RemovalPutsThePreviousProcedureBack)
{
    HWND w = makeCountingWindow();
    LONG_PTR before = GetWindowLongPtrA(w, GWLP_WNDPROC);
    int deletions = 0;
    auto* sub = new CountingSubclass(w, &deletions);
    // Removal undoes the hook but does not delete the object, so the test still owns it and can
    // read its seen count.
    sub->unsubclass();
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), before);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), 0);
    int seenBefore = sub->seen;
    EXPECT_EQ(SendMessageA(w, WM_USER + 2, 0, 0), 0);   // no longer answered by the object
    EXPECT_EQ(sub->seen, seenBefore);
    delete sub;   // a second removal in the destructor is harmless
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), before);
    DestroyWindow(w);
    EXPECT_EQ(originalDestroys, 1);
    EXPECT_EQ(deletions, 1);
}

TEST(WindowSubclass, DestroyingTheWindowDeletesTheObjectOnceAfterThePreviousProcedureSawIt)
{
    HWND w = makeCountingWindow();
    int deletions = 0;
    // No pointer is kept: from here the object's life is tied to the window, and DestroyWindow
    // leads to its deletion.
    new CountingSubclass(w, &deletions);
    DestroyWindow(w);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(originalDestroys, 1);
    EXPECT_FALSE(IsWindow(w));
}

// ---- ListBoxControl ----

struct DeleteCase {
    const char* name;
    int currentBefore;
    int deleteIndex;
    // Item data of the deleted entry, 100 plus its index from fill, or -1 when nothing was
    // deleted.
    LPARAM returned;
    std::vector<std::string> left;
    int currentAfter;
};

// The entry that takes the deleted index becomes current, whatever was current before. Deleting 1
// from a, b, c while a is current leaves a, c with c at index 1 current; deleting 2 leaves two
// entries, so the index falls back to 1.
TEST(ListBoxControl, DeleteAtKeepsACurrentEntry)
{
    const DeleteCase cases[] = {
        {"middle entry: the same index stays current", 0, 1, 101, {"a", "c"}, 1},
        {"last entry: the new last becomes current", 2, 2, 102, {"a", "b"}, 1},
        {"first entry", 1, 0, 100, {"b", "c"}, 0},
        {"negative index: nothing deleted", 1, -1, -1, {"a", "b", "c"}, 1},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        HWND box = host.addListBox(200);
        fill(box, {"a", "b", "c"});
        ListBoxControl list(host.hwnd, 200);
        list.setCurrent(c.currentBefore);
        EXPECT_EQ(list.deleteAt(c.deleteIndex), c.returned);
        EXPECT_EQ(listRows(box), c.left);
        EXPECT_EQ(list.currentIndex(), c.currentAfter);
    }
}

TEST(ListBoxControl, DeletingTheOnlyEntryLeavesNoCurrent)
{
    Host host;
    HWND box = host.addListBox(200);
    fill(box, {"only"});
    ListBoxControl list(host.hwnd, 200);
    list.setCurrent(0);
    EXPECT_EQ(list.deleteCurrent(), 100);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.currentIndex(), LB_ERR);
    EXPECT_EQ(list.deleteCurrent(), -1);   // no current entry: nothing to delete
}

TEST(ListBoxControl, AddingSelectsUnlessTheFlagSaysNot)
{
    Host host;
    HWND box = host.addListBox(200);
    {
        // The inner scope ends this wrapper's life before the count below is read; its destructor
        // is what empties the box.
        ListBoxControl list(host.hwnd, 200);
        EXPECT_EQ(list.add("one"), 0);
        EXPECT_EQ(list.addWithData("two", 55), 1);
        EXPECT_EQ(list.currentIndex(), 1);
        EXPECT_EQ(list.currentData(), 55);
        EXPECT_EQ(list.insertWithData(0, "zero", 77), 0);
        EXPECT_EQ(list.currentIndex(), 0);
        EXPECT_EQ(list.dataAt(0), 77);
        EXPECT_EQ(listRows(box), (std::vector<std::string>{"zero", "one", "two"}));
    }
    EXPECT_EQ(SendMessageA(box, LB_GETCOUNT, 0, 0), 0);   // the wrapper empties its list box

    ListBoxControl quiet(host.hwnd, 200, ListBoxControl::kNoSelectOnAdd);
    quiet.add("one");
    quiet.insert(0, "zero");
    quiet.addWithData("two", 3);
    EXPECT_EQ(quiet.currentIndex(), LB_ERR);
    EXPECT_EQ(quiet.count(), 3);
}

TEST(ListBoxControl, TextSearchAndWindowOfTheEntries)
{
    Host host;
    HWND box = host.addListBox(201);
    std::string longText(600, 'x');
    fill(box, {"Strength", "stamina", longText.c_str()});
    ListBoxControl list = ListBoxControl::fromWindow(box);
    EXPECT_EQ(list.id(), 201);
    EXPECT_EQ(list.parent(), host.hwnd);
    EXPECT_EQ(list.window(), box);

    std::string text;
    EXPECT_EQ(list.textAt(2, text), 600);
    EXPECT_EQ(text, longText);
    // An index past the end gives -1 and clears the long text left from the call above.
    EXPECT_EQ(list.textAt(7, text), -1);
    EXPECT_EQ(text, "");

    EXPECT_EQ(list.findString("ST"), 0);
    EXPECT_EQ(list.findString("st", 0), 1);     // searching starts after the start index
    EXPECT_EQ(list.findString("stam", 1), 1);   // and comes round from the top
    EXPECT_EQ(list.findString("q"), LB_ERR);
    EXPECT_EQ(list.findExact("STAMINA"), 1);
    EXPECT_EQ(list.findExact("stam"), LB_ERR);
    EXPECT_EQ(findListBoxText(box, "strength"), 0);
    EXPECT_EQ(findListBoxText(box, "streng"), -1);

    RECT r = {};
    EXPECT_NE(list.entryRect(1, &r), LB_ERR);
    EXPECT_GT(r.bottom, r.top);
}

TEST(ListBoxControl, SelectionOfAMultiSelectBox)
{
    Host host;
    host.addListBox(202, LBS_MULTIPLESEL);
    ListBoxControl list(host.hwnd, 202, ListBoxControl::kNoSelectOnAdd);
    for (const char* t : {"a", "b", "c", "d"})
        list.add(t);
    // The stale 9 shows that getSelection empties the vector even when nothing is selected.
    std::vector<int> selected = {9};
    EXPECT_EQ(list.getSelection(selected), 0);
    EXPECT_TRUE(selected.empty());
    list.setSelected(1, true);
    list.setSelected(3, true);
    EXPECT_EQ(list.selectionCount(), 2);
    EXPECT_EQ(list.getSelection(selected), 2);
    EXPECT_EQ(selected, (std::vector<int>{1, 3}));
    list.setSelected(1, false);
    EXPECT_EQ(list.getSelection(selected), 1);
    EXPECT_EQ(selected, (std::vector<int>{3}));
}

// ---- TypeAheadListBox ----

TEST(TypeAheadListBox, TypedPrefixSelectsTheFirstMatchingEntry)
{
    Host host;
    HWND box = host.addListBox(210);
    fill(box, {"Apple", "Abbey", "Banana"});
    auto* typeAhead = new TypeAheadListBox(box);

    // "a" alone fits Apple first; the second key makes the prefix "ab" and moves on to Abbey. The
    // prefix is kept in lower case.
    pressKey(box, 'A');
    pressKey(box, 'B');
    EXPECT_EQ(current(box), 1);   // Abbey
    EXPECT_EQ(typeAhead->prefix(), "ab");
    ASSERT_FALSE(host.commands.empty());
    // Setting a list box selection by message sends no LBN_SELCHANGE, so the type-ahead object has
    // to notify the parent itself.
    EXPECT_EQ(host.commands.back(), std::make_pair(210, static_cast<int>(LBN_SELCHANGE)));

    size_t notified = host.commands.size();
    pressKey(box, 'X');   // neither "abx" nor "x" begins an entry
    EXPECT_EQ(current(box), 1);
    EXPECT_EQ(host.commands.size(), notified);

    pressKey(box, VK_ESCAPE);
    EXPECT_EQ(typeAhead->prefix(), "");
    pressKey(box, 'B');
    EXPECT_EQ(current(box), 2);   // Banana: the prefix started again

    pressKey(box, VK_BACK);   // nothing left to look for: the selection stays
    EXPECT_EQ(typeAhead->prefix(), "");
    EXPECT_EQ(current(box), 2);

    pressKey(box, 'A');
    pressKey(box, 'B');
    EXPECT_EQ(current(box), 1);
    // Searching on from Abbey passes Banana and comes round to Apple at index 0.
    pressKey(box, VK_BACK);   // back to "a": the next entry beginning with it
    EXPECT_EQ(typeAhead->prefix(), "a");
    EXPECT_EQ(current(box), 0);

    pressKey(box, 'B');
    SendMessageA(box, WM_SETFOCUS, 0, 0);   // getting the focus starts a new prefix
    EXPECT_EQ(typeAhead->prefix(), "");
    DestroyWindow(box);   // deletes the object with its window
}

TEST(TypeAheadListBox, EmptyListSwallowsCharactersAndMultiSelectLeavesTheBlankToTheList)
{
    Host host;
    HWND empty = host.addListBox(211);
    auto* onEmpty = new TypeAheadListBox(empty);
    pressKey(empty, 'A');
    EXPECT_EQ(onEmpty->prefix(), "");
    EXPECT_TRUE(host.commands.empty());

    HWND multi = host.addListBox(212, LBS_MULTIPLESEL);
    fill(multi, {"Axe", "Bow", "Club"});
    auto* typeAhead = new TypeAheadListBox(multi);
    pressKey(multi, 'C');
    // In a multiple-selection box typing moves the caret entry and leaves the selection alone.
    EXPECT_EQ(SendMessageA(multi, LB_GETCARETINDEX, 0, 0), 2);
    EXPECT_EQ(typeAhead->prefix(), "c");
    pressKey(multi, VK_SPACE);   // toggles the caret entry, is not typed
    EXPECT_EQ(typeAhead->prefix(), "c");
    // The blank toggles, so a selected result means that typing had not already selected Club.
    EXPECT_GT(SendMessageA(multi, LB_GETSEL, 2, 0), 0);
}

// ---- AutoCompleteEdit ----

TEST(AutoCompleteEdit, TypingCompletesAndDeletingDoesNotCompleteAgain)
{
    Host host;
    host.addListBox(220);
    HWND edit = host.addEdit(221);
    ListBoxControl list(host.hwnd, 220);
    list.add("Dexterity");
    list.add("Strength");
    // Adding made "Strength" current; clearing that lets the later check show that typing selected
    // it.
    list.setCurrent(-1);
    host.completer = new AutoCompleteEdit(edit, list);

    // Each key sends EN_CHANGE, and hostProc then calls complete(). After "s" the completed tail
    // is selected, so "t" replaces it; "St" completes again with positions 2 to 8 selected for the
    // next key to overwrite.
    typeInto(edit, "st");
    EXPECT_EQ(editText(edit), "Strength");
    EXPECT_EQ(editSelection(edit), std::make_pair(2, 8));
    EXPECT_EQ(list.currentIndex(), 1);

    // Backspace removes the selected tail "rength". That change also sends EN_CHANGE, and
    // completing it again would make the tail impossible to delete.
    pressKey(edit, VK_BACK);   // the entry's own capital stays
    EXPECT_EQ(editText(edit), "St");
    EXPECT_EQ(list.currentIndex(), 1);

    SetWindowTextA(edit, "");   // an emptied edit is not filled with the first entry
    EXPECT_EQ(editText(edit), "");
    typeInto(edit, "q");   // no entry begins with q: the text stays as typed
    EXPECT_EQ(editText(edit), "q");
    host.completer = nullptr;
    DestroyWindow(edit);
}

TEST(AutoCompleteEdit, ArrowsStepThroughTheList)
{
    Host host;
    host.addListBox(220);
    HWND edit = host.addEdit(221);
    ListBoxControl list(host.hwnd, 220, ListBoxControl::kNoSelectOnAdd);
    // The longer entry first: stepping onto "Str" must not complete it to "Strong".
    for (const char* t : {"Strong", "Str", "Wis"})
        list.add(t);
    list.setCurrent(0);
    host.completer = new AutoCompleteEdit(edit, list);

    pressKey(edit, VK_DOWN);
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_EQ(editText(edit), "Str");
    EXPECT_EQ(editSelection(edit), std::make_pair(3, 3));
    pressKey(edit, VK_DOWN);
    pressKey(edit, VK_DOWN);   // past the end: stays, key swallowed
    EXPECT_EQ(list.currentIndex(), 2);
    EXPECT_EQ(editText(edit), "Wis");
    pressKey(edit, VK_UP);
    EXPECT_EQ(editText(edit), "Str");
    EXPECT_EQ(list.currentIndex(), 1);
    host.completer = nullptr;
    DestroyWindow(edit);
}

// ---- moveListBoxEntry ----

TEST(MoveListBoxEntry, MovesTextAndDataAndKeepsBothCurrents)
{
    struct Case {
        const char* name;
        DWORD targetStyle;
        int targetCurrent;
        std::vector<std::string> target;
        // Index where the moved entry lands; it also becomes the target's current entry.
        int movedAt;
    };
    // The insert position is the target's current index plus 1: 0 gives 1, and no current entry,
    // -1, gives 0. With LBS_SORT the order decides instead, so "c" goes before "k" although index
    // 1 was current.
    const Case cases[] = {
        {"inserted after the target's current entry", 0, 0, {"k", "c", "m"}, 1},
        {"at the top of a target without a current entry", 0, -1, {"c", "k", "m"}, 0},
        {"in order in a sorted target", LBS_SORT, 1, {"c", "k", "m"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        HWND source = host.addListBox(230);
        HWND target = host.addListBox(231, c.targetStyle);
        fill(source, {"a", "b", "c"});
        fill(target, {"k", "m"});
        SendMessageA(source, LB_SETCURSEL, 2, 0);   // the last entry
        SendMessageA(target, LB_SETCURSEL, c.targetCurrent, 0);
        moveListBoxEntry(source, target);
        EXPECT_EQ(listRows(source), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(current(source), 1);   // the new last entry
        EXPECT_EQ(listRows(target), c.target);
        EXPECT_EQ(current(target), c.movedAt);
        // 102 is the data fill gave "c" in the source; the target's own entries hold 100 and 101,
        // so the value must have travelled with the text.
        EXPECT_EQ(SendMessageA(target, LB_GETITEMDATA, c.movedAt, 0), 102);
    }
}

TEST(MoveListBoxEntry, NothingMovesWithoutACurrentEntry)
{
    Host host;
    HWND source = host.addListBox(230);
    HWND target = host.addListBox(231);
    fill(source, {"a"});
    moveListBoxEntry(source, target);
    EXPECT_EQ(listRows(source), std::vector<std::string>{"a"});
    EXPECT_TRUE(listRows(target).empty());
}

}   // namespace
