// A PostScript printer in the test prefix: Wine's PostScript driver with a small PPD of
// our own (tests/fixtures/printing), its port "FILE:", so that each job names the file
// it writes.
#pragma once
#include <windows.h>
#include <commdlg.h>

#include <string>

inline constexpr const char* kTestPrinterName = "Runewright Test PostScript";

// Installs the printer once per test program; false when the prefix refuses it.
bool installTestPrinter();

// Holds the test printer for as long as it lives. The test programs run side by side in
// one prefix, and Wine's spooler fails a job started while another program's job is
// being written: a test that prints holds one from before its first job to its end.
class TestPrinterLock {
public:
    TestPrinterLock();
    ~TestPrinterLock();
    TestPrinterLock(const TestPrinterLock&) = delete;
    TestPrinterLock& operator=(const TestPrinterLock&) = delete;

private:
    HANDLE mutex_;
};

// How the next Print dialog is answered by answerPrintDialog.
struct PrintAnswer {
    bool ok = true;   // false: cancelled, or failed with `error`
    DWORD error = 0;
    bool range = false;   // a page range from..to
    WORD from = 0, to = 0;
    std::string output;           // the PostScript file the job writes
    std::string proposedDevice;   // the printer the dialog was offered
    WORD maxPage = 0;             // the last page the dialog was offered
    int shown = 0;                // dialogs answered
};
extern PrintAnswer printAnswer;

// The Print dialog's hook (printDialogHook): chooses the test printer by printAnswer.
BOOL answerPrintDialog(PRINTDLGA* data, DWORD* error);

// The pages of a PostScript file's text ("%%Page: " lines).
int countPostScriptPages(const std::string& postscript);
