/*
 * Edits a text field holding a list of entries as list box rows, with commands to add, change,
 * delete, move and use the clipboard. The shared page splits the text into rows in setActive and
 * joins them again in killActive; text points at the item's own field, so the result lands there
 * directly. The categories page uses this as it is. The adjustments page has its own text form
 * with a reverse marker row, and the automatic items page takes its entries from dialogs. Each row
 * carries item data, which must go along whenever a row is deleted and inserted again, because it
 * marks the reverse row.
 */
#include "windows/editors/textlistpage.h"

#include <cstdlib>
#include <cstring>

#include "resources/resource.h"
#include "services/messages.h"
#include "services/windowutil.h"
#include "windows/editors/autoitemdialog.h"
#include "windows/selectitem/selectcategorydialog.h"
#include "windows/selectitem/selectitemdialog.h"

namespace {

constexpr int kCategoriesHelp = 104;
constexpr int kAutoItemsHelp = 236;
constexpr int kAdjustmentsHelp = 103;
constexpr int kEditLimit = 255;
constexpr const char* kReverseText = "--REVERSE--";

int rowCount(HWND list) { return (int)SendMessageA(list, LB_GETCOUNT, 0, 0); }
int currentRow(HWND list) { return (int)SendMessageA(list, LB_GETCURSEL, 0, 0); }
LPARAM rowData(HWND list, int row) { return SendMessageA(list, LB_GETITEMDATA, row, 0); }

// Position -1 appends; the new row's index comes back, or a negative value if the insert failed.
int addRow(HWND list, int at, const char* text, LPARAM data)
{
    int row = (int)SendMessageA(list, LB_INSERTSTRING, at, (LPARAM)text);
    if (row >= 0)
        SendMessageA(list, LB_SETITEMDATA, row, data);
    return row;
}

void enable(HWND window, int id, bool on) { EnableWindow(GetDlgItem(window, id), on); }

// An empty value is stored as null and counts as success; false means that the copy could not be
// allocated.
bool replaceText(char** text, const std::string& value)
{
    free(*text);
    *text = nullptr;
    if (value.empty())
        return true;
    *text = strdup(value.c_str());
    return *text != nullptr;
}

}   // namespace

// Splits at ';' and undoes the escapes: a\;b;c gives the entries a;b and c. A null or empty text
// gives no entries, while a trailing ';' gives an empty last one.
std::vector<std::string> splitEntryText(const char* text)
{
    std::vector<std::string> entries;
    if (!text || !*text)
        return entries;
    std::string entry;
    for (const char* p = text; *p; ++p) {
        if (*p == '\\' && (p[1] == ';' || p[1] == '\\')) {
            entry += *++p;
        } else if (*p == ';') {
            entries.push_back(entry);
            entry.clear();
        } else {
            entry += *p;
        }
    }
    entries.push_back(entry);
    return entries;
}

// The reverse of splitEntryText, except that empty entries are dropped: a;;b is split into three
// entries but comes back as a;b.
std::string joinEntryText(const std::vector<std::string>& entries)
{
    std::string text;
    for (const std::string& entry : entries) {
        if (entry.empty())
            continue;
        if (!text.empty())
            text += ';';
        for (size_t i = 0; i < entry.size(); ++i) {
            char c = entry[i];
            if (c == ';')
                text += '\\';
            // A backslash before another, before a ';' or at the end would be read as
            // an escape.
            else if (c == '\\' && (i + 1 == entry.size() || entry[i + 1] == '\\' || entry[i + 1] == ';'))
                text += '\\';
            text += c;
        }
    }
    return text;
}

TextListPage::TextListPage(Item* item, char** text, const char* title, const char* templateName, int helpContext)
    : PropertyPage(title, templateName, helpContext, 0), item(item), text(text)
{
}

INT_PTR TextListPage::setActive(HWND window)
{
    list_ = GetDlgItem(window, IDC_TEXTLIST_LIST);
    edit_ = GetDlgItem(window, IDC_TEXTLIST_EDIT);
    // Must come before updateButtons: it sets the Add button by whether there are entries, and the
    // automatic items page then turns Add on again in its updateButtons.
    loadList(window, IDC_TEXTLIST_CLEAR, IDC_TEXTLIST_ADD, IDC_TEXTLIST_CHANGE);
    defaultId_ = IDOK;
    leavePage(window, false);
    updateButtons(window);
    return TRUE;
}

INT_PTR TextListPage::killActive(HWND window)
{
    free(*text);
    *text = nullptr;
    return leavePage(window, !storeList(list_, text));
}

// The ids of the three buttons are passed in, and all of them are disabled when the list starts
// empty. The first entry is both selected and put into the edit control.
void TextListPage::loadList(HWND window, int clearId, int addId, int changeId)
{
    SendMessageA(list_, LB_RESETCONTENT, 0, 0);
    std::vector<std::string> entries = splitEntryText(*text);
    for (const std::string& entry : entries)
        addRow(list_, -1, entry.c_str(), 0);
    // The edit control is optional; the list works without it.
    if (edit_) {
        SetWindowTextA(edit_, entries.empty() ? "" : entries[0].c_str());
        SendMessageA(edit_, EM_LIMITTEXT, kEditLimit, 0);
    }
    if (!entries.empty())
        SendMessageA(list_, LB_SETCURSEL, 0, 0);
    for (int id : {clearId, addId, changeId})
        enable(window, id, !entries.empty());
}

// Reads the rows by text alone and lets joinEntryText add the separators and escapes.
bool TextListPage::storeList(HWND listBox, char** out)
{
    std::vector<std::string> entries(rowCount(listBox));
    for (size_t i = 0; i < entries.size(); ++i)
        getListBoxText(listBox, (int)i, entries[i]);
    return replaceText(out, joinEntryText(entries));
}

// Up needs a row above and Down a row below: with three rows, row 0 allows only Down and row 2
// only Up. With no selection the row is -1, which disables both.
void TextListPage::updateButtons(HWND window)
{
    int count = rowCount(list_);
    int row = currentRow(list_);
    for (int id : {IDC_TEXTLIST_CLEAR, IDC_TEXTLIST_CHANGE, IDC_TEXTLIST_CUT, IDC_TEXTLIST_COPY})
        enable(window, id, count > 0);
    enable(window, IDC_TEXTLIST_UP, row > 0);
    enable(window, IDC_TEXTLIST_DOWN, row >= 0 && row < count - 1);
    enable(window, IDC_TEXTLIST_PASTE, IsClipboardFormatAvailable(CF_TEXT));
}

bool TextListPage::entryAllowed(HWND, const std::string&) { return true; }

// Goes in after the selected row. With no selection the row is -1, so the entry becomes row 0.
// Callers check the entry with entryAllowed first where it was typed or pasted.
void TextListPage::insertText(HWND window, const char* entry, LPARAM data)
{
    int row = addRow(list_, currentRow(list_) + 1, entry, data);
    SendMessageA(list_, LB_SETCURSEL, row, 0);
    updateButtons(window);
}

void TextListPage::addFromEdit(HWND window)
{
    std::string entry;
    // An empty edit control adds nothing, and a refused entry stays in it to be corrected.
    if (edit_ && getDlgItemString(window, IDC_TEXTLIST_EDIT, entry) > 0 && entryAllowed(window, entry)) {
        insertText(window, entry.c_str());
        // Selecting the whole text lets the next entry be typed straight over it.
        SendMessageA(edit_, EM_SETSEL, 0, -1);
        SetFocus(edit_);
    }
    // Typing had made Add the default button; Enter goes back to OK whether or not something was
    // added.
    setDefaultButton(window, &defaultId_, IDOK);
    enable(window, IDC_TEXTLIST_CHANGE, rowCount(list_) > 0);
}

void TextListPage::deleteCurrent(HWND window)
{
    int row = currentRow(list_);
    if (rowCount(list_) == 0 || row < 0)
        return;
    SendMessageA(list_, LB_DELETESTRING, row, 0);
    int count = rowCount(list_);
    // Keeps the selection at the same index, or on the new last row if the last one was deleted.
    if (count > 0)
        SendMessageA(list_, LB_SETCURSEL, row < count ? row : count - 1, 0);
    updateButtons(window);
}

void TextListPage::changeCurrent(HWND window)
{
    int row = currentRow(list_);
    std::string entry;
    if (row >= 0 && edit_ && getDlgItemString(window, IDC_TEXTLIST_EDIT, entry) > 0 && entryAllowed(window, entry)) {
        // Read before the row is deleted, since the item data goes with it.
        LPARAM data = rowData(list_, row);
        SendMessageA(list_, LB_DELETESTRING, row, 0);
        addRow(list_, row, entry.c_str(), data);
        SendMessageA(list_, LB_SETCURSEL, row, 0);
        SendMessageA(edit_, EM_SETSEL, 0, -1);
        SetFocus(edit_);
    }
    setDefaultButton(window, &defaultId_, IDOK);
}

// The target index is worked out before the delete and still holds after it. Moving row 1 down
// gives target 2: once row 1 is gone, the old row 2 sits at 1, and inserting at 2 lands just
// behind it.
void TextListPage::moveEntry(HWND window, bool up)
{
    int row = currentRow(list_);
    int other = up ? row - 1 : row + 1;
    if (row < 0 || other < 0 || other >= rowCount(list_))
        return;
    std::string entry;
    getListBoxText(list_, row, entry);
    LPARAM data = rowData(list_, row);
    SendMessageA(list_, LB_DELETESTRING, row, 0);
    addRow(list_, other, entry.c_str(), data);
    SendMessageA(list_, LB_SETCURSEL, other, 0);
    updateButtons(window);
}

bool TextListPage::copy(HWND window)
{
    int row = currentRow(list_);
    if (row < 0)
        return false;
    std::string entry;
    getListBoxText(list_, row, entry);
    HGLOBAL memory = stringToGlobalMemory(entry);
    if (!memory) {
        showMessage("Can't allocate memory to copy");
        return false;
    }
    if (!OpenClipboard(window)) {
        // The clipboard has not taken the block, so it is still ours to free.
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    // Once the clipboard accepts the block, the system owns it and it must not be freed here.
    if (!SetClipboardData(CF_TEXT, memory))
        GlobalFree(memory);
    CloseClipboard();
    updateButtons(window);
    return true;
}

// The row is deleted only after copy reports success, so a clipboard that cannot be opened costs
// no entry.
bool TextListPage::cut(HWND window)
{
    if (!copy(window))
        return false;
    deleteCurrent(window);
    return true;
}

void TextListPage::paste(HWND window)
{
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(window))
        return;
    std::string entry;
    bool had = false;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        // Another program's block: read no further than it reaches.
        if (auto* bytes = static_cast<const char*>(GlobalLock(data))) {
            SIZE_T size = GlobalSize(data);
            entry.assign(bytes, strnlen(bytes, size));
            GlobalUnlock(data);
            had = true;
        }
    }
    // The text has been copied out by now. Closing before the message box or the entry check keeps
    // the clipboard free for other programs while a box is open.
    CloseClipboard();
    if (!had) {
        showMessage("No clipboard data to paste.");
        return;
    }
    if (entryAllowed(window, entry))
        insertText(window, entry.c_str());
}

INT_PTR TextListPage::command(HWND window, UINT, WPARAM wParam, LPARAM)
{
    int id = LOWORD(wParam);
    int code = HIWORD(wParam);
    switch (id) {
    case IDC_TEXTLIST_LIST:
        if (code == LBN_SELCHANGE) {
            int row = currentRow(list_);
            // The reverse row is a marker rather than an entry, so its text is not offered for
            // editing.
            if (row >= 0 && edit_ && rowData(list_, row) != kReverseMarker) {
                std::string entry;
                getListBoxText(list_, row, entry);
                SetWindowTextA(edit_, entry.c_str());
            }
            updateButtons(window);
        }
        break;
    case IDC_TEXTLIST_ADD: addFromEdit(window); break;
    case IDC_TEXTLIST_CLEAR: deleteCurrent(window); break;
    case IDC_TEXTLIST_EDIT:
        // Typed text makes Add the default button, so Enter adds the entry; an empty control gives
        // Enter back to OK. Change also needs a row to act on.
        if (code == EN_CHANGE && edit_) {
            bool typed = GetWindowTextLengthA(edit_) > 0;
            enable(window, IDC_TEXTLIST_ADD, typed);
            enable(window, IDC_TEXTLIST_CHANGE, typed && rowCount(list_) > 0);
            setDefaultButton(window, &defaultId_, typed ? IDC_TEXTLIST_ADD : IDOK);
        }
        break;
    case IDC_TEXTLIST_CHANGE: changeCurrent(window); break;
    case IDC_TEXTLIST_UP: moveEntry(window, true); break;
    case IDC_TEXTLIST_DOWN: moveEntry(window, false); break;
    case IDC_TEXTLIST_CUT: cut(window); break;
    case IDC_TEXTLIST_COPY: copy(window); break;
    case IDC_TEXTLIST_PASTE: paste(window); break;
    default: break;
    }
    return FALSE;
}

ItemCategoriesPage::ItemCategoriesPage(Item* item)
    : TextListPage(item, &item->cat, "Categories", "EditCatListDlg", kCategoriesHelp)
{
}

ItemAdjustmentsPage::ItemAdjustmentsPage(Item* item)
    : TextListPage(item, &item->adj, "Adjustments", "EditAdjustmentsDlg", kAdjustmentsHelp)
{
}

// Splits at both ';' and '!', with no escapes, and adds a marker row for each '!'. So a;b!c;d
// gives the rows a, b, the reverse row, c and d.
void ItemAdjustmentsPage::loadList(HWND window, int clearId, int addId, int changeId)
{
    SendMessageA(list_, LB_RESETCONTENT, 0, 0);
    const char* all = *text ? *text : "";
    std::string first;
    bool any = false;
    if (*all) {
        const char* start = all;
        for (;;) {
            size_t length = strcspn(start, ";!");
            std::string entry(start, length);
            addRow(list_, -1, entry.c_str(), 0);
            if (!any)
                first = entry;
            any = true;
            if (start[length] == '!')
                addRow(list_, -1, kReverseText, kReverseMarker);
            // The end is tested after the row is added, so a text ending in a separator gets an
            // empty last row.
            if (!start[length])
                break;
            start += length + 1;
        }
    }
    if (edit_) {
        SetWindowTextA(edit_, first.c_str());
        SendMessageA(edit_, EM_LIMITTEXT, kEditLimit, 0);
    }
    if (any)
        SendMessageA(list_, LB_SETCURSEL, 0, 0);
    // With an empty text all three start disabled; typing in the edit control enables Add again.
    for (int id : {clearId, addId, changeId})
        enable(window, id, any);
}

// Writes '!' for the marker row and ';' only between entries on the same side. The rows a, b,
// reverse, c, d give a;b!c;d, with two entries counted on each side. Without a marker the counts
// are not compared.
bool ItemAdjustmentsPage::storeList(HWND listBox, char** out)
{
    std::string joined;
    bool marker = false;
    bool startOfSide = true;
    int before = 0;
    int after = 0;
    for (int row = 0, count = rowCount(listBox); row < count; ++row) {
        if (rowData(listBox, row) == kReverseMarker) {
            joined += '!';
            marker = true;
            // The first entry after the marker follows the '!' directly, without a ';'.
            startOfSide = true;
            continue;
        }
        std::string entry;
        getListBoxText(listBox, row, entry);
        if (!startOfSide)
            joined += ';';
        joined += entry;
        startOfSide = false;
        ++(marker ? after : before);
    }
    if (marker && before != after) {
        showMessageBox(GetParent(listBox), "Mismatched Reverse", MB_OK | MB_ICONEXCLAMATION, "%s",
                       "The number of entries before the --REVERSE-- must be equal to the number of entries "
                       "after it.\r\n\r\nMake sure that each entry before the --REVERSE-- has a corresponding "
                       "entry after the\r\n--REVERSE-- that reverses the effect of that entry.");
        return false;
    }
    if (!replaceText(out, joined)) {
        showMessage("Can't allocate strings.");
        return false;
    }
    return true;
}

void ItemAdjustmentsPage::updateButtons(HWND window)
{
    TextListPage::updateButtons(window);
    enable(window, IDC_TEXTLIST_REVERSE, rowCount(list_) > 0);
}

// Adjustment texts have no escapes, so either character inside an entry would split it when the
// text is next loaded.
bool ItemAdjustmentsPage::entryAllowed(HWND window, const std::string& entry)
{
    if (entry.find_first_of(";!") == std::string::npos)
        return true;
    showMessageBox(window, "Characters Not Allowed", MB_OK | MB_ICONEXCLAMATION, "%s",
                   "The characters ; and ! are not allowed in adjustment entries.");
    return false;
}

// Handles only the reverse button and leaves everything else to the shared page. The marker is
// refused if the list is empty or already has one.
INT_PTR ItemAdjustmentsPage::command(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != IDC_TEXTLIST_REVERSE)
        return TextListPage::command(window, msg, wParam, lParam);
    int count = rowCount(list_);
    if (count == 0)
        return FALSE;
    for (int row = 0; row < count; ++row)
        if (rowData(list_, row) == kReverseMarker) {
            showMessageBox(window, "Reverse Already Present", MB_OK | MB_ICONEXCLAMATION, "%s",
                           "There is already a --REVERSE-- entry present. There be only one.");
            return FALSE;
        }
    // Inserted without the entryAllowed check; the item data, not the text, makes this row the
    // marker.
    insertText(window, kReverseText, kReverseMarker);
    return FALSE;
}

ItemAutoItemsPage::ItemAutoItemsPage(Item* item, GameSystem* gameSystem)
    : TextListPage(item, &item->autoItems, "Automatic Items", "EditAutoItemsDlg", kAutoItemsHelp),
      gameSystem(gameSystem)
{
}

// Add opens a dialog here instead of reading typed text, so it is available even for an empty
// list.
void ItemAutoItemsPage::updateButtons(HWND window)
{
    TextListPage::updateButtons(window);
    enable(window, IDC_TEXTLIST_ADD, true);
}

// The dialog works on a copy of the row's text, so cancelling leaves the row alone. On OK the row
// is replaced at the same index with its item data kept.
void ItemAutoItemsPage::editCurrent(HWND window)
{
    int row = currentRow(list_);
    if (row < 0)
        return;
    std::string entry;
    getListBoxText(list_, row, entry);
    if (runAutoItemDialog(window, gameSystem, entry) != IDOK)
        return;
    LPARAM data = rowData(list_, row);
    SendMessageA(list_, LB_DELETESTRING, row, 0);
    addRow(list_, row, entry.c_str(), data);
    SendMessageA(list_, LB_SETCURSEL, row, 0);
    updateButtons(window);
}

// List, Add and Change are handled here, since entries are edited in a dialog and not in an edit
// control. Moving, deleting and the clipboard go on to the shared page.
INT_PTR ItemAutoItemsPage::command(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    int id = LOWORD(wParam);
    switch (id) {
    case IDC_TEXTLIST_LIST:
        if (HIWORD(wParam) == LBN_SELCHANGE)
            updateButtons(window);
        else if (HIWORD(wParam) == LBN_DBLCLK)
            editCurrent(window);
        return FALSE;
    case IDC_TEXTLIST_ADD: {
        std::string entry;
        if (runAutoItemDialog(window, gameSystem, entry) == IDOK)
            insertText(window, entry.c_str());
        return FALSE;
    }
    case IDC_TEXTLIST_CHANGE: editCurrent(window); return FALSE;
    // Takes two choices, first a category and then an item from it; cancelling either adds
    // nothing. Only the item's name is stored in the list.
    case IDC_TEXTLIST_SELECT: {
        Category* category = nullptr;
        SelectCategoryDlg categories(window, gameSystem);
        if (!categories.choose(&category) || !category)
            return FALSE;
        SelectItemDlg items(window, gameSystem, nullptr, category, nullptr, nullptr, true, true, nullptr);
        Item* chosen = nullptr;
        if (items.choose(&chosen) == 1 && chosen && chosen->name)
            insertText(window, chosen->name);
        return FALSE;
    }
    default: return TextListPage::command(window, msg, wParam, lParam);
    }
}
