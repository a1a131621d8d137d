// Answers the installer's modal and progress dialogs and its message boxes as they open
// on this thread (the main dialog is the test's own to drive): each
// window is shown once to a handler, which acts on it by posting the messages a user's
// clicks would send. Every window seen is recorded as "caption: text" (the text of a
// message box; empty for a dialog).
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class SetupAnswerer {
public:
    using Handler = std::function<void(HWND window, const std::string& caption, const std::string& text)>;
    explicit SetupAnswerer(Handler handler);
    ~SetupAnswerer();
    SetupAnswerer(const SetupAnswerer&) = delete;
    SetupAnswerer& operator=(const SetupAnswerer&) = delete;

    const std::vector<std::string>& seen() const { return seen_; }
    std::string describe() const;
    // Whether a window whose record holds `part` was seen.
    bool saw(const std::string& part) const;

    // Internal: called by the hook.
    void activated(HWND window);

private:
    Handler handler_;
    HHOOK hook_;
    std::vector<std::string> seen_;
};

// Posts a click of the dialog's button.
void pressButton(HWND dialog, int id);
// The text of a window.
std::string windowText(HWND window);
