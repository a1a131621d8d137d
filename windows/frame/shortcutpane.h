// The Shortcuts pane: a side window docked at the left of the frame's client area that
// lists one section of the shortcut files (windows/frame/shortcutfile.h) as an indented
// list. Menus fold open and shut, a click on any other entry runs it. The section follows
// the active window: "Main" for the frame, the list or dialog section of the active
// sheet window. Its visibility, width and every menu's open or shut state are settings
// ("Shortcuts").
//
// Which file and section a window shows: "custom.sct" (sections G:K:T, G:K, "Default"
// with G the game system, K "List" or "Dialog", T the list's name or dialog's title),
// then the sheet's own shortcut file, the game system's "G.sct" and the main file (each
// K:T, K, "Default"). The "common" and K:Common sections of those files are listed
// first, and G:K:Common of "custom.sct" before them.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "windows/frame/shortcutfile.h"

struct Sheet;
struct SheetList;
struct SheetDialog;

inline constexpr const char* kShortcutPaneClass = "QVShortcut";

// The pane object: its window, list and file cache. Only one exists, from
// showShortcutPane until its window is destroyed.
class ShortcutPane {
public:
    ShortcutPane();
    ~ShortcutPane();
    ShortcutPane(const ShortcutPane&) = delete;
    ShortcutPane& operator=(const ShortcutPane&) = delete;

    // The named section of that file, read (once while the pane lives) with the sheet
    // that first names it; null when the file is missing or has no such section.
    ShortcutSection* findSection(const std::string& fileName, const std::string& sectionName, Sheet* sheet);
    // name:text, then name, then "Default" of that file.
    ShortcutSection* findSectionWithFallback(const std::string& fileName, const std::string& name,
                                             const std::string& text, Sheet* sheet);
    // The section of a list or dialog window (kind "List" or "Dialog") and the name of
    // the file it came from; null when no file has one.
    ShortcutSection* findContextSection(Sheet* sheet, const std::string& kind, const std::string& text,
                                        std::string& fileName);
    // Shows the current context's section afresh.
    void refresh();
    // Folds the menu open or shut in the list and stores its new state.
    void foldMenu(ShortcutMenu* menu);

    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Registers "QVShortcut" (with the other window classes at start-up).
bool registerShortcutClass();
// At frame creation: reads "Show" and "Width", names the main file and shows the pane
// when "Show" is not 0; the frame then shows the "Main" context.
void createShortcutPane(HWND frame);
// Shows the pane (does nothing when it is shown) with the active window's context;
// "Show" becomes 1.
void showShortcutPane(HWND frame);
// Destroys the pane window, sets "Show" to 0 and lays the frame out again. While an
// entry of the pane is running, the pane is hidden once that run has returned.
void hideShortcutPane();
// Destroys the pane window and leaves "Show" as it is (the frame closing).
void destroyShortcutPane();
// Command 1312: shows the pane when it is hidden, else hides it.
void toggleShortcutPane(HWND frame);
// The pane window, or null while it is hidden.
HWND shortcutPaneWindow();
// With a pane, moves it to the left of the area (one pixel beyond it at the left, top
// and bottom) and moves the area's left edge right by the pane's width.
void layoutShortcutPane(RECT& area);

// Makes the pane show that section: nothing happens but the sheet is taken over when
// file, section and kind equal the current ones (ignoring case). Kept while the pane is
// hidden.
void setShortcutContext(Sheet* sheet, const std::string& fileName, const std::string& sectionName,
                        const std::string& kind);
// The context of a list window or sheet dialog window becoming active; the "Main"
// context when no file has a section for it.
void showListShortcuts(Sheet* sheet, SheetList* list);
void showDialogShortcuts(Sheet* sheet, SheetDialog* dialog);
// The frame's own context: (no sheet, the main file, "Main", no kind).
void showMainShortcuts();
// A group window's context: (no sheet, the main file, "Group", no kind).
void showGroupShortcuts();
// The sheet of the current context, or null. A sheet being freed leaves the context
// (forgetShortcutSheet, called from the sheet model's hook) and the pane shows "Main".
Sheet* shortcutContextSheet();
void forgetShortcutSheet(const Sheet* sheet);
