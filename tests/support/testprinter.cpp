/*
 * Provides a PostScript printer that prints to files and answers print dialog requests without
 * showing a dialog. installTestPrinter sets the printer up under a named mutex and keeps the
 * outcome for the process, while TestPrinterLock holds a second named mutex for its lifetime.
 * answerPrintDialog notes the caller's proposal in the global printAnswer and takes its reply from
 * the same object, so a test fills that in before the dialog is requested.
 */
#include "tests/support/testprinter.h"

#include <winspool.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Adds the PostScript driver and the printer writing to files; false when the prefix
// takes neither.
bool addTestPrinter()
{
    char directory[MAX_PATH] = "";
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(directory), sizeof directory, &needed))
        return false;
    std::string ppd = std::string(directory) + "\\testprinter.ppd";
    const char* root = getenv("RW_SOURCE_DIR");
    std::string ppdSource = std::string(root ? root : ".") + "/tests/fixtures/printing/testprinter.ppd";
    // The PPD must be in the driver directory before the driver is added, because pDataFile below
    // names it without a path.
    if (!CopyFileA(ppdSource.c_str(), ppd.c_str(), FALSE))
        return false;
    // The wide entry points: the narrow ones free their converted copies on the wrong
    // heap, which Wine's heap check reports.
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<wchar_t*>(L"Wine PostScript Driver");
    driver.pDriverPath = const_cast<wchar_t*>(L"wineps.drv");
    driver.pDataFile = const_cast<wchar_t*>(L"testprinter.ppd");
    driver.pConfigFile = const_cast<wchar_t*>(L"wineps.drv");
    // A list of strings ended by an empty one; with the literal's own terminator this is two
    // nulls, an empty list.
    driver.pDependentFiles = const_cast<wchar_t*>(L"\0");
    AddPrinterDriverW(nullptr, 3, reinterpret_cast<BYTE*>(&driver));
    // Widens char by char, which is correct only for an ASCII name.
    std::wstring name(kTestPrinterName, kTestPrinterName + strlen(kTestPrinterName));
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pPortName = const_cast<wchar_t*>(L"FILE:");
    info.pDriverName = const_cast<wchar_t*>(L"Wine PostScript Driver");
    info.pPrintProcessor = const_cast<wchar_t*>(L"WinPrint");
    info.pDatatype = const_cast<wchar_t*>(L"RAW");
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (printer)
        ClosePrinter(printer);
    return printer != nullptr;
}

}   // namespace

bool installTestPrinter()
{
    static int state = 0;   // 0 not tried, 1 installed, -1 failed
    // A failure is remembered too, so later calls return at once without touching the spooler.
    if (state)
        return state > 0;
    state = -1;
    // The test programs run side by side in one prefix: one of them installs while the
    // others wait, and a printer already there is left alone, since adding its driver
    // again under a job in progress fails that job.
    HANDLE setup = CreateMutexA(nullptr, FALSE, "RunewrightTestPrinterSetup");
    if (setup)
        WaitForSingleObject(setup, 120000);
    HANDLE printer = nullptr;
    bool present = OpenPrinterA(const_cast<char*>(kTestPrinterName), &printer, nullptr) && printer;
    if (printer)
        ClosePrinter(printer);
    bool added = present || addTestPrinter();
    // Being registered is not enough: a device context must open on the printer and report a
    // printable width.
    HDC dc = added ? CreateDCA("WINSPOOL", kTestPrinterName, nullptr, nullptr) : nullptr;
    bool usable = dc && GetDeviceCaps(dc, HORZRES) > 0;
    if (dc)
        DeleteDC(dc);
    if (setup) {
        ReleaseMutex(setup);
        CloseHandle(setup);
    }
    state = usable ? 1 : -1;
    return usable;
}

TestPrinterLock::TestPrinterLock() : mutex_(CreateMutexA(nullptr, FALSE, "RunewrightTestPrinterJobs"))
{
    if (mutex_)
        WaitForSingleObject(mutex_, 300000);
}

// A mutex belongs to the thread that acquired it, so the lock must be destroyed on the thread that
// made it.
TestPrinterLock::~TestPrinterLock()
{
    if (mutex_) {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
}

PrintAnswer printAnswer;

namespace {

// The strings follow the struct, and the offsets count from the block's start: "winspool" takes 9
// bytes with its null, so the device name starts 9 after the driver name.
HGLOBAL makeDevNames(const char* driver, const char* device, const char* output)
{
    size_t a = strlen(driver) + 1, b = strlen(device) + 1, c = strlen(output) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVNAMES) + a + b + c);
    auto* names = static_cast<DEVNAMES*>(GlobalLock(block));
    char* base = reinterpret_cast<char*>(names);
    names->wDriverOffset = sizeof(DEVNAMES);
    names->wDeviceOffset = (WORD)(names->wDriverOffset + a);
    names->wOutputOffset = (WORD)(names->wDeviceOffset + b);
    memcpy(base + names->wDriverOffset, driver, a);
    memcpy(base + names->wDeviceOffset, device, b);
    memcpy(base + names->wOutputOffset, output, c);
    GlobalUnlock(block);
    return block;
}

}   // namespace

BOOL answerPrintDialog(PRINTDLGA* data, DWORD* error)
{
    printAnswer.shown++;
    printAnswer.maxPage = data->nMaxPage;
    if (data->hDevNames) {
        auto* names = static_cast<DEVNAMES*>(GlobalLock(data->hDevNames));
        printAnswer.proposedDevice = reinterpret_cast<const char*>(names) + names->wDeviceOffset;
        GlobalUnlock(data->hDevNames);
    }
    // A refused dialog leaves the caller's handles and flags as they were.
    if (!printAnswer.ok) {
        *error = printAnswer.error;
        return FALSE;
    }
    auto* mode = data->hDevMode ? static_cast<DEVMODEA*>(GlobalLock(data->hDevMode)) : nullptr;
    data->hDC = CreateDCA("WINSPOOL", kTestPrinterName, nullptr, mode);
    if (mode)
        GlobalUnlock(data->hDevMode);
    // The proposed names were read above; the block is freed here because its handle is about to
    // be replaced.
    if (data->hDevNames)
        GlobalFree(data->hDevNames);
    data->hDevNames = makeDevNames("winspool", kTestPrinterName, printAnswer.output.c_str());
    // Cleared first, so a flag the caller passed in cannot survive when no range is wanted.
    data->Flags &= ~(DWORD)PD_PAGENUMS;
    if (printAnswer.range) {
        data->Flags |= PD_PAGENUMS;
        data->nFromPage = printAnswer.from;
        data->nToPage = printAnswer.to;
    }
    data->nCopies = 1;
    return TRUE;
}

// The colon and space keep the total out of the count: "%%Pages: 3" does not match, "%%Page: 1 1"
// does.
int countPostScriptPages(const std::string& postscript)
{
    int pages = 0;
    for (size_t at = postscript.find("%%Page: "); at != std::string::npos; at = postscript.find("%%Page: ", at + 1))
        pages++;
    return pages;
}
