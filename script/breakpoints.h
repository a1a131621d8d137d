// What the script debugger keeps of the scripts it has seen: each script's text split
// into lines with the lines that define subroutines, the line breakpoints on them, and
// the two sets of names (subroutines, script files) whose entry stops a run. All of it
// is kept in the settings store from one run of the program to the next: a script's
// line breakpoints in "Debug\Breakpoints" under its name ("4,17,23"), the name sets in
// "Debug" as "SubBreakpoints" and "ScriptBreakpoints" ("main;setup;").
//
// What the settings hold is outside input: it is read whole and checked piece by piece,
// and a damaged piece is skipped, never trusted.
#pragma once
#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// SourceLine::flags.
enum SourceLineFlag : unsigned {
    kLineBreakpoint = 1u << 0,   // the debugger stops before a statement on this line
    kSubroutineMark = 1u << 1,   // the line defines a subroutine whose name is a breakpoint
};

struct SourceLine {
    int start;        // offset of the line's first character in the text
    int end;          // offset just past its last character, before the line end
    unsigned flags;   // SourceLineFlag bits
};

// A stored line number further than this past a script's last line is taken as damage
// and skipped; nearer ones extend the script with empty lines (a file that got shorter
// keeps its breakpoints).
constexpr int kBreakpointLinesPastEnd = 10000;

// One script text the debugger has received.
struct ScriptSource {
    std::string name;                         // as first received
    std::string text;                         // the whole text
    std::vector<SourceLine> lines;            // one per line; the empty text has one empty line
    bool breakpointsChanged = false;          // set when a breakpoint was loaded, toggled or marked
    std::map<std::string, int> subroutines;   // lower-cased subroutine name -> 0-based line

    // Takes a text (null counts as empty). A text equal to the one held changes nothing;
    // another is split again, lines that still exist keep their flags, and the line
    // breakpoints stored for the name are applied (key may be null: none are read).
    void setText(const char* newText, HKEY key);
    // The text of a line without its line end; empty for a line past the end.
    std::string lineText(int line) const;
    // Applies a stored line list ("4,17,23", 1-based): each piece that is a number of 1
    // or more sets the line breakpoint, extending the lines when needed (within
    // kBreakpointLinesPastEnd). Returns how many were applied.
    int applyLineList(const std::string& list);
    // The 1-based numbers of the lines with a line breakpoint, ascending, joined by ",".
    std::string lineList() const;
    // Reads and applies "Debug\Breakpoints" / name.
    void loadBreakpoints(HKEY key);
    // Only when the breakpoints changed: writes the line list under `storedName`, or
    // deletes the setting when the list is empty.
    void saveBreakpoints(HKEY key, const char* storedName) const;
    // Toggles the breakpoint of a line (see toggleLineBreakpoint); 0 when nothing
    // changed, 1 for a line breakpoint, 2 for a subroutine breakpoint. `subName` gets the
    // lower-cased subroutine name of a subroutine line.
    int toggle(int line, std::string* subName);
    // The line defining the subroutine (lower-cased name), or -1.
    int subroutineLine(const std::string& lowerName) const;
};

// The 0-based line where the search text (first character and the rest compared
// ignoring case) is found, looking from the line after `caretLine` to the end, then from
// the first line round to the caret line itself, which comes last; -1 when nowhere. A
// match may run on past its line's end into the next line, never past the text.
int findInSource(const ScriptSource& source, int caretLine, const std::string& text);

// Whether the line defines a subroutine: before any "#", the word "sub" (any case, not
// inside a longer word) followed by white space and a name; the name, lower-cased, into
// *name.
bool findSubroutineDefinition(const char* line, int length, std::string* name);

// A set of names kept ignoring case, with the names as first added in a ";"-ended list.
struct BreakpointNameSet {
    std::set<std::string> names;   // lower-cased
    std::string list;              // "name;" for each, in the order added

    void add(const std::string& name);
    bool contains(const std::string& name) const;
    // Removes the name and its list entry (ignoring case; a longer name that ends with
    // it stays).
    void remove(const std::string& name);
    // Empties the set, then adds every non-empty name of the ";"-separated text.
    void load(const std::string& text);
    void clear();
    // The non-empty names of the list, in list order.
    std::vector<std::string> entries() const;
    // "Debug" / settingName, read whole; an empty setting leaves the set as it is.
    void loadSetting(HKEY key, const char* settingName);
    void saveSetting(HKEY key, const char* settingName) const;
};
