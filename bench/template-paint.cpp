// The print template editor: a full repaint of a page of 1,000 objects (rectangles,
// ellipses, lines and text objects) against a plain loop drawing the same rectangles and
// texts with GDI, and 1,000 hit tests of clicks among those objects against one repaint.
// Last line: "template-paint: R x plain GDI".
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchapp.h"
#include "bench/benchclock.h"
#include "model/printtemplate.h"
#include "services/appstate.h"
#include "windows/printing/templatedraw.h"
#include "windows/templates/templateeditor.h"
#include "windows/templates/templateregions.h"

namespace {

// The page's object count and the number of hit tests. At 40 cells a row it fills 25 rows.
constexpr int kObjects = 1000;
constexpr int kRounds = 10;
// Taken by i % 5, so 1,000 objects give 400 rectangles and 200 each of ellipses, texts and lines.
const int kKinds[] = {TOBJ_RECTANGLE, TOBJ_ELLIPSE, TOBJ_TEXT, TOBJ_RECTANGLE, TOBJ_LINE};

// 1,000 objects in a 40 x 25 grid of 20 x 24 pixel cells, every second rectangle unfilled.
void fillPage(PrintTemplate* tmpl)
{
    // The template must already have a current page and its pixels per inch, as both are used for
    // each object.
    for (int i = 0; i < kObjects; i++) {
        TemplateObject* o = newTemplateObject(tmpl, kKinds[i % 5]);
        // The fill alternates by 2 while the kind repeats by 5, so each kind comes both filled and
        // unfilled.
        o->style.flags = STYLE_FRAMED | (i % 2 ? (DWORD)STYLE_FILLED : 0u);
        o->style.penWidth = 15;
        // Twips to pixels: 15 * 96 / 1440 is a pen of 1 pixel at 96 pixels per inch.
        o->style.penPixels = (short)(15 * tmpl->pixelsPerInchX / 1440);
        o->style.fillColor = RGB(255, 255, 224);
        if (o->kind == TOBJ_TEXT) {
            strcpy(o->textProps.faceName, "Arial");
            o->textProps.fontSize = 160;
            o->text = "T" + std::to_string(i);
            o->hasText = true;
        }
        tmpl->currentPage->objects.push_back(o);
        // Object 41 goes to column 1, row 1: x = 30, y = 34. Boxes of 18 x 20 leave gaps of 2 and
        // 4 pixels, so neighbours never overlap.
        int x = 10 + (i % 40) * 20, y = 10 + (i / 40) * 24;
        setObjectBounds(nullptr, tmpl, o, x, y, x + 18, y + 20, false);
    }
}

// Returns the seconds of the fastest round, which other work on the machine disturbed least.
double timeRepaint(HWND window)
{
    double best = 1e9;
    for (int round = 0; round < kRounds; round++) {
        // Needed in each round: UpdateWindow sends no WM_PAINT when nothing is invalid.
        InvalidateRect(window, nullptr, TRUE);
        double start = benchSeconds();
        // Calls the window procedure directly and returns when the painting is done, so the clock
        // covers the whole repaint.
        UpdateWindow(window);
        best = std::min(best, benchSeconds() - start);
    }
    return best;
}

// The yardstick for timeRepaint. It paints outside WM_PAINT but through BeginPaint, so that
// clearing the background counts here as well. Ellipses, lines and texts get a plain rectangle
// too.
double timePlain(HWND window, PrintTemplate* tmpl)
{
    double best = 1e9;
    // A negative height asks for the character height rather than the cell height. The font is
    // made once, outside the timing.
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    for (int round = 0; round < kRounds; round++) {
        InvalidateRect(window, nullptr, TRUE);
        double start = benchSeconds();
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        HGDIOBJ old = SelectObject(dc, font);
        for (TemplateObject* o : tmpl->currentPage->objects) {
            const RECT& r = o->pixelRect;
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
            if (o->kind == TOBJ_TEXT)
                TextOutA(dc, r.left, r.top, o->text.c_str(), (int)o->text.size());
        }
        // The font must be out of the device context before DeleteObject below can free it.
        SelectObject(dc, old);
        // BeginPaint has validated the window, so the next round must invalidate it again.
        EndPaint(window, &ps);
        best = std::min(best, benchSeconds() - start);
    }
    DeleteObject(font);
    return best;
}

// One pass without rounds: the result is the total for all the clicks, which main divides by
// kObjects.
double timeHitTests(PrintTemplate* tmpl, int* hits)
{
    double start = benchSeconds();
    *hits = 0;
    for (int i = 0; i < kObjects; i++) {
        // Click i falls up to 12 pixels right of and 16 below the corner of object i, inside its
        // box: click 41 is at 42, 38 in the box from 30, 34 to 48, 54. The kind follows i % 5 as
        // well, so lines are always tried 16 pixels down.
        int x = 10 + (i % 40) * 20 + (i % 7) * 2, y = 10 + (i / 40) * 24 + (i % 5) * 4;
        if (hitTestObject(tmpl, x, y).object)
            ++*hits;
    }
    return benchSeconds() - start;
}

// Best of the rounds of `draw` on the window's own device context, scrolled as a repaint.
template <class Draw>
double timeOnWindow(HWND window, PrintTemplate* tmpl, Draw draw)
{
    HDC dc = GetDC(window);
    // Puts the scrolled-to point at the window's top left corner. Nothing is invalidated here, so
    // these times hold no background clearing.
    SetWindowOrgEx(dc, tmpl->scroll.x, tmpl->scroll.y, nullptr);
    double best = 1e9;
    for (int round = 0; round < kRounds; round++) {
        double start = benchSeconds();
        draw(dc);
        best = std::min(best, benchSeconds() - start);
    }
    ReleaseDC(window, dc);
    return best;
}

// Where a repaint's time goes: each kind of object drawn alone (as the repaint draws
// them, in one drawing scope), and the device calls a text object's drawing makes.
void printBreakdown(HWND window, PrintTemplate* tmpl)
{
    const struct {
        int kind;
        const char* name;
    } kinds[] = {{TOBJ_RECTANGLE, "rectangles"},
                 {TOBJ_ELLIPSE, "ellipses"},
                 {TOBJ_TEXT, "texts"},
                 {TOBJ_LINE, "lines"}};
    for (const auto& k : kinds) {
        int count = 0;
        double t = timeOnWindow(window, tmpl, [&](HDC dc) {
            // Made inside the timed call, so setting up and ending the scope is part of the time.
            TemplateDrawScope scope(dc);
            // Starts over in each round; otherwise ten rounds would report 2,000 ellipses instead
            // of 200.
            count = 0;
            for (TemplateObject* o : tmpl->currentPage->objects)
                if (o->kind == k.kind) {
                    drawObject(tmpl, dc, nullptr, o, true);
                    count++;
                }
        });
        // The time is in seconds: 0.0005 for 200 ellipses prints as 0.500 ms and 2.5 us each.
        printf("  %d %s %.3f ms, %.1f us each\n", count, k.name, t * 1000, t * 1e6 / count);
    }
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    std::vector<TemplateObject*> texts;
    for (TemplateObject* o : tmpl->currentPage->objects)
        if (o->kind == TOBJ_TEXT)
            texts.push_back(o);
    // Times one device call over all the text objects and prints its share per object. The font is
    // selected once around the loop, so that one pair of selections is spread over 200 texts.
    auto each = [&](const char* name, auto call) {
        double t = timeOnWindow(window, tmpl, [&](HDC dc) {
            HGDIOBJ old = SelectObject(dc, font);
            for (TemplateObject* o : texts)
                call(dc, o);
            SelectObject(dc, old);
        });
        printf("  per text: %s %.2f us\n", name, t * 1e6 / texts.size());
    };
    each("TextOut", [](HDC dc, TemplateObject* o) {
        TextOutA(dc, o->pixelRect.left, o->pixelRect.top, o->text.c_str(), (int)o->text.size());
    });
    // The inner call returns the font it replaced and the outer one puts that back. Here the font
    // is already selected, so the handle does not change; the bold font below makes it change
    // twice.
    each("select font and back", [&](HDC dc, TemplateObject*) { SelectObject(dc, SelectObject(dc, font)); });
    HFONT other = CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    each("select another font and back", [&](HDC dc, TemplateObject*) { SelectObject(dc, SelectObject(dc, other)); });
    each("GetTextMetrics", [](HDC dc, TemplateObject*) {
        TEXTMETRICA m;
        GetTextMetricsA(dc, &m);
    });
    // With a null fit pointer the extent limit is ignored and each character gets a width. The
    // longest label, such as "T997", has 4, well within the 16.
    each("GetTextExtentExPoint", [](HDC dc, TemplateObject* o) {
        int widths[16];
        SIZE size;
        GetTextExtentExPointA(dc, o->text.c_str(), (int)o->text.size(), 0, nullptr, widths, &size);
    });
    each("GetTextCharset", [](HDC dc, TemplateObject*) { GetTextCharset(dc); });
    each("GetDeviceCaps", [](HDC dc, TemplateObject*) { GetDeviceCaps(dc, LOGPIXELSY); });
    each("SetBkMode", [](HDC dc, TemplateObject*) { SetBkMode(dc, TRANSPARENT); });
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 224));
    each("select pen and back", [&](HDC dc, TemplateObject*) { SelectObject(dc, SelectObject(dc, pen)); });
    each("select brush and back", [&](HDC dc, TemplateObject*) { SelectObject(dc, SelectObject(dc, brush)); });
    // The two timings above put the old pen and brush back, so this draws with those the context
    // came with.
    each("Rectangle", [](HDC dc, TemplateObject* o) {
        const RECT& r = o->pixelRect;
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
    });
    // Each timing has restored what it replaced, so none of these is still selected when deleted.
    DeleteObject(brush);
    DeleteObject(pen);
    DeleteObject(other);
    DeleteObject(font);
}

}   // namespace

int main()
{
    BenchApplication app("template-paint");
    if (!app.start())
        return 1;
    PrintTemplate* tmpl = newPrintTemplate();
    strcpy(tmpl->title, "bench.prt");
    HWND window = openEditorWindow(tmpl, "bench.prt");
    if (!window) {
        printf("the editor did not open\n");
        return 1;
    }
    SendMessageA(appState.mdiClient, WM_MDIMAXIMIZE, (WPARAM)window, 0);
    // Gives the maximized editor the same room on each run. The grid reaches 808 x 606, which the
    // printed client size can be held against.
    MoveWindow(appState.frameWindow, 0, 0, 1000, 800, TRUE);
    fillPage(tmpl);
    RECT client;
    GetClientRect(window, &client);
    printf("client area %ld x %ld, %d objects\n", client.right, client.bottom, tmpl->currentPage->count());
    double painted = timeRepaint(window);
    double plain = timePlain(window, tmpl);
    int hits = 0;
    double hitting = timeHitTests(tmpl, &hits);
    printf("full repaint %.4f s, plain GDI loop %.4f s\n", painted, plain);
    // The last figure is for one test, not the thousand: 0.5 s in all against a repaint of 0.01 s
    // prints 0.05.
    printf("1,000 hit tests %.4f s (%d hits), %.4f ms each: %.2f of a repaint\n", hitting, hits,
           hitting * 1000 / kObjects, hitting / kObjects / painted);
    printBreakdown(window, tmpl);
    printf("template-paint: %.2f x plain GDI\n", painted / plain);
    return 0;
}
