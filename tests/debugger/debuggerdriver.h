// Driving the debugger window in tests as a user would: a hidden window of the test
// posts itself a message that the debugger's stop loop dispatches; at each stop it
// records where the run stands and posts the debugger the command a function chooses
// (Go when it chooses nothing), so no run ever waits for a user. A timer ends a stop
// that nobody answers with Close, failing the test.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "model/sheet.h"
#include "resources/resource.h"
#include "script/scriptrun.h"
#include "windows/debugger/debuggerwindow.h"

// Where a run stood when the debugger stopped it.
struct DebugStop {
    std::string file;
    int line;     // 1-based
    int frames;   // frames below the current one
    std::string entry;
};

// A stop's answer: a debugger command id, or one of these.
constexpr int kPressF5 = -1;    // F5 typed into the source view (the accelerator)
constexpr int kPostQuit = -2;   // the program is told to quit
constexpr int kJustLook = -3;   // nothing: the stop's own code does the rest

class DebugDriver {
public:
    explicit DebugDriver(std::function<int(const DebugStop&)> choose = nullptr) : choose_(std::move(choose))
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "RWDebugDriver";
        RegisterClassA(&wc);
        window_ = CreateWindowA("RWDebugDriver", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        PostMessageA(window_, WM_USER, 0, 0);
        SetTimer(window_, 1, 10000, nullptr);
    }
    ~DebugDriver()
    {
        done_ = true;
        KillTimer(window_, 1);
        MSG msg;
        while (PeekMessageA(&msg, window_, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {   // it ignores the filter; it is not ours to take
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
        }
        DestroyWindow(window_);
    }
    DebugDriver(const DebugDriver&) = delete;
    DebugDriver& operator=(const DebugDriver&) = delete;

    const std::vector<DebugStop>& stops() const { return stops_; }
    std::vector<int> lines() const
    {
        std::vector<int> out;
        for (const DebugStop& s : stops_)
            out.push_back(s.line);
        return out;
    }
    // Runs at each stop before the command is posted (reading the window...).
    std::function<void(DebuggerDlg&)> atStop;

private:
    static LRESULT CALLBACK proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<DebugDriver*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self && msg == WM_USER) {
            self->look();
            return 0;
        }
        if (self && msg == WM_TIMER) {
            DebuggerDlg* d = debuggerInstance();
            if (d && d->isStopped()) {
                ADD_FAILURE() << "the debugger stayed stopped";
                PostMessageA(d->window(), WM_COMMAND, IDCANCEL, 0);
            }
            return 0;
        }
        return DefWindowProcA(window, msg, wParam, lParam);
    }

    void look()
    {
        if (done_)
            return;
        DebuggerDlg* d = debuggerInstance();
        if (!d || !d->isStopped()) {
            PostMessageA(window_, WM_USER, 0, 0);
            return;
        }
        const DebugFrame& f = d->currentFrame();
        DebugStop stop{f.file, f.line + 1, d->frameCount(), f.entry};
        stops_.push_back(stop);
        if (atStop)
            atStop(*d);
        int command = choose_ ? choose_(stop) : IDC_DBG_GO;
        if (command == 0)
            command = IDC_DBG_GO;
        if (command == kPressF5) {
            HWND view = GetDlgItem(d->window(), IDC_DBG_SOURCE);
            PostMessageA(view, WM_KEYDOWN, VK_F5, 0);
            PostMessageA(view, WM_KEYUP, VK_F5, 0xC0000001);
        } else if (command == kPostQuit) {
            // The quit message comes only from an empty queue: no more looks.
            PostQuitMessage(7);
            return;
        } else if (command != kJustLook) {
            PostMessageA(d->window(), WM_COMMAND, static_cast<WPARAM>(command), 0);
        }
        PostMessageA(window_, WM_USER, 0, 0);
    }

    std::function<int(const DebugStop&)> choose_;
    std::vector<DebugStop> stops_;
    HWND window_ = nullptr;
    bool done_ = false;
};

// A fresh sheet, freed with everything it owns.
struct DebugSheet {
    Sheet* sheet = nullptr;
    explicit DebugSheet(const char* name = "test.chr")
    {
        sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        initNewSheet(sheet);
        snprintf(sheet->name, sizeof sheet->name, "%s", name);
    }
    ~DebugSheet() { freeSheet(sheet); }
    DebugSheet(const DebugSheet&) = delete;
    DebugSheet& operator=(const DebugSheet&) = delete;
    operator Sheet*() const { return sheet; }
};

// Runs the text as an item-less script of the sheet under the name test.scp; 1 on success.
inline int runScript(Sheet* sheet, const std::string& text, const char* name = "test.scp")
{
    return executeScriptText(sheet, nullptr, name, text.c_str(), text.c_str(), 1, nullptr);
}
