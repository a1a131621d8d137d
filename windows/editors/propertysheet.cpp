/*
 * A page object and its dialog window are tied together through the page record: the constructor
 * puts the object's address in lParam, and the dialog procedure moves it to DWLP_USER when the
 * window is created. From then on the window's messages become calls on the object. PropertySheet
 * copies the records of its pages into one array for the platform's tabbed sheet, while
 * SinglePageDialog makes the same calls itself, without that sheet. The helpers at the end lay out
 * buttons and read list box texts.
 */
#include "windows/editors/propertysheet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"

namespace {

// Room between the page's contents, the button row and the dialog's edges.
const int kRowMargin = 8;

// Gives null until WM_INITDIALOG has stored the page.
PropertyPage* boundPage(HWND window) { return reinterpret_cast<PropertyPage*>(GetWindowLongPtrA(window, DWLP_USER)); }

}   // namespace

PropertyPage::PropertyPage(const char* title, const char* templateName, int helpContext, DWORD extraFlags)
    : helpContext_(helpContext)
{
    memset(&record_, 0, sizeof record_);
    record_.dwSize = sizeof record_;
    record_.dwFlags = extraFlags;
    if (title) {
        title_ = title;
        record_.dwFlags |= PSP_USETITLE;
        // The record points into the page's own string, so the page must outlive every use of the
        // record, copies of it included.
        record_.pszTitle = title_.c_str();
    }
    if (helpContext != -1)
        record_.dwFlags |= PSP_HASHELP;
    record_.hInstance = appInstance();
    // A numbered template is a small integer in a pointer's place: for number 106 the pointer's
    // value is 106. Copying it as a string would read from that address, so it is passed on
    // unchanged.
    if (IS_INTRESOURCE(templateName)) {
        record_.pszTemplate = templateName;
    } else {
        templateName_ = templateName;
        record_.pszTemplate = templateName_.c_str();
    }
    record_.pfnDlgProc = propertyPageProc;
    record_.lParam = reinterpret_cast<LPARAM>(this);
}

INT_PTR PropertyPage::command(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

INT_PTR PropertyPage::initDialog(HWND) { return TRUE; }

INT_PTR PropertyPage::help(HWND window)
{
    if (helpContext_ != -1)
        callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, static_cast<ULONG_PTR>(helpContext_));
    return TRUE;
}

INT_PTR PropertyPage::release(HWND) { return TRUE; }

INT_PTR PropertyPage::leavePage(HWND window, bool stay)
{
    // A dialog procedure cannot return a notification's answer directly. It stores the answer in
    // DWLP_MSGRESULT and returns TRUE to say that it is there.
    SetWindowLongPtrA(window, DWLP_MSGRESULT, stay ? 1 : 0);
    return TRUE;
}

INT_PTR CALLBACK propertyPageProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        // For a property page, lParam of WM_INITDIALOG is the address of the page's record, whose
        // own lParam leads back to the object.
        const auto* record = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        auto* page = record ? reinterpret_cast<PropertyPage*>(record->lParam) : nullptr;
        if (page) {
            // The page is bound before initDialog runs, so messages that its controls send during
            // that call already reach it.
            SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
            page->initDialog(window);
        }
        return TRUE;
    }
    // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG, when no page is bound
    // yet.
    PropertyPage* page = boundPage(window);
    if (!page)
        return FALSE;
    switch (msg) {
    case WM_COMMAND: return page->command(window, msg, wParam, lParam);
    case WM_NOTIFY:
        switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
        case PSN_HELP: return page->help(window);
        case PSN_KILLACTIVE: return page->killActive(window);
        case PSN_SETACTIVE: return page->setActive(window);
        default: return FALSE;
        }
    default: return FALSE;
    }
}

PropertySheet::PropertySheet(HWND parent, const char* caption) : parent_(parent), caption_(caption) {}

PropertySheet::~PropertySheet()
{
    for (PropertyPage* page : pages_)
        delete page;
}

bool PropertySheet::addPage(PropertyPage* page)
{
    if (!page)
        return false;
    try {
        pages_.push_back(page);
    } catch (const std::bad_alloc&) {
        // The sheet owns the page from the call on, even when it fails, so the caller must not
        // delete it.
        delete page;
        return false;
    }
    return true;
}

int PropertySheet::run()
{
    if (pages_.empty())
        return -1;
    try {
        records_.clear();
        // The platform wants the records side by side in memory. The copies still point to the
        // pages and their strings, so the pages have to live until the run is over.
        for (const PropertyPage* page : pages_)
            records_.push_back(*page->pageInfo());
    } catch (const std::bad_alloc&) {
        records_.clear();
        return -1;
    }
    PROPSHEETHEADERA header;
    memset(&header, 0, sizeof header);
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP;
    header.hwndParent = parent_;
    header.hInstance = appInstance();
    header.pszCaption = caption_;
    header.nPages = static_cast<UINT>(records_.size());
    // The platform steps through the records by their dwSize, so 48-byte records do.
    header.ppsp = reinterpret_cast<LPCPROPSHEETPAGEA>(records_.data());
    int result = static_cast<int>(PropertySheetA(&header));
    // Swapping with an empty vector gives the memory back, which clear alone need not do.
    std::vector<PageRecord>().swap(records_);
    return result;
}

SinglePageDialog::SinglePageDialog(HWND parent, PropertyPage* page)
    : BaseDialog(page ? page->pageInfo()->pszTemplate : "", parent, 0), page_(page)
{
}

INT_PTR SinglePageDialog::onInitDialog()
{
    HWND dlg = window();
    RECT client;
    GetClientRect(dlg, &client);
    // The row starts below the template's client area and the window then grows to hold it. For a
    // client area 300 by 200, the row runs from 8 to 292 at top 208. Buttons 25 high end at 233,
    // so the window grows by 233 + 8 - 200 = 41.
    RECT row = {client.left + kRowMargin, client.bottom + kRowMargin, client.right - kRowMargin,
                client.bottom + kRowMargin};
    const RowButton buttons[] = {{BS_DEFPUSHBUTTON, IDOK, "OK"},
                                 {BS_PUSHBUTTON, IDCANCEL, "Cancel"},
                                 {BS_PUSHBUTTON, IDC_HELP_BUTTON, "&Help"}};
    layoutButtonRow(dlg, buttons, 3, &row);

    RECT frame;
    GetWindowRect(dlg, &frame);
    int grow = row.bottom + kRowMargin - client.bottom;
    SetWindowPos(dlg, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    if (page_) {
        // A tabbed sheet sets up a page before making it current, and the same order is kept here.
        page_->initDialog(dlg);
        page_->setActive(dlg);
    }
    // Centering comes last because it needs the final height.
    centerWindow();
    return TRUE;
}

INT_PTR SinglePageDialog::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (!page_)
        return FALSE;
    HWND dlg = window();
    switch (id) {
    case IDCANCEL: endDialog(IDCANCEL); return TRUE;
    case IDOK:
        // Cleared first, so that a 1 left by an earlier refused OK cannot hold the dialog open
        // this time.
        SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 0);
        page_->killActive(dlg);
        if (GetWindowLongPtrA(dlg, DWLP_MSGRESULT) == 0)
            endDialog(id);
        return TRUE;
    case IDC_HELP_BUTTON: return page_->help(dlg);
    default: return page_->command(dlg, WM_COMMAND, wParam, lParam);
    }
}

void layoutButtonRow(HWND dlg, const RowButton* buttons, int count, RECT* row)
{
    if (count <= 0)
        return;
    // The captions are measured in the dialog's font, as the buttons will use it. Without one, the
    // device context's default font is measured.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));
    int widest = 0, highest = 0;
    HDC dc = GetDC(dlg);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    for (int i = 0; i < count; ++i) {
        SIZE size = {0, 0};
        GetTextExtentPoint32A(dc, buttons[i].caption, lstrlenA(buttons[i].caption), &size);
        widest = std::max<int>(widest, size.cx);
        highest = std::max<int>(highest, size.cy);
    }
    // The old font goes back before the device context is released, so the dialog's font is not
    // left selected in it.
    if (oldFont)
        SelectObject(dc, oldFont);
    ReleaseDC(dlg, dc);

    int width = widest + 32, height = highest + 12;
    // One button alone has no gap to spread.
    int gap = count > 1 ? (row->right - row->left - count * width) / (count - 1) : 0;
    int x = row->left;
    for (int i = 0; i < count; ++i) {
        HWND button = CreateWindowA("Button", buttons[i].caption, buttons[i].style | WS_VISIBLE | WS_CHILD | WS_TABSTOP,
                                    x, row->top, width, height, dlg, reinterpret_cast<HMENU>((INT_PTR)buttons[i].id),
                                    appInstance(), nullptr);
        if (button && font)
            SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        x += width + gap;
    }
    row->bottom = row->top + height;
}

int getListBoxText(HWND listBox, int index, std::string& out)
{
    out.clear();
    LRESULT length = SendMessageA(listBox, LB_GETTEXTLEN, index, 0);
    // An entry with empty text gives 0 just as a bad index does, so callers cannot tell the two
    // apart.
    if (length == LB_ERR || length <= 0)
        return 0;
    // The reported length leaves out the terminating zero that LB_GETTEXT also writes, so one byte
    // is added. "Skills" needs 7 bytes, and the resize below brings the string back to 6.
    out.assign(static_cast<size_t>(length) + 1, '\0');
    LRESULT copied = SendMessageA(listBox, LB_GETTEXT, index, reinterpret_cast<LPARAM>(&out[0]));
    out.resize(copied == LB_ERR ? 0 : static_cast<size_t>(copied));
    return static_cast<int>(out.size());
}

char* getListBoxTextCopy(HWND listBox, int index)
{
    std::string text;
    if (getListBoxText(listBox, index, text) == 0)
        return nullptr;
    // Allocated with malloc to match the caller's free, with one byte more for the terminating
    // zero.
    char* copy = static_cast<char*>(malloc(text.size() + 1));
    if (copy)
        memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}
