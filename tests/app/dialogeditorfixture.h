// A dialog window of a small sheet (tests/fixtures/dlgedit/editor.chr: dialog Layout
// with the edit-variable fields A, B and C and the edit field Note) for driving the
// dialog editor as a user does, with mouse messages sent to the window.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/sheet.h"
#include "resources/resource.h"
#include "sheetfixture.h"
#include "windows/editors/dialogeditor.h"
#include "windows/sheets/sheetdialogcontrols.h"
#include "windows/sheets/sheetdialogwindow.h"

// Opens a sandbox copy of the sheet, shows its dialog 1 and drives that window with the messages
// menu commands and the mouse would produce. SetUp fills the window, sheet, dialog and dlg
// pointers that the helpers rely on. It does not enter edit mode, so a test calls enterEditMode
// before it edits. Results are read back from the dialog's linked list of fields, in list order.
class DialogEditor : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        std::string path = copyEditorFixture("editor.chr");
        window = open(path);
        ASSERT_NE(window, nullptr);
        sheet = getWindowSheet(window);
        ASSERT_TRUE(openDlgWindow(sheet, 1));
        pumpMessages();
        dialog = &sheet->dialogs[1];
        dlg = dialog->window;
        ASSERT_NE(dlg, nullptr);
    }
    std::string copyEditorFixture(const char* name)
    {
        sandbox.folder().write(name, readWholeFile(fixturePath("dlgedit", name)));
        return sandbox.folder().file(name);
    }
    void command(UINT id)
    {
        SendMessageA(dlg, WM_COMMAND, id, 0);
        pumpMessages();
    }
    void enterEditMode()
    {
        // The command is a toggle: sent again in edit mode it leaves that mode, so call this from
        // outside it.
        command(IDM_MODIFY_DIALOG_FIELDS);
        ASSERT_TRUE(isDlgEditMode(dialog));
    }
    DlgItem* item(const char* name) { return field(name, 1); }
    void press(int x, int y, WPARAM keys = 0)
    {
        SendMessageA(dlg, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(x, y));
    }
    void moveTo(int x, int y, WPARAM keys = 0) { SendMessageA(dlg, WM_MOUSEMOVE, MK_LBUTTON | keys, MAKELPARAM(x, y)); }
    void release(int x, int y, WPARAM keys = 0) { SendMessageA(dlg, WM_LBUTTONUP, keys, MAKELPARAM(x, y)); }
    void click(int x, int y, WPARAM keys = 0)
    {
        press(x, y, keys);
        release(x, y, keys);
    }
    void dragFrom(POINT from, POINT to, WPARAM keys = 0)
    {
        press(from.x, from.y, keys);
        // The drag passes its halfway point, so from (10, 10) to (30, 20) the window sees (20, 15)
        // before the end point.
        moveTo((from.x + to.x) / 2, (from.y + to.y) / 2, keys);
        moveTo(to.x, to.y, keys);
        release(to.x, to.y, keys);
    }
    std::vector<std::string> selected()
    {
        std::vector<std::string> names;
        for (DlgItem* i = dialog->items; i; i = i->next)
            if (isDlgItemSelected(i))
                names.push_back(i->name ? i->name : "");
        return names;
    }
    // The four numbers are x, y, width and height, not the edges a RECT holds.
    static std::vector<short> rectOf(const DlgItem* i) { return {i->rect[0], i->rect[1], i->rect[2], i->rect[3]}; }
    static RECT controlRect(const DlgItem* i)
    {
        RECT r;
        GetWindowRect(i->window, &r);
        // The RECT is converted as two points, from screen to the parent's client coordinates.
        MapWindowPoints(nullptr, GetParent(i->window), (POINT*)&r, 2);
        return r;
    }
    std::vector<std::string> order()
    {
        std::vector<std::string> names;
        for (DlgItem* i = dialog->items; i; i = i->next)
            names.push_back(i->name ? i->name : "");
        return names;
    }

    SheetDialog* dialog = nullptr;
    HWND dlg = nullptr;
};
