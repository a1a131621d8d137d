// The three windows of the debugger's own: the source view (one script with line
// numbers, breakpoint dots, the execution arrow and a caret line; it keeps every script
// text the debugger received), the variables view (the variables of one scope) and the
// split bar between them. Each pane object lives in its window's user data and is
// deleted with the window.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "script/breakpoints.h"

struct SymbolTable;
struct Variable;
class DebuggerDlg;

// The one window procedure of the three pane classes.
LRESULT CALLBACK debugPaneProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

class DebugPane {
public:
    explicit DebugPane(HWND parent) : parent_(parent) {}
    virtual ~DebugPane() = default;
    DebugPane(const DebugPane&) = delete;
    DebugPane& operator=(const DebugPane&) = delete;

    HWND window() const { return window_; }
    int topLine() const { return topLine_; }
    int lineHeight() const { return lineHeight_; }

    // Creates the pane's window (its class registered once per run); null on failure.
    virtual HWND create(DWORD style, DWORD exStyle, int x, int y, int width, int height, int id) = 0;
    // Page Up/Down, End, Home, Up and Down scroll the pane (1); other keys 0.
    int scrollKey(int key);

    virtual LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    HWND createWindow(const char* className, DWORD style, DWORD exStyle, int x, int y, int width, int height, int id);
    virtual void onDestroy() {}
    virtual LRESULT onKeyDown(int key, LPARAM lParam);
    virtual LRESULT onLButtonDown(WPARAM keys, int x, int y);
    virtual LRESULT onLButtonUp(WPARAM keys, int x, int y);
    virtual LRESULT onLButtonDblClk(WPARAM keys, int x, int y);
    virtual LRESULT onMouseMove(WPARAM keys, int x, int y);
    virtual LRESULT onRButtonDown(WPARAM keys, int x, int y);
    virtual LRESULT onSetFont(HFONT font, BOOL redraw);
    virtual LRESULT onSize(int type, int width, int height);
    virtual LRESULT onPaint(WPARAM wParam);
    virtual LRESULT onVScroll(int code, int position);

    friend LRESULT CALLBACK debugPaneProc(HWND, UINT, WPARAM, LPARAM);
    HWND window_ = nullptr;
    HWND parent_;
    int topLine_ = 0;
    int lineHeight_ = 16;
    UINT lastMessage_ = 0;
    WPARAM lastWParam_ = 0;
    LPARAM lastLParam_ = 0;
};

class SourcePane : public DebugPane {
public:
    SourcePane(HWND parent, DebuggerDlg* debugger);
    ~SourcePane() override;

    HWND create(DWORD style, DWORD exStyle, int x, int y, int width, int height, int id) override;

    // Shows the named script (1), or 0 when it is neither received nor found on disk
    // ("Can't find script ..."); the script shown then stays.
    int showScript(const std::string& name);
    // Gives the script the text (new, or new text for a known one) and shows it.
    ScriptSource* addSource(const std::string& name, const char* text);
    ScriptSource* setCurrentSource(const std::string& name, const char* text);
    // For a line of 0 or more: shows the script with the execution mark on the line,
    // scrolled into view; scrollTo's result (0 for a negative line).
    int showExecLine(const std::string& name, int line);
    // Scroll position to the line; the page moves only when the line is off it. 1 when
    // the script has that line.
    int scrollTo(int line);
    void setCaret(int line);
    // 1 when the shown script has a line breakpoint on the line (never its first).
    int isBreakpoint(int line) const;
    int selectLineAt(int y);
    int toggleBreakpoint();
    void markSubroutine(const std::string& name, bool on);
    void clearAllBreakpoints();
    void removeLineBreakpoint(const std::string& name, int line);
    // "%s: %d" (script name as received, 1-based line) for every line breakpoint.
    std::vector<std::string> lineBreakpoints() const;
    int find(const std::string& name, const std::string& text);
    void saveAllBreakpoints(HKEY key) const;

    // The received script of that name (ignoring case), or null.
    ScriptSource* sourceNamed(const std::string& name) const { return findSource(name); }
    ScriptSource* currentSource() const { return current_; }
    const std::string& currentName() const { return currentName_; }
    int caretLine() const { return caretLine_; }
    int executionLine() const { return executionLine_; }
    int linesPerPage() const { return linesPerPage_; }
    bool hasLines() const;
    // The name under a point of the caret line (the value tip's), empty when none.
    std::string nameAt(int x) const;

protected:
    LRESULT onKeyDown(int key, LPARAM lParam) override;
    LRESULT onLButtonDown(WPARAM keys, int x, int y) override;
    LRESULT onLButtonDblClk(WPARAM keys, int x, int y) override;
    LRESULT onMouseMove(WPARAM, int, int) override { return 0; }
    LRESULT onRButtonDown(WPARAM keys, int x, int y) override;
    LRESULT onSize(int type, int width, int height) override;
    LRESULT onPaint(WPARAM wParam) override;
    LRESULT onVScroll(int code, int position) override;

private:
    void updateScrollRange();
    void repaintLine(int line);
    ScriptSource* findSource(const std::string& name) const;

    std::map<std::string, std::unique_ptr<ScriptSource>> sources_;   // lower-cased name
    ScriptSource* current_ = nullptr;
    std::string currentName_;
    DebuggerDlg* debugger_;
    int linesPerPage_ = 1;
    int executionLine_ = 0;
    int caretLine_ = -1;
    HFONT font_ = nullptr;
    int charWidth_ = 8;
    int textStart_ = 0;
};

class VariablePane : public DebugPane {
public:
    using DebugPane::DebugPane;
    HWND create(DWORD style, DWORD exStyle, int x, int y, int width, int height, int id) override;
    void setTable(SymbolTable* table);
    SymbolTable* table() const { return table_; }

protected:
    LRESULT onKeyDown(int key, LPARAM lParam) override;
    LRESULT onSetFont(HFONT font, BOOL redraw) override;
    LRESULT onSize(int, int, int) override { return 0; }
    LRESULT onPaint(WPARAM wParam) override;

private:
    SymbolTable* table_ = nullptr;
    HFONT font_ = nullptr;
};

class SplitBar : public DebugPane {
public:
    using DebugPane::DebugPane;
    HWND create(DWORD style, DWORD exStyle, int x, int y, int width, int height, int id) override;

protected:
    LRESULT onLButtonDown(WPARAM keys, int x, int y) override;
    LRESULT onMouseMove(WPARAM keys, int x, int y) override;
    LRESULT onLButtonUp(WPARAM keys, int x, int y) override;

private:
    void invertTrack();
    bool vertical_ = true;
    bool dragging_ = false;
    int dragStart_ = 0;
    RECT track_{};
};

// The text of one variable line: `name: "text"`, `name: 12`, `f()`, `a[3]: 1, "x", 2.5`.
void formatVariable(const Variable* variable, std::string& out);
