// The script debugger: one modeless window that script runs report to (through the
// hooks of script/debughooks.h) while it is open. It stops a run at a breakpoint, after
// a step, at the entry of a script or subroutine named for breaking, or at an error;
// while stopped it shows the source, the variables of the current scopes and the call
// stack, and runs a message loop of its own until the user chooses how to go on.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "script/breakpoints.h"
#include "script/debughooks.h"
#include "services/basedialog.h"

struct Sheet;
struct SymbolTable;
class SourcePane;
class VariablePane;
class SplitBar;

// One entry of the call stack.
struct DebugFrame {
    std::string entry;   // "<convert>", "<execute>", "<menu>", ... or the subroutine's name
    std::string file;    // the script file whose statements run
    SymbolTable* scriptTable = nullptr;
    SymbolTable* localTable = nullptr;   // the running subroutine's locals, or null
    Sheet* source = nullptr;
    Sheet* destination = nullptr;
    int line = 0;    // 0-based line of the statement last reported
    int depth = 0;   // frames below this one when it was entered
};

// DebuggerDlg states.
enum DebuggerState : int {
    kDebugClosing = 0,    // every hook does nothing
    kDebugRunning = 1,    // stops only at a breakpoint, an error or the step depth
    kDebugStepping = 2,   // the next statement stops
    kDebugStepInto = 4,   // Step Into while stopped: the loop ends and stepping follows
};

class DebuggerDlg : public BaseDialog, public ScriptDebugger {
public:
    DebuggerDlg();
    ~DebuggerDlg() override;

    // ScriptDebugger.
    void setSource(const char* file, const char* text) override;
    int pushFrame(const char* entry, const char* file, int line, SymbolTable* table, SymbolTable* locals, Sheet* source,
                  Sheet* destination) override;
    void traceLine(const char* file, int line, const char* errorText) override;
    void popFrame(SymbolTable* locals) override;
    bool isStopped() const override { return stopped_; }
    // Releases a stopped run (the hooks go quiet) and closes the debugger once its loop
    // has ended.
    void requestClose()
    {
        state_ = kDebugClosing;
        closePending_ = true;
    }

    void addSubBreakpoint(const std::string& name);
    void removeSubBreakpoint(const std::string& name);
    void addScriptBreakpoint(const std::string& name);
    void removeScriptBreakpoint(const std::string& name);
    void removeLineBreakpoint(const std::string& name, int line);
    const BreakpointNameSet& subBreakpoints() const { return subBreakpoints_; }
    const BreakpointNameSet& scriptBreakpoints() const { return scriptBreakpoints_; }

    // The value tip for a name clicked in the source, at a screen point.
    void showValueTip(int x, int y, const std::string& name);
    void showTip(int x, int y, const std::string& text);
    void removeTip();
    HWND tipWindow() const { return tip_; }

    int state() const { return state_; }
    int stepDepth() const { return stepDepth_; }
    int frameCount() const { return static_cast<int>(frames_.size()); }
    const DebugFrame& currentFrame() const { return current_; }
    Sheet* currentDestination() const { return current_.destination; }
    SourcePane* sourceView() const { return source_; }
    VariablePane* variablesView() const { return variables_; }
    // The scope tabs' titles, in order.
    std::vector<std::string> tabTitles() const;
    const std::string& findText() const { return findText_; }
    void setFindText(const std::string& text) { findText_ = text; }
    // The name of the script selected in the script list ("<none>": the empty script).
    std::string selectedScript() const;

protected:
    INT_PTR onActivate(int state, int minimized, HWND other) override;
    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;
    INT_PTR onGetMinMaxInfo(WPARAM wParam, LPARAM lParam) override;
    void onDestroy() override;
    INT_PTR onNotify(WPARAM wParam, LPARAM lParam) override;

private:
    void stop(const std::string& file, int line, const char* errorText);
    void refresh();
    void rebuildStackList();
    void rebuildTabs();
    void showCurrentScope();
    void selectScript(const std::string& name);
    void moveSplit(int distance);
    void openFile();
    void findNext();
    void gotoLine();
    void removeAllBreakpoints();
    void showStackEntry();

    std::string findText_;
    int state_ = kDebugStepping;
    DebugFrame current_;
    std::vector<DebugFrame> frames_;
    BreakpointNameSet subBreakpoints_;
    BreakpointNameSet scriptBreakpoints_;
    int stepDepth_ = -1;
    SourcePane* source_ = nullptr;
    HWND tabs_ = nullptr;
    VariablePane* variables_ = nullptr;
    SplitBar* split_ = nullptr;
    std::vector<SymbolTable*> scopes_;
    std::vector<std::string> scopeTitles_;
    int currentTab_ = 0;
    HBITMAP bitmaps_[5] = {};
    HWND stackList_ = nullptr;
    bool stopped_ = false;
    HACCEL accelerators_ = nullptr;
    HWND tip_ = nullptr;
    // While running, the stack list, script list, source view and tabs are brought up
    // to date only at the next stop, so frames cost no window work.
    bool stale_ = false;
    bool closePending_ = false;
    // The script of the statement last traced while running, by name.
    std::string traceFile_;
    ScriptSource* traceSource_ = nullptr;
};

// The open debugger, or null.
DebuggerDlg* debuggerInstance();

// Window > Debugger: opens the debugger, or restores and activates it when it is open;
// nothing while a script runs.
void openDebugger();
// Destroys the debugger's window and deletes it (the frame's kMsgCloseDebugger and its
// destruction); nothing when it is closed.
void closeDebugger();
// The frame's close request while the debugger holds a script stopped: "The debugger
// must be closed before the application can exit." titled "Debugger Active", true (the
// close is refused). False when nothing is stopped.
bool refuseExitWhileDebugging(HWND frame);
