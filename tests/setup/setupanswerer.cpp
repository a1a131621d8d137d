/*
 * Watches the current thread for dialogs through a CBT hook and hands each newly activated one to
 * a handler. The hook procedure takes no context, so it finds the live answerer through a
 * file-level pointer that the constructor sets and the destructor clears; only one answerer may
 * exist at a time. A window is marked with a property, recorded, and then passed to the handler.
 */
#include "setupanswerer.h"

namespace {

SetupAnswerer* current = nullptr;
HHOOK currentHook = nullptr;
const char kSeenProp[] = "RwSetupAnswered";

LRESULT CALLBACK cbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && current) {
        HWND w = reinterpret_cast<HWND>(wParam);
        char cls[32] = "";
        GetClassNameA(w, cls, sizeof cls);
        if (lstrcmpA(cls, "#32770") == 0 && GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId())
            current->activated(w);
    }
    return CallNextHookEx(currentHook, code, wParam, lParam);
}

}   // namespace

std::string windowText(HWND window)
{
    char text[2048] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

void pressButton(HWND dialog, int id)
{
    // Posted, not sent: the click is handled by the dialog's own message loop after the hook has
    // returned.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

SetupAnswerer::SetupAnswerer(Handler handler) : handler_(std::move(handler))
{
    hook_ = SetWindowsHookExA(WH_CBT, cbtHook, nullptr, GetCurrentThreadId());
    current = this;
    currentHook = hook_;
}

SetupAnswerer::~SetupAnswerer()
{
    UnhookWindowsHookEx(hook_);
    current = nullptr;
    currentHook = nullptr;
}

void SetupAnswerer::activated(HWND window)
{
    // A window is activated again when a box above it closes; it is answered once.
    if (GetPropA(window, kSeenProp))
        return;
    // Marked before the handler runs, so an activation during the handler is not answered again.
    SetPropA(window, kSeenProp, reinterpret_cast<HANDLE>(1));
    HWND message = GetDlgItem(window, 0xFFFF);
    std::string caption = windowText(window);
    std::string text = message ? windowText(message) : std::string();
    seen_.push_back(caption + ": " + text);

    handler_(window, caption, text);
}

std::string SetupAnswerer::describe() const
{
    std::string d;
    for (const std::string& s : seen_)
        d += "  " + s + "\n";
    return d;
}

bool SetupAnswerer::saw(const std::string& part) const
{
    for (const std::string& s : seen_)
        if (s.find(part) != std::string::npos)
            return true;
    return false;
}
