// The group window's member list: a list box whose entries show the members' file
// names and keep their full paths, with a tooltip of the full path when the mouse rests
// on an entry, Enter opening the selected members and a right-click Tools menu.
#pragma once
#include <windows.h>

#include <string>
#include <unordered_set>
#include <vector>

class GroupWindow;

class FileListBox {
public:
    // Takes over the list box (id 1 of the group window).
    FileListBox(HWND listBox, GroupWindow* owner);
    // Hides the tooltip, lets go of the list box and empties it.
    ~FileListBox();
    FileListBox(const FileListBox&) = delete;
    FileListBox& operator=(const FileListBox&) = delete;

    // Adds the member after the caret entry (at the end when there is none), moves the
    // caret to it and marks the group modified; a path already listed (ignoring case)
    // gives that entry's index and changes nothing.
    int addGroupMember(const std::string& path);
    void removeAt(int index);
    // Removes every entry without marking the group.
    void clear();
    // The members' paths: the selected ones in index order, or all in list order.
    std::vector<std::string> selectedPaths() const;
    std::vector<std::string> allPaths() const;
    int count() const;
    int selectedCount() const;
    HWND listBox() const { return listBox_; }

    // The tooltip while one is shown, else null.
    HWND tooltip() const { return tooltip_; }
    void hideTooltip();

private:
    friend class MemberListSubclass;
    // The list box's messages while it is ours; `previous` passes one on.
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& passOn);
    void showTooltip(int entry);
    // The entry nearest the point of the list box's client area; -1 when none.
    int entryAt(POINT point) const;
    bool pointInClient(POINT point) const;
    void startTimer(UINT milliseconds);
    void showContextMenu(POINT point);

    HWND listBox_;
    GroupWindow* owner_;
    class MemberListSubclass* subclass_;   // deleted with the list box or by the destructor
    HWND tooltip_ = nullptr;
    UINT_PTR timer_ = 0;
    int lastX_ = -1, lastY_ = -1;
    int tooltipEntry_ = -1;
    std::unordered_set<std::string> folded_;   // the members in lower case: adding stays linear
};
