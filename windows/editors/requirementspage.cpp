/*
 * Shows an item's requirement text as list box rows and turns the rows back into text. setActive
 * parses the text through fillRequirementsPage and gathers the rows' terms in terms_, which owns
 * them; killActive has buildRequirementText write the rows out and then releases them. A row's
 * item data is either a pointer to its Prereq or a bare link value for an OR or THEN row, so it is
 * tested before it is used as a pointer. The commands in between change the rows and set edited_,
 * which decides whether a partly read text may be overwritten.
 */
#include "windows/editors/requirementspage.h"

#include <cstdlib>
#include <cstring>

#include "resources/resource.h"
#include "services/messages.h"

namespace {

constexpr int kRequirementsHelp = 133;
constexpr const char* kOrRow = "--- OR ---";
constexpr const char* kThenRow = "--- THEN ---";

// Zero until setActive registers the format. It stays zero if registering fails, and pasting is
// then off.
UINT prereqClipboardFormat = 0;

// Null for an OR or THEN row, whose item data is a link value and must not be dereferenced.
Prereq* termAt(HWND list, int row)
{
    LPARAM data = SendMessageA(list, LB_GETITEMDATA, row, 0);
    return isPrereqRowData(data) ? reinterpret_cast<Prereq*>(data) : nullptr;
}

int rowCount(HWND list) { return (int)SendMessageA(list, LB_GETCOUNT, 0, 0); }
int selectedRow(HWND list) { return (int)SendMessageA(list, LB_GETCURSEL, 0, 0); }

// Position -1 appends. The link is stored only after a successful insert, since a negative result
// is no row index.
int addMarkRow(HWND list, int at, int link)
{
    int row = (int)SendMessageA(list, LB_INSERTSTRING, at, (LPARAM)(link == PREREQ_OR ? kOrRow : kThenRow));
    if (row >= 0)
        SendMessageA(list, LB_SETITEMDATA, row, link);
    return row;
}

// The value is cleared first because it is reached through the block being freed.
void freeTerm(Prereq* term)
{
    clearPrereqValue(term);
    free(term);
}

// The term as clipboard text: '!' for NOT, then the term.
bool termText(const Prereq* term, std::string& out)
{
    char buffer[kPrereqTextSize];
    if (!formatPrereq(term, buffer, sizeof buffer))
        return false;
    out = (term->flags & PREREQ_NOT) ? "!" : "";
    out += buffer;
    return true;
}

}   // namespace

// Each parse returns where the next term begins. A term's link tells what follows it: OR or THEN
// adds a mark row after the term, other links add nothing. So A;B|C becomes the rows A, B, the OR
// row and C.
bool fillRequirementsPage(ItemPropertyContext* context, Item* item, HWND listBox, const char* text)
{
    const char* rest = text;
    while (rest && *rest) {
        Prereq parsed;
        const char* next = parsePrereq(context->sheet, item, rest, &parsed);
        if (!next)
            return false;
        auto* term = static_cast<Prereq*>(calloc(1, sizeof(Prereq)));
        if (!term) {
            // No row or term has taken over the parsed value yet, so it is cleared here.
            clearPrereqValue(&parsed);
            showOutOfMemory();
            return false;
        }
        *term = parsed;   // takes over the compare value
        char buffer[kPrereqTextSize * 2] = "";
        // Row -1 appends. After a failure the term is in no row, where the caller could find it,
        // so it is freed at once.
        if (describePrereq(nullptr, item, listBox, term, buffer, sizeof buffer, -1) == LB_ERR) {
            freeTerm(term);
            return false;
        }
        if (term->link == PREREQ_OR || term->link == PREREQ_THEN)
            addMarkRow(listBox, -1, term->link);
        // Tested after the row is added, because the last term itself carries the END link.
        if (term->link == PREREQ_END)
            break;
        rest = next;
    }
    return true;
}

// The variable previous decides what goes between rows. For A, B, OR, C: A sets it to 1, so B gets
// a ';' before it; OR writes '|' and C follows directly, giving A;B|C.
int buildRequirementText(HWND listBox, char** text)
{
    int count = rowCount(listBox);
    if (count == 0) {
        free(*text);
        *text = nullptr;
        return 1;
    }
    std::string built;
    built.reserve(512);
    int previous = 0;   // 0 at the start, else the kind of the row before: 1 a term, or the link
    for (int row = 0; row < count; ++row) {
        LPARAM data = SendMessageA(listBox, LB_GETITEMDATA, row, 0);
        if (Prereq* term = isPrereqRowData(data) ? reinterpret_cast<Prereq*>(data) : nullptr) {
            char buffer[kPrereqTextSize];
            if (!formatPrereq(term, buffer, sizeof buffer))
                return 0;
            if (previous == 1)
                built += ';';
            if (term->flags & PREREQ_NOT)
                built += '!';
            built += buffer;
            previous = 1;
            continue;
        }
        bool isOr = data == PREREQ_OR;
        if (previous != 1) {
            // An OR or THEN first would give a text that cannot be read back.
            SendMessageA(listBox, LB_SETCURSEL, row, 0);
            if (previous == 0)
                showMessageBox(GetParent(listBox), "Order Error", MB_OK | MB_ICONWARNING, "%s",
                               "OR and THEN cannot be first.");
            else if (isOr)
                showMessageBox(GetParent(listBox), "OR Error", MB_OK | MB_ICONWARNING, "%s",
                               "OR cannot directly follow another OR or THEN");
            else
                showMessageBox(GetParent(listBox), "Then Error", MB_OK | MB_ICONWARNING, "%s",
                               "THEN cannot directly follow an OR or another THEN");
            return 0;
        }
        built += isOr ? '|' : '~';
        previous = (int)data;
    }
    // There is at least one row here, so a value other than 1 means that the last row is an OR or
    // THEN.
    if (previous != 1) {
        SendMessageA(listBox, LB_SETCURSEL, count - 1, 0);
        showMessageBox(GetParent(listBox), "Order Error", MB_OK | MB_ICONWARNING, "%s", "OR and THEN cannot be last.");
        return 0;
    }
    char* copy = strdup(built.c_str());
    if (!copy) {
        showMessage("No memory");
        return 0;
    }
    // The old text is freed only once its replacement exists, so a failure leaves it usable.
    free(*text);
    *text = copy;
    return 1;
}

RequirementsPage::RequirementsPage(ItemPropertyContext* context)
    : PropertyPage("Requirements", "EditRequirements", kRequirementsHelp, 0), context(context)
{
}

// After a normal leave terms_ is already empty, because release clears it, so nothing is freed
// twice.
RequirementsPage::~RequirementsPage()
{
    // A sheet cancelled on this page never let it release its rows.
    for (Prereq* term : terms_)
        freeTerm(term);
}

// The term joins terms_ before it has a row. The caller must then give it a row or pass it to
// dropTerm.
Prereq* RequirementsPage::newTerm()
{
    auto* term = static_cast<Prereq*>(calloc(1, sizeof(Prereq)));
    if (!term) {
        showOutOfMemory();
        return nullptr;
    }
    term->value = makeIntegerValue(0);
    terms_.push_back(term);
    return term;
}

// The pointer leaves terms_ before the term is freed; otherwise release or the destructor would
// free it again. A row still holding it must be deleted by the caller.
void RequirementsPage::dropTerm(Prereq* term)
{
    for (size_t i = 0; i < terms_.size(); ++i)
        if (terms_[i] == term) {
            terms_.erase(terms_.begin() + (long)i);
            break;
        }
    freeTerm(term);
}

INT_PTR RequirementsPage::setActive(HWND window)
{
    if (!prereqClipboardFormat)
        prereqClipboardFormat = RegisterClipboardFormatA("KTXPrereq");
    list_ = GetDlgItem(window, IDC_REQPAGE_LIST);
    // Frees the terms of an earlier visit before the rows are read afresh.
    release(window);
    edited_ = false;
    partial_ = false;
    if (context->prereq && *context->prereq) {
        partial_ = !fillRequirementsPage(context, context->item, list_, *context->prereq);
        // Runs after a partial reading too, since the rows before the bad term stay and their
        // terms need an owner.
        for (int row = 0, count = rowCount(list_); row < count; ++row)
            if (Prereq* term = termAt(list_, row))
                terms_.push_back(term);
        SendMessageA(list_, LB_SETCURSEL, 0, 0);
    }
    updateButtons(window);
    return leavePage(window, false);
}

INT_PTR RequirementsPage::killActive(HWND window)
{
    // If B in A;B;C cannot be read, only A has a row, and writing the rows back would cut the text
    // down to A.
    if (partial_ && !edited_) {
        release(window);
        return leavePage(window, false);
    }
    if (!buildRequirementText(list_, context->prereq))
        return leavePage(window, true);
    // Must come after the text is built, which reads the terms through the rows.
    release(window);
    return leavePage(window, false);
}

INT_PTR RequirementsPage::release(HWND)
{
    for (Prereq* term : terms_)
        freeTerm(term);
    terms_.clear();
    // The list is null until the page has first been activated.
    if (list_)
        SendMessageA(list_, LB_RESETCONTENT, 0, 0);
    return TRUE;
}

// Edit, Cut, Copy and NOT need a term row; Delete works on OR and THEN rows as well, so any row
// enables it.
void RequirementsPage::updateButtons(HWND window)
{
    int row = selectedRow(list_);
    bool term = row >= 0 && termAt(list_, row);
    bool any = rowCount(list_) > 0;
    for (int id : {IDC_REQPAGE_EDIT, IDC_REQPAGE_CUT, IDC_REQPAGE_COPY, IDC_REQPAGE_NOT})
        EnableWindow(GetDlgItem(window, id), term);
    for (int id : {IDC_REQPAGE_DELETE, IDC_REQPAGE_OR, IDC_REQPAGE_THEN})
        EnableWindow(GetDlgItem(window, id), any);
    EnableWindow(GetDlgItem(window, IDC_REQPAGE_PASTE),
                 prereqClipboardFormat && IsClipboardFormatAvailable(prereqClipboardFormat));
}

void RequirementsPage::showTerm(int row, Prereq* term)
{
    char buffer[kPrereqTextSize * 2] = "";
    describePrereq(nullptr, context->item, list_, term, buffer, sizeof buffer, row);
}

void RequirementsPage::insertTerm(HWND window, Prereq* term, int at)
{
    showTerm(at, term);
    SendMessageA(list_, LB_SETCURSEL, at, 0);
    edited_ = true;
    updateButtons(window);
}

void RequirementsPage::deleteSelected()
{
    int row = selectedRow(list_);
    if (row < 0)
        return;
    // The term is reached through the row's data, so it is dropped before the row goes. With three
    // rows, deleting row 2 then selects row 1, and deleting row 0 keeps row 0 selected.
    if (Prereq* term = termAt(list_, row))
        dropTerm(term);
    SendMessageA(list_, LB_DELETESTRING, row, 0);
    int count = rowCount(list_);
    if (count > 0)
        SendMessageA(list_, LB_SETCURSEL, row < count ? row : count - 1, 0);
    edited_ = true;
}

// Puts text on the clipboard, not the pointer, so a pasted term is independent of the copied one.
bool RequirementsPage::copySelected(HWND window)
{
    int row = selectedRow(list_);
    Prereq* term = row >= 0 ? termAt(list_, row) : nullptr;
    std::string text;
    if (!term || !termText(term, text))
        return false;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
    if (!memory) {
        showMessage("Insufficient memory.");
        return false;
    }
    memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    if (!OpenClipboard(window)) {
        GlobalFree(memory);
        showMessage("Unable to open clipboard");
        return false;
    }
    EmptyClipboard();
    // After a success the system owns the block; it is freed here only when the clipboard did not
    // take it.
    if (!SetClipboardData(prereqClipboardFormat, memory))
        GlobalFree(memory);
    CloseClipboard();
    return true;
}

void RequirementsPage::paste(HWND window)
{
    if (!prereqClipboardFormat || !IsClipboardFormatAvailable(prereqClipboardFormat))
        return;
    if (!OpenClipboard(window)) {
        showMessage("Unable to open clipboard");
        return;
    }
    std::string text;
    bool had = false;
    if (HANDLE data = GetClipboardData(prereqClipboardFormat)) {
        // Any program may put this format there: read no further than its block.
        if (auto* bytes = static_cast<const char*>(GlobalLock(data))) {
            text.assign(bytes, strnlen(bytes, GlobalSize(data)));
            GlobalUnlock(data);
            had = true;
        }
    }
    // Closed before any message box or parsing, so that other programs are not kept from the
    // clipboard.
    CloseClipboard();
    if (!had) {
        showMessage("Nothing in clipboard");
        return;
    }
    Prereq parsed;
    // The returned position is only tested for null, so one term is pasted even if more text
    // follows.
    if (!parsePrereq(context->sheet, context->item, text.c_str(), &parsed))
        return;
    Prereq* term = newTerm();
    if (!term) {
        clearPrereqValue(&parsed);
        return;
    }
    *term = parsed;
    // OR and THEN are rows of their own and buildRequirementText never reads a term's link, so a
    // link from the pasted text is not kept.
    term->link = PREREQ_AND;
    // Without a selection the row is -1, so the term goes in at row 0.
    insertTerm(window, term, selectedRow(list_) + 1);
}

INT_PTR RequirementsPage::command(HWND window, UINT, WPARAM wParam, LPARAM)
{
    int id = LOWORD(wParam);
    int row = selectedRow(list_);
    Prereq* selected = row >= 0 ? termAt(list_, row) : nullptr;
    if (id == IDC_REQPAGE_LIST) {
        if (HIWORD(wParam) == LBN_DBLCLK)
            id = IDC_REQPAGE_EDIT;
        else {
            if (HIWORD(wParam) == LBN_SELCHANGE)
                updateButtons(window);
            return FALSE;
        }
    }
    switch (id) {
    case IDC_REQPAGE_NEW: {
        Prereq* term = newTerm();
        if (!term)
            break;
        term->kind = PREREQ_ITEM;
        term->link = PREREQ_AND;
        // The term is edited before it has a row, so cancelling only has to drop it.
        if (runEditRequirementDialog(window, *context, *term) == IDOK)
            insertTerm(window, term, row + 1);
        else
            dropTerm(term);
        break;
    }
    case IDC_REQPAGE_EDIT:
        if (selected && runEditRequirementDialog(window, *context, *selected) == IDOK) {
            // A list box cannot change a row's text in place, so the row is deleted and inserted
            // again at the same index. The term stays in terms_ throughout.
            SendMessageA(list_, LB_DELETESTRING, row, 0);
            insertTerm(window, selected, row);
        }
        break;
    case IDC_REQPAGE_DELETE: deleteSelected(); break;
    case IDC_REQPAGE_COPY: copySelected(window); break;
    case IDC_REQPAGE_CUT:
        if (copySelected(window))
            deleteSelected();
        break;
    case IDC_REQPAGE_PASTE: paste(window); break;
    case IDC_REQPAGE_NOT:
        if (selected) {
            selected->flags ^= PREREQ_NOT;
            SendMessageA(list_, LB_DELETESTRING, row, 0);
            insertTerm(window, selected, row);
        }
        break;
    case IDC_REQPAGE_OR:
    case IDC_REQPAGE_THEN:
        if (row >= 0) {
            int at = addMarkRow(list_, row + 1, id == IDC_REQPAGE_OR ? PREREQ_OR : PREREQ_THEN);
            SendMessageA(list_, LB_SETCURSEL, at, 0);
            edited_ = true;
        }
        break;
    default: return FALSE;
    }
    updateButtons(window);
    return TRUE;
}
