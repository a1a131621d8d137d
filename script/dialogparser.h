// The `dialog` statement: a result variable, a title, then control statements with
// their option words (and if/elseif/else/endif around them) up to `end`, parsed into a
// ScriptDialog that is then shown modally. The script waits for the dialog; OK stores 1
// in the result variable, Cancel 0 and a script button its expression's value.
#pragma once
#include <string>

struct ScriptControl;
struct ScriptDialog;
struct Sheet;
struct SymbolTable;

class DialogParser {
public:
    DialogParser(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer, int capacity);
    ~DialogParser();
    DialogParser(const DialogParser&) = delete;
    DialogParser& operator=(const DialogParser&) = delete;

    // Parses the block, shows the dialog and frees it. The position after `end`, or null
    // after one report (a parse error, a layout failure, or a result variable that could
    // not be set); nothing is shown when parsing fails.
    const char* runDialogStatement();
    // The dialog as parsed so far (for the statement's tests); owned by the parser.
    const ScriptDialog* dialog() const { return dialog_; }

private:
    // Handles an option word (code) and sets *handled; false after a report.
    bool applyDialogOption(int code, bool* handled);
    // Parses one control statement (code, the word in the buffer), or a conditional
    // block for `if`; false after a report.
    bool addDialogControl(int code);
    // Reads options and controls up to else, elseif, endif or the end of the text; the
    // code that stopped it in *stop. `end` gives "Missing endif inside dialog".
    bool readBranch(int* stop);
    bool readConditional();
    // Copies raw text up to one of the terminators into the buffer; false after a report.
    bool scan(const char* terminators, char* found = nullptr);
    // The buffer expanded and unquoted (a label).
    bool expandLabel();
    bool readEntries(ScriptControl* control, bool numbered);
    void clearPending();

    SymbolTable* table_;
    Sheet* source_;
    Sheet* destination_;
    const char* pos_;
    char* buffer_;
    int capacity_;
    ScriptDialog* dialog_ = nullptr;
    // Pending options of the next control.
    std::string changeExp_;
    bool hasChangeExp_ = false;
    int width_ = 0, height_ = 0;
    short minSelections_ = 0, maxSelections_ = 0;
    unsigned flags_ = 0;
};

// The statement handler of `dialog`.
const char* executeDialog(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                          int capacity);
