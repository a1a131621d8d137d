/*
 * Runs print jobs from the choice of command to the end of the document. runPrintJob first gathers
 * what a command prints (a listing, filter text, rich text or a template), then has the job choose
 * a printer or reread its metrics, and only then opens the document and prints the copies. The
 * page routines share state with the rest of printing: currentPageMetrics must be filled before
 * they run, and printCancelled ends their loops between pages. printCharsheet calls runPrintJob
 * once per sheet with the same job slot, which is how several sheets end up in one document.
 */
#include "windows/printing/printrun.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <set>

#include "model/charlist.h"
#include "model/gamesystem.h"
#include "model/keyedfile.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "model/sheetpaths.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/strutil.h"
#include "windows/printing/datasheetlisting.h"
#include "windows/printing/filtercharsheet.h"
#include "windows/printing/filterchoice.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/filterrun.h"
#include "windows/printing/lengthunits.h"
#include "windows/printing/printers.h"
#include "windows/printing/printhandover.h"
#include "windows/printing/richtextprint.h"
#include "windows/printing/setfiltersdialog.h"
#include "windows/printing/textlayout.h"
#include "windows/richtext/richtextedit.h"

// All hooks start out null, so each call is guarded by a check of its hook.
PrintTemplateFileHooks printTemplateFileHooks{};

namespace {

// The filter text of a run: made here or given, locked while it prints.
struct RunText {
    // Freed on every return path, but only when `own` is set; text handed in by the caller stays
    // the caller's.
    HGLOBAL memory = nullptr;
    bool own = false;
    ~RunText()
    {
        if (own && memory)
            GlobalFree(memory);
    }
};

// `used` is set before the filter is filled, so whatever a failed or cancelled filter run left in
// it is released as well.
struct LocalFilter {
    PrintFilter filter{};
    bool used = false;
    ~LocalFilter()
    {
        if (used) {
            freeFilter(&filter);
            freeTextProperties(&filter.pageSetup.text);
        }
    }
};

// Prints the filter text's pages within the dialog's range; false when a page could
// not be started or ended.
bool printFilterPages(PrintJob& job, const PageInfo& page, const char* text)
{
    const PageMetrics& metrics = currentPageMetrics;
    RECT rect = filterTextRect(page, metrics.printableWidth, metrics.printableHeight, metrics.resolutionX,
                               metrics.resolutionY);
    PRINTDLGA& data = job.printData();
    int from = data.nFromPage, to = data.nToPage;
    // Without a chosen range this yields 1 to 32767, so the end of the text, not `to`, normally
    // stops the loop.
    normalisePageRange((data.Flags & PD_PAGENUMS) != 0, &from, &to);
    HDC dc = job.hDC();
    TextPages pages(text, &page.text, rect, false);
    for (int number = from; number <= to && !printCancelled; number++) {
        // Running out of text before `to` is the normal end and counts as success; only a page
        // that can't be started or ended is a failure.
        if (!pages.reachPage(dc, number))
            break;
        if (printProgressDialog)
            SetDlgItemInt(printProgressDialog, IDC_PRINTING_PAGE, (UINT)number, FALSE);
        if (StartPage(dc) <= 0)
            return false;
        pages.layoutPage(dc, number, true);
        if (EndPage(dc) <= 0)
            return false;
    }
    return true;
}

// The template's pages within the dialog's range, then the details pages that follow
// them; false when a page could not be started or ended.
bool printTemplatePages(PrintJob& job, Sheet* sheet, PrintTemplate* tmpl)
{
    const PageMetrics& metrics = currentPageMetrics;
    HDC dc = job.hDC();
    int templatePages = printTemplateHooks.pageCount ? printTemplateHooks.pageCount(tmpl) : 0;
    // Counted again on this context: a job kept from an earlier run laid the template
    // out for another sheet.
    job.detailsPages = countTemplateDetailsPages(tmpl, sheet, dc, metrics);
    // Template and details pages are numbered as one run. With 2 template pages and 3 details
    // pages the total is 5, and a range of 2 to 4 prints template page 2 here and leaves the rest
    // of the range to the details printer.
    int total = templatePages + job.detailsPages;
    PRINTDLGA& data = job.printData();
    int from = data.nFromPage, to = data.nToPage;
    bool haveRange = (data.Flags & PD_PAGENUMS) != 0;
    normalisePageRange(haveRange, &from, &to);
    if (!haveRange)
        to = total;
    to = std::min(to, total);
    for (int number = from; number <= std::min(to, templatePages) && !printCancelled; number++) {
        if (printProgressDialog)
            SetDlgItemInt(printProgressDialog, IDC_PRINTING_PAGE, (UINT)number, FALSE);
        if (job.startFormOrPage() <= 0)
            return false;
        // Projecting square line caps on PostScript printers.
        int cap = 2;
        Escape(dc, SETLINECAP, sizeof cap, reinterpret_cast<LPCSTR>(&cap), nullptr);
        job.setPageOrigin(metrics);
        // Page numbers count from 1 in the range but from 0 for the hook.
        if (printTemplateHooks.drawPage)
            printTemplateHooks.drawPage(tmpl, sheet, dc, number - 1);
        // Zero is accepted here, unlike at the start of a page, where it is a failure.
        if (job.endFormOrPage(metrics) < 0)
            return false;
    }
    // A range that ends inside the template needs no details, so the paper is not ended here.
    if (job.detailsPages == 0 || to <= templatePages || printCancelled)
        return true;
    if (job.endPaper() <= 0)
        return false;
    // The details are laid out from the printable area's corner, as when printed alone.
    SetWindowOrgEx(dc, 0, 0, nullptr);
    DetailsPrinter details(sheet);
    // The details count goes on from the template's last page, so that `from` and `to` keep their
    // meaning; a run of details alone starts at 0 instead.
    int number = templatePages;
    return details.printPages(dc, metrics, from, to, &number);
}

}   // namespace

// Left and top are distances from the area's corner, right and bottom are measured back from its
// far edges. A twip is 1/1440 inch, so at 600 dots per inch a margin of 1440 twips is 600 units;
// with a width of 4800 and that margin on both sides the text runs from 600 to 4200.
RECT filterTextRect(const PageInfo& page, int width, int height, int resolutionX, int resolutionY)
{
    return {twipsToDevice(page.leftMargin, resolutionX), twipsToDevice(page.topMargin, resolutionY),
            width - twipsToDevice(page.rightMargin, resolutionX),
            height - twipsToDevice(page.bottomMargin, resolutionY)};
}

void normalisePageRange(bool haveRange, int* from, int* to)
{
    if (!haveRange) {
        *from = 1;
        *to = 32767;
        return;
    }
    // 65535 marks a page number left open. From 65535 to 7 becomes 7 to 7, and 3 to 65535 becomes
    // 3 to 3, a single page each. If both are 65535 they stay so. The order isn't corrected: a
    // `from` above `to` is kept, and the page loops here then print nothing.
    if (*from == 65535)
        *from = *to;
    if (*to == 65535)
        *to = *from;
    if (*from == 0)
        *from = 1;
}

// The current directory belongs to the whole process, so the caller should restore it as soon as
// the filter has run. If no folder name comes back, the directory is left as it was.
std::string enterTempFolder()
{
    char previous[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof previous, previous);
    char folder[MAX_PATH] = "";
    makeTempFolder(folder, sizeof folder);
    if (*folder)
        SetCurrentDirectoryA(folder);
    return previous;
}

PrintTemplate* loadPrintTemplateForSheet(HWND owner, Sheet* sheet, const char* fileName, std::string* formName)
{
    if (!sheet)
        return nullptr;
    std::string path;
    // A file name given by the caller wins over the preference to ask, so such runs show no choice
    // dialog here.
    if (!appPreferences.askForFilters || (fileName && *fileName)) {
        // A sheet that names no template has one chosen for it first.
        if (!(fileName && *fileName) && !*sheet->printTemplate && !chooseFilters(owner, sheet))
            return nullptr;
        // Read after chooseFilters, which may have filled in the sheet's template; if the name is
        // still empty the function gives up without a message.
        std::string name = fileName && *fileName ? fileName : sheet->printTemplate;
        if (name.empty())
            return nullptr;
        // A name not found on the search path is tried as it stands, so the message below can show
        // it if it can't be opened.
        if (!findOnSearchPath(sheet->gameSystem, name.c_str(), path))
            path = name;
    } else {
        char name[MAX_PATH];
        copyBounded(name, sheet->printTemplate, sizeof name);
        if (askForFilter(owner, sheet, name, sizeof name, "*.prt", IDS_PRINT_TEMPLATE_TITLE, KIND_PRINT_TEMPLATE) !=
            IDOK)
            return nullptr;
        path = joinPath(sourceDirectory, name);
        // The list also holds templates of the game system's own folders.
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            findOnSearchPath(sheet->gameSystem, name, path);
    }
    // Set before the file is tried, so it holds the path even when opening fails.
    if (formName)
        *formName = path;
    // The file is opened only to find out whether it can be read, then closed again; the reader
    // hook gets the path, not the handle.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessage("Can't open print template %s", path.c_str());
        return nullptr;
    }
    CloseHandle(file);
    return printTemplateFileHooks.read ? printTemplateFileHooks.read(path.c_str(), sheet) : nullptr;
}

bool runPrintJob(HWND owner, Sheet* sheet, UINT command, PrintFilter* filter, HGLOBAL text, PrintJob** jobSlot,
                 const char* fileName, PrintTemplate* tmpl)
{
    // The command is checked before a job is made, so an unknown one leaves the caller's slot
    // untouched.
    bool richText = command == IDM_PRINT_TEXT || command == IDM_PRINT_DETAILS;
    if (command != IDM_PRINT_FILTER && command != IDM_PRINT_TEMPLATE && !richText && command != IDM_PRINT_DATASHEET) {
        showMessage("Unexpected command");
        return false;
    }
    PrintJob* job = jobSlot ? *jobSlot : nullptr;
    bool newJob = !job;
    std::unique_ptr<PrintJob> ownJob;
    if (!job) {
        job = new PrintJob(owner);
        // The new job goes into the slot at once. Even if this run returns early, the caller finds
        // it there and has to delete it; without a slot, ownJob deletes it on every return.
        if (jobSlot)
            *jobSlot = job;
        else
            ownJob.reset(job);
    }

    RunText runText;
    LocalFilter local;
    PrintTemplate* ownTemplate = nullptr;
    // Releases only a template read by this run, never one passed in as `tmpl`. It holds the
    // address of ownTemplate because that pointer is filled later. Being declared after ownJob, it
    // is destroyed first, while the job still exists.
    struct TemplateRelease {
        PrintTemplate** tmpl;
        ~TemplateRelease()
        {
            if (*tmpl && printTemplateFileHooks.release)
                printTemplateFileHooks.release(*tmpl);
        }
    } releaseTemplate{&ownTemplate};
    bool landscape = false;
    PRINTDLGA& data = job->printData();
    std::string listing;
    if (command == IDM_PRINT_DATASHEET) {
        if (!sheet)
            return false;
        appendDataSheetListing(sheet, listing);
        // How many pages the text fills is known only once it is laid out for the printer, so the
        // upper limit is left wide open.
        data.nMinPage = 1;
        data.nMaxPage = 65535;
        data.nFromPage = 1;
        data.nToPage = 65535;
    } else if (command == IDM_PRINT_FILTER) {
        // Given text needs its filter, because the page setup, the orientation and the extension
        // are all taken from it.
        if (text && !filter) {
            showMessage("No filter provided to print text.");
            return false;
        }
        runText.memory = text;
        if (!text) {
            if (filter) {
                runText.memory = runFilter(sheet, filter, 0);
            } else {
                // The filter runs with the temporary folder current, and the previous directory is
                // restored before anything else happens, whether or not text came back.
                std::string previous = enterTempFolder();
                local.used = true;
                runText.memory = filterCharsheet(owner, sheet, &local.filter, 0, fileName);
                SetCurrentDirectoryA(previous.c_str());
                filter = &local.filter;
            }
            runText.own = true;
        }
        if (!runText.memory)
            return false;
        landscape = filter->landscape != 0;
        // A filter with an extension hands its text to another application instead of laying it
        // out here. The result is false even so, which also keeps printCharsheet from going on to
        // the associated sheets.
        if (*filter->extension) {
            auto* chars = static_cast<const char*>(GlobalLock(runText.memory));
            printThroughApplication(owner, "print", filter, chars);
            GlobalUnlock(runText.memory);
            return false;
        }
        data.nMinPage = 1;
        data.nMaxPage = 65535;
        data.nFromPage = 1;
        data.nToPage = 65535;
    } else if (richText) {
        data.nMinPage = 1;
        data.nMaxPage = 65535;
        data.nFromPage = 1;
        data.nToPage = 65535;
    } else {
        if (!tmpl) {
            tmpl = ownTemplate = loadPrintTemplateForSheet(owner, sheet, fileName, &job->formName);
            if (!tmpl)
                return false;
        }
        if (printTemplateFileHooks.checkForSheet && !printTemplateFileHooks.checkForSheet(owner, sheet, tmpl))
            return false;
        landscape = printTemplateFileHooks.landscape && printTemplateFileHooks.landscape(tmpl);
        data.nMinPage = 1;
        data.nFromPage = 1;
    }

    char windowTitle[260] = "";
    if (command == IDM_PRINT_TEXT)
        GetWindowTextA(owner, windowTitle, sizeof windowTitle);
    // Rich text of a window is named after the window's title; otherwise the sheet's name is used,
    // or an empty name when there is no sheet.
    const char* documentName = command == IDM_PRINT_TEXT ? windowTitle : sheet ? sheet->name : "";
    // Only a job without a printer asks for one. A job that already has it rereads the metrics
    // from its own context, because currentPageMetrics is shared and the page routines rely on it.
    // Backing out of the choice returns before the frame is disabled or a document started.
    if (job->needsPrinterChoice()) {
        bool changed = false;
        if (!job->choosePrinter(command, command == IDM_PRINT_TEMPLATE ? tmpl : nullptr, landscape, sheet, &changed))
            return false;
    } else {
        readPageMetrics(job->hDC(), &currentPageMetrics);
    }
    char describe[512];
    DOCINFOA info{};
    job->describePrinting(&info, describe, sizeof describe, documentName);

    printCancelled = false;
    HWND frame = appState.frameWindow;
    // The progress dialog is modeless, so the frame is disabled to keep the user from working in
    // it during the run.
    if (frame)
        EnableWindow(frame, FALSE);
    printProgressDialog = CreateDialogParamA(GetModuleHandleA(nullptr), "PrintDlg", frame, printDlgProc, 0);
    if (printProgressDialog)
        SetDlgItemTextA(printProgressDialog, IDC_PRINTING_TEXT, describe);
    HDC dc = job->hDC();
    // GDI needs the abort procedure to be set before StartDoc.
    SetAbortProc(dc, abortProc);
    bool failed = false;
    // The flag lives in the job, so a later run with the same job adds its pages to the open
    // document instead of starting another.
    if (!job->documentStarted) {
        if (StartDocA(dc, &info) <= 0)
            failed = true;
        else
            job->documentStarted = true;
    }
    // At least one copy is printed even if the count is 0. Each pass prints the whole range, so
    // two copies of three pages come out as 1, 2, 3, 1, 2, 3.
    int copies = std::max<int>(1, data.nCopies);
    for (int copy = 0; copy < copies && !failed && !printCancelled; copy++) {
        if (command == IDM_PRINT_DATASHEET) {
            failed = !printFilterPages(*job, sheet->pageInfo, listing.c_str());
        } else if (richText) {
            int from = data.nFromPage, to = data.nToPage;
            normalisePageRange((data.Flags & PD_PAGENUMS) != 0, &from, &to);
            int number = 0;
            if (command == IDM_PRINT_TEXT) {
                failed = !printRichTextPages(dc, GetDlgItem(owner, IDC_DETAILS_EDIT), readTextPageSetup(),
                                             currentPageMetrics, from, to, windowTitle, &number);
            } else {
                DetailsPrinter details(sheet);
                failed = !details.printPages(dc, currentPageMetrics, from, to, &number);
            }
        } else if (command == IDM_PRINT_FILTER) {
            auto* chars = static_cast<const char*>(GlobalLock(runText.memory));
            failed = !chars || !printFilterPages(*job, filter->pageSetup, chars);
            GlobalUnlock(runText.memory);
        } else {
            // Under the default mapping, offsets of 100 and 80 put the logical origin at device
            // point (100, 80). This is repeated for every copy because details pages leave the
            // origin at 0, 0.
            SetWindowOrgEx(dc, -currentPageMetrics.printableOffsetX, -currentPageMetrics.printableOffsetY, nullptr);
            // A new job had the template passed to choosePrinter. A job kept from an earlier run
            // skipped that, so the template is laid out here for the current sheet before its
            // pages are printed.
            if (!job->needsPrinterChoice() && !newJob && printTemplateHooks.layOutPages &&
                !printTemplateHooks.layOutPages(tmpl, sheet, dc, currentPageMetrics, true))
                failed = true;
            else
                failed = !printTemplatePages(*job, sheet, tmpl);
        }
    }
    // With a slot the document stays open for further runs. Without one it ends here: a failure
    // aborts it and clears the flag, while a cancelled run goes through finishDocument like a
    // completed one.
    if (!jobSlot) {
        if (failed && !printCancelled && job->documentStarted) {
            AbortDoc(dc);
            job->documentStarted = false;
        } else {
            job->finishDocument();
        }
    }
    // The frame is enabled before the dialog is destroyed, since Windows would otherwise activate
    // another application's window. A cancelled run skips this block, so the cancel path has to do
    // both itself.
    if (!printCancelled) {
        if (frame)
            EnableWindow(frame, TRUE);
        if (printProgressDialog)
            DestroyWindow(printProgressDialog);
        printProgressDialog = nullptr;
    }
    bool succeeded = !failed || printCancelled;
    if (!succeeded)
        showMessageId(MB_OK | MB_ICONWARNING, IDS_COULD_NOT_PRINT, documentName);
    setBlankSheetMode(0);
    // A cancelled run counts as success but does not change the remembered printer.
    if (succeeded && !printCancelled)
        rememberPrinter(job->chosenDevice().c_str(), job->chosenDriver().c_str(), job->chosenPort().c_str());
    return succeeded;
}

bool printCharsheet(HWND owner, Sheet* sheet, UINT command)
{
    if (!sheet)
        return false;
    PrintJob* job = nullptr;
    bool printed = runPrintJob(owner, sheet, command, nullptr, nullptr, &job, nullptr, nullptr);
    // Copied right after the first run, because printing the associated sheets may run other
    // filters and replace the name.
    std::string chosenFilter = filterRun.sourceName;
    if (printed && sheet->assocFiles && !sheet->assocFiles->empty() && appPreferences.printAssociatedFiles) {
        // Starts with the sheet's own path so that sheets naming each other end. If A lists B and
        // C, and B lists A and C, the order is A, B, C, each printed once.
        std::set<std::string, AssocFileLess> seen{sheet->path};
        std::deque<std::string> queue;
        for (const auto& entry : *sheet->assocFiles) {
            std::string path;
            resolveSheetPath(sheet, entry.first, path);
            queue.push_back(path);
        }
        while (printed && !queue.empty()) {
            std::string path = queue.front();
            queue.pop_front();
            // Checked when a path is taken from the queue, so the queue itself may hold
            // duplicates.
            if (!seen.insert(path).second)
                continue;
            Sheet* other = openSheetFile(owner, path.c_str());
            // An associated sheet that can't be opened is skipped and doesn't stop the others.
            if (!other)
                continue;
            if (other->assocFiles) {
                for (const auto& entry : *other->assocFiles) {
                    std::string next;
                    // Entries are resolved against the sheet that lists them, not against the
                    // first one.
                    resolveSheetPath(other, entry.first, next);
                    queue.push_back(next);
                }
            }
            // A sheet of the same game system and type, compared without regard to case, reuses
            // the filter chosen for the first sheet; one of another kind uses the filter or
            // template it names itself. When `name` stays null, runPrintJob picks as it would for
            // a single sheet.
            bool sameKind = lstrcmpiA(other->gameSystemName, sheet->gameSystemName) == 0 &&
                            lstrcmpiA(other->sheetType, sheet->sheetType) == 0;
            const char* name = nullptr;
            if (!sameKind)
                name = command == IDM_PRINT_FILTER ? other->filter : other->printTemplate;
            else if (command == IDM_PRINT_FILTER && !chosenFilter.empty() && chosenFilter != "<string>")
                name = chosenFilter.c_str();
            printed = runPrintJob(owner, other, command, nullptr, nullptr, &job, name, nullptr);
            freeSheet(other);
        }
    }
    // The job is shared by all the runs, so it goes only after the last one. It is still null if
    // the command was refused, which delete allows.
    delete job;
    closeTextSectionFiles();
    return printed;
}
