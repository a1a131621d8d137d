// Printers and print jobs: the default printer, printer device contexts (portrait or
// landscape), the page metrics every page layout is computed from, one printer choice
// with its spooled document (PrintJob), forms placed several to a sheet of paper, and
// the modeless "Printing..." dialog with the abort procedure through which the user
// cancels a job.
#pragma once
#include <windows.h>
#include <commdlg.h>

#include <string>

struct Sheet;
struct PrintTemplate;

// Page metrics of a printer device context, all in device units.
struct PageMetrics {
    int resolutionX, resolutionY;             // pixels per logical inch
    int printableWidth, printableHeight;      // HORZRES, VERTRES
    int physicalWidth, physicalHeight;        // the sheet of paper
    int printableOffsetX, printableOffsetY;   // where the printable area starts on it
};
// The metrics of the last printer context made, program-wide.
extern PageMetrics currentPageMetrics;

// Zeroes `metrics`, then reads them from the context.
void readPageMetrics(HDC dc, PageMetrics* metrics);

// The default printer: device, driver and port names.
struct PrinterNames {
    std::string device, driver, port;
};
extern PrinterNames defaultPrinter;

// Takes the default printer from the profile value "device" of section "windows"
// (device,driver,port). True when all three were found; otherwise shows "No default
// printer has been selected. Make sure you select a default printer in your Printer
// Settings." in a warning box titled "Error".
bool readDefaultPrinter();
// readDefaultPrinter without the message.
bool loadDefaultPrinter();
// Makes the printer the default for the rest of the run (each name cut to 128
// characters): after a successful print the printer chosen in it is remembered so.
void rememberPrinter(const char* device, const char* driver, const char* port);

// The default printer's device mode set to landscape, in a movable block the caller
// frees; null with the reason in `message`: "Unable to open printer.", "No memory",
// "Unable to get printer device mode data.", "Printer not capable of landscape
// orientation." or "Unable to set landscape mode on printer.".
HGLOBAL getLandscapeDevMode(char* message, int size);

// A device context of the default printer (in landscape when asked); the metrics are
// read into currentPageMetrics. Null with the reason in `message`: "No default printer
// has been selected. Make sure you select a default printer in your Settings.", the
// landscape message, or "Unable to create DC for <driver> (code: <error>)".
HDC createPrinterDC(bool landscape, char* message, int size);

// The common Print dialog. Tests answer it through this hook, called in place of
// PrintDlg with the prepared record; on FALSE it stores the extended error (0 = Cancel).
using PrintDialogHook = BOOL (*)(PRINTDLGA* data, DWORD* extendedError);
extern PrintDialogHook printDialogHook;

// What a print job needs of a print template: its pages are laid out for the sheet on
// the chosen printer. The template layer sets these; while absent, templates print no
// pages.
struct PrintTemplateHooks {
    // Whether the template asks for form margins before printing.
    bool (*promptsForMargins)(PrintTemplate* tmpl);
    // The form's size in twips (0 when the template has no forms).
    void (*formSize)(PrintTemplate* tmpl, int* width, int* height);
    // Lays the template's pages out for the sheet on the context with these metrics;
    // `rebuild` empties an earlier layout first. False after the failure was shown.
    bool (*layOutPages)(PrintTemplate* tmpl, Sheet* sheet, HDC dc, const PageMetrics& metrics, bool rebuild);
    // Pages of the laid-out template.
    int (*pageCount)(PrintTemplate* tmpl);
    // Draws page `page` (from 0) on the context.
    void (*drawPage)(PrintTemplate* tmpl, Sheet* sheet, HDC dc, int page);
    // Whether the sheet's details pages follow the template's pages.
    bool (*printsDetails)(PrintTemplate* tmpl);
};
extern PrintTemplateHooks printTemplateHooks;

// The print state shared by the job, the run and the progress dialog.
extern bool printCancelled;
extern HWND printProgressDialog;
// The progress dialog "PrintDlg": centred over the frame; Cancel sets printCancelled,
// enables the frame again and destroys the dialog.
INT_PTR CALLBACK printDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
// Pumps waiting messages while the spooler works; FALSE once the user cancelled.
BOOL CALLBACK abortProc(HDC dc, int code);

// One printer choice with its spooled document.
class PrintJob {
public:
    explicit PrintJob(HWND owner);
    // Finishes the document when there is a context, deletes it, frees the device
    // mode and names.
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Runs the Print dialog for `command` with the page range the caller set in
    // printData() (a template's comes from its pages, laid out on the default printer
    // and again on the chosen one when it differs). For a template asking for margins
    // the Form Setup dialog comes first. True when the dialog ended with OK;
    // *printerChanged tells, without a template, that the chosen printer or its page
    // differs from the default's.
    bool choosePrinter(UINT command, PrintTemplate* tmpl, bool landscape, Sheet* sheet, bool* printerChanged);
    // Builds the DEVNAMES block of the named printer for the Print dialog.
    void setDevNames(const char* device, const char* driver, const char* port);
    // Fills `info` for StartDoc (valid while the job lives): "'<document>' on <device>
    // on <port>" in `text`, output to the chosen port.
    void describePrinting(DOCINFOA* info, char* text, int size, const char* documentName);
    // Forms: pages start only when no sheet of paper is open; the origin places the
    // form on the paper; a page ends once no further form fits.
    int startFormOrPage();
    void setPageOrigin(const PageMetrics& metrics);
    int endFormOrPage(const PageMetrics& metrics);
    // Ends a sheet of paper that forms left open, so that a page of another kind starts
    // on its own; the EndPage result, 1 when none was open.
    int endPaper();
    void finishDocument();

    bool needsPrinterChoice() const { return needsChoice_; }
    HDC hDC() const { return print_.hDC; }
    PRINTDLGA& printData() { return print_; }
    // The chosen printer's names (empty before a choice).
    std::string chosenDevice() const;
    std::string chosenDriver() const;
    std::string chosenPort() const;
    bool documentStarted = false;

    // Form geometry (device units once chosen) and form settings.
    int formWidth = 0, formHeight = 0;
    int formX = 0, formY = 0;
    bool paperOpen = false;
    int leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;
    bool landscape = false;
    std::string formName;
    PrintTemplate* printTemplate = nullptr;
    // The details pages after the template's, counted for the chosen printer.
    int detailsPages = 0;

private:
    std::string namesField(int which) const;

    HWND owner_;
    bool needsChoice_ = true;
    PRINTDLGA print_{};
    std::string documentOutput_;
};
