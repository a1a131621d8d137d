// Replace All in a details text: the rich-edit control of the details window (rich text,
// lines wrapped at the window's width) holding paragraphs of about 100 characters, each
// carrying the word replaced once. Times 1,000 hits in 100,000 characters and 10,000
// hits in 1,000,000, first in the plain control of a text file window, then in the
// details control, and prints, last, "details-replace: G x growth" (the details' second
// time over their first; 10 is linear).
#include <windows.h>

#include <richedit.h>

#include <cstdio>
#include <string>

#include "bench/benchapp.h"
#include "bench/benchclock.h"
#include "windows/richtext/richtextedit.h"

namespace {

std::string makeText(int paragraphs)
{
    const char* const words[] = {"marsh", "barge", "lantern", "rope", "river", "crew", "reed", "heron"};
    std::string text;
    for (int p = 0; p < paragraphs; p++) {
        std::string line;
        for (int w = 0; line.size() < 86; w++)
            line += std::string(words[(p + w) % 8]) + " ";
        line.insert(line.size() / 2, "ember ");
        line.resize(98, '.');
        text += line + "\r\n";
    }
    return text;
}

// Seconds for one Replace All over a fresh control holding the text, rich as in the
// details window or plain as in a text file window; the count of replacements in `count`.
double timeReplaceAll(HWND parent, const std::string& text, bool plain, int* count)
{
    HWND edit = createRichEdit(parent, ES_AUTOVSCROLL, nullptr, plain);
    if (!edit)
        return -1;
    if (!plain)
        SendMessageA(edit, EM_SETTARGETDEVICE, 0, 0);
    SendMessageA(edit, EM_EXLIMITTEXT, 0, (LPARAM)text.size() * 2);
    SETTEXTEX how{ST_DEFAULT, CP_ACP};
    SendMessageA(edit, EM_SETTEXTEX, (WPARAM)&how, (LPARAM)text.c_str());
    SendMessageA(edit, EM_SETSEL, 0, 0);
    double start = benchSeconds();
    *count = replaceRichText(parent, "ember", "cinders", 0, true);
    double seconds = benchSeconds() - start;
    DestroyWindow(edit);
    return seconds;
}

}   // namespace

int main()
{
    BenchApplication app("details-replace");
    if (!app.start())
        return 1;
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    struct Run {
        int paragraphs;
        bool plain;
        double seconds;
        int count;
    } runs[] = {{1000, true, 0, 0}, {10000, true, 0, 0}, {1000, false, 0, 0}, {10000, false, 0, 0}};
    for (Run& run : runs) {
        std::string text = makeText(run.paragraphs);
        run.seconds = timeReplaceAll(parent, text, run.plain, &run.count);
        printf("%s: %d hits in %u characters: %.3f s (%d replaced)\n", run.plain ? "text file" : "details",
               run.paragraphs, (unsigned)text.size(), run.seconds, run.count);
        if (run.seconds < 0 || run.count != run.paragraphs) {
            printf("the replacement went wrong\n");
            return 1;
        }
    }
    DestroyWindow(parent);
    printf("text file window: %.1f x growth\n", runs[1].seconds / runs[0].seconds);
    printf("details-replace: %.1f x growth\n", runs[3].seconds / runs[2].seconds);
    return 0;
}
