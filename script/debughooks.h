// The four hooks through which script runs report to the debugger: the text of each
// script file, the entry into and exit from each script or subroutine, and every
// statement with its file and line (and the text of a script error). While no debugger
// window is open the hooks cost one test of a pointer and do nothing.
#pragma once

struct SymbolTable;
struct Sheet;

// What the debugger window implements; it sets openScriptDebugger while it is open.
class ScriptDebugger {
public:
    virtual ~ScriptDebugger() = default;
    virtual void setSource(const char* file, const char* text) = 0;
    // 1 when a frame was entered.
    virtual int pushFrame(const char* entry, const char* file, int line, SymbolTable* table, SymbolTable* locals,
                          Sheet* source, Sheet* destination) = 0;
    virtual void traceLine(const char* file, int line, const char* errorText) = 0;
    virtual void popFrame(SymbolTable* locals) = 0;
    // True while it holds a script stopped in its own message loop.
    virtual bool isStopped() const = 0;
};

// The open debugger, or null.
extern ScriptDebugger* openScriptDebugger;

inline bool isDebuggerOpen() { return openScriptDebugger != nullptr; }
// While the debugger holds a script stopped, nothing the stopped run points at may be
// freed.
inline bool isDebuggerStopped() { return openScriptDebugger && openScriptDebugger->isStopped(); }

// Registers a file's whole text under its name.
inline void setDebugSource(const char* file, const char* text)
{
    if (openScriptDebugger)
        openScriptDebugger->setSource(file, text);
}
// Enters a script run ("<convert>", "<execute>", "<menu>", ...) or a subroutine; 1 when
// a frame was entered, 0 while no debugger is open.
inline int pushDebugFrame(const char* entry, const char* file, int line, SymbolTable* table, SymbolTable* locals,
                          Sheet* source, Sheet* destination)
{
    return openScriptDebugger ? openScriptDebugger->pushFrame(entry, file, line, table, locals, source, destination)
                              : 0;
}
// The statement about to run (line 1-based), or an error in it.
inline void traceScriptLine(const char* file, int line, const char* errorText = nullptr)
{
    if (openScriptDebugger)
        openScriptDebugger->traceLine(file, line, errorText);
}
// Leaves the current frame; the frame returned to shows `locals`.
inline void popDebugFrame(SymbolTable* locals)
{
    if (openScriptDebugger)
        openScriptDebugger->popFrame(locals);
}
