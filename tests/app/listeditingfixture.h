// The running program with copies of the crew fixture open (lists Skills, Gear and
// Spells whose items are linked by automatic-item ids), and the ways a user's actions
// reach a list window: selecting rows, commands, presses and drags.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "items/itemlinks.h"
#include "items/listsort.h"
#include "model/item.h"
#include "model/sheet.h"
#include "model/undostack.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/clipboardlock.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/frame/openfile.h"
#include "windows/frame/startup.h"
#include "windows/lists/itemclipboard.h"
#include "windows/lists/listcommands.h"
#include "windows/lists/listdragdrop.h"
#include "windows/lists/listwindow.h"
#include "windows/sheets/charsheetwindow.h"

namespace listediting {

using Names = std::vector<std::string>;

// These index Sheet::lists and must match the order of the lists in the crew fixture.
constexpr int kSkills = 0;
constexpr int kGear = 1;
constexpr int kSpells = 2;

inline void writeSetting(const char* section, const char* name, const char* value)
{
    HKEY key = openSettingsKey();
    writeSettingString(key, section, name, value);
    closeSettingsKey(key);
}

// Follows next only, so members of sublists are left out; pass an item's firstChild to get those.
// A null start gives an empty list, and an item without a name appears as "?".
inline Names chainNames(const Item* first)
{
    Names names;
    for (const Item* item = first; item; item = item->next)
        names.push_back(item->name ? item->name : "?");
    return names;
}

// Searches depth first and looks into closed sublists too: Grinding is reached through Crafts and
// then Glasswork. If a name occurs twice, the first in that order is returned; a null chain gives
// nullptr.
inline Item* findNamed(Item* chain, const char* name)
{
    for (Item* item = chain; item; item = item->next) {
        if (item->name && strcmp(item->name, name) == 0)
            return item;
        if (Item* inner = findNamed(item->firstChild, name))
            return inner;
    }
    return nullptr;
}

// The program with copies of the crew fixture open, in a settings store of the test's own.
class ListEditing : public testing::Test {
protected:
    void SetUp() override
    {
        // Preferences are global, so they are saved before the program starts and put back in
        // TearDown.
        savedPrefs = appPreferences;
        const char* root = getenv("RW_SOURCE_DIR");
        // The settings are written before startApplication so that they are in place when the
        // program starts. Without RW_SOURCE_DIR the samples are looked for below the current
        // directory.
        writeSetting("wright", "Source Directory", joinPath(root ? root : ".", "samples").c_str());
        writeSetting("Preferences", "showTipWindow", "0");
        writeSetting("Shortcuts", "Show", "0");
        writeSetting("wright", "screenPos", "0 0 1000 700");
        frame = startApplication(appInstance(), "", SW_SHOWNORMAL);
        pumpMessages();
        ASSERT_NE(frame, nullptr);
        appState.applicationActive = 1;
        sheet = openCrew("crew.chr");
        ASSERT_NE(sheet, nullptr);
    }
    // Also runs after an ASSERT failed in SetUp, so the windows may be missing and are checked
    // first.
    void TearDown() override
    {
        // The first child is fetched anew on each pass, because the one before it has just been
        // destroyed. WM_MDIDESTROY destroys it without sending WM_CLOSE, so a changed sheet gets
        // no chance to ask about saving.
        while (appState.mdiClient && IsWindow(appState.mdiClient)) {
            HWND child = GetWindow(appState.mdiClient, GW_CHILD);
            if (!child)
                break;
            SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)child, 0);
        }
        if (appState.frameWindow && IsWindow(appState.frameWindow))
            DestroyWindow(appState.frameWindow);
        MSG msg;
        // A WM_QUIT left in the queue by closing the frame would end the message loop of the next
        // test in this process, so it is removed before the remaining messages are pumped.
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        pumpMessages();
        appPreferences = savedPrefs;
    }

    // Writes the fixture under the given name into the sandbox folder and opens that copy, so
    // edits never touch the fixture itself. Returns nullptr if opening reported no window.
    Sheet* openCrew(const char* name)
    {
        sandbox.folder().write(name, readWholeFile(fixturePath("listediting", "crew.chr")));
        std::string path = sandbox.folder().file(name);
        HWND window = nullptr;
        openFileByType(appState.frameWindow, path, nullptr, &window, false);
        pumpMessages();
        return window ? getWindowSheet(window) : nullptr;
    }
    HWND listWindow(Sheet* s, int n)
    {
        EXPECT_TRUE(openListWindow(s, n));
        pumpMessages();
        return s->lists[n].window;
    }
    // The list box is a child of the list's window: commands are sent to the window, but LB_
    // messages to this child.
    static HWND rows(HWND window) { return GetDlgItem(window, IDC_LIST_ROWS); }
    // The names shown row by row; every shown item must know its own row.
    static Names rowNames(HWND listBox)
    {
        Names names;
        int count = (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
        for (int row = 0; row < count; row++) {
            auto* item = reinterpret_cast<Item*>(SendMessageA(listBox, LB_GETITEMDATA, row, 0));
            names.push_back(item && item->name ? item->name : "?");
            // A row without an item yields -2, which no row number equals, so it fails the check
            // instead of crashing.
            EXPECT_EQ(item ? item->row : -2, row) << names.back();
            EXPECT_EQ(item ? item->listBox : nullptr, listBox) << names.back();
        }
        return names;
    }
    // Index -1 addresses all rows, so the old selection is cleared first. The caret then goes to
    // the first row given, which is why the list of rows must not be empty.
    static void select(HWND listBox, std::initializer_list<int> selected)
    {
        SendMessageA(listBox, LB_SETSEL, FALSE, -1);
        for (int row : selected)
            SendMessageA(listBox, LB_SETSEL, TRUE, row);
        SendMessageA(listBox, LB_SETCARETINDEX, *selected.begin(), FALSE);
    }
    // SendMessage returns after the command has been handled, so its results can be checked on the
    // next line.
    static void command(HWND window, UINT id) { SendMessageA(window, WM_COMMAND, id, 0); }
    Names names(int list, Sheet* s = nullptr) { return chainNames((s ? s : sheet)->lists[list].items); }
    bool modified(Sheet* s = nullptr) { return ((s ? s : sheet)->flags & SHEET_CHANGED) != 0; }
    // Gives a point inside the row in the list box's client coordinates, packed like the lParam of
    // a mouse message. A row from 16 to 32 with its left edge at 0 gives (20, 24).
    static LPARAM rowPoint(HWND listBox, int row)
    {
        RECT r;
        SendMessageA(listBox, LB_GETITEMRECT, row, (LPARAM)&r);
        return MAKELPARAM(r.left + 20, (r.top + r.bottom) / 2);
    }
    // The point of a list-box row in the coordinates of another window.
    static LPARAM rowPointIn(HWND window, HWND listBox, int row)
    {
        LPARAM at = rowPoint(listBox, row);
        POINT p{LOWORD(at), HIWORD(at)};
        MapWindowPoints(listBox, window, &p, 1);
        return MAKELPARAM(p.x, p.y);
    }
    // Presses on the row and holds the button until the drag starts.
    static void startDrag(HWND window, HWND listBox, int row, SheetList* list)
    {
        // The press alone leaves the drag pending. The timer message is sent directly instead of
        // waiting for the hold time, and it must turn the pending drag into a real one with the
        // mouse captured by the window. A failed ASSERT leaves only this helper, not the calling
        // test.
        SendMessageA(listBox, WM_LBUTTONDOWN, MK_LBUTTON, rowPoint(listBox, row));
        ASSERT_EQ(listDragState(list), DRAG_PENDING);
        SendMessageA(listBox, WM_TIMER, 1, 0);
        pumpMessages();
        ASSERT_EQ(listDragState(list), DRAG_DRAGGING);
        ASSERT_EQ(GetCapture(), window);
    }

    // Being a member, it exists before SetUp writes the first setting and lasts until TearDown is
    // done.
    SettingsSandbox sandbox;
    AppPreferences savedPrefs;
    HWND frame = nullptr;
    Sheet* sheet = nullptr;
};

}   // namespace listediting
