// Writing an RtfDocument as RTF, and the paragraph lookup both writers share.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "windows/printing/rtfdocument.h"

namespace {

// The control word and its parameter in decimal ("%s%d" without the cost of a format
// for every paragraph and run).
void appendNumber(ByteBuffer& out, const char* word, int value)
{
    out.append(word);
    char digits[12];
    int n = 0;
    unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
    do {
        digits[n++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        out.append((unsigned char)'-');
    while (n > 0)
        out.append((unsigned char)digits[--n]);
}

const char kHexDigits[] = "0123456789ABCDEF";

// The bytes of text that are not written as they are: zero ends the text, tab and
// carriage return become control words, and the rest are escaped.
constexpr auto kRtfSpecial = [] {
    std::array<bool, 256> special{};
    for (int c : std::initializer_list<int>{0, '\t', '\r', '\\', '{', '}'})
        special[c] = true;
    for (int c = 128; c < 256; c++)
        special[c] = true;
    return special;
}();

void appendHexEscape(ByteBuffer& out, unsigned char byte)
{
    const char text[4] = {'\\', '\'', kHexDigits[byte >> 4], kHexDigits[byte & 15]};
    out.append(text, 4);
}

}   // namespace

// Writers walk the text forwards, so the run found last is nearly always the one wanted
// or the one before it.
const ParaFormat& RtfDocument::paraFormatAt(int position)
{
    static const ParaFormat none{};
    int count = (int)paraRuns_.size();
    if (count == 0)
        return none;
    if (paraCache_ >= count || position < paraRuns_[paraCache_].start)
        paraCache_ = 0;
    int i = paraCache_;
    while (i < count - 1 && !(paraRuns_[i].start <= position && paraRuns_[i + 1].start > position))
        i++;
    paraCache_ = i;
    return paraRuns_[i].format;
}

// Room for what a writer makes of the document: its text with some escapes and a few
// dozen bytes of markup per run and paragraph.
int RtfDocument::outputEstimate() const
{
    long long estimate = text_.length() + text_.length() / 4 + 1024 +
                         32LL * (long long)(charRuns_.size() + paraRuns_.size());
    return (int)std::min(estimate, (long long)INT_MAX / 2);
}

CharFormat RtfDocument::defaultCharFormat() const
{
    CharFormat format{};
    format.font = docFormat_.defaultFont;
    format.size = 24;
    return format;
}

void RtfDocument::writeRtfParaFormat(ByteBuffer& out, int position)
{
    const ParaFormat& format = paraFormatAt(position);
    if (format == lastParaFormat_)
        return;
    lastParaFormat_ = format;
    out.append("\\pard");
    switch (format.justification) {
    case 1: out.append("\\qr"); break;
    case 2: out.append("\\qc"); break;
    case 3: out.append("\\qj"); break;
    default: break;
    }
    if (format.firstIndent)
        appendNumber(out, "\\fi", format.firstIndent);
    if (format.leftIndent)
        appendNumber(out, "\\li", format.leftIndent);
    if (format.rightIndent)
        appendNumber(out, "\\ri", format.rightIndent);
    if (format.keep)
        out.append("\\keep");
    if (format.spaceAfter)
        appendNumber(out, "\\sa", format.spaceAfter);
    if (format.spaceBefore)
        appendNumber(out, "\\sb", format.spaceBefore);
    int tabs = std::clamp(format.tabCount, 0, kMaxParaTabs);
    for (int i = 0; i < tabs; i++) {
        // A filter's stop measured from the right edge is kept masked into the position
        // field; it has no RTF form without the page's width, and written as it stands it
        // would be a stop miles to the right.
        if (format.tabs[i] & kTabNegativeBit)
            continue;
        switch ((format.tabs[i] >> kTabKindShift) & 15) {
        case PARA_TAB_CENTRED: out.append("\\tqc"); break;
        case PARA_TAB_RIGHT: out.append("\\tqr"); break;
        case PARA_TAB_DECIMAL: out.append("\\tqdec"); break;
        default: break;
        }
        appendNumber(out, "\\tx", format.tabs[i] & kTabPositionMask);
    }
    delimiterNeeded_ = true;
}

// Bold, italic and underline are compared as on or off: a \b2 read in is as bold as \b.
void RtfDocument::writeRtfCharChanges(ByteBuffer& out, const CharFormat& from, const CharFormat& to)
{
    if (from.font != to.font) {
        appendNumber(out, "\\f", to.font);
        delimiterNeeded_ = true;
    }
    if (from.size != to.size) {
        appendNumber(out, "\\fs", to.size);
        delimiterNeeded_ = true;
    }
    const struct {
        bool was, is;
        const char* on;
        const char* off;
    } flags[] = {{from.bold != 0, to.bold != 0, "\\b", "\\b0"},
                 {from.italic != 0, to.italic != 0, "\\i", "\\i0"},
                 {from.underline != 0, to.underline != 0, "\\ul", "\\ul0"}};
    for (const auto& flag : flags) {
        if (flag.was != flag.is) {
            out.append(flag.is ? flag.on : flag.off);
            delimiterNeeded_ = true;
        }
    }
}

// The text from start to end; the position after the last byte consumed (past `end` when
// a line feed after the run's last carriage return was taken with it).
int RtfDocument::writeRtfText(ByteBuffer& out, int start, int end)
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(text_.data());
    int length = text_.length();
    int i = start;
    while (i < end) {
        // Plain characters go out a stretch at a time.
        int plain = i;
        while (plain < end && !kRtfSpecial[text[plain]])
            plain++;
        if (plain > i) {
            if (delimiterNeeded_)
                out.append((unsigned char)' ');
            out.append(text + i, plain - i);
            delimiterNeeded_ = false;
            i = plain;
            continue;
        }
        unsigned char c = text[i];
        switch (c) {
        case 0: return end;
        case '\t':
            out.append("\\tab");
            delimiterNeeded_ = true;
            break;
        case '\r':
            if (i + 1 < length && text[i + 1] == '\n') {
                out.append("\\par\r\n");
                i++;
                delimiterNeeded_ = false;
                writeRtfParaFormat(out, i + 1);
            } else {
                out.append("\\line\r\n");
                delimiterNeeded_ = false;
            }
            break;
        case '\\':
        case '{':
        case '}': {
            // A control symbol takes no delimiter: a blank after it would be text.
            const char escaped[2] = {'\\', (char)c};
            out.append(escaped, 2);
            delimiterNeeded_ = false;
            break;
        }
        default:
            appendHexEscape(out, c);
            delimiterNeeded_ = false;
            break;
        }
        i++;
    }
    return i;
}

// A font name: as text, except that tab and carriage return mean nothing special there.
void RtfDocument::writeRtfEscaped(ByteBuffer& out, const std::string& name)
{
    for (unsigned char c : name) {
        if (c == '\\' || c == '{' || c == '}') {
            const char escaped[2] = {'\\', (char)c};
            out.append(escaped, 2);
            delimiterNeeded_ = false;
        } else if (c >= 128) {
            appendHexEscape(out, c);
            delimiterNeeded_ = false;
        } else {
            if (delimiterNeeded_)
                out.append((unsigned char)' ');
            out.append(c);
            delimiterNeeded_ = false;
        }
    }
}

char* RtfDocument::writeRtf()
{
    ByteBuffer out;
    out.reserveAtLeast(outputEstimate());
    memset(&lastParaFormat_, 0xFF, sizeof lastParaFormat_);
    out.append("{\\rtf\\ansi\\ansicpg1252");
    if (!fontTable_.empty()) {
        appendNumber(out, "\\deff", fontTable_.front().number);
        out.append("\r\n{\\fonttbl\r\n");
        for (const FontEntry& entry : fontTable_) {
            out.append((unsigned char)'{');
            appendNumber(out, "\\f", entry.number);
            out.append("\\fnil\\fcharset0");
            delimiterNeeded_ = true;
            writeRtfEscaped(out, entry.name);
            out.append(";}");
        }
        out.append("}\r\n");
    }
    out.append("\\plain");
    delimiterNeeded_ = true;
    paraCache_ = 0;
    writeRtfParaFormat(out, 0);

    CharFormat previous = defaultCharFormat();
    int reached = 0;
    for (size_t r = 0; r < charRuns_.size(); r++) {
        writeRtfCharChanges(out, previous, charRuns_[r].format);
        previous = charRuns_[r].format;
        int end = r + 1 < charRuns_.size() ? charRuns_[r + 1].start : text_.length();
        reached = writeRtfText(out, std::max(charRuns_[r].start, reached), end);
    }
    out.append("\r\n}");
    return out.take();
}
