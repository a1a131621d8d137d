// Writing an RtfDocument as an HTML fragment: paragraphs, indents as blockquotes, bold,
// italic and underline tags and font tags for faces and sizes.
#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>

#include "services/messages.h"
#include "windows/printing/rtfdocument.h"

namespace {

// The bytes of text that are not written as they are.
constexpr auto kHtmlSpecial = [] {
    std::array<bool, 256> special{};
    for (int c : std::initializer_list<int>{0, '\t', '\r', '&', '<', '>', 0xBC, 0xBD, 0xBE, 0xD7})
        special[c] = true;
    return special;
}();

// Left indents start a blockquote at every 720 twips they begin.
int blockquotesFor(int leftIndent) { return leftIndent <= 0 ? 0 : (int)(((long long)leftIndent + 719) / 720); }

// Appends the tag `count` times, giving up at the first append memory refuses.
void appendRepeated(ByteBuffer& out, const char* tag, int count)
{
    for (int i = 0; i < count; i++)
        if (out.append(tag) < 0)
            return;
}

int sizeClass(int halfPoints)
{
    const int limits[] = {16, 20, 24, 28, 36, 48};
    for (int i = 0; i < 6; i++)
        if (halfPoints <= limits[i])
            return i + 1;
    return 7;
}

// A value inside double quotes: whatever the name holds, it stays one attribute value.
void appendAttributeValue(ByteBuffer& out, const std::string& value)
{
    out.append((unsigned char)'"');
    for (unsigned char c : value) {
        switch (c) {
        case '"': out.append("&quot;"); break;
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        default: out.append(c); break;
        }
    }
    out.append((unsigned char)'"');
}

}   // namespace

void RtfDocument::openHtmlParagraph(ByteBuffer& out, int position)
{
    const ParaFormat& format = paraFormatAt(position);
    appendRepeated(out, "<blockquote>", blockquotesFor(format.leftIndent));
    switch (format.justification) {
    case 1: out.append("<p align=\"right\">"); break;
    case 2: out.append("<p align=\"center\">"); break;
    case 3: out.append("<p align=\"left\">"); break;
    default: out.append("<p>"); break;
    }
    paragraphOpen_ = true;
}

void RtfDocument::closeHtmlParagraph(ByteBuffer& out, int position)
{
    const ParaFormat& format = paraFormatAt(position);
    out.append("</p>\r\n");
    appendRepeated(out, "</blockquote>", blockquotesFor(format.leftIndent));
    paragraphOpen_ = false;
}

// False when a style tag could not be appended.
bool RtfDocument::writeHtmlCharChanges(ByteBuffer& out, const CharFormat& from, const CharFormat& to)
{
    const struct {
        bool was, is;
        const char* on;
        const char* off;
    } flags[] = {{from.bold != 0, to.bold != 0, "<b>", "</b>"},
                 {from.italic != 0, to.italic != 0, "<i>", "</i>"},
                 {from.underline != 0, to.underline != 0, "<u>", "</u>"}};
    for (const auto& flag : flags)
        if (flag.was != flag.is && out.append(flag.is ? flag.on : flag.off) < 0)
            return false;
    if (from.font == to.font && from.size == to.size)
        return true;
    int defaultFont = docFormat_.defaultFont;
    if (!(from.font == defaultFont && from.size == 24))
        out.append("</font>");
    if (to.font == defaultFont && to.size == 24)
        return true;
    out.append("<font");
    int size = sizeClass(to.size);
    if (size != 3) {
        char text[16];
        int n = snprintf(text, sizeof text, " size=\"%d\"", size);
        out.append(text, n);
    }
    if (to.font != defaultFont) {
        auto entry = std::find_if(fontTable_.begin(), fontTable_.end(),
                                  [&](const FontEntry& e) { return e.number == to.font; });
        if (entry != fontTable_.end()) {
            out.append(" face=");
            appendAttributeValue(out, entry->name);
        }
    }
    out.append((unsigned char)'>');
    return true;
}

// The text from start to end; the position after the last byte consumed (past `end` when
// a line feed after the run's last carriage return was taken with it).
int RtfDocument::writeHtmlText(ByteBuffer& out, int start, int end)
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(text_.data());
    int length = text_.length();
    int i = start;
    while (i < end) {
        // Plain characters go out a stretch at a time.
        int plain = i;
        while (plain < end && !kHtmlSpecial[text[plain]])
            plain++;
        if (plain > i) {
            out.append(text + i, plain - i);
            i = plain;
            continue;
        }
        unsigned char c = text[i];
        switch (c) {
        case 0: return end;
        case '\t': out.append((unsigned char)' '); break;
        case '\r':
            if (i + 1 < length && text[i + 1] == '\n') {
                closeHtmlParagraph(out, i);
                i++;
                openHtmlParagraph(out, i + 1);
            } else {
                out.append("<br>\r\n");
            }
            break;
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case 0xBC: out.append("&frac14;"); break;
        case 0xBD: out.append("&frac12;"); break;
        case 0xBE: out.append("&frac34;"); break;
        default: out.append("&times;"); break;   // 0xD7
        }
        i++;
    }
    return i;
}

char* RtfDocument::writeHtml()
{
    ByteBuffer out;
    out.reserveAtLeast(outputEstimate());
    paraCache_ = 0;
    paragraphOpen_ = false;
    openHtmlParagraph(out, 0);

    const CharFormat plain = defaultCharFormat();
    CharFormat previous = plain;
    int reached = 0;
    for (size_t r = 0; r < charRuns_.size(); r++) {
        if (!writeHtmlCharChanges(out, previous, charRuns_[r].format)) {
            showMessage("Unable to emit HTML");
            return out.take();
        }
        previous = charRuns_[r].format;
        int end = r + 1 < charRuns_.size() ? charRuns_[r + 1].start : text_.length();
        reached = writeHtmlText(out, std::max(charRuns_[r].start, reached), end);
    }
    if (!writeHtmlCharChanges(out, previous, plain)) {
        showMessage("Unable to emit HTML");
        return out.take();
    }
    if (paragraphOpen_)
        closeHtmlParagraph(out, std::max(text_.length() - 1, 0));
    return out.take();
}
