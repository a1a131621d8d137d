// Print templates laid out for a sheet: a 5-page template with 20 text boxes over a
// generated sheet of 12 lists of 200 items, one tagged box running on into 2 and into
// 20 continuation pages (the layout must grow with the pages, not their square); then
// writing and reading a file of 20 pages of 1,000 objects with a 10 MB picture against
// reading the same bytes plainly, and drawing a page of 1,000 objects against the same
// count of plain Rectangle and TextOut calls. Last line: "template-pages: G x growth"
// (the layout with 20 continuation pages over the one with 2).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/benchapp.h"
#include "bench/benchclock.h"
#include "lang/symtab.h"
#include "model/charsheetfile.h"
#include "model/printtemplate.h"
#include "model/printtemplatefile.h"
#include "model/sheet.h"
#include "model/tokenfile.h"
#include "services/appstate.h"
#include "services/modaldialog.h"
#include "windows/frame/wiring.h"
#include "windows/printing/templatedraw.h"
#include "windows/printing/templatepages.h"
#include "windows/printing/templateprint.h"

namespace {

constexpr int kLists = 12;
constexpr int kItems = 200;
constexpr int kBoxLines = 100;    // lines a tagged or continuation box holds
constexpr int kLineTwips = 150;   // 10 pixels at 96 per inch
constexpr int kRounds = 5;

std::string sheetText()
{
    std::string text =
        "\"Character Sheet file v. 1\"\ngamesystem Bench\nversion 273\nlevel 4\n"
        "define\n  var Strength \"3\"\n  var Nerve \"2\"\nend\n";
    for (int l = 0; l < kLists; l++) {
        text += "list List" + std::to_string(l) + " var Total" + std::to_string(l) + " 0\n";
        for (int i = 0; i < kItems; i++)
            text += "  item \"Item " + std::to_string(l) + "-" + std::to_string(i) + "\" level \"" +
                    std::to_string(i % 5 + 1) + "\" cost " + std::to_string(i % 7 + 1) + "\n";
        text += "end\n";
    }
    return text + "dialog Main 200 90\nend\n";
}

TemplateObject* addTextBox(PrintTemplate* tmpl, TemplatePage* page, const std::string& text, RECT twips)
{
    TemplateObject* o = newTemplateObject(tmpl, TOBJ_TEXTBOX);
    o->twipsRect = twips;
    o->text = text;
    o->hasText = true;
    strcpy(o->textProps.faceName, "Arial");
    o->textProps.fontSize = 90;
    o->textProps.lineHeight = kLineTwips;
    page->objects.push_back(o);
    return o;
}

// Five pages of four text boxes each (the first page's first is the tagged one, whose
// text runs to 1 + `continuations` boxes), and a Continuation page.
PrintTemplate* makeTemplate(int continuations)
{
    PrintTemplate* tmpl = newPrintTemplate();
    strcpy(tmpl->gameSystem, "Bench");
    tmpl->level = 4;
    std::string tagged;
    for (int i = 0; i < kBoxLines * (continuations + 1); i++)
        tagged += "Entry " + std::to_string(i) + " %Strength%\r\n";
    RECT tall{720, 720, 720 + 4 * 1440, 720 + kBoxLines * kLineTwips};
    for (int p = 0; p < 5; p++) {
        TemplatePage* page = newTemplatePage(tmpl);
        page->name = "Page " + std::to_string(p + 1);
        tmpl->pages.push_back(page);
        for (int b = 0; b < 4; b++) {
            int list = (p * 4 + b) % kLists;
            if (p == 0 && b == 0) {
                addTextBox(tmpl, page, tagged, tall)->continuationTag = "run";
                continue;
            }
            RECT small{720 + (b % 2) * 5040, 1440 + (b / 2) * 5040, 720 + (b % 2) * 5040 + 4320,
                       1440 + (b / 2) * 5040 + 4320};
            addTextBox(tmpl, page,
                       "@foreach(List" + std::to_string(list) +
                           ")\r\n%@name%\tlevel %@level%\t%@cost%\r\n@endforeach\r\n",
                       small);
        }
    }
    TemplatePage* more = newTemplatePage(tmpl);
    more->name = "More";
    more->kind = PAGE_CONTINUATION;
    tmpl->pages.push_back(more);
    TemplateObject* box = addTextBox(tmpl, more, "", tall);
    box->continuationTag = "run";
    box->textFlags |= TEXT_CONTINUATION_BOX;
    setCurrentPage(tmpl, 0);
    return tmpl;
}

double timeLayout(Sheet* sheet, HDC dc, int continuations, int* pages)
{
    PrintTemplate* tmpl = makeTemplate(continuations);
    double best = 1e9;
    for (int round = 0; round < kRounds; round++) {
        double start = benchSeconds();
        bool ok = layOutTemplatePages(tmpl, sheet, dc);
        best = std::min(best, benchSeconds() - start);
        if (!ok) {
            printf("the layout failed\n");
            break;
        }
        *pages = laidOutPageCount(tmpl);
    }
    freePrintTemplate(tmpl);
    return best;
}

// 20 pages of 1,000 objects (every fifth a text object) and a 10 MB picture.
PrintTemplate* makeLargeTemplate()
{
    PrintTemplate* tmpl = newPrintTemplate();
    strcpy(tmpl->gameSystem, "Bench");
    for (int p = 0; p < 20; p++) {
        TemplatePage* page = newTemplatePage(tmpl);
        page->name = "Page " + std::to_string(p + 1);
        tmpl->pages.push_back(page);
        // The first page keeps room for the picture below.
        for (int i = 0; i < (p == 0 ? 999 : 1000); i++) {
            int kind = i % 5 == 0 ? TOBJ_TEXT : TOBJ_RECTANGLE;
            TemplateObject* o = newTemplateObject(tmpl, kind);
            o->twipsRect = {(i % 40) * 250, (i / 40) * 500, (i % 40) * 250 + 240, (i / 40) * 500 + 480};
            o->style.flags = STYLE_FRAMED;
            if (kind == TOBJ_TEXT) {
                o->text = "Label " + std::to_string(i);
                o->hasText = true;
                strcpy(o->textProps.faceName, "Arial");
                o->textProps.fontSize = 120;
            }
            page->objects.push_back(o);
        }
    }
    // A 2048 x 1280 32-bit DIB: 10 MB of pixels.
    TemplateObject* picture = newTemplateObject(tmpl, TOBJ_BITMAP);
    long pixels = 2048L * 1280 * 4;
    auto* bytes = static_cast<unsigned char*>(calloc(1, sizeof(BITMAPINFOHEADER) + pixels));
    BITMAPINFOHEADER header{sizeof header, 2048, 1280, 1, 32, BI_RGB, (DWORD)pixels, 0, 0, 0, 0};
    memcpy(bytes, &header, sizeof header);
    picture->picture.bytes = bytes;
    picture->picture.byteCount = (long)sizeof header + pixels;
    readPictureInfo(&picture->picture);
    tmpl->pages[0]->objects.push_back(picture);
    setCurrentPage(tmpl, 0);
    return tmpl;
}

}   // namespace

int main()
{
    wireProgram();
    setModalDialogObserver(&printingObserver);
    appPreferences.showHourGlass = 0;
    appState.fallbackSymbolTable = newSymbolTable();
    Sheet* sheet = readBenchSheet(sheetText());
    if (!sheet) {
        printf("the bench sheet was not read\n");
        return 1;
    }
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);

    int pagesTwo = 0, pagesTwenty = 0;
    double two = timeLayout(sheet, dc, 2, &pagesTwo);
    double twenty = timeLayout(sheet, dc, 20, &pagesTwenty);
    printf("layout with 2 continuation pages: %d pages in %.4f s\n", pagesTwo, two);
    printf("layout with 20 continuation pages: %d pages in %.4f s\n", pagesTwenty, twenty);

    // Writing and reading a large file against reading its bytes plainly.
    char folder[MAX_PATH], path[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    GetTempFileNameA(folder, "prt", 0, path);
    PrintTemplate* large = makeLargeTemplate();
    double write = 1e9, read = 1e9, plain = 1e9;
    size_t size = 0;
    for (int round = 0; round < kRounds; round++) {
        double start = benchSeconds();
        HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        writePrintTemplate(large, file);
        CloseHandle(file);
        write = std::min(write, benchSeconds() - start);

        start = benchSeconds();
        file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        PrintTemplate* back = readPrintTemplate(file, "bench.prt");
        CloseHandle(file);
        read = std::min(read, benchSeconds() - start);
        freePrintTemplate(back);

        start = benchSeconds();
        file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        size = GetFileSize(file, nullptr);
        std::string bytes(size, '\0');
        DWORD got = 0;
        ReadFile(file, bytes.data(), (DWORD)size, &got, nullptr);
        CloseHandle(file);
        plain = std::min(plain, benchSeconds() - start);
    }
    DeleteFileA(path);
    printf("file of 20 pages x 1,000 objects and a 10 MB picture: %zu bytes\n", size);
    printf("  write %.4f s, read %.4f s, plain read %.4f s: read %.2fx, write %.2fx plain\n", write, read, plain,
           read / plain, write / plain);

    // One page of 1,000 objects drawn against the plain calls of the same count.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1100, 1100);
    HGDIOBJ old = SelectObject(dc, bitmap);
    setTemplateResolution(large, 96, 96);
    double drawn = 1e9, plainDraw = 1e9;
    for (int round = 0; round < kRounds; round++) {
        double start = benchSeconds();
        for (TemplateObject* o : large->pages[1]->objects)
            drawObject(large, dc, nullptr, o, true);
        drawn = std::min(drawn, benchSeconds() - start);
        start = benchSeconds();
        int i = 0;
        for (TemplateObject* o : large->pages[1]->objects) {
            const RECT& r = o->pixelRect;
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
            if (i++ % 5 == 0)
                TextOutA(dc, r.left, r.top, o->text.c_str(), (int)o->text.size());
        }
        plainDraw = std::min(plainDraw, benchSeconds() - start);
    }
    printf("page of 1,000 objects: drawn in %.4f s, plain calls %.4f s: %.2fx\n", drawn, plainDraw, drawn / plainDraw);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    freePrintTemplate(large);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    freeSheet(sheet);
    printf("template-pages: %.2f x growth\n", twenty / two);
    return 0;
}
