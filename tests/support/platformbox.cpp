#include "support/platformbox.h"

namespace {

const char kAnsweredProp[] = "RwTestAnswered";
// The answerer in use; tests show boxes on one thread at a time.
PlatformBoxAnswer* current = nullptr;
HHOOK currentHook = nullptr;

std::string windowText(HWND w)
{
    int n = GetWindowTextLengthA(w);
    std::string s(n + 1, '\0');
    n = GetWindowTextA(w, &s[0], n + 1);
    s.resize(n > 0 ? n : 0);
    return s;
}

// The message text is the box's static control with id 0xFFFF; any non-empty static
// text serves when the platform numbers it otherwise.
std::string boxText(HWND box)
{
    if (HWND text = GetDlgItem(box, 0xFFFF))
        return windowText(text);
    std::string found;
    for (HWND c = GetWindow(box, GW_CHILD); c && found.empty(); c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[32] = "";
        GetClassNameA(c, cls, sizeof cls);
        if (lstrcmpiA(cls, "Static") == 0)
            found = windowText(c);
    }
    return found;
}

LRESULT CALLBACK cbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && current) {
        char cls[32] = "";
        GetClassNameA(reinterpret_cast<HWND>(wParam), cls, sizeof cls);
        // Wine may report activations of other processes' windows (another test
        // program's progress dialog); only boxes of this thread are ours.
        DWORD owner = GetWindowThreadProcessId(reinterpret_cast<HWND>(wParam), nullptr);
        if (lstrcmpA(cls, "#32770") == 0 && owner == GetCurrentThreadId())
            current->activated(reinterpret_cast<HWND>(wParam));
    }
    return CallNextHookEx(currentHook, code, wParam, lParam);
}

}   // namespace

PlatformBoxAnswer::PlatformBoxAnswer(int button) : button_(button)
{
    hook_ = SetWindowsHookExA(WH_CBT, cbtHook, nullptr, GetCurrentThreadId());
    current = this;
    currentHook = hook_;
}

PlatformBoxAnswer::~PlatformBoxAnswer()
{
    UnhookWindowsHookEx(hook_);
    current = nullptr;
    currentHook = nullptr;
}

void PlatformBoxAnswer::activated(HWND box)
{
    // A box is activated again when it regains the focus; answer it once. The mark
    // goes with the window, so a later box that reuses its handle is answered too.
    if (GetPropA(box, kAnsweredProp))
        return;
    SetPropA(box, kAnsweredProp, reinterpret_cast<HANDLE>(1));
    seen_.push_back({windowText(box), boxText(box)});
    PostMessageA(box, WM_COMMAND, button_, 0);
}

std::string PlatformBoxAnswer::describe() const
{
    std::string d;
    for (const PlatformBox& b : seen_)
        d += "box \"" + b.title + "\": \"" + b.text + "\"\n";
    return d;
}
