/*
 * Carries a print template from its file to a drawn page. A template is read, its include file is
 * run through its macro state, and it is compared with the sheet. Layout then builds a second
 * PrintTemplate, kept in tmpl->expanded, and page counting and drawing work from that copy, so
 * before a layout the count is 0 and drawing does nothing. Pixel rectangles belong to one
 * resolution, so layout sets them for its device and drawing sets them again when its device
 * differs. The print run and the preview get here through hooks.
 */
#include "windows/printing/templateprint.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "model/filekinds.h"
#include "model/printtemplatefile.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "windows/printing/printers.h"
#include "windows/printing/printrun.h"
#include "windows/printing/templatedraw.h"
#include "windows/printing/templatepages.h"

namespace {

// On false, `out` may already be resized or partly filled, so its content counts only after true.
bool readWholeFile(const std::string& path, std::string* out)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD size = GetFileSize(file, nullptr);
    bool ok = size != INVALID_FILE_SIZE;
    if (ok) {
        out->resize(size);
        DWORD read = 0;
        // An empty file succeeds without a read; a read that delivers fewer bytes than the size is
        // a failure.
        ok = size == 0 || (ReadFile(file, out->data(), size, &read, nullptr) && read == size);
    }
    CloseHandle(file);
    // The macro reader stops at the first zero byte.
    if (ok)
        out->resize(strnlen(out->c_str(), out->size()));
    return ok;
}

void loadTemplateInclude(PrintTemplate* tmpl, Sheet* sheet)
{
    std::string path;
    // When the search finds nothing, the name is tried as written, which for a relative name means
    // the current directory.
    if (!findOnSearchPath(sheet ? sheet->gameSystem : nullptr, tmpl->includeFile.c_str(), path))
        path = tmpl->includeFile;
    std::string text;
    if (!readWholeFile(path, &text)) {
        showMessageBox(appState.frameWindow, "Error", MB_ICONWARNING, "Cannot open include file %s",
                       tmpl->includeFile.c_str());
        return;
    }
    std::string ignored;
    // The text produced is thrown away: the run is made for the definitions it leaves in the
    // template's macro state.
    runTemplateMacros(tmpl, text.c_str(), &ignored, SIZE_MAX);
}

// Draws copy->currentPage, so the caller selects the page first. Background objects go down before
// the page's own, which therefore cover them.
void drawTemplatePage(PrintTemplate* copy, HDC dc, Sheet* sheet)
{
    TemplatePage* page = copy->currentPage;
    if (!page)
        return;
    bool transformed = false;
    if (appPreferences.scaleToFit) {
        const PageMetrics& m = currentPageMetrics;
        int x = GetDeviceCaps(dc, LOGPIXELSX), y = GetDeviceCaps(dc, LOGPIXELSY);
        int rx = m.resolutionX > 0 ? m.resolutionX : x, ry = m.resolutionY > 0 ? m.resolutionY : y;
        // The metrics are in the printer's pixels and are converted to this device's: an offset of
        // 150 at 600 per inch becomes 150 * 96 / 600 = 24 on a 96 per inch screen. Without a known
        // printer resolution the device's own is used and the numbers stay as they are.
        RECT printable{m.printableOffsetX * x / rx, m.printableOffsetY * y / ry,
                       (m.printableOffsetX + m.printableWidth) * x / rx,
                       (m.printableOffsetY + m.printableHeight) * y / ry};
        bool overflow = false;
        RECT bounds;
        double scale = scaleToFitPage(page, printable, &overflow, &bounds);
        if (scale != 1.0 || overflow) {
            // SetWorldTransform fails unless the device context is in advanced mode.
            SetGraphicsMode(dc, GM_ADVANCED);
            XFORM form{};
            form.eM11 = form.eM22 = (FLOAT)scale;
            // Scales about the printable corner, then shifts so that the leftmost object lands on
            // it. With printable.left 100, bounds.left 60 and scale 0.5 the shift is 100 - 50 + 20
            // = 70, and 60 maps to 30 + 70 = 100.
            form.eDx = (FLOAT)(printable.left - scale * printable.left +
                               scale * std::max<LONG>(0, printable.left - bounds.left));
            form.eDy = (FLOAT)(printable.top - scale * printable.top +
                               scale * std::max<LONG>(0, printable.top - bounds.top));
            SetWorldTransform(dc, &form);
            transformed = true;
        }
    }
    drawBackgroundPages(copy, page, dc, sheet, nullptr);
    for (TemplateObject* object : page->objects)
        drawObject(copy, dc, sheet, object, false);
    if (transformed) {
        // The identity must come first: GDI refuses to return to compatible mode while another
        // world transform is set.
        ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
        SetGraphicsMode(dc, GM_COMPATIBLE);
    }
}

// The metrics go unused because layout reads the resolution from the device context itself.
bool hookLayOut(PrintTemplate* tmpl, Sheet* sheet, HDC dc, const PageMetrics&, bool)
{
    return layOutTemplatePages(tmpl, sheet, dc);
}

}   // namespace

PrintTemplate* readTemplateForSheet(const char* path, Sheet* sheet)
{
    PrintTemplate* tmpl = loadPrintTemplateFile(path);
    if (tmpl && !tmpl->includeFile.empty())
        loadTemplateInclude(tmpl, sheet);
    return tmpl;
}

// A null sheet or template is refused without a message. Names are compared without regard to
// case, and an empty sheet type in the template accepts every sheet.
bool checkTemplateForSheet(HWND owner, Sheet* sheet, PrintTemplate* tmpl)
{
    if (!sheet || !tmpl)
        return false;
    if (lstrcmpiA(sheet->gameSystemName, tmpl->gameSystem) != 0) {
        showMessageBox(owner, "Error", MB_ICONEXCLAMATION,
                       "The game system for the character sheet (%s) is different from the game system for the "
                       "selected print template (%s)",
                       sheet->gameSystemName, tmpl->gameSystem);
        return false;
    }
    if (*tmpl->sheetType) {
        if (!*sheet->sheetType) {
            showMessageBox(owner, "Error", MB_ICONEXCLAMATION,
                           "The type of the character sheet must be '%s' to be used with this print template.",
                           tmpl->sheetType);
            return false;
        }
        if (lstrcmpiA(sheet->sheetType, tmpl->sheetType) != 0) {
            showMessageBox(owner, "Character Sheet Type Mismatch", MB_ICONWARNING,
                           "The type of the character sheet (%s) is different from the type of the print template "
                           "(%s). To print you must select a compatible print template.",
                           sheet->sheetType, tmpl->sheetType);
            return false;
        }
    }
    // A differing level is the one mismatch the user may accept; any answer but Yes refuses.
    if ((unsigned)sheet->level != tmpl->level &&
        showMessageId(MB_YESNO | MB_ICONQUESTION, IDS_TEMPLATE_LEVEL_DIFFERS, sheet->level, (int)tmpl->level) != IDYES)
        return false;
    return true;
}

void setTemplateResolution(PrintTemplate* tmpl, int pixelsPerInchX, int pixelsPerInchY)
{
    // Stored before the loop, since boundsToPixels is handed the template to convert with.
    tmpl->pixelsPerInchX = pixelsPerInchX;
    tmpl->pixelsPerInchY = pixelsPerInchY;
    for (TemplatePage* page : tmpl->pages)
        for (TemplateObject* object : page->objects)
            boundsToPixels(tmpl, object);
}

bool layOutTemplatePages(PrintTemplate* tmpl, Sheet* sheet, HDC dc)
{
    // The earlier copy goes first, because a copy holds the template's macro state while it lives
    // and the new one needs it.
    if (tmpl->expanded)
        freePrintPages(tmpl->expanded);
    setTemplateResolution(tmpl, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY));
    tmpl->expanded = buildPrintPages(appState.frameWindow, dc, tmpl, sheet);
    return tmpl->expanded != nullptr;
}

int laidOutPageCount(PrintTemplate* tmpl) { return tmpl && tmpl->expanded ? tmpl->expanded->pageCount() : 0; }

void drawLaidOutPage(PrintTemplate* tmpl, Sheet* sheet, HDC dc, int page)
{
    PrintTemplate* copy = tmpl ? tmpl->expanded : nullptr;
    if (!copy || page < 0 || page >= copy->pageCount())
        return;
    int x = GetDeviceCaps(dc, LOGPIXELSX), y = GetDeviceCaps(dc, LOGPIXELSY);
    // A layout made for the printer may be drawn on a screen. Only the pixel rectangles are
    // recomputed; the choice of pages stays.
    if (copy->pixelsPerInchX != x || copy->pixelsPerInchY != y)
        setTemplateResolution(copy, x, y);
    setCurrentPage(copy, page);
    drawTemplatePage(copy, dc, sheet);
}

double scaleToFitPage(const TemplatePage* page, const RECT& printable, bool* overflow, RECT* bounds)
{
    // Starting from the printable area, the box can only grow, so the scale never exceeds 1. An
    // area 800 wide with an object reaching 1000 gives 800 / 1000 = 0.8, and the smaller of the
    // two directions wins.
    RECT box = printable;
    *overflow = false;
    for (const TemplateObject* o : page->objects) {
        RECT r = o->pixelRect;
        // Both corners are compared, as a rectangle may have its left and right or top and bottom
        // swapped.
        if (std::min(r.left, r.right) < printable.left || std::min(r.top, r.bottom) < printable.top)
            *overflow = true;
        box.left = std::min({box.left, r.left, r.right});
        box.top = std::min({box.top, r.top, r.bottom});
        box.right = std::max({box.right, r.left, r.right});
        box.bottom = std::max({box.bottom, r.top, r.bottom});
    }
    *bounds = box;
    double width = box.right - box.left, height = box.bottom - box.top;
    if (width <= 0 || height <= 0)
        return 1.0;
    return std::min((printable.right - printable.left) / width, (printable.bottom - printable.top) / height);
}

// Plain assignments, so calling it again changes nothing.
void installTemplatePrinting()
{
    printTemplateFileHooks.read = readTemplateForSheet;
    printTemplateFileHooks.checkForSheet = checkTemplateForSheet;
    printTemplateFileHooks.landscape = [](PrintTemplate* tmpl) { return (tmpl->flags & TEMPLATE_LANDSCAPE) != 0; };
    printTemplateFileHooks.release = freePrintTemplate;
    printTemplateHooks.promptsForMargins = [](PrintTemplate* tmpl) { return tmpl->promptForMargins != 0; };
    printTemplateHooks.formSize = [](PrintTemplate* tmpl, int* width, int* height) {
        // A form counts only with both sides positive; a width with a height of 0 is reported as 0
        // by 0.
        bool forms = tmpl->formWidth > 0 && tmpl->formHeight > 0;
        *width = forms ? tmpl->formWidth : 0;
        *height = forms ? tmpl->formHeight : 0;
    };
    printTemplateHooks.layOutPages = hookLayOut;
    printTemplateHooks.pageCount = laidOutPageCount;
    printTemplateHooks.drawPage = drawLaidOutPage;
    printTemplateHeaderReader = readPrintTemplateHeader;
}
