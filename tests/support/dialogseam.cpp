#include "support/dialogseam.h"

#include <gtest/gtest.h>

#include "services/modaldialog.h"

namespace {

const char kMessageTemplate[] = "ShowMessageDlg";
DialogSeam* activeSeam = nullptr;

std::string controlText(HWND dlg, int id)
{
    HWND ctl = GetDlgItem(dlg, id);
    int n = GetWindowTextLengthA(ctl);
    std::string s(n + 1, '\0');
    n = GetWindowTextA(ctl, &s[0], n + 1);
    s.resize(n > 0 ? n : 0);
    return s;
}

std::string windowText(HWND w)
{
    int n = GetWindowTextLengthA(w);
    std::string s(n + 1, '\0');
    n = GetWindowTextA(w, &s[0], n + 1);
    s.resize(n > 0 ? n : 0);
    return s;
}

bool isMessage(const char* templateName) { return lstrcmpiA(templateName, kMessageTemplate) == 0; }

std::string describe(HWND dlg, const char* templateName)
{
    std::string d = std::string("dialog \"") + templateName + "\" titled \"" + windowText(dlg) + "\"";
    if (isMessage(templateName))
        d += " saying \"" + controlText(dlg, 100) + "\"";
    return d;
}

// Observer installed for the whole test program: hands dialogs to the active seam,
// and with no seam fails the test instead of blocking.
struct SeamObserver : ModalDialogObserver {
    void dialogStarted(HWND dlg, const char* templateName) override
    {
        if (activeSeam) {
            activeSeam->started(dlg, templateName);
            return;
        }
        ADD_FAILURE() << "unexpected " << describe(dlg, templateName) << " (no DialogSeam)";
        EndDialog(dlg, IDCANCEL);
    }
    void dialogStillOpen(HWND dlg, const char* templateName) override
    {
        if (activeSeam)
            activeSeam->stillOpen(dlg, templateName);
        else
            EndDialog(dlg, IDCANCEL);
    }
};

SeamObserver observer;

}   // namespace

void installDialogObserver() { setModalDialogObserver(&observer); }

DialogExpectation& DialogExpectation::setText(int id, const std::string& text)
{
    actions.push_back({Action::Text, id, text, 0, nullptr});
    return *this;
}
DialogExpectation& DialogExpectation::check(int id, bool on)
{
    actions.push_back({Action::Check, id, "", on ? 1 : 0, nullptr});
    return *this;
}
DialogExpectation& DialogExpectation::selectCombo(int id, const std::string& text)
{
    actions.push_back({Action::Combo, id, text, 0, nullptr});
    return *this;
}
DialogExpectation& DialogExpectation::selectList(int id, int index)
{
    actions.push_back({Action::List, id, "", index, nullptr});
    return *this;
}
DialogExpectation& DialogExpectation::inspect(std::function<void(HWND)> fn)
{
    actions.push_back({Action::Inspect, 0, "", 0, std::move(fn)});
    return *this;
}
DialogExpectation& DialogExpectation::press(int id)
{
    actions.push_back({Action::Press, id, "", 0, nullptr});
    return *this;
}
DialogExpectation& DialogExpectation::key(int vk)
{
    actions.push_back({Action::Key, 0, "", vk, nullptr});
    return *this;
}

DialogSeam::DialogSeam() : previous_(activeSeam) { activeSeam = this; }

DialogSeam::~DialogSeam()
{
    activeSeam = previous_;
    for (const auto& e : expected_)
        ADD_FAILURE() << "expected dialog never shown: "
                      << (e.messageText.empty() ? e.templateName : "message \"" + e.messageText + "\"");
}

DialogExpectation& DialogSeam::expect(const std::string& templateName)
{
    expected_.emplace_back();
    expected_.back().templateName = templateName;
    return expected_.back();
}

DialogExpectation& DialogSeam::expectMessage(const std::string& textPart)
{
    expected_.emplace_back();
    expected_.back().templateName = kMessageTemplate;
    expected_.back().messageText = textPart;
    return expected_.back();
}

void DialogSeam::started(HWND dlg, const char* templateName)
{
    dialogNames_.push_back(templateName);
    if (isMessage(templateName))
        seen_.push_back({controlText(dlg, 100), windowText(dlg)});

    bool matches = !expected_.empty() && lstrcmpiA(expected_.front().templateName.c_str(), templateName) == 0;
    if (matches && !expected_.front().messageText.empty())
        matches = controlText(dlg, 100).find(expected_.front().messageText) != std::string::npos;
    if (!matches) {
        ADD_FAILURE() << "unexpected " << describe(dlg, templateName)
                      << (expected_.empty() ? std::string(" (none expected)")
                                            : " (expected " + expected_.front().templateName +
                                                  (expected_.front().messageText.empty()
                                                       ? std::string()
                                                       : " \"" + expected_.front().messageText + "\"") +
                                                  ")");
        EndDialog(dlg, IDCANCEL);
        return;
    }
    DialogExpectation e = std::move(expected_.front());
    expected_.erase(expected_.begin());

    for (const auto& a : e.actions) {
        if (!IsWindow(dlg))
            break;
        HWND ctl = a.id ? GetDlgItem(dlg, a.id) : nullptr;
        switch (a.kind) {
        case DialogExpectation::Action::Text:
            SetWindowTextA(ctl, a.text.c_str());
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(a.id, EN_CHANGE), (LPARAM)ctl);
            break;
        case DialogExpectation::Action::Check:
            SendMessageA(ctl, BM_SETCHECK, a.value ? BST_CHECKED : BST_UNCHECKED, 0);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(a.id, BN_CLICKED), (LPARAM)ctl);
            break;
        case DialogExpectation::Action::Combo:
            SendMessageA(ctl, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)a.text.c_str());
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(a.id, CBN_SELCHANGE), (LPARAM)ctl);
            break;
        case DialogExpectation::Action::List:
            SendMessageA(ctl, LB_SETCURSEL, a.value, 0);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(a.id, LBN_SELCHANGE), (LPARAM)ctl);
            break;
        case DialogExpectation::Action::Inspect: a.fn(dlg); break;
        case DialogExpectation::Action::Press:
            if (ctl && !IsWindowEnabled(ctl))
                ADD_FAILURE() << "button " << a.id << " is disabled in " << describe(dlg, templateName);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(a.id, BN_CLICKED), (LPARAM)ctl);
            break;
        case DialogExpectation::Action::Key: {
            HWND focus = GetFocus();
            HWND target = focus ? focus : dlg;
            MSG m = {target, WM_KEYDOWN, (WPARAM)a.value, 0, 0, {0, 0}};
            if (!IsDialogMessageA(dlg, &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            break;
        }
        }
    }
    if (IsWindow(dlg))
        requestDialogCheck(dlg);
}

void DialogSeam::stillOpen(HWND dlg, const char* templateName)
{
    ADD_FAILURE() << describe(dlg, templateName) << " is still open after its actions";
    EndDialog(dlg, IDCANCEL);
}

void pumpMessages()
{
    // Bounded, so that a message that reposts itself cannot hang a test.
    MSG m;
    for (int i = 0; i < 10000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); i++) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}
