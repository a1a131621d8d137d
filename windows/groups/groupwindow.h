// The group window: an MDI child of class "QVFileListClass" that shows a group file (or
// character list) as a list of its member files, with commands to add, create, open,
// rename, cut, copy, paste and delete members, edit the group's settings and save it.
#pragma once
#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/groupfile.h"
#include "windows/frame/commandtable.h"

class FileListBox;

extern const char kGroupWindowClass[];   // "QVFileListClass"

// A document shown in an MDI child: its title, file and whether it has unsaved changes.
// Save and Save As are the same for every kind; what a kind reads, writes and offers in
// its file dialog is its own.
class DocumentWindow {
public:
    virtual ~DocumentWindow() = default;
    DocumentWindow(const DocumentWindow&) = delete;
    DocumentWindow& operator=(const DocumentWindow&) = delete;

    // Puts the path first in the recent-file list.
    virtual void onDestroy();
    virtual void copy() = 0;
    virtual void cut() = 0;
    virtual void clear() = 0;
    virtual void onInitMenu(HMENU menu) = 0;
    virtual void onCreate(HWND window) { window_ = window; }
    virtual void onActivate() = 0;
    virtual void onCommand(WPARAM wParam, LPARAM lParam) = 0;
    virtual void help() {}
    virtual int dropFiles(HDROP) { return 1; }
    // Non-zero when the focus was placed.
    virtual int onSetFocus() { return 0; }
    virtual void onSize(int, int) {}
    // Makes the MDI child (rect null: the default place and size) and, unless untitled,
    // reads the file; the window or null (the caller then deletes the object).
    HWND create(const char* title, const char* path, bool untitled, const char* windowClass, const RECT* rect);
    virtual void paste() = 0;
    virtual bool read() = 0;
    // Untitled: Save As; else the file is written and the changes count as saved.
    bool save();
    // Asks for a name and writes there; false when cancelled or the write failed.
    bool saveAs();
    virtual bool write(const char* path) = 0;
    virtual const char* saveAsTitle() const = 0;
    virtual const char* fileFilter() const = 0;   // NUL-separated pairs, ending in two NULs
    virtual const char* defaultExtension() const = 0;
    virtual int saveAsHelpId() const = 0;

    HWND window() const { return window_; }
    const std::string& title() const { return title_; }
    const std::string& path() const { return path_; }
    bool modified() const { return modified_; }
    bool untitled() const { return untitled_; }
    void setModified(bool modified) { modified_ = modified; }

protected:
    DocumentWindow() = default;
    // The size a new window gets: 40 average characters by 20 lines of the font.
    virtual SIZE defaultSize() const;

    bool modified_ = false;
    HWND window_ = nullptr;
    bool untitled_ = false;
    std::string title_;
    std::string path_;
};

class GroupWindow : public DocumentWindow {
public:
    GroupWindow();
    ~GroupWindow() override;

    // Stores a non-empty game system and template, then creates the window: the window,
    // or null (the caller deletes the object).
    HWND open(const char* title, const char* path, bool untitled, const char* gameSystem, const char* templateName);

    void copy() override;
    void cut() override;
    void clear() override;
    void onInitMenu(HMENU menu) override;
    void onCreate(HWND window) override;
    void onActivate() override;
    void onCommand(WPARAM wParam, LPARAM lParam) override;
    void help() override;
    int dropFiles(HDROP drop) override;
    int onSetFocus() override;
    void onSize(int width, int height) override;
    void paste() override;
    bool read() override;
    bool write(const char* path) override;
    const char* saveAsTitle() const override { return "Save Group File As"; }
    const char* fileFilter() const override;
    const char* defaultExtension() const override { return "group"; }
    int saveAsHelpId() const override { return 250; }

    // The group's settings and members.
    GroupFile& group() { return group_; }
    FileListBox* members() const { return members_.get(); }
    // Greys what cannot run now, in the menu bar (with the recent files) or the
    // right-click menu.
    void updateMenu(HMENU menu, bool menuBar);

    // The commands of the group window.
    void openMember(const std::string& path);
    void openSelectedMembers();
    void addFiles();
    void addNewFile();
    void renameMember();
    void selectAll();
    // The group dialog of the mode (windows/printing/multiplesheetrun.h) over every
    // member, with the group's filter, or its print template for template printing.
    void runSheetsDialog(int mode, bool preview);
    // Saves every member through a filter into one file: the arguments (filter, output
    // folder with "%sourceDirectory%", format "txt", "rtf", "html" or "mds") choose
    // them, else the group's filter and a text file.
    void saveThroughFilter(const std::vector<std::string>& arguments);

protected:
    SIZE defaultSize() const override;

private:
    GroupFile group_;
    std::unique_ptr<FileListBox> members_;
};

// Registers "QVFileListClass" and loads its menu and keys; false when it cannot.
bool registerGroupWindowClass();
// Frees the menu at exit (the frame gives its own back first when it is on).
void freeGroupWindowResources();
LRESULT CALLBACK groupWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// File Open and the recent files: a group or character list in a new window. File New:
// an untitled group with the game system and template chosen. Null after the reader's
// message; nothing is left then.
HWND openGroupWindow(const char* title, const char* path);
HWND newGroupWindow(const char* gameSystem, const char* templateName);
// The group window's own commands, and those it offers that need the printing of many
// sheets at once; what neither answers goes to the frame's fallback.
std::span<const Command> groupWindowCommands();
std::span<const UnavailableCommand> groupWindowUnavailableCommands();
// The group window's object, or null for any other window.
GroupWindow* getGroupWindow(HWND window);
