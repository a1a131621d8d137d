/*
 * Lists the auxiliary files gathered from the plst files and passes the chosen one to the shell to
 * be opened or printed. The dialog fills its list box once, storing in each row an index into
 * lists_, and every later lookup goes from row to index to file. A button or double click copies
 * the selected row's path into selected_ and calls openAuxFile. That function also works without
 * the dialog: it checks the path, then the file, then the associated program, and reports the
 * first obstacle it meets.
 */
#include "windows/printing/printauxfilesdialog.h"

#include <shellapi.h>

#include <string>

#include "model/auxfiles.h"
#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/resizelayout.h"
#include "services/strutil.h"

namespace {

constexpr int kPrintAuxFilesHelp = 234;

// Compares only the last characters: for "Map.PDF" and ".pdf" the comparison starts at offset 3
// and matches. The length test comes first, because a shorter text would make the offset wrap
// around.
bool endsWithNoCase(const std::string& text, const char* tail)
{
    size_t length = strlen(tail);
    return text.size() >= length && compareStringsNoCase(text.c_str() + text.size() - length, tail) == 0;
}

class PrintAuxFilesDlg : public BaseDialog {
public:
    PrintAuxFilesDlg(HWND owner, const char* selectFile)
        : BaseDialog("PrintAuxFiles", owner, kPrintAuxFilesHelp), selected_(selectFile ? selectFile : "")
    {
    }

    INT_PTR onInitDialog() override
    {
        // Must come before the rows are added. lists_.files must keep its order afterwards, since
        // the rows hold indexes into it.
        readAllPlstFiles(lists_);
        // Each entry combines a control id with its resize flags, and a zero ends the table. Only
        // the description grows in height; the list and the buttons move down to make room for it.
        static const DWORD layout[] = {
            IDC_AUXFILES_DESCRIPTION | LayoutStretchWidth | LayoutStretchHeight,
            IDC_AUXFILES_LIST | LayoutStretchWidth | LayoutMoveDown,
            IDC_AUXFILES_OPEN | LayoutMoveDown,
            IDOK | LayoutMoveDown,
            IDCANCEL | LayoutMoveDown,
            IDC_HELP_BUTTON | LayoutMoveDown,
            0,
        };
        setLayout(layout);
        HWND list = getItem(IDC_AUXFILES_LIST);
        for (size_t i = 0; i < lists_.files.size(); i++) {
            LRESULT row = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)lists_.files[i].title.c_str());
            // LB_ADDSTRING returns the row where the text landed, which in a sorted list box
            // differs from i, or a negative value on failure. The index is therefore attached to
            // the returned row.
            if (row >= 0)
                SendMessageA(list, LB_SETITEMDATA, (WPARAM)row, (LPARAM)i);
        }
        setItemText(IDC_AUXFILES_DESCRIPTION, lists_.description);
        centerWindow();
        SendMessageA(list, LB_SETCURSEL, (WPARAM)findNamedRow(), 0);
        // The files, not the description, are what the user picks from.
        SetFocus(list);
        // By the Win32 rule for WM_INITDIALOG, a zero result leaves the focus where the code has
        // set it.
        return 0;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        switch (id) {
        case IDC_AUXFILES_LIST:
            // The notification code is in the high word. Other list notifications, such as a
            // selection change, count as handled and do nothing.
            if (HIWORD(wParam) == LBN_DBLCLK)
                openSelected(false);
            return 1;
        case IDC_AUXFILES_OPEN: openSelected(false); return 1;
        case IDOK: openSelected(true); return 1;   // printing leaves the dialog open
        case IDCANCEL: endDialog(IDCANCEL); return 1;
        default: return BaseDialog::onCommand(id, wParam, lParam);
        }
    }

private:
    // The row of the named file; the first row when none was named or none holds it.
    int findNamedRow()
    {
        if (selected_.empty())
            return 0;
        HWND list = getItem(IDC_AUXFILES_LIST);
        int rows = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
        // Pass 0 compares titles over all rows and pass 1 compares paths, so a title match in the
        // last row wins over a path match in the first.
        for (int pass = 0; pass < 2; pass++) {
            for (int row = 0; row < rows; row++) {
                const AuxFile& file = lists_.files[(size_t)SendMessageA(list, LB_GETITEMDATA, (WPARAM)row, 0)];
                const std::string& text = pass == 0 ? file.title : file.path;
                if (compareStringsNoCase(text.c_str(), selected_.c_str()) == 0)
                    return row;
            }
        }
        showMessageBox(window(), "File Not Found", MB_OK | MB_ICONWARNING,
                       "The file \"%s\" cannot be printed because it cannot be found.", selected_.c_str());
        return 0;
    }

    // The selected row's path becomes the selected file; false without a selection.
    bool selectedAuxFile()
    {
        HWND list = getItem(IDC_AUXFILES_LIST);
        LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
        // LB_GETCURSEL gives -1 when nothing is selected.
        if (row < 0)
            return false;
        LRESULT index = SendMessageA(list, LB_GETITEMDATA, (WPARAM)row, 0);
        if (index < 0 || (size_t)index >= lists_.files.size())
            return false;
        // selected_ may have held a title given by the caller; from here on it holds a path, which
        // is what openAuxFile expects.
        selected_ = lists_.files[(size_t)index].path;
        return true;
    }

    // Does nothing when no row is selected. The dialog stays open whatever the outcome, because
    // openAuxFile shows its own messages.
    void openSelected(bool print)
    {
        if (selectedAuxFile())
            openAuxFile(window(), selected_.c_str(), print);
    }

    AuxFileLists lists_;
    std::string selected_;
};

}   // namespace

void showPrintAuxFiles(HWND owner, const char* selectFile)
{
    PrintAuxFilesDlg dialog(owner, selectFile);
    dialog.doModal();
}

bool openAuxFile(HWND owner, const char* path, bool print)
{
    std::string full;
    joinPath(sourceDirectory.c_str(), path, full);
    // The check takes the path as listed, while the joined path serves the messages and the calls
    // below. It runs before the existence test, so a refused path gets the same message whether or
    // not the file is there.
    if (!isSafeAuxFilePath(sourceDirectory.c_str(), path)) {
        showMessageBox(owner, print ? "Unable to Print" : "Unable to Open", MB_OK | MB_ICONWARNING,
                       print ? "The file %s cannot be printed: it lies outside the source directory or would run "
                               "as a program."
                             : "The file %s cannot be opened: it lies outside the source directory or would run "
                               "as a program.",
                       full.c_str());
        return false;
    }
    if (!fileExists(full.c_str())) {
        showMessageBox(owner, "File Does Not Exist", MB_OK | MB_ICONWARNING,
                       print ? "The file %s cannot be printed because it does not exist."
                             : "The file %s cannot be opened because it does not exist.",
                       full.c_str());
        return false;
    }
    char program[MAX_PATH] = "";
    // FindExecutableA reports success with a value above 32, and lower values are error codes.
    // Looking the program up first separates "no application" from "the application failed", and
    // gives the failure message a program name.
    if ((INT_PTR)FindExecutableA(full.c_str(), sourceDirectory.c_str(), program) > 32 && *program) {
        // ShellExecuteA follows the same rule: 33 or more means the shell took the request, while
        // 31, for instance, means no association for the verb. Printing asks for a hidden window,
        // opening for a normal one.
        INT_PTR answer = (INT_PTR)ShellExecuteA(owner, print ? "print" : "open", full.c_str(), nullptr,
                                                sourceDirectory.c_str(), print ? SW_HIDE : SW_SHOWNORMAL);
        if (answer > 32)
            return true;
        if (print)
            showMessageBox(owner, "Unable to Print", MB_OK | MB_ICONWARNING,
                           "Unable to print through the specified application \r\n(%s, error %d)", program,
                           (int)answer);
        else
            showMessageBox(owner, "Unable to Open", MB_OK | MB_ICONWARNING,
                           "Unable to open the file with the specified application \r\n(%s, error %d)", program,
                           (int)answer);
        return false;
    }
    // Reached only when no program was found for the file. A PDF gets a message saying which
    // reader to install; other types get the general one.
    if (endsWithNoCase(full, ".pdf"))
        showMessageBox(owner, print ? "File Cannot Be Printed" : "File Cannot Be Opened", MB_OK | MB_ICONWARNING,
                       print ? "The file %s cannot be printed because the Adobe Acrobat Reader is not "
                               "installed.\r\n\r\nPlease install Acrobat Reader and try again."
                             : "The file %s cannot be opened because the Adobe Acrobat Reader is not "
                               "installed.\r\n\r\nPlease install Acrobat Reader and try again.",
                       full.c_str());
    else
        showMessageBox(owner, print ? "File Cannot Be Printed" : "File Cannot Be Opened", MB_OK | MB_ICONWARNING,
                       print ? "The file %s cannot be printed because no application can be found to print it."
                             : "The file %s cannot be opened because no application can be found to open it.",
                       full.c_str());
    return false;
}
