#include "windows/printing/printers.h"

#include <winspool.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/strutil.h"
#include "services/windowutil.h"
#include "windows/printing/formsetupdialog.h"
#include "windows/printing/richtextprint.h"

PageMetrics currentPageMetrics{};
PrinterNames defaultPrinter;
PrintDialogHook printDialogHook = nullptr;
PrintTemplateHooks printTemplateHooks{};
bool printCancelled = false;
HWND printProgressDialog = nullptr;

namespace {

void setMessage(char* message, int size, const char* text)
{
    if (message && size > 0)
        copyBounded(message, text, (size_t)size);
}

std::string cut128(const char* text) { return std::string(text ? text : "").substr(0, 128); }

bool haveDefaultPrinter()
{
    return !defaultPrinter.device.empty() && !defaultPrinter.driver.empty() && !defaultPrinter.port.empty();
}

}   // namespace

void readPageMetrics(HDC dc, PageMetrics* metrics)
{
    *metrics = PageMetrics{};
    if (!dc)
        return;
    metrics->printableWidth = GetDeviceCaps(dc, HORZRES);
    metrics->printableHeight = GetDeviceCaps(dc, VERTRES);
    metrics->resolutionX = GetDeviceCaps(dc, LOGPIXELSX);
    metrics->resolutionY = GetDeviceCaps(dc, LOGPIXELSY);
    metrics->physicalWidth = GetDeviceCaps(dc, PHYSICALWIDTH);
    metrics->physicalHeight = GetDeviceCaps(dc, PHYSICALHEIGHT);
    metrics->printableOffsetX = GetDeviceCaps(dc, PHYSICALOFFSETX);
    metrics->printableOffsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
}

bool loadDefaultPrinter()
{
    char text[400];
    GetProfileStringA("windows", "device", ",,,", text, sizeof text);
    std::string parts[3];
    int field = 0;
    for (const char* p = text; *p && field < 3; p++) {
        if (*p == ',')
            field++;
        else
            parts[field] += *p;
    }
    for (std::string& part : parts)
        trimString(part);
    if (parts[0].empty() || parts[1].empty() || parts[2].empty())
        return false;
    defaultPrinter = {parts[0], parts[1], parts[2]};
    return true;
}

bool readDefaultPrinter()
{
    if (loadDefaultPrinter())
        return true;
    showMessageBox(nullptr, "Error", MB_OK | MB_ICONWARNING,
                   "No default printer has been selected. Make sure you select a default printer in your "
                   "Printer Settings.");
    return false;
}

void rememberPrinter(const char* device, const char* driver, const char* port)
{
    defaultPrinter = {cut128(device), cut128(driver), cut128(port)};
}

namespace {

// The default printer's device mode in the orientation; null with the reason.
HGLOBAL orientedDevMode(short orientation, char* message, int size)
{
    HANDLE printer = nullptr;
    if (!OpenPrinterA(const_cast<char*>(defaultPrinter.device.c_str()), &printer, nullptr) || !printer) {
        setMessage(message, size, "Unable to open printer.");
        return nullptr;
    }
    HGLOBAL result = nullptr;
    char* name = const_cast<char*>(defaultPrinter.device.c_str());
    LONG bytes = DocumentPropertiesA(nullptr, printer, name, nullptr, nullptr, 0);
    HGLOBAL block = bytes > 0 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)bytes) : nullptr;
    if (!block) {
        setMessage(message, size, "No memory");
    } else {
        auto* mode = static_cast<DEVMODEA*>(GlobalLock(block));
        if (DocumentPropertiesA(nullptr, printer, name, mode, nullptr, DM_OUT_BUFFER) < 0) {
            setMessage(message, size, "Unable to get printer device mode data.");
        } else if (!(mode->dmFields & DM_ORIENTATION)) {
            setMessage(message, size, "Printer not capable of landscape orientation.");
        } else {
            mode->dmFields |= DM_ORIENTATION;
            mode->dmOrientation = orientation;
            if (DocumentPropertiesA(nullptr, printer, name, mode, mode, DM_IN_BUFFER | DM_OUT_BUFFER) < 0)
                setMessage(message, size, "Unable to set landscape mode on printer.");
            else
                result = block;
        }
        GlobalUnlock(block);
        if (!result)
            GlobalFree(block);
    }
    ClosePrinter(printer);
    return result;
}

}   // namespace

HGLOBAL getLandscapeDevMode(char* message, int size) { return orientedDevMode(DMORIENT_LANDSCAPE, message, size); }

HDC createPrinterDC(bool landscape, char* message, int size)
{
    if (!haveDefaultPrinter()) {
        setMessage(message, size,
                   "No default printer has been selected. Make sure you select a default printer in your Settings.");
        return nullptr;
    }
    HGLOBAL mode = nullptr;
    if (landscape && !(mode = getLandscapeDevMode(message, size)))
        return nullptr;
    // Some drivers keep the orientation last merged for the whole process, so a
    // portrait context asks for portrait when the printer can say so.
    if (!landscape)
        mode = orientedDevMode(DMORIENT_PORTRAIT, nullptr, 0);
    auto* devMode = mode ? static_cast<DEVMODEA*>(GlobalLock(mode)) : nullptr;
    HDC dc = CreateDCA(defaultPrinter.driver.c_str(), defaultPrinter.device.c_str(), nullptr, devMode);
    DWORD error = GetLastError();
    if (mode) {
        GlobalUnlock(mode);
        GlobalFree(mode);
    }
    if (!dc) {
        if (message && size > 0)
            snprintf(message, (size_t)size, "Unable to create DC for %s (code: %lu)", defaultPrinter.driver.c_str(),
                     error);
        return nullptr;
    }
    readPageMetrics(dc, &currentPageMetrics);
    return dc;
}

INT_PTR CALLBACK printDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: centerOverFrame(dlg); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            printCancelled = true;
            if (appState.frameWindow)
                EnableWindow(appState.frameWindow, TRUE);
            DestroyWindow(dlg);
            printProgressDialog = nullptr;
            return TRUE;
        }
        break;
    default: break;
    }
    return FALSE;
}

BOOL CALLBACK abortProc(HDC, int)
{
    MSG message;
    while (!printCancelled && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (printProgressDialog && IsDialogMessageA(printProgressDialog, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return !printCancelled;
}

// ---------------------------------------------------------------------------------------

PrintJob::PrintJob(HWND owner) : owner_(owner)
{
    print_.lStructSize = sizeof print_;
    print_.hwndOwner = owner;
    print_.Flags = PD_RETURNDC;
    print_.nCopies = 1;
}

PrintJob::~PrintJob()
{
    if (print_.hDC) {
        finishDocument();
        DeleteDC(print_.hDC);
    }
    if (print_.hDevMode)
        GlobalFree(print_.hDevMode);
    if (print_.hDevNames)
        GlobalFree(print_.hDevNames);
}

void PrintJob::setDevNames(const char* device, const char* driver, const char* port)
{
    size_t driverLength = strlen(driver) + 1, deviceLength = strlen(device) + 1, portLength = strlen(port) + 1;
    size_t bytes = sizeof(DEVNAMES) + driverLength + deviceLength + portLength;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!block)
        return;
    auto* names = static_cast<DEVNAMES*>(GlobalLock(block));
    char* base = reinterpret_cast<char*>(names);
    names->wDriverOffset = (WORD)sizeof(DEVNAMES);
    names->wDeviceOffset = (WORD)(names->wDriverOffset + driverLength);
    names->wOutputOffset = (WORD)(names->wDeviceOffset + deviceLength);
    memcpy(base + names->wDriverOffset, driver, driverLength);
    memcpy(base + names->wDeviceOffset, device, deviceLength);
    memcpy(base + names->wOutputOffset, port, portLength);
    GlobalUnlock(block);
    if (print_.hDevNames)
        GlobalFree(print_.hDevNames);
    // The Print dialog owns it from now on and may replace it.
    print_.hDevNames = block;
}

std::string PrintJob::namesField(int which) const
{
    if (!print_.hDevNames)
        return "";
    auto* names = static_cast<DEVNAMES*>(GlobalLock(print_.hDevNames));
    if (!names)
        return "";
    WORD offset = which == 0 ? names->wDeviceOffset : which == 1 ? names->wDriverOffset : names->wOutputOffset;
    std::string text = reinterpret_cast<const char*>(names) + offset;
    GlobalUnlock(print_.hDevNames);
    return text;
}

std::string PrintJob::chosenDevice() const { return namesField(0); }
std::string PrintJob::chosenDriver() const { return namesField(1); }
std::string PrintJob::chosenPort() const { return namesField(2); }

bool PrintJob::choosePrinter(UINT command, PrintTemplate* tmpl, bool wantLandscape, Sheet* sheet, bool* printerChanged)
{
    landscape = wantLandscape;
    printTemplate = tmpl;
    if (printerChanged)
        *printerChanged = false;
    char message[256] = "";
    if (tmpl) {
        if (printTemplateHooks.promptsForMargins && printTemplateHooks.promptsForMargins(tmpl) &&
            runFormSetupDialog(owner_, *this) != IDOK)
            return false;
        print_.nCopies = 1;
        HDC dc = createPrinterDC(landscape, message, sizeof message);
        if (!dc) {
            showMessage("%s", message);
            return false;
        }
        bool laidOut = printTemplateHooks.layOutPages &&
                       printTemplateHooks.layOutPages(tmpl, sheet, dc, currentPageMetrics, false);
        if (laidOut) {
            PageMetrics metrics{};
            readPageMetrics(dc, &metrics);
            detailsPages = countTemplateDetailsPages(tmpl, sheet, dc, metrics);
        }
        DeleteDC(dc);
        if (!laidOut)
            return false;
        int pages = printTemplateHooks.pageCount ? printTemplateHooks.pageCount(tmpl) : 0;
        print_.nMaxPage = print_.nToPage = (WORD)std::min(pages + detailsPages, 65534);
    } else if (command == IDM_PRINT_DETAILS && sheet) {
        // The dialog offers the pages the details fill on the default printer.
        print_.nCopies = 1;
        HDC dc = createPrinterDC(landscape, message, sizeof message);
        if (!dc) {
            showMessage("%s", message);
            return false;
        }
        PageMetrics metrics{};
        readPageMetrics(dc, &metrics);
        DetailsPrinter details(sheet);
        int pages = details.countPages(dc, metrics);
        DeleteDC(dc);
        if (pages > 0)
            print_.nMaxPage = print_.nToPage = (WORD)std::min(pages, 65534);
    }
    if (!defaultPrinter.device.empty() && !print_.hDevNames)
        setDevNames(defaultPrinter.device.c_str(), defaultPrinter.driver.c_str(), defaultPrinter.port.c_str());
    if (landscape) {
        HGLOBAL mode = getLandscapeDevMode(message, sizeof message);
        if (!mode) {
            showMessage("%s", message);
            return false;
        }
        if (print_.hDevMode)
            GlobalFree(print_.hDevMode);
        print_.hDevMode = mode;
    }
    print_.Flags |= PD_RETURNDC;
    DWORD error = 0;
    BOOL chosen = FALSE;
    if (printDialogHook) {
        chosen = printDialogHook(&print_, &error);
    } else {
        chosen = PrintDlgA(&print_);
        if (!chosen)
            error = CommDlgExtendedError();
    }
    if (!chosen) {
        if (error)
            showMessage("Can't print (error %ld)", (long)error);
        return false;
    }
    PageMetrics old = currentPageMetrics;
    readPageMetrics(print_.hDC, &currentPageMetrics);
    bool changed = lstrcmpiA(chosenDevice().c_str(), defaultPrinter.device.c_str()) != 0 ||
                   memcmp(&old, &currentPageMetrics, sizeof old) != 0;
    if (changed && tmpl) {
        int before = (printTemplateHooks.pageCount ? printTemplateHooks.pageCount(tmpl) : 0) + detailsPages;
        if (!printTemplateHooks.layOutPages ||
            !printTemplateHooks.layOutPages(tmpl, sheet, print_.hDC, currentPageMetrics, true))
            return false;
        detailsPages = countTemplateDetailsPages(tmpl, sheet, print_.hDC, currentPageMetrics);
        int after = std::min((printTemplateHooks.pageCount ? printTemplateHooks.pageCount(tmpl) : 0) + detailsPages,
                             65534);
        print_.nMaxPage = (WORD)after;
        if (print_.nToPage == before)
            print_.nToPage = (WORD)after;
    } else if (changed && printerChanged) {
        *printerChanged = true;
    }
    if (tmpl && printTemplateHooks.formSize) {
        int width = 0, height = 0;
        printTemplateHooks.formSize(tmpl, &width, &height);
        if (width > 0 && height > 0) {
            formWidth = width * currentPageMetrics.resolutionX / 1440;
            formHeight = height * currentPageMetrics.resolutionY / 1440;
        }
        leftMargin = leftMargin * currentPageMetrics.resolutionX / 1440;
        rightMargin = rightMargin * currentPageMetrics.resolutionX / 1440;
        topMargin = topMargin * currentPageMetrics.resolutionY / 1440;
        bottomMargin = bottomMargin * currentPageMetrics.resolutionY / 1440;
    }
    needsChoice_ = false;
    return true;
}

void PrintJob::describePrinting(DOCINFOA* info, char* text, int size, const char* documentName)
{
    documentOutput_ = chosenPort();
    std::string device = chosenDevice();
    char format[64] = "'%s' on %s on %s";
    LoadStringA(GetModuleHandleA(nullptr), IDS_PRINTING_ON, format, sizeof format);
    snprintf(text, (size_t)size, format, documentName ? documentName : "", device.c_str(), documentOutput_.c_str());
    *info = DOCINFOA{};
    info->cbSize = sizeof *info;
    info->lpszDocName = documentName;
    info->lpszOutput = documentOutput_.empty() ? nullptr : documentOutput_.c_str();
}

int PrintJob::startFormOrPage()
{
    if (formWidth > 0 && formHeight > 0 && paperOpen)
        return 1;
    return StartPage(print_.hDC);
}

void PrintJob::setPageOrigin(const PageMetrics& metrics)
{
    if (formWidth <= 0 || formHeight <= 0) {
        SetWindowOrgEx(print_.hDC, metrics.printableOffsetX - leftMargin, metrics.printableOffsetY - topMargin,
                       nullptr);
        return;
    }
    if (!paperOpen) {
        formX = formY = 0;
        paperOpen = true;
    }
    SetWindowOrgEx(print_.hDC, metrics.printableOffsetX - formX - leftMargin,
                   metrics.printableOffsetY - formY - topMargin, nullptr);
}

int PrintJob::endFormOrPage(const PageMetrics& metrics)
{
    if (formWidth <= 0 || formHeight <= 0)
        return EndPage(print_.hDC);
    formY += formHeight;
    if (metrics.physicalHeight - topMargin - bottomMargin >= formY + formHeight)
        return 1;
    formY = 0;
    formX += formWidth;
    if (metrics.physicalWidth - leftMargin - rightMargin >= formX + formWidth)
        return 1;
    paperOpen = false;
    formX = formY = 0;
    return EndPage(print_.hDC);
}

int PrintJob::endPaper()
{
    if (!paperOpen)
        return 1;
    paperOpen = false;
    formX = formY = 0;
    return EndPage(print_.hDC);
}

void PrintJob::finishDocument()
{
    if (!print_.hDC || !documentStarted)
        return;
    if (paperOpen) {
        EndPage(print_.hDC);
        paperOpen = false;
    }
    EndDoc(print_.hDC);
    documentStarted = false;
}
