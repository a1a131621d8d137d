/*
 * Turns a `dialog` block into a ScriptDialog and then shows it. runDialogStatement reads token
 * after token and tries a word first as an option with applyDialogOption, then as a control with
 * addDialogControl. An `if` goes on to readConditional, whose readBranch makes the same two calls,
 * so conditional blocks nest by recursion. The methods share pos_, which is null after a failed
 * read, and one work buffer, which the next read overwrites. Option words gather in the pending
 * members until the next control takes them over. The runner is called only once the block has
 * been parsed up to `end`.
 */
#include "script/dialogparser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lang/exprapi.h"
#include "model/sheet.h"
#include "script/debughooks.h"
#include "script/dispatcher.h"
#include "script/scriptdialog.h"
#include "script/scriptexpand.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"
#include "services/appstate.h"
#include "services/messages.h"

namespace {

// Limits the raw text of a condition, terminator included; the expansion that follows may use the
// whole work buffer.
constexpr int kConditionCapacity = 1024;

// `end` is not among these codes, because readBranch answers it with an error of its own.
bool isBranchEnd(int code)
{
    return code == CMD_ELSE || code == CMD_ELSEIF || code == CMD_ENDIF || code == TOKEN_END_OF_TEXT;
}

// Digits and minus signs pass, so "12" and "-3" are numbers, while "1.5", "+2" and a text with a
// blank in it are not.
bool isComboNumber(const char* text)
{
    for (const char* p = text; *p; p++)
        if (!(*p >= '0' && *p <= '9') && *p != '-')
            return false;
    return true;
}

}   // namespace

DialogParser::DialogParser(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                           int capacity)
    : table_(table), source_(source), destination_(destination), pos_(pos), buffer_(buffer), capacity_(capacity)
{
}

// Every return of runDialogStatement, the early ones after an error included, leaves the freeing
// of the dialog to this destructor.
DialogParser::~DialogParser() { freeScriptDialog(dialog_); }

// Runs before the first control and again once a control has copied the options, so an option word
// counts for one control and not for those after it.
void DialogParser::clearPending()
{
    changeExp_.clear();
    hasChangeExp_ = false;
    width_ = height_ = 0;
    minSelections_ = maxSelections_ = 0;
    flags_ = 0;
}

// On failure pos_ itself becomes null, so the caller has to return at once instead of reading on.
bool DialogParser::scan(const char* terminators, char* found)
{
    pos_ = scanToTerminator(pos_, buffer_, capacity_, terminators, found);
    return pos_ != nullptr;
}

// Expansion comes before unquoting, so a quote that expansion puts at the very start is taken as
// the opening one.
bool DialogParser::expandLabel()
{
    return expandScriptText(table_, source_, destination_, buffer_, capacity_) && unquoteName(buffer_);
}

const char* DialogParser::runDialogStatement()
{
    closeUserProgress();
    scriptRun.canceledValue = false;
    // The name needs storage of its own: scanning the title overwrites the work buffer before
    // there is a dialog to hold the name.
    char resultName[64];
    pos_ = scanToTerminator(pos_, resultName, sizeof resultName, ",");
    if (!pos_ || !scan(";") || !expandLabel())
        return nullptr;
    dialog_ = newScriptDialog(buffer_, destination_, table_);
    if (!dialog_) {
        reportScriptError("Insufficient memory.");
        return nullptr;
    }
    snprintf(dialog_->resultName, sizeof dialog_->resultName, "%s", resultName);
    // Points at the sheet's own text, not at a copy; an empty help name counts as none.
    dialog_->helpFile = destination_ && destination_->help[0] ? destination_->help : nullptr;
    clearPending();
    for (;;) {
        int code = 0;
        pos_ = readToken(pos_, buffer_, capacity_, &code);
        if (!pos_)
            return nullptr;
        if (code == CMD_END)
            break;
        if (code == TOKEN_SEMICOLON)
            continue;
        if (code == TOKEN_END_OF_TEXT) {
            reportScriptError("Premature end of script");
            return nullptr;
        }
        bool handled = false;
        // A true result with `handled` false means that the word is no option, so it must be a
        // control or an `if`.
        if (!applyDialogOption(code, &handled))
            return nullptr;
        if (!handled && !addDialogControl(code))
            return nullptr;
    }
    // The user answers with the arrow, whatever the script had shown before.
    const int busy = waitCursorCount();
    // The count can be above one, so it is taken down level by level, and the same number is put
    // back after the dialog; otherwise the outer users of the wait cursor would find their count
    // changed.
    for (int i = 0; i < busy; i++)
        setWaitCursor(0);
    HWND owner = destination_ && destination_->window ? destination_->window : appState.frameWindow;
    const int result = scriptDialogRunner ? scriptDialogRunner(owner, dialog_) : 0;
    for (int i = 0; i < busy; i++)
        setWaitCursor(1);
    // A result of 0, which is also what a missing runner gives, returns null and thereby ends the
    // running of the script.
    return result ? pos_ : nullptr;
}

bool DialogParser::applyDialogOption(int code, bool* handled)
{
    *handled = true;
    switch (code) {
    case CMD_CHANGEEXP:
        if (!scan(";") || !expandScriptText(table_, source_, destination_, buffer_, capacity_))
            return false;
        changeExp_ = buffer_;
        hasChangeExp_ = true;
        return true;
    case CMD_CTRLSIZE:
    case CMD_NUMSELECTIONS:
    case CMD_DIALOGSIZE: {
        // Looked up from the code because scan replaces the word in the buffer, and the error
        // message still needs it.
        const char* word = scriptCommandWord(code);
        if (!scan(";") || !expandScriptText(table_, source_, destination_, buffer_, capacity_))
            return false;
        int a = 0, b = 0;
        // Both numbers are required: "100,40" gives a = 100 and b = 40, while "100" converts only
        // one and is refused.
        if (sscanf(buffer_, "%d,%d", &a, &b) != 2) {
            reportScriptError("Missing argument for %s.", word);
            return false;
        }
        if (code == CMD_CTRLSIZE) {
            width_ = a;
            height_ = b;
        } else if (code == CMD_NUMSELECTIONS) {
            minSelections_ = static_cast<short>(a);
            maxSelections_ = static_cast<short>(b);
        } else {
            // The smallest size belongs to the dialog itself, so it is stored at once and
            // clearPending does not touch it.
            dialog_->minWidth = a;
            dialog_->minHeight = b;
        }
        return true;
    }
    case CMD_KEEPNEXT:
    case CMD_RDONLY:
    case CMD_UPDOWNBUTTONS: {
        // Flag words add up, so two of them before a control set both bits. The semicolon after
        // such a word may be left out.
        flags_ |= code == CMD_KEEPNEXT ? SCTL_KEEP_NEXT : code == CMD_RDONLY ? SCTL_READ_ONLY : SCTL_UPDOWN_BUTTONS;
        pos_ = skipScriptSpace(pos_);
        if (*pos_ == ';')
            pos_++;
        return true;
    }
    default: *handled = false; return true;
    }
}

// Entries are unquoted but not expanded. With `numbered`, texts and values alternate: for
// "Red",1,"Blue",2; the first pass stores Red with 1 and goes on because a comma follows the 1,
// and the second stores Blue with 2 and ends at the semicolon.
bool DialogParser::readEntries(ScriptControl* control, bool numbered)
{
    for (;;) {
        char found = 0;
        if (!scan(",;", &found) || !unquoteName(buffer_))
            return false;
        // Copied out because reading the value reuses the buffer.
        std::string text = buffer_;
        int value = 0;
        if (numbered) {
            char valueFound = 0;
            if (found != ',' || !scan(",;", &valueFound))
                buffer_[0] = 'x';   // a missing value is no number
            if (!isComboNumber(buffer_)) {
                showMessage("Value for combobox entry %s must be number", text.c_str());
                return false;
            }
            value = atoi(buffer_);
            // The terminator behind the value, not the one behind the text, decides whether
            // another entry follows.
            found = valueFound;
        }
        if (!appendScriptEntry(control, text.c_str(), value)) {
            reportScriptError("Insufficient memory.");
            return false;
        }
        if (found == ';')
            return true;
    }
}

bool DialogParser::addDialogControl(int code)
{
    // Pending options stay in place here, so options written before an `if` go to the first
    // control read after them, inside the block or behind it.
    if (code == CMD_IF)
        return readConditional();
    switch (code) {
    case CMD_BUTTON:
    case CMD_DEFBUTTON:
    case CMD_HELPBUTTON:
    case CMD_CHECKBOX:
    case CMD_EDITTEXT:
    case CMD_NUMBER:
    case CMD_COMBOBOX:
    case CMD_DROPDOWN:
    case CMD_EDITCOMBO:
    case CMD_LISTBOX:
    case CMD_TREELIST:
    case CMD_MATCHLIST:
    case CMD_MATCHBOX:
    case CMD_DISPLAYEXP:
    case CMD_KEYWORD:
    case CMD_TEXT: break;
    default: reportScriptError("Unknown token found in dialog: %s", buffer_); return false;
    }
    const bool isButton = code == CMD_BUTTON || code == CMD_DEFBUTTON || code == CMD_HELPBUTTON;
    // The three button words share one control kind; the default and help buttons differ from a
    // plain one by a flag set below.
    ScriptControl* control = appendScriptControl(dialog_, isButton ? CMD_BUTTON : code);
    if (!control) {
        reportScriptError("Insufficient memory.");
        return false;
    }
    control->flags = flags_;
    control->sizeWidth = width_;
    control->sizeHeight = height_;
    control->minSelections = minSelections_;
    control->maxSelections = maxSelections_;
    // `stored` remembers a failed copy while parsing goes on, so that lack of memory is reported
    // once at the end. hasChangeExp_ tells an empty expression from none at all.
    bool stored = !hasChangeExp_ || replaceOwnedText(&control->changeExp, changeExp_.c_str());
    clearPending();
    // Reads a raw argument that must end with ','.
    auto commaArgument = [this](char** field) {
        char found = 0;
        if (!scan(",;", &found))
            return false;
        if (found != ',') {
            reportScriptError("Comma missing in command.");
            return false;
        }
        if (!replaceOwnedText(field, buffer_)) {
            reportScriptError("Insufficient memory.");
            return false;
        }
        return true;
    };
    // Reads a text that is shown to the user. False means that reading or expanding failed; a
    // failed copy is noted in `stored` instead.
    auto label = [this, &stored](char** field, const char* terminators, char* found) {
        if (!scan(terminators, found) || !expandLabel())
            return false;
        stored = stored && replaceOwnedText(field, buffer_);
        return true;
    };
    bool ok = true;
    switch (code) {
    case CMD_BUTTON:
    case CMD_DEFBUTTON:
    case CMD_HELPBUTTON:
        if (code == CMD_DEFBUTTON)
            control->flags |= SCTL_DEFAULT_BUTTON;
        if (code == CMD_HELPBUTTON)
            control->flags |= SCTL_HELP_BUTTON;
        // The value of a help button loses its quotes, while that of the other buttons keeps them,
        // since it is evaluated later as an expression.
        ok = scan(",") && expandScriptText(table_, source_, destination_, buffer_, capacity_) &&
             (code != CMD_HELPBUTTON || unquoteName(buffer_));
        stored = stored && (!ok || replaceOwnedText(&control->valueText, buffer_));
        ok = ok && label(&control->prompt, ";", nullptr);
        break;
    case CMD_CHECKBOX:
    case CMD_EDITTEXT:
    case CMD_NUMBER: ok = commaArgument(&control->name) && label(&control->prompt, ";", nullptr); break;
    case CMD_COMBOBOX:
    case CMD_DROPDOWN:
    case CMD_EDITCOMBO:
    case CMD_LISTBOX:
    case CMD_TREELIST:
    case CMD_MATCHLIST: {
        char found = 0;
        if (code != CMD_MATCHLIST)
            ok = commaArgument(&control->name);
        else
            stored = replaceOwnedText(&control->name, "") && stored;
        ok = ok && label(&control->prompt, ",;", &found);
        // A comma after the prompt announces entries, a semicolon a list without any. Only the
        // combobox pairs its entries with numbers.
        if (ok && found == ',')
            ok = readEntries(control, code == CMD_COMBOBOX);
        break;
    }
    case CMD_MATCHBOX:
        ok = commaArgument(&control->name) && commaArgument(&control->valueText) &&
             label(&control->prompt, ";", nullptr);
        break;
    default:
        ok = label(&control->prompt, ";", nullptr);
        if (ok && code == CMD_KEYWORD)
            dialog_->helpKeyword = control->prompt;
        break;
    }
    if (ok && !stored) {
        reportScriptError("Insufficient memory.");
        return false;
    }
    return ok;
}

// An inner `if` is read by addDialogControl up to and including its own endif, so a branch end
// seen here belongs to the block being read.
bool DialogParser::readBranch(int* stop)
{
    for (;;) {
        int code = 0;
        pos_ = readToken(pos_, buffer_, capacity_, &code);
        if (!pos_)
            return false;
        if (isBranchEnd(code)) {
            *stop = code;
            return true;
        }
        if (code == CMD_END) {
            reportScriptError("Missing endif inside dialog");
            return false;
        }
        if (code == TOKEN_SEMICOLON)
            continue;
        bool handled = false;
        if (!applyDialogOption(code, &handled))
            return false;
        if (!handled && !addDialogControl(code))
            return false;
    }
}

// Each turn of the loop handles one condition. For if (0) ... elseif (1) ... else ... endif the
// first turn skips to the elseif and continues, the second reads that branch and then skips the
// else branch up to endif.
bool DialogParser::readConditional()
{
    for (;;) {
        pos_ = readParenExpression(pos_, buffer_, std::min(capacity_, kConditionCapacity));
        if (!pos_ || !expandScriptText(table_, source_, destination_, buffer_, capacity_))
            return false;
        ExprValue value{};
        // The parser returns 0 on success, and the value must be freed once its truth is known.
        if (parseItemExp(table_, scriptPosition.item, nullptr, buffer_, &value) != 0) {
            reportScriptError("Error in if expression: %s", buffer_);
            return false;
        }
        const bool truth = isScriptTrue(value);
        freeValue(value);
        int stop = 0;
        if (truth) {
            if (!readBranch(&stop))
                return false;
            // One branch has been taken, so the rest are passed over; the condition of an elseif
            // is read to get behind it but not evaluated.
            while (stop == CMD_ELSEIF || stop == CMD_ELSE) {
                if (stop == CMD_ELSEIF && !(pos_ = readParenExpression(pos_, buffer_, kConditionCapacity)))
                    return false;
                if (!(pos_ = skipToBranchEnd(pos_, buffer_, capacity_, &stop)))
                    return false;
            }
        } else {
            if (!(pos_ = skipToBranchEnd(pos_, buffer_, capacity_, &stop)))
                return false;
            traceScriptLine(scriptPosition.file, scriptPosition.line);
            if (stop == CMD_ELSEIF)
                continue;
            // After the else branch only endif is accepted below; a further else or elseif ends in
            // the error.
            if (stop == CMD_ELSE && !readBranch(&stop))
                return false;
        }
        if (stop != CMD_ENDIF) {
            reportScriptError("Missing endif inside dialog");
            return false;
        }
        return true;
    }
}

const char* executeDialog(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                          int capacity)
{
    DialogParser parser(table, source, destination, pos, buffer, capacity);
    return parser.runDialogStatement();
}
