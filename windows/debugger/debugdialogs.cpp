/*
 * Runs the debugger's modal dialogs, each a local object whose doModal result becomes the run
 * function's result. The find text and the breakpoints stay in the debugger or its source pane;
 * the dialogs read them on opening and write each change back at once. Closing the breakpoint
 * dialog therefore undoes nothing.
 */
#include "windows/debugger/debugdialogs.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/controls.h"
#include "services/messages.h"
#include "services/strutil.h"
#include "windows/debugger/debuggerwindow.h"
#include "windows/debugger/debugpanes.h"

namespace {

// A search without a source pane counts as a miss. Only a hit or Cancel ends the dialog, so after
// a miss the user can correct the text.
class DebugFindDlg : public BaseDialog {
public:
    DebugFindDlg(HWND owner, DebuggerDlg& debugger) : BaseDialog("DebugFindDialog", owner, 264), debugger_(debugger) {}

protected:
    INT_PTR onInitDialog() override
    {
        setItemText(IDC_DBGFIND_TEXT, debugger_.findText());
        return 1;
    }
    INT_PTR onCommand(int id, WPARAM, LPARAM) override
    {
        if (id == IDCANCEL)
            return endDialog(IDCANCEL);
        if (id != IDOK)
            return 1;
        std::string text;
        getItemText(IDC_DBGFIND_TEXT, text);
        // Stored before the search, so a text that is not found still reaches the debugger.
        debugger_.setFindText(text);
        if (debugger_.sourceView() && debugger_.sourceView()->find(debugger_.selectedScript(), text) >= 0) {
            endDialog(IDOK);
            return 1;
        }
        showMessageBox(window(), "Not Found", MB_OK | MB_ICONINFORMATION, "Could not find the text \"%s\".",
                       text.c_str());
        // Selects the whole text, so that typing replaces it.
        SendDlgItemMessageA(window(), IDC_DBGFIND_TEXT, EM_SETSEL, 0, -1);
        return 1;
    }

private:
    DebuggerDlg& debugger_;
};

class GotoLineDlg : public BaseDialog {
public:
    explicit GotoLineDlg(HWND owner) : BaseDialog("GOTOLINE", owner, 263) {}

protected:
    INT_PTR onCommand(int id, WPARAM, LPARAM) override
    {
        if (id == IDCANCEL) {
            endDialog(-1);
        } else if (id == IDOK) {
            BOOL read = FALSE;
            UINT number = GetDlgItemInt(window(), IDC_GOTOLINE_NUMBER, &read, FALSE);
            // The number is read unsigned but returned as an int. Without the limit 4294967295
            // would turn into -1 and look like Cancel. Zero is accepted.
            if (read && number <= 0x7FFFFFFF)
                endDialog(static_cast<INT_PTR>(number));
            else
                showMessageBox(window(), "Enter Number", MB_OK | MB_ICONINFORMATION, "%s", "Enter a line number.");
        }
        return 1;
    }
};

// Each list box mirrors one kind of breakpoint. A handler changes the debugger first and then its
// own list, so the two stay in step without refilling.
class BreakpointsDlg : public BaseDialog {
public:
    BreakpointsDlg(HWND owner, DebuggerDlg& debugger)
        : BaseDialog("SetScriptBreakpoints", owner, 262), debugger_(debugger)
    {
    }

protected:
    INT_PTR onInitDialog() override
    {
        subs_ = std::make_unique<ListBoxControl>(window(), IDC_BPS_SUB_LIST);
        scripts_ = std::make_unique<ListBoxControl>(window(), IDC_BPS_SCRIPT_LIST);
        lines_ = std::make_unique<ListBoxControl>(window(), IDC_BPS_LINE_LIST);
        for (const std::string& name : debugger_.subBreakpoints().entries())
            subs_->add(name.c_str());
        for (const std::string& name : debugger_.scriptBreakpoints().entries())
            scripts_->add(name.c_str());
        // Line breakpoints are kept by the source pane, not by the debugger, so without a pane
        // this list stays empty.
        if (debugger_.sourceView())
            for (const std::string& entry : debugger_.sourceView()->lineBreakpoints())
                lines_->add(entry.c_str());
        lines_->setCurrent(0);
        centerWindow();
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM) override
    {
        int code = HIWORD(wParam);
        switch (id) {
        // Typing a name makes the Set button beside it the default, so that Enter adds the name;
        // setName hands the default back to IDCANCEL.
        case IDC_BPS_SUB_NAME:
            if (code == EN_CHANGE)
                setDefaultButton(&defaultId_, IDC_BPS_SUB_SET);
            break;
        case IDC_BPS_SCRIPT_NAME:
            if (code == EN_CHANGE)
                setDefaultButton(&defaultId_, IDC_BPS_SCRIPT_SET);
            break;
        case IDC_BPS_SUB_SET: setName(IDC_BPS_SUB_NAME, *subs_, true); break;
        case IDC_BPS_SCRIPT_SET: setName(IDC_BPS_SCRIPT_NAME, *scripts_, false); break;
        case IDC_BPS_SUB_REMOVE: removeName(*subs_, true); break;
        case IDC_BPS_SCRIPT_REMOVE: removeName(*scripts_, false); break;
        case IDC_BPS_LINE_REMOVE: removeLine(); break;
        case IDCANCEL: endDialog(IDCANCEL); break;
        default: break;
        }
        return 1;
    }

private:
    void setName(int editId, ListBoxControl& list, bool subroutine)
    {
        std::string name;
        getItemText(editId, name);
        if (!name.empty()) {
            if (subroutine)
                debugger_.addSubBreakpoint(name);
            else
                debugger_.addScriptBreakpoint(name);
            // The search starts at -1, which covers the whole list, and ignores case. A name
            // already listed gets no second row.
            if (SendMessageA(list.window(), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(name.c_str())) == LB_ERR)
                list.add(name.c_str());
        }
        SendDlgItemMessageA(window(), editId, EM_SETSEL, 0, -1);
        setDefaultButton(&defaultId_, IDCANCEL);
    }

    // The row's text is the key for the removal, so it is read before the row is deleted. Nothing
    // happens when no row is selected.
    void removeName(ListBoxControl& list, bool subroutine)
    {
        int at = list.currentIndex();
        std::string name;
        if (at < 0 || list.textAt(at, name) < 0)
            return;
        if (subroutine)
            debugger_.removeSubBreakpoint(name);
        else
            debugger_.removeScriptBreakpoint(name);
        list.deleteAt(at);
    }

    void removeLine()
    {
        int at = lines_->currentIndex();
        std::string entry;
        if (at < 0 || lines_->textAt(at, entry) < 0)
            return;
        size_t colon = entry.find(':');
        if (colon != std::string::npos && colon > 0) {
            std::string name = entry.substr(0, colon);
            trimString(name);
            debugger_.removeLineBreakpoint(name, atoi(entry.c_str() + colon + 1));
        }
        lines_->deleteAt(at);
    }

    DebuggerDlg& debugger_;
    int defaultId_ = -1;
    std::unique_ptr<ListBoxControl> subs_, scripts_, lines_;
};

}   // namespace

INT_PTR runDebugFindDialog(HWND owner, DebuggerDlg& debugger)
{
    DebugFindDlg dialog(owner, debugger);
    return dialog.doModal();
}

// The cast loses nothing, since the dialog accepts no number above 0x7FFFFFFF.
int runGotoLineDialog(HWND owner)
{
    GotoLineDlg dialog(owner);
    return static_cast<int>(dialog.doModal());
}

void runBreakpointsDialog(HWND owner, DebuggerDlg& debugger)
{
    BreakpointsDlg dialog(owner, debugger);
    dialog.doModal();
}
