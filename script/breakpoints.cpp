/*
 * Splits script texts into lines, finds the subroutines they define and keeps breakpoints as flag
 * bits on the lines, saved in the settings as lists of line numbers. A text enters through
 * setText, which rebuilds the lines and the subroutine map and then applies the stored list;
 * toggle flips the flags afterwards, and saveBreakpoints writes them back if something set
 * breakpointsChanged. BreakpointNameSet is separate: toggle reports a subroutine's name but
 * touches no name set, so keeping the two in step is up to the caller.
 */
#include "script/breakpoints.h"

#include <cctype>
#include <cstring>

#include "services/settings.h"

namespace {

// The cast to unsigned char matters because tolower is undefined for negative values other than
// EOF, which a signed char above 127 would give.
std::string lowered(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isNameChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A piece of a stored line list: blanks, digits, blanks. Anything else (signs, letters,
// more digits than an int holds) is damage: 0.
int readLineNumber(const std::string& piece)
{
    size_t at = 0, end = piece.size();
    while (at < end && isBlank(piece[at]))
        at++;
    while (end > at && isBlank(piece[end - 1]))
        end--;
    // Nine digits give at most 999999999, which fits an int, so the sum below cannot overflow.
    if (at == end || end - at > 9)
        return 0;
    int n = 0;
    for (size_t i = at; i < end; i++) {
        if (!isdigit(static_cast<unsigned char>(piece[i])))
            return 0;
        n = n * 10 + (piece[i] - '0');
    }
    return n;
}

}   // namespace

// Works within `length` alone, since the line is a slice of a larger text with no terminator of
// its own. For "sub Main {" the word matches at 0, the name starts at 4 and "main" is stored; in
// "mysub x" the match at 2 is refused because a name character precedes it. The first definition
// on the line wins, and *name is left alone when there is none.
bool findSubroutineDefinition(const char* line, int length, std::string* name)
{
    for (int i = 0; i < length && line[i] != '#'; i++) {
        if (i > 0 && isNameChar(line[i - 1]))
            continue;
        if (i + 3 >= length || _strnicmp(line + i, "sub", 3) != 0 || !isBlank(line[i + 3]))
            continue;
        int at = i + 3;
        while (at < length && isBlank(line[at]))
            at++;
        int start = at;
        while (at < length && isNameChar(line[at]))
            at++;
        if (at == start)
            continue;
        if (name)
            *name = lowered(std::string(line + start, at - start));
        return true;
    }
    return false;
}

// ScriptSource -----------------------------------------------------------------------------

void ScriptSource::setText(const char* newText, HKEY key)
{
    const char* given = newText ? newText : "";
    // Testing `lines` as well lets the first call through even for an empty text, which equals the
    // initial `text` but still has to get its one empty line.
    if (!lines.empty() && text == given)
        return;
    text = given;
    std::vector<SourceLine> old = std::move(lines);
    lines.clear();
    subroutines.clear();
    int length = static_cast<int>(text.size());
    int start = 0;
    for (;;) {
        const char* feed = static_cast<const char*>(memchr(text.data() + start, '\n', length - start));
        int stop = feed ? static_cast<int>(feed - text.data()) : length;
        // For "a\r\nb" the first line has stop 2 and end 1, and the next starts at 3. The stop >
        // start test keeps an empty first line from reading before the text.
        int end = stop > start && text[stop - 1] == '\r' ? stop - 1 : stop;
        size_t index = lines.size();
        // Flags are carried over by line number, not by content, so after an insertion a
        // breakpoint stays at its old number.
        lines.push_back({start, end, index < old.size() ? old[index].flags : 0u});
        std::string sub;
        // When a name is defined twice, the later line replaces the earlier one.
        if (findSubroutineDefinition(text.data() + start, end - start, &sub))
            subroutines[sub] = static_cast<int>(index);
        if (!feed)
            break;
        start = stop + 1;
        if (start >= length)
            break;   // a text ending with a line feed has no empty line after it
    }
    // Has to come after the split, because applyLineList measures its limit from the number of
    // lines. Stored breakpoints are added to the carried flags and clear none.
    loadBreakpoints(key);
}

std::string ScriptSource::lineText(int line) const
{
    if (line < 0 || line >= static_cast<int>(lines.size()))
        return std::string();
    const SourceLine& l = lines[line];
    if (l.end <= l.start || l.end > static_cast<int>(text.size()))
        return std::string();
    return text.substr(l.start, l.end - l.start);
}

int ScriptSource::applyLineList(const std::string& list)
{
    int applied = 0;
    // Measured from the script as received, so that one far line cannot carry the next.
    const int limit = static_cast<int>(lines.size()) + kBreakpointLinesPastEnd;
    size_t at = 0;
    // With <=, an empty list still yields one empty piece, which reads as 0 and is skipped.
    while (at <= list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos)
            comma = list.size();
        int n = readLineNumber(list.substr(at, comma - at));
        at = comma + 1;
        if (n < 1 || n > limit)
            continue;
        if (n > static_cast<int>(lines.size()))
            lines.resize(n, SourceLine{0, 0, 0u});
        lines[n - 1].flags |= kLineBreakpoint;
        applied++;
    }
    // Loading counts as a change too, so a later saveBreakpoints writes the list even if nothing
    // was toggled.
    if (applied)
        breakpointsChanged = true;
    return applied;
}

std::string ScriptSource::lineList() const
{
    std::string out;
    for (size_t i = 0; i < lines.size(); i++) {
        if (!(lines[i].flags & kLineBreakpoint))
            continue;
        if (!out.empty())
            out += ',';
        out += std::to_string(i + 1);
    }
    return out;
}

void ScriptSource::loadBreakpoints(HKEY key)
{
    if (!key || name.empty())
        return;
    applyLineList(readWholeSetting(key, setting::debugBreakpoints, name.c_str(), ""));
}

void ScriptSource::saveBreakpoints(HKEY key, const char* storedName) const
{
    if (!breakpointsChanged || !key)
        return;
    // Subroutine marks are not part of this list, so a script with nothing but marks has its
    // setting deleted.
    std::string list = lineList();
    if (list.empty())
        deleteSetting(key, setting::debugBreakpoints, storedName);
    else
        writeSettingString(key, setting::debugBreakpoints, storedName, list.c_str());
}

int ScriptSource::toggle(int line, std::string* subName)
{
    if (line < 0 || line >= static_cast<int>(lines.size()))
        return 0;
    std::string body = lineText(line);
    size_t first = body.find_first_not_of(" \t\r\n");
    // An empty line and a comment take no breakpoint; a line of blanks does.
    if (body.empty() || (first != std::string::npos && body[first] == '#'))
        return 0;
    breakpointsChanged = true;
    SourceLine& l = lines[line];
    std::string sub;
    bool definesSub = findSubroutineDefinition(body.data(), static_cast<int>(body.size()), &sub);
    if (subName)
        *subName = sub;
    // Both bits are cleared because a stored line list may have set a line breakpoint on a marked
    // line. The mark may also have been carried to a line that no longer defines a subroutine; the
    // result is then 1 and the name empty.
    if (l.flags & kSubroutineMark) {
        l.flags &= ~(kLineBreakpoint | kSubroutineMark);
        return definesSub ? 2 : 1;
    }
    if (definesSub) {
        // The mark replaces a line breakpoint on the same line. The result is 2 for setting and
        // clearing alike, so the flags tell which happened.
        l.flags = (l.flags | kSubroutineMark) & ~kLineBreakpoint;
        return 2;
    }
    l.flags ^= kLineBreakpoint;
    return 1;
}

int ScriptSource::subroutineLine(const std::string& lowerName) const
{
    auto found = subroutines.find(lowerName);
    return found == subroutines.end() ? -1 : found->second;
}

int findInSource(const ScriptSource& source, int caretLine, const std::string& text)
{
    int count = static_cast<int>(source.lines.size());
    if (count == 0 || text.empty())
        return -1;
    if (caretLine < 0)
        caretLine = 0;
    const std::string& all = source.text;
    const size_t n = text.size();
    for (int k = 1; k <= count; k++) {
        // With 5 lines and the caret on 3, the order is 4, 0, 1, 2, 3.
        int line = (caretLine + k) % count;
        const SourceLine& l = source.lines[line];
        size_t end = static_cast<size_t>(l.end) < all.size() ? static_cast<size_t>(l.end) : all.size();
        for (size_t at = static_cast<size_t>(l.start); at < end; at++) {
            if (at + n > all.size())
                break;
            if (_strnicmp(all.data() + at, text.data(), n) == 0)
                return line;
        }
    }
    return -1;
}

// BreakpointNameSet ----------------------------------------------------------------------------

void BreakpointNameSet::add(const std::string& name)
{
    // The lower-cased set decides about duplicates: adding "Main" and then "MAIN" leaves the list
    // as "Main;".
    if (name.empty() || !names.insert(lowered(name)).second)
        return;
    list += name;
    list += ';';
}

bool BreakpointNameSet::contains(const std::string& name) const { return names.count(lowered(name)) != 0; }

void BreakpointNameSet::remove(const std::string& name)
{
    std::string lower = lowered(name);
    names.erase(lower);
    size_t at = 0;
    while (at < list.size()) {
        size_t semi = list.find(';', at);
        if (semi == std::string::npos)
            semi = list.size();
        // Whole entries are compared, so removing "main" from "domain;main;" passes over the first
        // and erases five characters, the separator included. One erase is enough, as add lets no
        // name in twice.
        if (lowered(list.substr(at, semi - at)) == lower) {
            list.erase(at, semi < list.size() ? semi - at + 1 : semi - at);
            return;
        }
        at = semi + 1;
    }
}

void BreakpointNameSet::load(const std::string& text)
{
    clear();
    size_t at = 0;
    while (at < text.size()) {
        size_t semi = text.find(';', at);
        if (semi == std::string::npos)
            semi = text.size();
        // Empty pieces and repeated names are dropped by add, so "a;;A;b" becomes "a;b;".
        add(text.substr(at, semi - at));
        at = semi + 1;
    }
}

void BreakpointNameSet::clear()
{
    names.clear();
    list.clear();
}

std::vector<std::string> BreakpointNameSet::entries() const
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < list.size()) {
        size_t semi = list.find(';', at);
        if (semi == std::string::npos)
            semi = list.size();
        if (semi > at)
            out.push_back(list.substr(at, semi - at));
        at = semi + 1;
    }
    return out;
}

void BreakpointNameSet::loadSetting(HKEY key, const char* settingName)
{
    std::string text = readWholeSetting(key, setting::debug, settingName, "");
    if (!text.empty())
        load(text);
}

void BreakpointNameSet::saveSetting(HKEY key, const char* settingName) const
{
    // An empty set is written as an empty string, which loadSetting then treats as nothing to
    // load.
    writeSettingString(key, setting::debug, settingName, list.c_str());
}
