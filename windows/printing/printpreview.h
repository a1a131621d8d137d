// Print preview: the modal dialog "PrintPreview" shows, page by page and scaled to the
// screen, what printing a sheet would put on paper: its filter's output laid out with
// the filter's page setup for the default printer's page, or a print template's pages
// followed by the sheet's details pages.
// Its display control (class KTXPPDisplay) draws the current page with scroll bars.
#pragma once
#include <windows.h>

struct Sheet;
struct PrintFilter;
struct PrintTemplate;

// Registers the display control's class KTXPPDisplay (light grey); true when it is
// registered, also when it already was.
bool registerPreviewDisplayClass();

// Previews by command: IDM_PRINT_PREVIEW_FILTER lays out `text` of `filter` (both, or
// neither: then the sheet runs through its filter here); IDM_PRINT_PREVIEW_TEMPLATE
// shows `tmpl` or the sheet's print template; IDM_PRINT_DATASHEET lays out the listing
// of the data sheet `sheet` under its page layout. IDC_PREVIEW_PRINT when the user pressed
// Print, else IDCANCEL (also after any failure, once its message was shown; any other
// command shows "Unexpected command").
INT_PTR runPrintPreview(HWND owner, Sheet* sheet, UINT command, PrintFilter* filter, HGLOBAL text, PrintTemplate* tmpl);
// runPrintPreview with nothing given.
INT_PTR previewCharsheet(HWND owner, Sheet* sheet, UINT command);

// The dialog's and the display's procedures, and the page work they share; they act on
// the one preview that runPrintPreview holds while its dialog is up.
INT_PTR CALLBACK printPreviewDlg(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK printPreviewDisplay(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// The number of pages, laid out on the display's screen context (an empty text is one
// page); 0 when no preview is running.
int countPreviewPages(HWND display);
// Draws the current page on the context, whose origin is the page's top-left corner.
void drawPreviewPage(HDC dc);

// The page shown (from 1) and the number of pages of the running preview; 0 when none.
int previewCurrentPage();
int previewPageCount();
