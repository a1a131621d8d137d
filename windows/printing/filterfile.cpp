/*
 * Reads and writes print/copy filter files: a header of `@` commands followed by a body.
 * readFilter draws lines from FilterLineReader, through the macro preprocessor or raw, gives
 * header commands to parseFormatCommand and gathers the remaining lines in a memory block.
 * parseFormatCommand looks up the word in a sorted table and reads its arguments with ArgReader
 * into the PrintFilter or TextProperties. writeFilter goes the other way, so both sides must agree
 * on command names, argument order and escapes. readFilter sets filterLineNumber, which
 * reportFilterError prints.
 */
#include "windows/printing/filterfile.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "model/filekinds.h"
#include "model/keywords.h"
#include "model/macroinput.h"
#include "model/sheet.h"
#include "script/scriptrun.h"
#include "script/statementcache.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/strutil.h"
#include "windows/printing/lengthunits.h"

// Set by readFilter before it parses a line. Code that feeds lines to parseFormatCommand by itself
// has to set it too, or an error message shows the number left from the last read.
int filterLineNumber = 0;

namespace {

// Sorted by name without regard to case, for lookupKeyword.
const KeywordEntry formatCommands[] = {
    {FMT_BGCOLOR, "bgcolor"},
    {FMT_BOLD, "bold"},
    {FMT_BOLDITALIC, "bolditalic"},
    {FMT_BOX, "box"},
    {FMT_CLIPFORMAT, "clipformat"},
    {FMT_COLUMNS, "columns"},
    {FMT_DEFTAB, "deftab"},
    {FMT_DESCRIPTION, "description"},
    {FMT_ENDBOX, "endbox"},
    {FMT_EXTENSION, "extension"},
    {FMT_FACE, "face"},
    {FMT_FIRSTINDENT, "firstindent"},
    {FMT_FONT, "font"},
    {FMT_FONTINFO, "fontinfo"},
    {FMT_GAMESYSTEM, "gamesystem"},
    {FMT_HLINE, "hline"},
    {FMT_ITALIC, "italic"},
    {FMT_KEEPNEXT, "keepnext"},
    {FMT_LANDSCAPE, "landscape"},
    {FMT_LEFTINDENT, "leftindent"},
    {FMT_MARGINS, "margins"},
    {FMT_NEED, "need"},
    {FMT_NEXTLINK, "nextlink"},
    {FMT_PARINFO, "parinfo"},
    {FMT_PLAIN, "plain"},
    {FMT_SAMEPAGE, "samepage"},
    {FMT_SHEETTYPE, "sheettype"},
    {FMT_SORTEXP, "sortexp"},
    {FMT_SORTORDER, "sortorder"},
    {FMT_SPACEABOVE, "spaceabove"},
    {FMT_TABS, "tabs"},
    {FMT_TABWIDTH, "tabwidth"},
    {FMT_TEXTCOLOR, "textcolor"},
    {FMT_TRANS, "trans"},
    {FMT_VLINE, "vline"},
    {FMT_WRAPTAB, "wraptab"},
    {FMT_ZOOMTEXT, "zoomtext"},
};
constexpr int formatCommandCount = sizeof formatCommands / sizeof formatCommands[0];
// Adding or dropping a table row stops the build until this number is changed. The row must also
// go in its sorted place, which nothing here checks.
static_assert(formatCommandCount == 37);

bool isBlank(char c) { return c == ' ' || c == '\t'; }

const char* skipBlanks(const char* pos)
{
    while (isBlank(*pos))
        pos++;
    return pos;
}

// The arguments of one formatting command, read left to right. A reader that finds
// nothing leaves its target and the position as they were.
struct ArgReader {
    // Points into text the caller owns, which has to outlive the reader.
    const char* pos;

    bool integer(int* value)
    {
        // Reading stops at the first character that is no digit, without asking for a blank:
        // "12pt" gives 12 and leaves "pt" for the next reader.
        const char* p = skipBlanks(pos);
        const char* start = p;
        if (*p == '+' || *p == '-')
            p++;
        if (*p < '0' || *p > '9')
            return false;
        while (*p >= '0' && *p <= '9')
            p++;
        *value = atoi(std::string(start, p).c_str());
        pos = p;
        return true;
    }

    bool hex(int* value)
    {
        // Base 16 with or without a 0x prefix, so "1f" gives 31. strtol leaves `end` at the start
        // when it finds no digits, which is how an absent argument is told from a 0.
        const char* p = skipBlanks(pos);
        char* end = nullptr;
        long v = strtol(p, &end, 16);
        if (end == p)
            return false;
        *value = (int)v;
        pos = end;
        return true;
    }

    // 1 read, 0 no measure here, -1 out of range (reported).
    int measure(short* twips)
    {
        const char* p = skipBlanks(pos);
        const char* start = p;
        while (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9'))
            p++;
        if (p == start)
            return 0;
        std::string number(start, p);
        // A lone sign or point is no number. Position and target stay as they were and the caller
        // sees that no measure is there.
        if (number.find_first_of("0123456789") == std::string::npos)
            return 0;
        double value = atof(number.c_str());
        double exact;
        char unit = (char)tolower((unsigned char)*p);
        // The unit must follow the number directly: after a blank a letter is the next
        // argument (the style letters of `font`, say).
        if (*p == '"' || unit == 'i') {
            // Units may be written with one letter or two, so "1i" and "1in" are the same; the
            // inch mark is a single character. 0.5in gives 720 twips, 2.54cm gives 1440 and 12pt
            // gives 240.
            p += (unit == 'i' && tolower((unsigned char)p[1]) == 'n') ? 2 : 1;
            exact = value * 1440;
        } else if (unit == 'c') {
            p += tolower((unsigned char)p[1]) == 'm' ? 2 : 1;
            exact = value * 1440 / 2.54;
        } else if (unit == 'p') {
            p += tolower((unsigned char)p[1]) == 't' ? 2 : 1;
            exact = value * 20;
        } else if (unit == 'l') {
            p += tolower((unsigned char)p[1]) == 'n' ? 2 : 1;
            // An `l` or `ln` suffix stores the whole number negated: 2ln gives -2.
            exact = -(double)(long)value;
        } else {
            // A bare number is taken as twips with its fraction dropped. filterHeaderText relies
            // on this when it writes lengths without a unit.
            exact = (double)(long)value;
        }
        if (!roundTwips(exact, twips)) {
            reportFilterError(
                "Length out of range: %s\r\n\r\nA length must lie between -22.75in and 22.75in "
                "(-32768 and 32767 twips).",
                std::string(start, p).c_str());
            return -1;
        }
        pos = p;
        return 1;
    }

    // Three integers packed as a Windows colour; false with fewer than three.
    bool colour(COLORREF* value)
    {
        // The target is written after the third number has been read, so a short list leaves it
        // unchanged. Values are cut to their low eight bits: 256 becomes 0 and 300 becomes 44.
        int r, g, b;
        if (!integer(&r) || !integer(&g) || !integer(&b))
            return false;
        *value = RGB(r & 0xFF, g & 0xFF, b & 0xFF);
        return true;
    }

    // The rest of the line without leading and trailing blanks.
    std::string rest()
    {
        std::string text = skipBlanks(pos);
        while (!text.empty() && isBlank(text.back()))
            text.pop_back();
        pos += strlen(pos);
        return text;
    }
};

char* copyText(const std::string& text)
{
    // Allocated with malloc because the fields it fills are released with free. The caller owns
    // the copy and has to handle null.
    char* copy = static_cast<char*>(malloc(text.size() + 1));
    if (copy)
        memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// One character of a `trans` line with its escapes; advances past it.
int readEscapedChar(const char*& pos)
{
    // At the terminating zero it returns 0 without moving, so a loop over the text cannot run past
    // its end.
    unsigned char c = (unsigned char)*pos;
    if (c != '\\') {
        if (c)
            pos++;
        return c;
    }
    unsigned char next = (unsigned char)pos[1];
    // A backslash at the very end stands for itself; stepping by two would pass the terminating
    // zero.
    if (!next) {
        pos++;
        return '\\';
    }
    pos += 2;
    switch (next) {
    case 'b': return '\b';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return next;
    }
}

std::string escapeTransChar(unsigned char c)
{
    // The inverse of readEscapedChar, so the escapes in both have to stay in step. Line ends must
    // be escaped because a raw one would end the `trans` line when the file is read back.
    switch (c) {
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\\': return "\\\\";
    default: return std::string(1, (char)c);
    }
}

// Replaces a tab or vertical-line list with the pairs the arguments hold.
template <class Entry, class ReadPair>
bool readPairList(Entry** list, int* count, ReadPair readPair)
{
    // The pairs are collected first and the old list is replaced at the end, so a bad argument or
    // a failed allocation leaves list and count untouched. With no pairs the list becomes null and
    // the count 0, which lets a bare command clear it.
    std::vector<Entry> entries;
    for (;;) {
        Entry entry{};
        int r = readPair(&entry);
        if (r < 0)
            return false;
        if (r == 0)
            break;
        entries.push_back(entry);
    }
    Entry* copy = nullptr;
    if (!entries.empty()) {
        // Entries are copied as raw bytes and released with free, so the entry type has to stay
        // plain data without constructors or owned members.
        copy = static_cast<Entry*>(malloc(sizeof(Entry) * entries.size()));
        if (!copy) {
            showOutOfMemory();
            return false;
        }
        memcpy(copy, entries.data(), sizeof(Entry) * entries.size());
    }
    free(*list);
    *list = copy;
    *count = (int)entries.size();
    return true;
}

// `font` "face" size letters. -1 after an error that fails the read.
int parseFont(ArgReader& args, TextProperties* props)
{
    // For example, `@font "Arial" 12pt bi` sets the face Arial, a size of 240 twips and the bold
    // and italic bits.
    const char* p = skipBlanks(args.pos);
    char quote = *p;
    if (quote != '"' && quote != '\'') {
        reportFilterError("Unknown quoting character in @font: %c", quote ? quote : ' ');
        return -1;
    }
    const char* close = strchr(p + 1, quote);
    if (!close) {
        reportFilterError("Missing end quote in @font");
        return -1;
    }
    // Cleared once the quotes have been found, so a command without size or letters gives size 0
    // and no style instead of keeping the earlier ones.
    props->faceName[0] = 0;
    props->fontSize = 0;
    props->style = 0;
    copyBounded(props->faceName, std::string(p + 1, close).c_str(), sizeof props->faceName);
    args.pos = close + 1;
    if (args.measure(&props->fontSize) < 0)
        return -1;
    // Letters may be run together or separated by blanks: "bi" and "b i" give the same style.
    for (const char* s = args.pos; *s; s++) {
        if (isBlank(*s))
            continue;
        switch (tolower((unsigned char)*s)) {
        case 'b': props->style |= TEXT_BOLD; break;
        case 'i': props->style |= TEXT_ITALIC; break;
        case 'u': props->style |= TEXT_UNDERLINE; break;
        case 's': props->style |= TEXT_STRIKEOUT; break;
        // Reported but not fatal: returning the id lets the read go on with the styles found so
        // far. The letters after this one are not looked at.
        default: reportFilterError("Unknown font style: %c", *s); return FMT_FONT;
        }
    }
    return FMT_FONT;
}

// `trans` in a header: a new translation, newest first.
int parseTrans(const char* line, PrintFilter* filter)
{
    // The line is checked even without a filter to store it in, so a `trans` without a character
    // is an error either way.
    unsigned char character = 0;
    std::string replacement;
    if (!readTranslationLine(line, &character, &replacement)) {
        reportFilterError("Missing character to translate in @trans");
        return -1;
    }
    if (!filter)
        return FMT_TRANS;
    FilterTranslation* node = static_cast<FilterTranslation*>(calloc(1, sizeof(FilterTranslation)));
    // `text` is null when either allocation failed, so one branch handles both; free accepts a
    // null node.
    char* text = node ? copyText(replacement) : nullptr;
    if (!text) {
        free(node);
        showOutOfMemory();
        return -1;
    }
    node->character = (unsigned char)character;
    node->replacement = text;
    node->next = filter->translations;
    filter->translations = node;
    return FMT_TRANS;
}

}   // namespace

bool readTranslationLine(const char* line, unsigned char* character, std::string* replacement)
{
    // Fields are split by position: the name, one blank, the character, one separator, then the
    // replacement. `@trans \t --` gives a tab and "--". With three blanks between the name and an
    // x, the second blank is the character and x the replacement.
    const char* p = skipBlanks(line);
    while (*p && !isBlank(*p))
        p++;
    if (*p)
        p++;   // the one blank after the name
    // The line end is tested as well as the zero, so the line may be passed with or without it.
    if (!*p || *p == '\r' || *p == '\n')
        return false;
    *character = (unsigned char)readEscapedChar(p);
    if (*p)
        p++;   // the separator
    replacement->clear();
    // A raw control character ends the replacement, which keeps a line end out of it, while an
    // escaped one is decoded and kept. Text beyond 255 characters is dropped, and an empty
    // replacement is accepted.
    while (*p && (unsigned char)*p >= ' ' && replacement->size() < 255)
        *replacement += (char)readEscapedChar(p);
    return true;
}

int reportFilterError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A va_list cannot be walked twice, so a copy is used to measure the text. "Missing end quote
    // in @font" measures 26, gets 27 bytes to hold the zero, and is cut back to 26 before the line
    // number is appended.
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? (size_t)n + 1 : 1, '\0');
    if (n > 0)
        vsnprintf(&text[0], text.size(), format, args);
    va_end(args);
    text.resize(n > 0 ? (size_t)n : 0);
    char tail[40];
    snprintf(tail, sizeof tail, "\r\n\r\nLine: %d", filterLineNumber);
    text += tail;
    // A script whose statement ran the filter must not report the failure again.
    scriptErrorSerial++;
    scriptRun.scriptQuiet = true;
    // Fetched before the box opens, so that the same window can own it and be activated again
    // afterwards.
    HWND active = GetActiveWindow();
    int button = runMessageDlg(active, text.c_str(), "Filter Error", MB_OKCANCEL | MB_ICONINFORMATION);
    if (active)
        SetActiveWindow(active);
    return button;
}

int lookupFormatCommand(const char* line)
{
    if (!line)
        return 0;
    const char* p = skipBlanks(line);
    if (*p != '@')
        return 0;
    const char* start = ++p;
    while (*p && !isBlank(*p) && *p != '\r' && *p != '\n')
        p++;
    // A bare `@` and a word of more than 31 characters count as no command, without a lookup.
    if (p == start || p - start > 31)
        return 0;
    int id = lookupKeyword(std::string(start, p).c_str(), formatCommands, formatCommandCount);
    return id > 0 ? id : 0;
}

int parseFormatCommand(Sheet* sheet, const char* line, PrintFilter* filter, TextProperties* props)
{
    // The result is 0 for a line that holds no command, -1 after an error that has to stop the
    // read, else the command's id. `props` must not be null for a command line. `filter` may be
    // null: commands that set filter or page fields are then accepted but store nothing.
    int id = lookupFormatCommand(line);
    if (!id)
        return 0;
    // `args` points into this copy, so it has to live until the function returns. Cutting the line
    // end here keeps it out of names and descriptions.
    std::string text = skipBlanks(line);
    size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos)
        text.resize(end);
    ArgReader args{text.c_str()};
    // Steps over the command word and stops at the blank before the first argument, which the
    // readers skip.
    while (*args.pos && !isBlank(*args.pos))
        args.pos++;
    PageInfo* page = filter ? &filter->pageSetup : nullptr;
    int n = 0;
    switch (id) {
    // With fewer than three numbers the background goes off, so a bare `@bgcolor` ends it.
    case FMT_BGCOLOR: props->backgroundOn = args.colour(&props->backgroundColor) ? 1 : 0; break;
    case FMT_BOLD: props->style |= TEXT_BOLD; break;
    case FMT_BOLDITALIC: props->style |= TEXT_BOLD | TEXT_ITALIC; break;
    case FMT_BOX: {
        // Locals of the type measure writes. They start from the current values, so an omitted
        // argument keeps its setting: `@box 1 20` sets the thickness to 20 and leaves the inset
        // alone.
        short thickness = (short)props->boxThickness, inset = (short)props->boxInset;
        if (args.integer(&n)) {
            props->boxOn = n;
            int r = args.measure(&thickness);
            if (r > 0)
                r = args.measure(&inset);
            if (r < 0)
                return -1;
            props->boxThickness = thickness;
            props->boxInset = inset;
        }
        break;
    }
    case FMT_CLIPFORMAT:
        if (filter)
            copyBounded(filter->clipboardFormat, args.rest().c_str(), sizeof filter->clipboardFormat);
        break;
    case FMT_COLUMNS:
        if (args.integer(&n)) {
            props->columns = (short)n;
            if (args.integer(&n))
                props->columnSpacing = (short)n;
        }
        break;
    case FMT_DEFTAB:
        // A missing length is no error and keeps the old value; a length out of range stops the
        // read. The other commands with a single length work the same way.
        if (args.measure(&props->defaultTab) < 0)
            return -1;
        break;
    case FMT_DESCRIPTION:
    case FMT_SORTEXP:
        if (filter) {
            // The copy is made before the old text is freed, so a failed allocation leaves the
            // field valid. A repeated command replaces the earlier text.
            char* copy = copyText(args.rest());
            if (!copy) {
                showOutOfMemory();
                return -1;
            }
            char*& field = id == FMT_DESCRIPTION ? filter->description : filter->sortExpression;
            free(field);
            field = copy;
        }
        break;
    case FMT_ENDBOX: props->boxOn = 0; break;
    case FMT_EXTENSION:
        if (filter)
            copyBounded(filter->extension, args.rest().c_str(), sizeof filter->extension);
        break;
    case FMT_FACE: copyBounded(props->faceName, args.rest().c_str(), sizeof props->faceName); break;
    case FMT_FIRSTINDENT:
        if (args.measure(&props->firstIndent) < 0)
            return -1;
        break;
    case FMT_FONT: return parseFont(args, props);
    case FMT_FONTINFO: {
        // Size, style, pitch and character set, the last three in hexadecimal. The first missing
        // value ends the chain and the fields after it keep what they had.
        int r = args.measure(&props->fontSize);
        if (r < 0)
            return -1;
        if (r > 0 && args.hex(&n)) {
            props->style = (short)n;
            if (args.hex(&n)) {
                props->pitchAndFamily = (unsigned char)n;
                if (args.hex(&n))
                    props->charSet = (unsigned char)n;
            }
        }
        break;
    }
    case FMT_GAMESYSTEM:
    case FMT_SHEETTYPE: {
        std::string name = args.rest();
        bool system = id == FMT_GAMESYSTEM;
        // Without a sheet there is nothing to compare with, and the name is simply stored. With
        // one, a different name fails the whole read.
        const char* sheetName = sheet ? (system ? sheet->gameSystemName : sheet->sheetType) : nullptr;
        // An empty name binds the filter to nothing, so it needs no check.
        if (sheetName && !name.empty() && compareStringsNoCase(name.c_str(), sheetName) != 0) {
            if (system)
                reportFilterError("This filter uses the %s game system. The character sheet's game system is %s.",
                                  name.c_str(), sheetName);
            else
                reportFilterError("This filter is of type %s. The character sheet's type is %s.", name.c_str(),
                                  sheetName);
            return -1;
        }
        if (filter) {
            char* field = system ? filter->gameSystem : filter->sheetType;
            // `field` is a plain pointer, so sizeof cannot supply the length here. The number has
            // to fit both arrays it may point to.
            copyBounded(field, name.c_str(), 24);
        }
        break;
    }
    case FMT_HLINE: {
        // Cleared first, so a bare `@hline` leaves 0 in the three fields and a shorter list leaves
        // 0 for the values it lacks.
        props->hlineKind = props->hlineThickness = props->hlineLength = 0;
        if (args.integer(&n)) {
            props->hlineKind = (short)n;
            int r = args.measure(&props->hlineThickness);
            if (r > 0)
                r = args.measure(&props->hlineLength);
            if (r < 0)
                return -1;
        }
        break;
    }
    case FMT_ITALIC: props->style |= TEXT_ITALIC; break;
    case FMT_KEEPNEXT:
    // Nothing is stored for these two; the returned id is the only result.
    case FMT_NEXTLINK: break;
    case FMT_LANDSCAPE:
        if (filter)
            filter->landscape = 1;
        break;
    case FMT_LEFTINDENT:
        if (args.measure(&props->leftIndent) < 0)
            return -1;
        break;
    case FMT_MARGINS: {
        if (!page)
            break;
        // The array gives the order of the arguments, and filterHeaderText has to write the same
        // one. The loop stops at the first missing measure: `@margins 720 360` sets left and right
        // and keeps top and bottom.
        short* margins[] = {&page->leftMargin, &page->rightMargin, &page->topMargin, &page->bottomMargin};
        for (short* margin : margins) {
            int r = args.measure(margin);
            if (r < 0)
                return -1;
            if (r == 0)
                break;
        }
        break;
    }
    case FMT_NEED:
        if (args.measure(&props->need) < 0)
            return -1;
        break;
    case FMT_PARINFO: {
        int r = args.measure(&props->firstIndent);
        if (r < 0)
            return -1;
        if (r > 0 && args.integer(&n))
            props->alignment = (short)n;
        break;
    }
    case FMT_PLAIN: props->style = 0; break;
    case FMT_SAMEPAGE:
        if (filter && args.integer(&n))
            filter->samePage = n;
        break;
    case FMT_SORTORDER:
        // atoi gives 0 for a missing or non-numeric argument.
        if (filter)
            filter->sortDescending = atoi(args.rest().c_str());
        break;
    case FMT_SPACEABOVE:
        if (args.measure(&props->spaceAbove) < 0)
            return -1;
        break;
    case FMT_TABS: {
        int count = 0;
        bool ok = readPairList(&props->tabs, &count, [&args](TabStop* stop) {
            // A kind without a position is no pair, so the reader goes back to before the kind and
            // the list ends there. `@tabs 0 720 1 1440 2` gives two stops.
            ArgReader saved = args;
            int kind;
            if (!args.integer(&kind))
                return 0;
            int r = args.measure(&stop->position);
            if (r <= 0) {
                if (r == 0)
                    args = saved;
                return r;
            }
            stop->kind = (short)kind;
            return 1;
        });
        if (!ok)
            return -1;
        props->tabCount = (short)count;
        break;
    }
    case FMT_TABWIDTH:
        if (page && args.measure(&page->tabWidth) < 0)
            return -1;
        break;
    // Unlike `bgcolor` this has no on/off field: an incomplete colour leaves the old one in force.
    case FMT_TEXTCOLOR: args.colour(&props->textColor); break;
    case FMT_TRANS: return parseTrans(text.c_str(), filter);
    case FMT_VLINE: {
        bool ok = readPairList(&props->vlines, &props->vlineCount, [&args](VerticalLine* vline) {
            // Both values are measures, thickness first. A thickness without a position ends the
            // list and is dropped.
            int r = args.measure(&vline->thickness);
            if (r > 0)
                r = args.measure(&vline->position);
            return r;
        });
        if (!ok)
            return -1;
        break;
    }
    case FMT_WRAPTAB:
    case FMT_ZOOMTEXT:
        if (args.integer(&n)) {
            DWORD bit = id == FMT_WRAPTAB ? TEXT_WRAP_TABS : TEXT_ZOOMABLE;
            // The lowest bit decides: 1 sets the flag and 0 clears it. Without a number the flag
            // stays as it is.
            props->flags = (n & 1) ? (props->flags | bit) : (props->flags & ~bit);
        }
        break;
    default: break;
    }
    return id;
}

void freeFilter(PrintFilter* filter)
{
    // Releases the body, the two texts and the translations. The lists inside pageSetup.text are
    // left to freeTextProperties. The pointers are cleared on the way, so a second call finds
    // nothing to free.
    if (!filter)
        return;
    if (filter->body)
        GlobalFree(filter->body);
    filter->body = nullptr;
    free(filter->description);
    filter->description = nullptr;
    free(filter->sortExpression);
    filter->sortExpression = nullptr;
    while (FilterTranslation* node = filter->translations) {
        // The chain moves on before the node is freed, because `next` lies inside the node.
        filter->translations = node->next;
        free(node->replacement);
        free(node);
    }
}

namespace {

// The whole file, or false after "Can't open filter %s".
bool readWholeFilterFile(const char* path, std::string* data)
{
    HFILE file = openFileHandle(path, OF_READ | OF_SHARE_DENY_NONE);
    if (file == HFILE_ERROR)
        return false;
    char chunk[8192];
    bool ok = true;
    for (;;) {
        // _lread gives 0 at the end of the file and HFILE_ERROR on a failure. After a failure the
        // string may already hold the part read so far.
        UINT got = _lread(file, chunk, sizeof chunk);
        if (got == (UINT)HFILE_ERROR) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        data->append(chunk, got);
    }
    closeFileHandle(file);
    return ok;
}

// A read position in the file's bytes, passed to the preprocessor as the context of
// readSourceChar. It holds a pointer, so the string has to outlive it.
struct ByteSource {
    const std::string* data;
    size_t next;
    bool ended;   // the source gave its end (not an error of the preprocessor)
};

int readSourceChar(void* context)
{
    ByteSource* source = static_cast<ByteSource*>(context);
    // The cast keeps bytes above 127 positive. As a signed char, 0xFF would come out as -1 and
    // look like the end of the file.
    if (source->next < source->data->size())
        return (unsigned char)(*source->data)[source->next++];
    source->ended = true;
    return -1;
}

// Lines of a filter, each with its line end, through the preprocessor or raw.
class FilterLineReader {
public:
    FilterLineReader(const std::string& data, const char* path, const char* gameSystemName, bool expand)
        : expand_(expand), source_{&data, 0, false}
    {
        // mi_ starts zero-filled and is given bare pointers, so the path, the game system name and
        // the data have to outlive the reader. The game system name may be null, as it is in
        // readFilterHeader.
        if (expand_) {
            mi_.source = readSourceChar;
            mi_.sourceContext = &source_;
            mi_.line = 1;
            mi_.mainPath = path;
            mi_.gameSystemName = gameSystemName;
        }
    }
    ~FilterLineReader()
    {
        if (expand_)
            freeMacroInput(&mi_);
    }
    // mi_ holds the address of this object's own source_ and is freed in the destructor, so a copy
    // would read through the original and free the same input twice.
    FilterLineReader(const FilterLineReader&) = delete;
    FilterLineReader& operator=(const FilterLineReader&) = delete;

    // The next line; false at the end. `failed` tells whether the preprocessor stopped
    // on an error (already shown) rather than at the end of the file.
    bool next(std::string& line)
    {
        line.clear();
        for (;;) {
            int c = expand_ ? readMacroChar(&mi_) : readSourceChar(&source_);
            if (c < 0) {
                if (expand_ && !source_.ended)
                    failed = true;
                // A last line without a line end is still delivered, while the partial line before
                // a preprocessor error is dropped.
                return !line.empty() && !failed;
            }
            line += (char)c;
            if (c == '\n') {
                // The line count inside mi_ starts at 1 and is moved on here as each line
                // completes, apart from the count readFilter keeps for its own messages.
                if (expand_)
                    mi_.line++;
                return true;
            }
        }
    }

    bool failed = false;

private:
    bool expand_;
    ByteSource source_;
    MacroInput mi_{};
};

}   // namespace

int readFilter(Sheet* sheet, const char* path, PrintFilter* filter, int expandMacros)
{
    // Overwrites the struct without freeing what it holds. A filter that was used before has to go
    // through freeFilter and freeTextProperties first.
    memset(filter, 0, sizeof *filter);
    std::string data;
    if (!readWholeFilterFile(path, &data)) {
        showMessage("Can't open filter %s", path);
        return 0;
    }
    std::string body;
    bool ok = true;
    {
        // A damaged header raises a message per bad line: after a few the read stops.
        ReadMessageScope messages;
        FilterLineReader reader(data, path, sheet ? sheet->gameSystemName : nullptr, expandMacros != 0);
        std::string line;
        int lineNumber = 0;
        // Until the first command, lines starting with `#` are skipped and not kept, and anything
        // else but an `@` rejects the file. After that the header stays open until a line that is
        // neither a command nor a `#` comment.
        bool beforeFirstCommand = true, headerOpen = true;
        int bodyFirstLine = 0;
        while (ok && !readMessagesExhausted() && reader.next(line)) {
            lineNumber++;
            filterLineNumber = lineNumber;
            if (beforeFirstCommand) {
                const char* first = skipBlanks(line.c_str());
                if (*first == '#')
                    continue;
                if (*first != '@') {
                    showMessageBox(GetActiveWindow(), "Error", MB_OK | MB_ICONEXCLAMATION,
                                   "%s is not a print/copy filter file.", path);
                    ok = false;
                    break;
                }
                beforeFirstCommand = false;
            }
            if (headerOpen) {
                // Here the `@` has to stand in the first column. An indented command or an unknown
                // `@` word closes the header and becomes the first line of body text.
                if (line[0] == '@' && lookupFormatCommand(line.c_str())) {
                    if (parseFormatCommand(sheet, line.c_str(), filter, &filter->pageSetup.text) < 0)
                        ok = false;
                    continue;
                }
                // Header comments stay in the body, so the body's numbering starts at
                // the first line it holds.
                if (!bodyFirstLine)
                    bodyFirstLine = lineNumber;
                if (line[0] != '#')
                    headerOpen = false;
            }
            body += line;
        }
        // The loop also ends when the preprocessor fails or the message limit is reached, with
        // `ok` still true. Both have to count as a failed read.
        if (ok && (reader.failed || readMessagesExhausted()))
            ok = false;
        // An empty file, or one with nothing but `#` lines, comes here without having met a
        // command.
        if (ok && beforeFirstCommand) {
            showMessageBox(GetActiveWindow(), "Error", MB_OK | MB_ICONEXCLAMATION,
                           "%s is not a print/copy filter file.", path);
            ok = false;
        }
        filter->headerLines = bodyFirstLine ? bodyFirstLine : lineNumber;
    }
    if (ok) {
        // The extra byte holds the terminating zero, which writeFilter needs when it appends the
        // body as a C string.
        filter->body = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, body.size() + 1);
        char* text = filter->body ? static_cast<char*>(GlobalLock(filter->body)) : nullptr;
        if (text) {
            memcpy(text, body.c_str(), body.size() + 1);
            GlobalUnlock(filter->body);
        } else {
            showOutOfMemory();
            ok = false;
        }
    }
    if (!ok) {
        // The two frees need the pointers that memset wipes, so the order matters. The caller is
        // left with a zero-filled filter and has nothing to release.
        freeFilter(filter);
        freeTextProperties(&filter->pageSetup.text);
        memset(filter, 0, sizeof *filter);
        return 0;
    }
    return 1;
}

int loadFilter(Sheet* sheet, const char* path, PrintFilter* filter) { return readFilter(sheet, path, filter, 1); }

bool readFilterHeader(const char* path, char* gameSystem, FileInfo** info)
{
    std::string data;
    if (!readWholeFilterFile(path, &data))
        return false;
    // Searches for two words instead of parsing commands, so a filter made for another game system
    // causes no mismatch message. Reading stops once both are found; a file that lacks one is
    // scanned to its end, body included.
    FilterLineReader reader(data, path, nullptr, true);
    std::string line, system, description;
    bool foundSystem = false, foundDescription = false;
    while (!(foundSystem && foundDescription) && reader.next(line)) {
        if (line.size() > 511)
            line.resize(511);
        const char* p = skipBlanks(line.c_str());
        const char* end = p;
        while (*end && !isBlank(*end) && *end != '\r' && *end != '\n')
            end++;
        std::string word(p, end);
        bool isSystem = compareStringsNoCase(word.c_str(), "@gamesystem") == 0;
        if (!isSystem && compareStringsNoCase(word.c_str(), "@description") != 0)
            continue;
        std::string value = skipBlanks(end);
        value.resize(value.find_first_of("\r\n") == std::string::npos ? value.size() : value.find_first_of("\r\n"));
        // The first occurrence of each command wins; later ones are skipped.
        if (isSystem && !foundSystem) {
            system = value;
            foundSystem = true;
        } else if (!isSystem && !foundDescription) {
            description = value;
            foundDescription = true;
        }
    }
    if (!foundSystem && !foundDescription)
        return false;
    // The caller's array needs room for 24 characters with the zero. It becomes empty when the
    // file has a description but no game system.
    if (gameSystem)
        copyBounded(gameSystem, system.c_str(), 24);
    if (info) {
        // The caller owns the object. When the allocation fails, the pointer it receives is null
        // although the result is still true, so it has to be tested.
        FileInfo* made = new (std::nothrow) FileInfo();
        if (made) {
            made->description = description;
            copyBounded(made->gameSystem, system.c_str(), sizeof made->gameSystem);
        }
        *info = made;
    }
    return true;
}

namespace {

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* format, ...)
{
    // A piece longer than 511 characters is cut. The description, the sort expression and the
    // translations have no such bound and are therefore appended directly.
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out += buffer;
}

std::string filterHeaderText(const PrintFilter* filter)
{
    const PageInfo& page = filter->pageSetup;
    const TextProperties& text = page.text;
    std::string out;
    // Written even when the name is empty, so the file starts with an `@` line, as readFilter
    // demands. An empty name passes its game system check.
    appendf(out, "@gamesystem %s\r\n", filter->gameSystem);
    if (filter->description && *filter->description)
        out += std::string("@description ") + filter->description + "\r\n";
    if (filter->sheetType[0])
        appendf(out, "@sheettype %s\r\n", filter->sheetType);
    // Lengths go out as bare numbers, which ArgReader::measure reads back as the same twips.
    // Negative values, such as the -2 that came from 2ln, survive too.
    appendf(out, "@margins %d %d %d %d\r\n", page.leftMargin, page.rightMargin, page.topMargin, page.bottomMargin);
    appendf(out, "@tabwidth %d\r\n", page.tabWidth);
    appendf(out, "@columns %d %d\r\n", text.columns, text.columnSpacing);
    // Face and font details take two commands because `@font` has no place for the pitch and the
    // character set.
    appendf(out, "@face %s\r\n", text.faceName);
    // The style goes through unsigned short so that a negative value prints as four hex digits and
    // not eight. The reader casts it back to short, which restores the value.
    appendf(out, "@fontinfo %d %x %x %x\r\n", text.fontSize, (unsigned)(unsigned short)text.style,
            (unsigned)text.pitchAndFamily, (unsigned)text.charSet);
    appendf(out, "@parinfo %d %d\r\n", text.firstIndent, text.alignment);
    appendf(out, "@leftindent %d\r\n", text.leftIndent);
    appendf(out, "@deftab %d\r\n", text.defaultTab);
    if (filter->clipboardFormat[0])
        appendf(out, "@clipformat %s\r\n", filter->clipboardFormat);
    if (filter->landscape)
        out += "@landscape 1\n";
    if (filter->extension[0])
        appendf(out, "@extension %s\r\n", filter->extension);
    if (filter->sortExpression && *filter->sortExpression) {
        out += std::string("@sortexp ") + filter->sortExpression + "\r\n";
        appendf(out, "@sortorder %d\r\n", filter->sortDescending);
    }
    if (text.tabs && text.tabCount > 0) {
        out += "@tabs";
        for (int i = 0; i < text.tabCount; i++)
            appendf(out, " %d %d", text.tabs[i].kind, text.tabs[i].position);
        out += "\r\n";
    }
    // The other values a header can set, so that saving a page setup never drops them.
    if (text.textColor)
        appendf(out, "@textcolor %d %d %d\r\n", GetRValue(text.textColor), GetGValue(text.textColor),
                GetBValue(text.textColor));
    if (text.backgroundOn)
        appendf(out, "@bgcolor %d %d %d\r\n", GetRValue(text.backgroundColor), GetGValue(text.backgroundColor),
                GetBValue(text.backgroundColor));
    // Written when one of the three is set, so the measures of a box that is switched off are
    // kept, as in `@box 0 20 40`.
    if (text.boxOn || text.boxThickness || text.boxInset)
        appendf(out, "@box %d %d %d\r\n", text.boxOn, text.boxThickness, text.boxInset);
    if (text.hlineKind || text.hlineThickness || text.hlineLength)
        appendf(out, "@hline %d %d %d\r\n", text.hlineKind, text.hlineThickness, text.hlineLength);
    if (text.vlines && text.vlineCount > 0) {
        out += "@vline";
        for (int i = 0; i < text.vlineCount; i++)
            appendf(out, " %d %d", text.vlines[i].thickness, text.vlines[i].position);
        out += "\r\n";
    }
    // A zero can be left out, because readFilter starts from a zero-filled filter.
    if (text.need)
        appendf(out, "@need %d\r\n", text.need);
    if (text.spaceAbove)
        appendf(out, "@spaceabove %d\r\n", text.spaceAbove);
    if (text.flags & TEXT_WRAP_TABS)
        out += "@wraptab 1\r\n";
    if (text.flags & TEXT_ZOOMABLE)
        out += "@zoomtext 1\r\n";
    if (filter->samePage)
        appendf(out, "@samepage %d\r\n", filter->samePage);
    // Oldest first: reading prepends, so the chain reads back in the same order and the
    // same `trans` keeps precedence.
    std::vector<const FilterTranslation*> nodes;
    for (const FilterTranslation* node = filter->translations; node; node = node->next)
        nodes.push_back(node);
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        // Exactly one blank goes before and after the character, matching what readTranslationLine
        // skips. This way a blank can itself be the translated character.
        out += "@trans " + escapeTransChar((*it)->character) + " ";
        for (const char* c = (*it)->replacement ? (*it)->replacement : ""; *c; c++)
            out += escapeTransChar((unsigned char)*c);
        out += "\n";
    }
    return out;
}

}   // namespace

int writeFilter(const char* path, const PrintFilter* filter)
{
    // The content is built in memory and goes to a temporary file first, so a failed write leaves
    // the existing filter untouched.
    std::string content = filterHeaderText(filter);
    if (filter->body) {
        const char* body = static_cast<const char*>(GlobalLock(filter->body));
        if (body) {
            content += body;
            GlobalUnlock(filter->body);
        }
    }
    char drive[_MAX_DRIVE] = "", dir[_MAX_DIR] = "", name[_MAX_FNAME] = "", ext[_MAX_EXT] = "";
    _splitpath(path, drive, dir, name, ext);
    std::string folder = std::string(drive) + dir;
    char tempPath[MAX_PATH] = "";
    // Made in the target's own folder, which keeps both files on one volume for the replacement; a
    // path without a folder uses the current directory. The unique number 0 makes the call create
    // the file, so the failure branches below have to delete it.
    if (!GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "flt", 0, tempPath)) {
        showMessage("Can't create a temporary file to save filter file %s", path);
        return 0;
    }
    HANDLE file = CreateFileA(tempPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool written = false;
    if (file != INVALID_HANDLE_VALUE) {
        DWORD done = 0;
        // A write that reports success but stores fewer bytes than asked, as on a full disk,
        // counts as a failure.
        written = WriteFile(file, content.data(), (DWORD)content.size(), &done, nullptr) && done == content.size();
        // CloseHandle stands first so that it runs even after a failed write. The file has to be
        // closed before it can be deleted or moved into place.
        written = CloseHandle(file) && written;
    }
    if (!written) {
        DeleteFileA(tempPath);
        showMessage("Error writing filter file %s", path);
        return 0;
    }
    if (!replaceFileWithBackup(tempPath, path, drive, dir, name)) {
        DeleteFileA(tempPath);
        return 0;
    }
    return 1;
}
