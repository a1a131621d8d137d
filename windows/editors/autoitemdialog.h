// The editor of one automatic-items entry ("Automatic Item"): a list of every kind of
// entry (the directives, an item reference, any other '?' text) and, beside it, a panel
// of fields for the chosen kind. The entry is read into the panel's fields and, on OK,
// written back from them once they pass their checks.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "services/basedialog.h"

// One kind of entry: its panel template, directive word and the name the list shows.
class AutoItemDirective {
public:
    AutoItemDirective(const char* panel, const char* directive, const char* displayName);
    virtual ~AutoItemDirective() = default;

    // The entry text from the panel's fields; false with the reason in `error` (empty
    // for the plain "not correctly formatted") when a field is not acceptable.
    virtual bool makeText(HWND panel, std::string& text, std::string& error);
    // Whether this kind edits the text: the word before the first ':' begins the
    // directive word, or a text without ':' is the word itself (case ignored).
    virtual bool accepts(const std::string& text);
    // A command of the panel's controls; true when handled.
    virtual bool command(HWND panel, int id, WPARAM wParam, LPARAM lParam);
    // Puts the parts of the text into the panel's fields.
    virtual void fillPanel(HWND panel, const std::string& text);
    // The list panels: the current list entry into the entry fields.
    virtual void showEntry(HWND panel);

    std::string panel;
    std::string directive;
    std::string displayName;
    GameSystem* gameSystem = nullptr;
};

class AutoItemDlg : public BaseDialog {
public:
    AutoItemDlg(HWND owner, GameSystem* gameSystem);
    ~AutoItemDlg() override;

    // Edits a copy of the text; IDOK with the text replaced, or IDCANCEL.
    INT_PTR run(std::string& text);
    // Replaces the fields beside the list with those of the panel template; nothing
    // when that panel is shown already.
    void showPanel(const char* templateName);

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;

private:
    void clearPanel();

    GameSystem* gameSystem_;
    std::string text_;
    std::vector<std::unique_ptr<AutoItemDirective>> rows_;   // the generic one last
    AutoItemDirective* selected_ = nullptr;
    std::string panelName_;
    std::vector<HWND> panelWindows_;
};

// AutoItemDlg over the owner: IDOK with `text` replaced by the edited entry.
INT_PTR runAutoItemDialog(HWND owner, GameSystem* gameSystem, std::string& text);
