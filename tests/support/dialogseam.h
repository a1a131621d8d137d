// Answers the program's modal dialogs and message boxes in tests.
//
// A test states the dialogs it expects, in order, with what to do in each:
//
//     DialogSeam seam;
//     seam.expectMessage("Insufficient memory.").press(IDOK);
//     seam.expect("SomeDlg").setText(101, "abc").check(102).press(IDOK);
//     ... code that shows them ...
//     EXPECT_EQ(seam.messages()[0].title, "Error");
//
// The real dialog is created and its real procedure runs; once it has initialised, the
// actions are applied to its controls and the last one ends it as a user would. A dialog
// nobody expected fails the test with its text and is cancelled, so nothing blocks.
// Expectations left over when the seam is destroyed fail the test too.
//
// Property sheets (PropertySheetA) are answered the same way:
//
//     seam.expectPropertySheet("Caption").setText(101, "abc").selectTab(1).press(IDOK);
//
// where the control actions act on the sheet's current page, selectTab clicks a tab,
// and press clicks the sheet's own button of that id (IDOK, IDCANCEL, IDHELP) or else
// the page's.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class DialogSeam;

// One expected dialog and the actions to perform in it.
class DialogExpectation {
public:
    DialogExpectation& setText(int controlId, const std::string& text);
    DialogExpectation& check(int controlId, bool on = true);
    DialogExpectation& selectCombo(int controlId, const std::string& text);
    DialogExpectation& selectList(int controlId, int index);
    // Runs any code against the open dialog (reading controls, asserting layout...).
    DialogExpectation& inspect(std::function<void(HWND)> fn);
    // Clicks the button; a dialog that stays open after the last action fails the test.
    DialogExpectation& press(int buttonId);
    // Sends a key to the dialog's focused control (VK code), as the user would type it.
    DialogExpectation& key(int vk);
    // Property sheets: clicks the tab of that index, as the user would.
    DialogExpectation& selectTab(int index);

private:
    friend class DialogSeam;
    struct Action {
        enum Kind { Text, Check, Combo, List, Inspect, Press, Key, Tab } kind;
        int id = 0;
        std::string text;
        int value = 0;
        std::function<void(HWND)> fn;
    };
    std::string templateName;   // empty: any template
    std::string messageText;    // for message boxes: the text must contain this
    std::vector<Action> actions;
    bool propertySheet = false;   // a property sheet, matched by its caption
    std::string sheetCaption;     // empty: any caption
};

// What a message box showed.
struct SeenMessage {
    std::string text;
    std::string title;
};

class DialogSeam {
public:
    DialogSeam();
    ~DialogSeam();
    DialogSeam(const DialogSeam&) = delete;
    DialogSeam& operator=(const DialogSeam&) = delete;

    // A dialog of this template.
    DialogExpectation& expect(const std::string& templateName);
    // A message box ("ShowMessageDlg") whose text contains this text.
    DialogExpectation& expectMessage(const std::string& textPart);
    // A property sheet with this caption ("" for any).
    DialogExpectation& expectPropertySheet(const std::string& caption);

    // The message boxes shown so far, in order.
    const std::vector<SeenMessage>& messages() const { return seen_; }
    // Template names of every dialog shown so far, in order.
    const std::vector<std::string>& dialogs() const { return dialogNames_; }
    // Expectations not yet met.
    size_t pending() const { return expected_.size(); }

    // Internal: called from the modal-dialog observer.
    void started(HWND dlg, const char* templateName);
    void stillOpen(HWND dlg, const char* templateName);
    // Internal: called once a property sheet is up, and when one is still open after
    // its actions.
    void sheetStarted(HWND sheet);
    void sheetStillOpen(HWND sheet);

private:
    std::vector<DialogExpectation> expected_;
    std::vector<SeenMessage> seen_;
    std::vector<std::string> dialogNames_;
    DialogSeam* previous_;
};

// Installs the observer that routes dialogs to the active seam (the test main does).
void installDialogObserver();

// Pumps the thread's pending messages (for code that posts to itself), at most 10000, so
// that a message that reposts itself cannot hang a test.
void pumpMessages();
