// File New: the New File dialog, which asks for the kind of document, the game system and
// the template, and the command that makes the new document from the answer.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "services/basedialog.h"

// New-file kinds; the dialog's radio button of a kind has the id 100 + kind.
enum : int {
    NEW_CHARSHEET = 1,
    NEW_TEMPLATE = 2,
    NEW_PRINT_TEMPLATE = 3,
    NEW_DATASHEET = 4,   // a macro data sheet
    NEW_TEXT = 5,
    NEW_BINARY_DATASHEET = 6,
    NEW_GROUP = 9,
};

// What File New starts from and, after OK, what the user chose.
struct NewFileRequest {
    NewFileRequest(int kind, const char* gameSystem, const char* templatePath);
    std::string templatePath;
    char gameSystem[24] = "";
    bool useDefaults = false;   // neither a game system nor a template given: start from the settings
    int kind = -1;              // -1: the user chooses
    bool kindFixed = false;     // the file-type buttons are disabled
};

class NewFileDlg : public BaseDialog {
public:
    NewFileDlg(NewFileRequest& request, HWND owner);
    INT_PTR onInitDialog() override;
    // The kind buttons apply their kind; the list shows the selected template's
    // description and OK on a double click; the game system refills the list. OK stores
    // the choice in the request.
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;
    int kind() const { return kind_; }

private:
    void applyKind(int kind);
    void fillTemplates();
    void showDescription();
    void accept();

    NewFileRequest& request_;
    int kind_ = NEW_CHARSHEET;
    int filledKind_ = -1;
    std::string startTemplate_;
};

// Runs the dialog over the owner: IDOK with the request holding the choice and `kind`
// the chosen kind, IDCANCEL, or -1 when it cannot be created.
INT_PTR runNewFileDialog(HWND owner, NewFileRequest& request, int* kind);

// File New with the Shortcuts pane's arguments (a file-type word, a game system, a
// template; none from the menu): asks what the arguments leave open, then makes the
// document. Kinds whose window this version lacks are reported.
void newFileCommand(HWND frame, const std::vector<std::string>& arguments);
