// Small classes around standard controls: the base of every control subclass, the
// list-box wrapper dialogs use, a list box that selects as the user types, an edit
// that completes from a list box, and free functions on list-box windows.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Replaces a control's window procedure for as long as the object lives. The object is
// kept in the window's GWLP_USERDATA; it must be made with new, because destroying the
// window deletes it (its owner must not delete it after that). Deleting it earlier puts
// the previous procedure back.
class WindowSubclass {
public:
    explicit WindowSubclass(HWND window);
    virtual ~WindowSubclass();
    WindowSubclass(const WindowSubclass&) = delete;
    WindowSubclass& operator=(const WindowSubclass&) = delete;

    // Puts the previous procedure back and clears GWLP_USERDATA; harmless a second time.
    void unsubclass();
    // Every message of the window while subclassed; the default passes it on.
    virtual LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND window() const { return window_; }

protected:
    // The previous procedure's answer to the message.
    LRESULT callPrevious(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    HWND window_;
    WNDPROC previous_;   // null once unsubclassed
};

// The procedure every WindowSubclass installs: hands each message to the object and
// deletes the object on WM_DESTROY, after the previous procedure has seen it.
LRESULT CALLBACK subclassWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// A list box of a dialog. Indexes are 0-based; negative results are the list box's
// errors (LB_ERR, LB_ERRSPACE). Destroying the object empties the list box.
class ListBoxControl {
public:
    // Flag: entries that are added or inserted are not selected.
    static constexpr unsigned kNoSelectOnAdd = 1;

    ListBoxControl(HWND dialog, int id, unsigned flags = 0);
    // The list box itself: parent and id are read from the window, no flags.
    static ListBoxControl fromWindow(HWND control);
    virtual ~ListBoxControl();
    ListBoxControl(const ListBoxControl&) = delete;
    ListBoxControl& operator=(const ListBoxControl&) = delete;

    // Adds (at the end, or in order in a sorted box); the new entry's index.
    int add(const char* text);
    // As add, with item data; on failure nothing else is done.
    int addWithData(const char* text, LPARAM data);
    // Inserts at the index (-1: at the end); the list box's result.
    int insert(int index, const char* text);
    int insertWithData(int index, const char* text, LPARAM data);
    // Deletes the entry and returns its item data (-1 for a negative index). The same
    // index, or the last entry when it was the last, becomes current.
    LPARAM deleteAt(int index);
    LPARAM deleteCurrent();
    int clear();
    int resetContent() { return clear(); }
    int count() const;
    int currentIndex() const;
    LPARAM currentData() const;
    LPARAM dataAt(int index) const;
    // The entry's whole text; its length, or -1 when there is no such entry.
    int textAt(int index, std::string& text) const;
    // Repaints the entry (negative: the current one) without erasing.
    void redrawEntry(int index);
    int entryRect(int index, RECT* rect) const;
    int selectionCount() const;
    // The indexes of the selected entries of a multi-select box; their count, or -1
    // after "Insufficient memory." when the list cannot be made.
    int getSelection(std::vector<int>& indexes) const;
    int setCurrent(int index);
    int setSelected(int index, bool on);
    // The entry whose whole text equals the text (case-insensitive) after the start
    // index, continuing from the top; -1 when none.
    int findExact(const char* text, int start = -1) const;
    // The first entry after the start index (-1: from the top) whose text begins with
    // the text (case-insensitive), continuing from the top; -1 when none.
    int findString(const char* text, int start = -1) const;
    // Moves the caret of a multi-select box.
    int setCaret(int index);
    HWND window() const { return control_; }
    HWND parent() const { return parent_; }
    int id() const { return id_; }

private:
    ListBoxControl(HWND control, HWND parent, int id, unsigned flags);
    void selectAdded(int index);

    HWND control_;
    HWND parent_;
    int id_;
    unsigned flags_;
};

// A list box that selects the first entry beginning with what the user has typed since
// it got the focus, and tells its parent LBN_SELCHANGE as a click would.
class TypeAheadListBox : public WindowSubclass {
public:
    explicit TypeAheadListBox(HWND listBox);
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;
    const std::string& prefix() const { return prefix_; }

private:
    // True when the character was used (and must not reach the list box).
    bool typeChar(char ch);

    std::string prefix_;
    bool multiSelect_;
};

// An edit field that completes what is typed from the entries of a list box. The owning
// dialog calls complete() on every EN_CHANGE of the edit; Up and Down step through the
// list; Backspace and Delete delete without completing again.
class AutoCompleteEdit : public WindowSubclass {
public:
    // The list box must outlive the edit.
    AutoCompleteEdit(HWND edit, ListBoxControl& list);
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void complete();

private:
    // Sets the edit's text without that change completing again.
    void setTextQuietly(const std::string& text);

    ListBoxControl& list_;
    bool suppressNext_ = false;
    bool settingText_ = false;
};

// The first entry whose text equals the text (case-insensitive), -1 when none.
int findListBoxText(HWND listBox, const char* text);
// Moves the source's current entry (text and item data) to the target: added in order
// to a sorted target, else inserted after its current entry; it becomes the target's
// current entry, and the source's current index stays (or moves to the new last).
void moveListBoxEntry(HWND source, HWND target);
// Repaints the entry without erasing.
void redrawListBoxEntry(HWND listBox, int index);
// The current entry: a single-select list box's selection; in a multi-select one the
// caret entry when entries are selected (the first selected one when there is no
// caret), else the caret entry. -1 for an empty list or none.
int getListCurrent(HWND listBox);
// Makes the entry current and visible: a single-select list box selects it; a
// multi-select one clears every selection, puts the caret on it and selects it. The
// list box's answer to the selection.
LRESULT setListCurrent(HWND listBox, int index);
