// Throughput of the rich text reader and writers: a details text of about 1 MB, written as
// RichEdit writes one (font and colour tables, 10,000 paragraphs with indents, bold,
// italic, underline, font changes, tabs, line breaks and hex escapes), is read from global
// memory into a document and written as HTML, as the details HTML system variable does.
// Also times the reading alone, the HTML and RTF writers alone and taking the plain text.
// Prints the figures and, last, "rich-text: T MB/s" (megabytes of RTF read and written as
// HTML per second).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/benchclock.h"
#include "services/messages.h"
#include "windows/frame/wiring.h"
#include "windows/printing/rtfdocument.h"

namespace {

const char* const kWords[] = {"the",   "marsh",  "barge", "lantern", "rope",  "river", "crew",  "oar",
                              "fog",   "reed",   "heron", "toll",    "ferry", "mud",   "coin",  "knot",
                              "quiet", "ledger", "watch", "bridge",  "eel",   "salt",  "plank", "hook"};

std::string makeDetailsRtf(int paragraphs)
{
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
        "{\\f1\\froman\\fprq2\\fcharset0 Book Antiqua;}{\\f2\\fmodern\\fcharset0 Courier New;}}\r\n"
        "{\\colortbl ;\\red128\\green0\\blue0;\\red0\\green0\\blue128;}\r\n"
        "{\\*\\generator Riched20 5.50.99.2050;}\\viewkind4\\uc1";
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    char line[160];
    for (int p = 0; p < paragraphs; p++) {
        snprintf(line, sizeof line, "\\pard%s\\li%d\\sa%d\\f%d\\fs%d ", p % 7 == 0 ? "\\qc" : "", (p % 4) * 360,
                 (p % 3) * 60, p % 3, 18 + (p % 4) * 2);
        rtf += line;
        int words = 5 + (int)next(6);
        for (int w = 0; w < words; w++) {
            unsigned style = next(16);
            const char* word = kWords[next(sizeof kWords / sizeof kWords[0])];
            if (style == 0)
                rtf += std::string("\\b ") + word + "\\b0 ";
            else if (style == 1)
                rtf += std::string("\\i ") + word + "\\i0 ";
            else if (style == 2)
                rtf += std::string("\\ul ") + word + "\\ulnone ";
            else if (style == 3)
                rtf += std::string("caf\\'e9 ") + word + " ";
            else if (style == 4)
                rtf += std::string(word) + "\\tab ";
            else if (style == 5)
                rtf += std::string("{\\f1 ") + word + "} ";
            else
                rtf += std::string(word) + " ";
        }
        rtf += p % 5 == 4 ? "a <line> & more\\line end.\\par\r\n" : "and so on.\\par\r\n";
    }
    rtf += "}\r\n";
    return rtf;
}

HGLOBAL globalCopy(const std::string& text)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    char* p = static_cast<char*>(GlobalLock(memory));
    memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    return memory;
}

struct Timing {
    double read = 1e30, html = 1e30, rtf = 1e30, take = 1e30, readAndHtml = 1e30;
    size_t htmlBytes = 0, rtfBytes = 0, textBytes = 0;
    int result = 0;
};

}   // namespace

int main()
{
    wireProgram();
    messagesSuppressed = 1;   // nothing may wait for a user here

    std::string rtf = makeDetailsRtf(10000);
    HGLOBAL memory = globalCopy(rtf);
    double megabytes = rtf.size() / 1e6;

    Timing t;
    const int rounds = 7;
    for (int round = 0; round < rounds; round++) {
        double start = benchSeconds();
        RtfDocument doc;
        {
            GlobalMemoryInput input(memory);
            t.result = doc.readRtf(input);
        }
        double read = benchSeconds();
        char* html = doc.writeHtml();
        double htmlDone = benchSeconds();
        char* written = doc.writeRtf();
        double rtfDone = benchSeconds();
        char* text = doc.takeText();
        double taken = benchSeconds();
        t.read = std::min(t.read, read - start);
        t.html = std::min(t.html, htmlDone - read);
        t.readAndHtml = std::min(t.readAndHtml, htmlDone - start);
        t.rtf = std::min(t.rtf, rtfDone - htmlDone);
        t.take = std::min(t.take, taken - rtfDone);
        t.htmlBytes = html ? strlen(html) : 0;
        t.rtfBytes = written ? strlen(written) : 0;
        t.textBytes = text ? strlen(text) : 0;
        free(html);
        free(written);
        free(text);
    }
    GlobalFree(memory);

    if (t.result != RTF_OK) {
        printf("the RTF was not read: code %d\n", t.result);
        return 1;
    }
    printf("input: %zu bytes of RTF, %zu bytes of text, best of %d rounds\n", rtf.size(), t.textBytes, rounds);
    printf("read RTF: %.1f ms (%.1f MB/s)\n", t.read * 1e3, megabytes / t.read);
    printf("write HTML: %.1f ms (%zu bytes)\n", t.html * 1e3, t.htmlBytes);
    printf("write RTF: %.1f ms (%zu bytes)\n", t.rtf * 1e3, t.rtfBytes);
    printf("take text: %.2f ms\n", t.take * 1e3);
    printf("rich-text: %.1f MB/s\n", megabytes / t.readAndHtml);
    return 0;
}
