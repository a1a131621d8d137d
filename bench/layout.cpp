// The layout engine as print preview drives it: about 300 KB of filter output (formatting
// lines, tabs, wrapped paragraphs) is counted into pages of a letter page with one-inch
// margins on a screen-resolution context, as the preview does when it opens, then page
// 1 and page 100 are painted as the preview's display paints them. Also times printing
// pages 90 to 100 from a fresh start and laying out one 5,000-character word.
// Prints the figures and, last, "layout: R x page 1" (painting page 100 over page 1).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/benchclock.h"
#include "windows/frame/wiring.h"
#include "windows/printing/textlayout.h"

namespace {

const char* const kWords[] = {"the", "marsh", "barge", "lantern", "rope",  "river", "crew", "oar",
                              "fog", "reed",  "heron", "toll",    "ferry", "mud",   "coin", "knot"};

std::string makeFilterOutput(int paragraphs)
{
    std::string text;
    unsigned seed = 4711;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int p = 0; p < paragraphs; p++) {
        if (p % 25 == 0)
            text += "@bold\r\nSection " + std::to_string(p / 25 + 1) + "\r\n@plain\r\n";
        if (p % 5 == 0)
            text += "Item " + std::to_string(p) + "\tlevel " + std::to_string(next(20)) + "\t" +
                    std::to_string(next(500)) + "\r\n";
        int words = 12 + (int)next(10);
        for (int w = 0; w < words; w++) {
            text += kWords[next(16)];
            text += w + 1 < words ? " " : "\r\n";
        }
    }
    return text;
}

TextProperties baseProperties(TabStop* tabs)
{
    TextProperties props{};
    strcpy(props.faceName, "Courier New");
    props.fontSize = 200;
    props.tabCount = 2;
    props.tabs = tabs;
    return props;
}

}   // namespace

int main()
{
    wireProgram();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, dpiX * 17 / 2, dpiY * 11);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT rect{dpiX, dpiY, dpiX * 15 / 2, dpiY * 10};
    TabStop tabs[2] = {{2880, 0}, {-360, 1}};
    TextProperties props = baseProperties(tabs);

    std::string text = makeFilterOutput(4000);
    const int rounds = 5;
    double count = 1e9, first = 1e9, hundredth = 1e9, printRange = 1e9, longWord = 1e9;
    int pages = 0;
    for (int round = 0; round < rounds; round++) {
        double start = benchSeconds();
        TextPages preview(text.c_str(), &props, rect, false);
        pages = preview.count(dc);
        double counted = benchSeconds();
        int target = std::min(100, pages);
        // Each paint is timed alone; the best of three.
        for (int paint = 0; paint < 3; paint++) {
            double a = benchSeconds();
            preview.layoutPage(dc, 1, true);
            double b = benchSeconds();
            preview.layoutPage(dc, target, true);
            double c = benchSeconds();
            first = std::min(first, b - a);
            hundredth = std::min(hundredth, c - b);
        }
        count = std::min(count, counted - start);

        // Printing pages 90 to 100: the pages before are measured once, then drawn.
        double p = benchSeconds();
        TextPages printing(text.c_str(), &props, rect, false);
        for (int page = std::max(1, target - 10); page <= target; page++)
            printing.layoutPage(dc, page, true);
        printRange = std::min(printRange, benchSeconds() - p);

        std::string word(5000, 'x');
        double w = benchSeconds();
        TextPages single(word.c_str(), &props, rect, false);
        single.count(dc);
        longWord = std::min(longWord, benchSeconds() - w);
    }
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);

    if (pages < 100) {
        printf("the text made only %d pages\n", pages);
        return 1;
    }
    printf("input: %zu bytes of filter output, %d pages, best of %d rounds\n", text.size(), pages, rounds);
    printf("count pages: %.1f ms\n", count * 1e3);
    printf("paint page 1: %.3f ms\n", first * 1e3);
    printf("paint page 100: %.3f ms\n", hundredth * 1e3);
    printf("print pages 90-100: %.1f ms\n", printRange * 1e3);
    printf("one 5,000-character word: %.1f ms\n", longWord * 1e3);
    printf("layout: %.2f x page 1\n", hundredth / first);
    return 0;
}
