// The running program with the sample game system and one character sheet of the
// field-commit fixtures open, in a settings store of the test's own; helpers that find
// fields by name, type into them and move the focus on as a user does.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lang/exprapi.h"
#include "lang/valuetext.h"
#include "model/sheet.h"
#include "model/undostack.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/frame/openfile.h"
#include "windows/frame/startup.h"
#include "windows/frame/throttle.h"
#include "windows/sheets/charsheetwindow.h"

class SheetFixture : public testing::Test {
protected:
    static std::string samplesPath()
    {
        const char* root = getenv("RW_SOURCE_DIR");
        return joinPath(root ? root : ".", "samples");
    }
    static void writeSetting(const char* section, const char* name, const char* value)
    {
        HKEY key = openSettingsKey();
        writeSettingString(key, section, name, value);
        closeSettingsKey(key);
    }

    void SetUp() override
    {
        savedPrefs = appPreferences;
        writeSetting("wright", "Source Directory", samplesPath().c_str());
        writeSetting("Data Sheets", "datasheet0", "Glasswater\\glasswater.cds");
        writeSetting("Preferences", "showTipWindow", "0");
        writeSetting("Shortcuts", "Show", "0");
        writeSetting("wright", "screenPos", "10 20 900 700");
        frame = startApplication(appInstance(), "", SW_SHOWNORMAL);
        pumpMessages();
        ASSERT_NE(frame, nullptr);
        appState.applicationActive = 1;
        throttleState = ThrottleState();
    }
    void TearDown() override
    {
        while (appState.mdiClient && IsWindow(appState.mdiClient)) {
            HWND child = GetWindow(appState.mdiClient, GW_CHILD);
            if (!child)
                break;
            SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)child, 0);
        }
        if (appState.frameWindow && IsWindow(appState.frameWindow))
            DestroyWindow(appState.frameWindow);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        pumpMessages();
        throttleState = ThrottleState();
        appPreferences = savedPrefs;
    }

    HWND open(const std::string& path)
    {
        HWND window = nullptr;
        std::string copy = path;
        openFileByType(appState.frameWindow, copy, nullptr, &window, false);
        pumpMessages();
        return window;
    }
    // A copy of a fixture in the sandbox, so that saving it touches nothing in the tree.
    std::string copyFixture(const char* name)
    {
        std::string bytes = readWholeFile(fixturePath("fieldcommit", name));
        sandbox.folder().write(name, bytes);
        return sandbox.folder().file(name);
    }
    HWND openFields()
    {
        window = open(copyFixture("fields.chr"));
        sheet = window ? getWindowSheet(window) : nullptr;
        return window;
    }

    DlgItem* field(const char* name, int dialog = 0) { return findDlgItemByName(&sheet->dialogs[dialog], name); }
    static std::string shown(const DlgItem* item)
    {
        char text[300] = "";
        GetWindowTextA(item->window, text, sizeof text);
        return text;
    }
    std::string value(const char* expression)
    {
        ExprValue result{};
        if (parseExp(sheet->symbols, expression, &result) != 0)
            return "<error>";
        std::string text;
        formatValueString(result, text);
        freeValue(result);
        return text;
    }
    // Types into the field and moves the focus to another field, which commits it.
    void enter(const char* name, const char* text)
    {
        DlgItem* item = field(name);
        ASSERT_NE(item, nullptr) << name;
        typeInto(item->window, text);
        leave(item);
    }
    void leave(DlgItem* item)
    {
        DlgItem* other = field(item == field("Words") ? "Base" : "Words");
        SetFocus(other->window);
    }
    // The fields whose script runs were requested since the last call, in order; the
    // requests are taken out unhandled and the throttle is idle again.
    std::vector<DlgItem*> takeScriptRequests()
    {
        std::vector<DlgItem*> items;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, kMsgRunDlgItemScript, kMsgRunDlgItemScript, PM_REMOVE))
            items.push_back(reinterpret_cast<DlgItem*>(msg.lParam));
        while (!throttleState.waiting.empty()) {
            items.push_back(reinterpret_cast<DlgItem*>(throttleState.waiting.front().lParam));
            throttleState.waiting.pop_front();
        }
        throttleState.pending = 0;
        throttleState.lastTarget = nullptr;
        return items;
    }
    int undoEntries() const { return sheet->undoStack ? sheet->undoStack->size() : 0; }

    SettingsSandbox sandbox;
    AppPreferences savedPrefs;
    HWND frame = nullptr;
    HWND window = nullptr;
    Sheet* sheet = nullptr;
};
