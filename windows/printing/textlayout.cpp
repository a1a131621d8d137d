#include "windows/printing/textlayout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "services/messages.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/lengthunits.h"
#include "windows/printing/textfont.h"

namespace {

// A lone LF ends a line too: filters may write LF-only output, which would otherwise lay
// out as one endless word.
bool isLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

// The end of the line that starts at p (its CR, LF or NUL).
const char* lineEnd(const char* p)
{
    while (!isLineEnd(*p))
        p++;
    return p;
}

// Past the line end at p: a CR and the LF after it, or a lone LF.
const char* skipLineEnd(const char* p)
{
    if (*p == '\r') {
        p++;
        if (*p == '\n')
            p++;
    } else if (*p == '\n') {
        p++;
    }
    return p;
}

// Whether the line at p is a formatting-command line: its first character other than
// blanks and tabs is '@' and a command word follows.
bool isCommandLine(const char* p)
{
    const char* q = p;
    while (*q == ' ' || *q == '\t')
        q++;
    return *q == '@' && lookupFormatCommand(q) != 0;
}

// The living LayoutFontScope's state: the device, its own font and the font a layout
// left selected in it (null while the device's own is), and what each font's metrics
// on it were.
struct FontScope {
    HDC dc = nullptr;
    HGDIOBJ original = nullptr;
    HGDIOBJ current = nullptr;
    struct Facts {
        HFONT font;
        int height;       // -1 until asked
        int singleByte;   // -1 until asked
    };
    std::vector<Facts> facts;

    Facts& factsOf(HFONT font)
    {
        for (Facts& f : facts)
            if (f.font == font)
                return f;
        facts.push_back({font, -1, -1});
        return facts.back();
    }
    void forget(HFONT font)
    {
        facts.erase(std::remove_if(facts.begin(), facts.end(), [&](const Facts& f) { return f.font == font; }),
                    facts.end());
    }
};
FontScope scopeState;
FontScope* fontScope = nullptr;   // &scopeState while a scope lives

FontScope* scopeOf(HDC dc) { return fontScope && fontScope->dc == dc ? fontScope : nullptr; }

// Fonts made for layouts, kept for the next ones: a page lays out box after box in
// the same few fonts, and making and dropping one each time costs about as much as
// measuring a line. A layout selects only the font it asked for last, so dropping the
// oldest never drops one still selected; nor is the one a scope keeps selected dropped.
class LayoutFonts {
public:
    LayoutFonts() = default;
    LayoutFonts(const LayoutFonts&) = delete;
    LayoutFonts& operator=(const LayoutFonts&) = delete;
    ~LayoutFonts()
    {
        for (Entry& e : entries_)
            if (e.font)
                DeleteObject(e.font);
    }
    // The font of the logical font; null when it cannot be made.
    HFONT font(const LOGFONTA& log)
    {
        Entry* oldest = nullptr;
        for (Entry& e : entries_) {
            if (e.font && memcmp(&e.log, &log, sizeof log) == 0) {
                e.used = ++clock_;
                return e.font;
            }
            if (e.font && fontScope && fontScope->current == e.font)
                continue;
            if (!oldest || e.used < oldest->used)
                oldest = &e;
        }
        HFONT made = CreateFontIndirectA(&log);
        if (!made)
            return nullptr;
        if (oldest->font) {
            if (fontScope)
                fontScope->forget(oldest->font);
            DeleteObject(oldest->font);
        }
        *oldest = {log, made, ++clock_};
        return made;
    }

private:
    struct Entry {
        LOGFONTA log;
        HFONT font;
        unsigned used;
    };
    Entry entries_[8]{};
    unsigned clock_ = 0;
};
LayoutFonts layoutFonts;

// The record's font on the device, from the layouts' fonts.
HFONT layoutFont(HDC dc, const TextProperties* props, bool zoomAllowed)
{
    return layoutFonts.font(textLogFont(props, GetDeviceCaps(dc, LOGPIXELSY), zoomAllowed));
}

// Selects a layout's font (null: the device's own) and returns the device's own, to be
// selected back by releaseLayoutFont or restoreLayoutFont. Within a scope a font already
// selected is not selected again.
HGDIOBJ selectLayoutFont(HDC dc, HGDIOBJ font)
{
    FontScope* scope = scopeOf(dc);
    if (!scope)
        return font ? SelectObject(dc, font) : nullptr;
    if (font == scope->original)
        font = nullptr;
    if (font != scope->current) {
        HGDIOBJ old = SelectObject(dc, font ? font : scope->original);
        if (old) {
            if (!scope->current)
                scope->original = old;
            scope->current = font;
        }
    }
    return scope->original;
}

// The layout ends: the device's own font back, unless a scope keeps the font selected.
void releaseLayoutFont(HDC dc, HGDIOBJ previous)
{
    if (!scopeOf(dc))
        SelectObject(dc, previous);
}

// The device's own font back now.
void restoreLayoutFont(HDC dc, HGDIOBJ previous)
{
    if (scopeOf(dc))
        selectLayoutFont(dc, nullptr);
    else
        SelectObject(dc, previous);
}

// Whether the font selected in the device context reads one byte as one character:
// only then are the widths of a measure's characters those of its bytes.
bool singleByteFont(HDC dc)
{
    CHARSETINFO info{};
    CPINFO page{};
    return TranslateCharsetInfo(reinterpret_cast<DWORD*>((UINT_PTR)GetTextCharset(dc)), &info, TCI_SRCCHARSET) &&
           GetCPInfo(info.ciACP, &page) && page.MaxCharSize == 1;
}

// The same for `font`, selected in the device (null: the device's own), asked once in a
// scope.
bool selectedSingleByte(HDC dc, HFONT font)
{
    FontScope* scope = scopeOf(dc);
    if (!scope || !font)
        return singleByteFont(dc);
    FontScope::Facts& facts = scope->factsOf(font);
    if (facts.singleByte < 0)
        facts.singleByte = singleByteFont(dc) ? 1 : 0;
    return facts.singleByte == 1;
}

// The height (tmHeight) of `font`, selected in the device, asked once in a scope.
int selectedFontHeight(HDC dc, HFONT font)
{
    FontScope* scope = scopeOf(dc);
    FontScope::Facts* facts = scope && font ? &scope->factsOf(font) : nullptr;
    if (facts && facts->height >= 0)
        return facts->height;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    if (facts)
        facts->height = metrics.tmHeight;
    return metrics.tmHeight;
}

// How many characters from a line's start are measured at once.
constexpr int kLinePrefix = 256;

struct Layout {
    HDC dc = nullptr;
    bool draw = false;
    const char* callStart = nullptr;
    const char* lineStart = nullptr;
    const char* wordStart = nullptr;
    int blankCount = 0;
    int x = 0, y = 0;
    int lineWidth = 0;
    int indentX = 0;
    int columnLeft = 0, columnRight = 0;
    RECT rect{};    // as the caller gave it
    RECT frame{};   // the unrotated frame: lines run along x, stack along y
    int lineHeight = 0, defaultTab = 0;
    int resX = 96, resY = 96;
    bool wrapPending = false;
    int reserved = 0;
    int quadrant = 0;
    int columnSpacing = 0, columnWidth = 0, columnCount = 1, columnIndex = 0;
    int topY = 0;
    int leftIndent = 0, firstIndent = 0;
    TextProperties* running = nullptr;
    HFONT font = nullptr;
    HGDIOBJ previousFont = nullptr;
    bool vlinesOn = false;
    int vlinesStartY = 0;
    int lastBackgroundRow = 0;
    HBRUSH brush = nullptr;
    bool noZoom = false;
    bool boxOn = false;
    int boxTop = 0, boxInset = 0;
    bool nextlinkSeen = false;
    const char* scanFrom = nullptr;
    const char* scanEnd = nullptr;
    const char* wordFrom = nullptr;   // the word last scanned, how far, and whether to its end
    const char* wordEnd = nullptr;
    bool wordDone = false;
    // The widths from the start of the line being laid out, from one measure there: a
    // width from the line's start is the same whether measured alone or as part of the
    // line, so fitting the line whole, fitting its first word and cutting that word are
    // answered from it. Only for single-byte fonts, and dropped when the font changes.
    bool prefixAllowed = false;
    const char* prefixStart = nullptr;
    size_t prefixCount = 0;
    std::vector<int> prefixWidths;

    int devX(int twips) const { return twipsToDevice(twips, resX); }
    int devY(int twips) const { return twipsToDevice(twips, resY); }

    int measure(const char* p, size_t n) const
    {
        if (n == 0)
            return 0;
        SIZE size{};
        GetTextExtentPoint32A(dc, p, (int)n, &size);
        return size.cx;
    }

    // How many of the n characters at p fit in `room`; it measures about as many
    // characters as fit, not all n, so that cutting a long word line by line is linear.
    // `whole`, when given, receives the width of all n when they all fit.
    size_t fitCount(const char* p, size_t n, int room, int* whole = nullptr) const
    {
        if (room < 0)
            return 0;
        if (n == 0) {
            if (whole)
                *whole = 0;
            return 0;
        }
        if (p == prefixStart && n <= prefixCount) {
            // As the device counts them: the characters up to the first wider than the room.
            size_t fit = 0;
            while (fit < n && prefixWidths[fit] <= room)
                fit++;
            if (whole && fit == n)
                *whole = n == 0 ? 0 : prefixWidths[n - 1];
            return fit;
        }
        size_t probe = 64;
        for (;;) {
            size_t take = std::min(probe, n);
            INT fit = 0;
            SIZE size{};
            GetTextExtentExPointA(dc, p, (int)take, room, &fit, nullptr, &size);
            if ((size_t)fit < take || take == n) {
                if (whole && take == n && (size_t)fit == n)
                    *whole = n == 0 ? 0 : size.cx;
                return std::min((size_t)fit, take);
            }
            probe *= 2;
        }
    }

    void measureLinePrefix()
    {
        prefixStart = nullptr;
        if (!prefixAllowed)
            return;
        size_t n = 0;
        while (n < (size_t)kLinePrefix && !isLineEnd(lineStart[n]))
            n++;
        if (n == 0)
            return;
        prefixWidths.resize(n);
        SIZE size{};
        // No fit asked for: every partial extent is filled.
        if (!GetTextExtentExPointA(dc, lineStart, (int)n, 0, nullptr, prefixWidths.data(), &size))
            return;
        prefixStart = lineStart;
        prefixCount = n;
    }

    // The unrotated frame's point on the device.
    POINT mapPoint(int fx, int fy) const
    {
        const RECT& r = rect;
        switch (quadrant) {
        case 1: return {fy + r.left - r.top, r.bottom + r.left - fx};
        case 2: return {r.right + r.left - fx, r.bottom + r.top - fy};
        case 3: return {r.right + r.top - fy, fx + r.top - r.left};
        default: return {fx, fy};
        }
    }

    void mapLine(int x1, int y1, int x2, int y2) const
    {
        POINT a = mapPoint(x1, y1), b = mapPoint(x2, y2);
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
    }

    void textAt(int tx, int ty, const char* p, size_t n)
    {
        if (n == 0)
            return;
        paintBackground();
        POINT at = mapPoint(tx, ty);
        TextOutA(dc, at.x, at.y, p, (int)n);
    }

    void paintBackground()
    {
        if (quadrant != 0 || !draw || !running->backgroundOn || !brush || y <= lastBackgroundRow)
            return;
        RECT row{columnLeft, y, columnRight, y + lineHeight};
        FillRect(dc, &row, brush);
        lastBackgroundRow = y;
    }

    // The text cut to `room` with "..." when it does not fit whole; the width it takes.
    int ellipsis(const char* p, size_t n, int room, bool drawIt, int tx)
    {
        int whole = measure(p, n);
        if (whole <= room) {
            if (drawIt)
                textAt(tx, y, p, n);
            return whole;
        }
        std::string cut(p, n);
        int dots = measure("...", 3);
        // The longest start that fits with the dots, found in one measure rather than one
        // per character dropped: a long segment would cost its length squared.
        size_t keep = fitCount(p, n, room - dots);
        while (keep > 0 && measure(p, keep) + dots > room)
            keep--;
        while (keep + 1 < n && measure(p, keep + 1) + dots <= room)
            keep++;
        cut.resize(keep);
        cut += "...";
        if (drawIt)
            textAt(tx, y, cut.data(), cut.size());
        return measure(cut.data(), cut.size());
    }

    void selectRunningFont()
    {
        HFONT made = layoutFont(dc, running, !noZoom);
        if (!made)
            return;
        HGDIOBJ old = selectLayoutFont(dc, made);
        if (!font)
            previousFont = old;
        prefixStart = nullptr;
        prefixAllowed = selectedSingleByte(dc, made);
        font = made;
    }

    void remakeBrush()
    {
        if (brush)
            DeleteObject(brush);
        brush = running->backgroundOn ? CreateSolidBrush(running->backgroundColor) : nullptr;
    }

    void drawVlines(int toY)
    {
        if (!draw || !running->vlines)
            return;
        for (int i = 0; i < running->vlineCount; i++) {
            const VerticalLine& line = running->vlines[i];
            int lx = line.position >= 0 ? columnLeft + devX(line.position) : columnRight - devX(-line.position);
            if (lx < columnLeft || lx > columnRight)
                continue;
            HPEN pen = CreatePen(PS_SOLID, devX(line.thickness), RGB(0, 0, 0));
            HGDIOBJ old = SelectObject(dc, pen);
            mapLine(lx, vlinesStartY, lx, toY);
            SelectObject(dc, old);
            DeleteObject(pen);
        }
    }

    void closeBox()
    {
        y += boxInset;
        if (draw) {
            HPEN pen = CreatePen(PS_SOLID, devY(running->boxThickness), RGB(0, 0, 0));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
            POINT a = mapPoint(columnLeft, boxTop), b = mapPoint(columnRight, y);
            Rectangle(dc, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
    }

    void drawHline()
    {
        if (!draw)
            return;
        int thickness = devY(running->hlineThickness);
        HPEN pen = CreatePen(PS_SOLID, thickness, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, pen);
        int width = columnRight - columnLeft;
        int length = devX(running->hlineLength);
        if (length == 0 || length > width)
            length = width;
        int margin = (width - length) / 2;
        switch (running->hlineKind) {
        case 0:
            if (length < 0)
                mapLine(-length > width ? columnLeft : columnLeft - length, y, columnRight, y);
            else
                mapLine(columnLeft, y, columnLeft + length, y);
            break;
        case 1: {
            int from = columnLeft;
            int gap = devX(80);
            for (int i = 0; i < running->tabCount && running->tabs; i++) {
                if (running->tabs[i].kind != 0)
                    continue;
                int stop = columnLeft + devX(running->tabs[i].position);
                mapLine(from, y, stop - gap, y);
                from = stop;
            }
            mapLine(from, y, columnLeft + length, y);
            break;
        }
        case 2: mapLine(columnLeft + margin, y, columnLeft + margin + length, y); break;
        case 3: {
            int ly = y - lineHeight / 2 - thickness / 2;
            mapLine(columnLeft + margin, ly, columnLeft + margin + length, ly);
            break;
        }
        default: break;
        }
        SelectObject(dc, old);
        DeleteObject(pen);
    }

    // Space in vertical device units from a `need` or `spaceabove` value: negative
    // values count lines.
    int verticalSpace(int value) const { return value < 0 ? -value * lineHeight : devY(value); }

    // Applies the command line [p, end) to the running record and reacts to it.
    void applyCommand(const char* p, const char* end)
    {
        std::string line(p, end);
        // Lines already on are drawn with their old positions before new ones replace them.
        if (vlinesOn && lookupFormatCommand(line.c_str() + line.find('@')) == FMT_VLINE)
            drawVlines(y);
        int id = parseFormatCommand(nullptr, line.c_str(), nullptr, running);
        switch (id) {
        case FMT_BGCOLOR: remakeBrush(); break;
        case FMT_BOLD:
        case FMT_BOLDITALIC:
        case FMT_FACE:
        case FMT_FONT:
        case FMT_FONTINFO:
        case FMT_ITALIC:
        case FMT_PLAIN: selectRunningFont(); break;
        case FMT_BOX:
            boxOn = true;
            boxTop = y;
            boxInset = devY(running->boxInset);
            y += boxInset;
            break;
        case FMT_ENDBOX:
            if (boxOn)
                closeBox();
            boxOn = false;
            boxInset = 0;
            break;
        case FMT_FIRSTINDENT:
        case FMT_PARINFO: firstIndent = devX(running->firstIndent); break;
        case FMT_HLINE: drawHline(); break;
        case FMT_KEEPNEXT:
            if (y + 2 * lineHeight > frame.bottom)
                y = frame.bottom;
            break;
        case FMT_LEFTINDENT:
            leftIndent = devX(running->leftIndent);
            indentX = columnLeft + leftIndent;
            break;
        case FMT_NEED:
            if (y + verticalSpace(running->need) > frame.bottom)
                y = frame.bottom;
            break;
        case FMT_SPACEABOVE:
            if (y > frame.top)
                y = std::min(y + verticalSpace(running->spaceAbove), (int)frame.bottom);
            break;
        case FMT_TEXTCOLOR: SetTextColor(dc, running->textColor); break;
        case FMT_VLINE:
            vlinesOn = true;
            vlinesStartY = y;
            break;
        case FMT_NEXTLINK: nextlinkSeen = true; break;
        default: break;
        }
    }

    // Applies the command lines at p; returns the first character after them. With
    // `stopAtNextlink` a nextlink line is the last one applied.
    const char* applyCommandLines(const char* p, bool stopAtNextlink)
    {
        while (*p && isCommandLine(p)) {
            const char* end = lineEnd(p);
            applyCommand(p, end);
            p = skipLineEnd(end);
            if (stopAtNextlink && nextlinkSeen)
                break;
        }
        return p;
    }

    // Ends the line at `end`: trailing blanks dropped, drawn by alignment, next line.
    void finishLine(const char* end, bool lastOfParagraph)
    {
        while (end > lineStart && end[-1] == ' ') {
            end--;
            if (blankCount > 0)
                blankCount--;
        }
        if (draw && end > lineStart) {
            size_t n = (size_t)(end - lineStart);
            // Only a line aligned otherwise than left needs its width.
            int width = running->alignment == 0 ? 0 : measure(lineStart, n);
            switch (running->alignment) {
            case 1: x = columnRight - boxInset - width; break;
            case 2: x = (columnRight + columnLeft - 2 * boxInset) / 2 - width / 2; break;
            default: break;
            }
            if (running->alignment == 3 && !lastOfParagraph && blankCount > 0) {
                SetTextJustification(dc, columnRight - x - width, blankCount);
                textAt(x, y, lineStart, n);
                SetTextJustification(dc, 0, 0);
            } else {
                textAt(x, y, lineStart, n);
            }
        }
        y += lineHeight;
        x = indentX + boxInset;
        blankCount = 0;
        lineWidth = 0;
        wrapPending = false;
        reserved = 0;
    }

    int tabStopX(const TabStop& stop) const
    {
        return stop.position >= 0 ? columnLeft + boxInset + devX(stop.position)
                                  : columnRight - boxInset - devX(-stop.position);
    }

    // Lays out the segment from the line start to the tab at `tab`. False when a wrap
    // tab became pending: the tab stays and words are fitted before the stop instead.
    bool layOutTab(const char* tab)
    {
        int tabX = 0;
        int kind = 0;
        bool found = false;
        for (int i = 0; running->tabs && i < running->tabCount; i++) {
            int stopX = tabStopX(running->tabs[i]);
            if (stopX > x) {
                tabX = std::min(stopX, columnRight - 1);
                kind = running->tabs[i].kind;
                found = true;
                break;
            }
        }
        if (!found)
            tabX = running->tabs && running->tabCount > 0 ? tabStopX(running->tabs[running->tabCount - 1])
                                                          : columnRight + 1;
        size_t segment = (size_t)(tab - lineStart);
        int w = measure(lineStart, segment);
        const char* after = tab + 1;
        const char* afterEnd = after;
        while (*afterEnd && *afterEnd != '\r' && *afterEnd != '\n' && *afterEnd != '\t')
            afterEnd++;
        int afterWidth = measure(after, (size_t)(afterEnd - after));
        int start = tabX;
        if (kind == 1) {
            start = tabX - afterWidth;
        } else if (kind == 2) {
            start = tabX - afterWidth / 2;
        } else if (kind == 3) {
            const char* digits = after;
            while (digits < afterEnd && !(*digits >= '0' && *digits <= '9'))
                digits++;
            while (digits < afterEnd && *digits >= '0' && *digits <= '9')
                digits++;
            start = tabX - measure(after, (size_t)(digits - after));
        }
        if (found && x + w >= start) {
            if ((running->flags & TEXT_WRAP_TABS) && segment > 0 && afterWidth < columnRight - indentX &&
                !wrapPending) {
                wrapPending = true;
                if (x + w <= columnRight - boxInset)
                    reserved = columnRight - boxInset - start;
                wordStart = lineStart;
                return false;
            }
            w = ellipsis(lineStart, segment, start - 1 - x, draw, x);
        } else if (segment > 0 && draw) {
            textAt(x, y, lineStart, segment);
        }
        x += w;
        const char* next = after;
        if (x < indentX + boxInset && indentX < tabX) {
            x = indentX + boxInset;
        } else if (!found) {
            int origin = indentX + boxInset;
            int step = std::max(defaultTab, 1);
            x = origin + ((x - origin + 1) / step + 1) * step;
        } else if (kind == 0) {
            x = tabX;
        } else {
            x = std::max(x, start);
            size_t n = (size_t)(afterEnd - after);
            int width = afterWidth;
            if (kind == 1 && x + afterWidth > tabX)
                width = std::max(ellipsis(after, n, tabX - x, draw, x), tabX - x);
            else if (draw)
                textAt(x, y, after, n);
            x += width;
            next = afterEnd;
        }
        lineStart = wordStart = next;
        blankCount = 0;
        lineWidth = 0;
        wrapPending = false;
        reserved = 0;
        return true;
    }

    // Moves on to the next column after the current one filled up; false when it was
    // the last.
    bool nextColumn()
    {
        columnIndex++;
        if (columnIndex >= columnCount)
            return false;
        if (boxOn && boxTop + boxInset < y)
            closeBox();
        if (vlinesOn)
            drawVlines(frame.bottom);
        y = topY;
        vlinesStartY = topY;
        if (boxOn) {
            boxTop = topY;
            y = topY + boxInset;
        }
        int offset = x - columnLeft;
        if (columnIndex == columnCount - 1) {
            columnRight = frame.right;
            columnLeft = columnRight - columnWidth;
        } else {
            columnLeft += columnWidth + columnSpacing;
            columnRight = columnLeft + columnWidth;
        }
        indentX = columnLeft + leftIndent;
        x = columnLeft + offset;
        return true;
    }

    // Scans the word at the word start in growing steps until its end or until the part
    // scanned is wider than `room`: true with its whole length, or false with the length
    // of a part that is too wide. What was scanned is kept for the next line of the word.
    bool scanWord(int room, size_t* length)
    {
        if (!(wordStart >= wordFrom && wordStart <= wordEnd)) {
            wordFrom = wordEnd = wordStart;
            wordDone = false;
        }
        size_t step = 256;
        for (;;) {
            *length = (size_t)(wordEnd - wordStart);
            if (wordDone)
                return true;
            // What a line before scanned may already be too wide: scanning on would cost
            // each line, and each page, the rest of the word.
            if (*length > 0 && fitCount(wordStart, *length, room) < *length)
                return false;
            const char* limit = wordEnd + step;
            while (wordEnd < limit && *wordEnd && *wordEnd != ' ' && *wordEnd != '\t' && !isLineEnd(*wordEnd)) {
                if (IsDBCSLeadByte((BYTE)*wordEnd) && wordEnd[1])
                    wordEnd += 2;
                else
                    wordEnd++;
            }
            wordDone = wordEnd < limit;
            step *= 2;
        }
    }

    // The line from the line start, when it has no tab and fits whole, laid out at
    // once: one measure instead of one per word and per run of blanks. Widths add up
    // (within a unit of rounding per piece, which the room kept below allows for), so
    // no word of such a line would break and the words' own checks would only repeat
    // this one. False, with nothing changed, for any other line; a line too long to
    // be likely to fit is not scanned to its end, so that a long word wrapped line by
    // line stays linear. The measure is the line start's, which the words use next.
    bool layOutWholeLine()
    {
        const char* end = lineStart;
        int pieces = 1;
        while (!isLineEnd(*end)) {
            if (*end == '\t' || end - lineStart >= kLinePrefix)
                return false;
            if (*end == ' ' && (end == lineStart || end[-1] != ' '))
                pieces += 2;
            end++;
        }
        size_t n = (size_t)(end - lineStart);
        int room = columnRight - x - boxInset - 1 - pieces;
        if (room < 0 || fitCount(lineStart, n, room) < n)
            return false;
        finishLine(end, true);
        if (*end == '\0') {
            lineStart = wordStart = end;
            return true;
        }
        lineStart = wordStart = applyCommandLines(skipLineEnd(end), true);
        x = columnLeft + firstIndent + boxInset;
        return true;
    }

    // One word (or a tab segment) of the main loop.
    void step()
    {
        if (!wrapPending && running->tabs && running->tabCount > 0) {
            // The first CR, LF or tab after the word start; one scan serves every word
            // of a long line.
            if (!(wordStart >= scanFrom && wordStart <= scanEnd)) {
                scanFrom = wordStart;
                scanEnd = wordStart;
                while (*scanEnd && *scanEnd != '\r' && *scanEnd != '\n' && *scanEnd != '\t')
                    scanEnd++;
            }
            if (*scanEnd == '\t' && layOutTab(scanEnd))
                return;
        }
        if (wordStart == lineStart && lineStart != prefixStart)
            measureLinePrefix();
        if (wordStart == lineStart && lineWidth == 0 && reserved == 0 && !wrapPending && layOutWholeLine())
            return;
        int avail = columnRight - x - reserved - boxInset - lineWidth;
        // The word is scanned only as far as a line could hold it, so that a long word
        // costs each line and each page what it lays out, not the rest of the word.
        size_t length = 0;
        bool whole = scanWord(avail - 1, &length);
        const char* end = wordStart + length;
        // A word that fits has its width from the same measure.
        int w = 0;
        bool fits = whole && fitCount(wordStart, length, avail - 1, &w) == length;
        if (!fits)
            w = 0;
        if (fits && lineWidth + w < columnRight - x - reserved - boxInset) {
            switch (*end) {
            case '\0':
                finishLine(end, true);
                lineStart = wordStart = end;
                break;
            case '\t':
                if (!layOutTab(end)) {
                    // A pending wrap tab: fit the words before the stop again.
                    lineWidth = 0;
                    blankCount = 0;
                }
                break;
            case '\r':
            case '\n': {
                finishLine(end, true);
                const char* next = applyCommandLines(skipLineEnd(end), true);
                lineStart = wordStart = next;
                x = columnLeft + firstIndent + boxInset;
                break;
            }
            default: {
                lineWidth += w;
                const char* blanks = end;
                while (*blanks == ' ')
                    blanks++;
                int blanksWidth = measure(end, (size_t)(blanks - end));
                if (lineWidth + blanksWidth > columnRight - boxInset - x) {
                    finishLine(end, false);
                    lineStart = wordStart = blanks;
                } else {
                    blankCount += (int)(blanks - end);
                    lineWidth += blanksWidth;
                    wordStart = blanks;
                }
                break;
            }
            }
            return;
        }
        if (wordStart == lineStart) {
            // A word longer than the line: as much of it as fits, at least one character.
            int room = columnRight - x - boxInset;
            scanWord(room - lineWidth, &length);
            size_t low = std::max(fitCount(wordStart, length, room - lineWidth), (size_t)1);
            const char* cut = wordStart;
            while (cut < wordStart + low) {
                const char* next = CharNextA(cut);
                if (next > wordStart + low && cut > wordStart)
                    break;
                cut = next;
            }
            finishLine(cut, false);
            lineStart = wordStart = cut;
        } else {
            finishLine(wordStart, false);
            lineStart = wordStart;
        }
    }
};

}   // namespace

const char* drawFormattedText(HDC dc, bool continueRun, const char* text, const TextProperties* base,
                              bool firstLineContinues, bool draw, const RECT& rect, POINT* pos, TextProperties* running,
                              bool noZoom)
{
    if (!dc || !text || !base)
        return nullptr;
    TextProperties privateCopy{};
    TextProperties* props = running ? running : &privateCopy;
    if (!running || !continueRun || running->fontSize == 0) {
        if (!copyTextProperties(props, base)) {
            freeTextProperties(&privateCopy);
            return nullptr;
        }
    }
    struct PrivateRelease {
        TextProperties* copy;
        ~PrivateRelease() { freeTextProperties(copy); }
    } release{&privateCopy};

    Layout s;
    s.dc = dc;
    s.draw = draw;
    s.running = props;
    s.noZoom = noZoom;
    s.rect = rect;
    if (props->orientation < 0 || props->orientation % 900 != 0 || props->orientation / 900 > 3)
        return nullptr;
    s.quadrant = props->orientation / 900;
    bool across = s.quadrant == 1 || s.quadrant == 3;
    int length = across ? rect.bottom - rect.top : rect.right - rect.left;
    int depth = across ? rect.right - rect.left : rect.bottom - rect.top;
    if (length <= 0)
        return nullptr;
    s.frame = {rect.left, rect.top, rect.left + length, rect.top + depth};
    s.resX = GetDeviceCaps(dc, LOGPIXELSX);
    s.resY = GetDeviceCaps(dc, LOGPIXELSY);
    s.firstIndent = s.devX(props->firstIndent);
    s.leftIndent = s.devX(props->leftIndent);
    s.defaultTab = s.devX(props->defaultTab ? props->defaultTab : 720);
    if (props->columns > 1) {
        s.columnCount = props->columns;
        s.columnSpacing = s.devX(props->columnSpacing);
        s.columnWidth = (length - (s.columnCount - 1) * s.columnSpacing) / s.columnCount;
        if (s.columnWidth <= 0) {
            showMessage("Zero column width");
            return nullptr;
        }
    } else {
        s.columnWidth = length;
    }
    if (props->backgroundOn)
        s.brush = CreateSolidBrush(props->backgroundColor);

    HFONT baseFont = layoutFont(dc, base, !noZoom);
    HGDIOBJ before = selectLayoutFont(dc, baseFont);
    // The base font's height is the line height only when the record sets none.
    int baseHeight = props->lineHeight <= 0 ? selectedFontHeight(dc, baseFont) : 0;
    s.prefixAllowed = selectedSingleByte(dc, baseFont);
    // The running record mostly asks for the base's very font: that one stays selected
    // rather than a second being made, since every text box of a page is laid out anew.
    int pixelsY = GetDeviceCaps(dc, LOGPIXELSY);
    LOGFONTA baseLog = textLogFont(base, pixelsY, !noZoom), runningLog = textLogFont(props, pixelsY, !noZoom);
    if (baseFont && memcmp(&baseLog, &runningLog, sizeof baseLog) == 0) {
        s.font = baseFont;
        s.previousFont = before;
    } else {
        s.selectRunningFont();
        if (!s.font && before) {
            restoreLayoutFont(dc, before);
        } else if (s.font && before) {
            s.previousFont = before;
        }
    }
    s.lineHeight = props->lineHeight > 0 ? s.devY(props->lineHeight) : baseHeight;
    if (s.lineHeight <= 0)
        s.lineHeight = 1;

    s.columnLeft = s.frame.left;
    s.columnRight = s.frame.left + (s.columnCount > 1 ? s.columnWidth : length);
    s.indentX = s.columnLeft + s.leftIndent;
    s.boxOn = props->boxOn != 0;
    s.boxInset = s.boxOn ? s.devY(props->boxInset) : 0;
    s.x = (firstLineContinues ? s.columnLeft + s.leftIndent : s.columnLeft + s.firstIndent) + s.boxInset;
    s.topY = pos ? pos->y : s.frame.top;
    s.y = s.topY;
    if (s.boxOn) {
        s.boxTop = s.y;
        s.y += s.boxInset;
    }
    s.lastBackgroundRow = s.topY - 1;
    if (props->vlines && props->vlineCount > 0) {
        s.vlinesOn = true;
        s.vlinesStartY = s.y;
    }
    SetTextColor(dc, props->textColor);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);

    s.callStart = text;
    s.lineStart = s.wordStart = s.applyCommandLines(text, false);
    s.nextlinkSeen = false;
    while (*s.lineStart) {
        s.step();
        if (s.nextlinkSeen)
            break;
        if (s.y + s.lineHeight > s.frame.bottom - s.boxInset && s.lineStart != s.callStart && *s.lineStart &&
            !s.nextColumn())
            break;
    }

    if (pos)
        *pos = {s.x, s.y};
    if (s.vlinesOn)
        s.drawVlines(s.frame.bottom);
    if (s.boxOn && s.boxTop + s.boxInset < s.y)
        s.closeBox();
    if (s.font)
        releaseLayoutFont(dc, s.previousFont);
    if (s.brush)
        DeleteObject(s.brush);
    return s.lineStart;
}

LayoutFontScope::LayoutFontScope(HDC dc)
{
    if (fontScope || !dc)
        return;
    scopeState = FontScope{};
    scopeState.dc = dc;
    fontScope = &scopeState;
    active_ = true;
}

LayoutFontScope::~LayoutFontScope()
{
    if (!active_)
        return;
    if (scopeState.current)
        SelectObject(scopeState.dc, scopeState.original);
    fontScope = nullptr;
    scopeState.facts.clear();
}

int layoutFontHeight(HDC dc, const TextProperties* props, bool zoomAllowed)
{
    HFONT font = layoutFont(dc, props, zoomAllowed);
    if (!font)
        return 0;
    HGDIOBJ previous = selectLayoutFont(dc, font);
    int height = selectedFontHeight(dc, font);
    releaseLayoutFont(dc, previous);
    return height;
}

bool continuesParagraph(const char* text, const char* result) { return result && result > text && result[-1] != '\n'; }

void drawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, COLORREF transparent)
{
    BITMAP info{};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info))
        return;
    HDC source = CreateCompatibleDC(dc);
    HDC back = CreateCompatibleDC(dc);
    HDC object = CreateCompatibleDC(dc);
    HDC memory = CreateCompatibleDC(dc);
    HDC save = CreateCompatibleDC(dc);
    HGDIOBJ oldSource = SelectObject(source, bitmap);
    SetMapMode(source, GetMapMode(dc));
    POINT size{info.bmWidth, info.bmHeight};
    DPtoLP(source, &size, 1);

    HBITMAP backBits = CreateBitmap(size.x, size.y, 1, 1, nullptr);
    HBITMAP objectBits = CreateBitmap(size.x, size.y, 1, 1, nullptr);
    HBITMAP memoryBits = CreateCompatibleBitmap(dc, size.x, size.y);
    HBITMAP saveBits = CreateCompatibleBitmap(dc, size.x, size.y);
    HGDIOBJ oldBack = SelectObject(back, backBits);
    HGDIOBJ oldObject = SelectObject(object, objectBits);
    HGDIOBJ oldMemory = SelectObject(memory, memoryBits);
    HGDIOBJ oldSave = SelectObject(save, saveBits);

    BitBlt(save, 0, 0, size.x, size.y, source, 0, 0, SRCCOPY);
    COLORREF oldColor = SetBkColor(source, transparent);
    BitBlt(object, 0, 0, size.x, size.y, source, 0, 0, SRCCOPY);
    SetBkColor(source, oldColor);
    BitBlt(back, 0, 0, size.x, size.y, object, 0, 0, NOTSRCCOPY);
    BitBlt(memory, 0, 0, size.x, size.y, dc, x, y, SRCCOPY);
    BitBlt(memory, 0, 0, size.x, size.y, object, 0, 0, SRCAND);
    BitBlt(source, 0, 0, size.x, size.y, back, 0, 0, SRCAND);
    BitBlt(memory, 0, 0, size.x, size.y, source, 0, 0, SRCPAINT);
    BitBlt(dc, x, y, size.x, size.y, memory, 0, 0, SRCCOPY);
    BitBlt(source, 0, 0, size.x, size.y, save, 0, 0, SRCCOPY);

    DeleteObject(SelectObject(back, oldBack));
    DeleteObject(SelectObject(object, oldObject));
    DeleteObject(SelectObject(memory, oldMemory));
    DeleteObject(SelectObject(save, oldSave));
    SelectObject(source, oldSource);
    DeleteDC(back);
    DeleteDC(object);
    DeleteDC(memory);
    DeleteDC(save);
    DeleteDC(source);
}

// ---------------------------------------------------------------------------------------

TextPages::TextPages(const char* text, const TextProperties* base, const RECT& rect, bool noZoom)
    : text_(text ? text : ""), rect_(rect), noZoom_(noZoom)
{
    if (base)
        copyTextProperties(&base_, base);
    starts_.push_back({text_, TextProperties{}, false});
}

TextPages::~TextPages()
{
    for (PageStart& start : starts_)
        freeTextProperties(&start.running);
    freeTextProperties(&base_);
}

const char* TextPages::runPage(HDC dc, size_t index, bool draw)
{
    PageStart& start = starts_[index];
    TextProperties running{};
    if (!copyTextProperties(&running, &start.running)) {
        freeTextProperties(&running);
        return nullptr;
    }
    const char* result = drawFormattedText(dc, index > 0, start.text, &base_, start.continues, draw, rect_, nullptr,
                                           &running, noZoom_);
    if (index + 1 == starts_.size() && !complete_) {
        if (!result || !*result || result == start.text) {
            complete_ = true;
            freeTextProperties(&running);
        } else {
            starts_.push_back({result, running, continuesParagraph(text_, result)});
            return result;
        }
    } else {
        freeTextProperties(&running);
    }
    return result;
}

bool TextPages::reach(HDC dc, int page)
{
    while ((int)starts_.size() < page) {
        if (complete_)
            return false;
        if (!runPage(dc, starts_.size() - 1, false) && !complete_)
            return false;
    }
    return true;
}

int TextPages::count(HDC dc)
{
    while (!complete_) {
        size_t known = starts_.size();
        runPage(dc, known - 1, false);
        if (starts_.size() == known && !complete_)
            break;
    }
    return (int)starts_.size();
}

bool TextPages::layoutPage(HDC dc, int page, bool draw)
{
    if (page < 1 || !reach(dc, page))
        return false;
    return runPage(dc, (size_t)page - 1, draw) != nullptr;
}
