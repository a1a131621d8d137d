/*
 * Runs the dialog that edits a list's properties and carries the outcome through to windows,
 * variables and menus. runChangeListInfoDialog works on a copy of the list; commit compares it
 * with the original and either moves it into place or discards it, and the change flags it returns
 * tell editListInfo what to bring up to date. Lists live in the sheet's fixed array, so an address
 * changes when deleteSheetList closes a gap, and whatever holds that address has to be redirected.
 */
#include "windows/lists/listinfodialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "items/valuecheck.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/scriptmenu.h"
#include "model/scriptmenubuild.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/strutil.h"
#include "services/windowutil.h"
#include "windows/editors/dialogfont.h"
#include "windows/frame/frame.h"
#include "windows/lists/listformat.h"
#include "windows/lists/listwindow.h"
#include "windows/sheets/charsheetwindow.h"

namespace {

constexpr int kListInfoHelp = 139;
constexpr int kEditDialogKinds = 7;

// What the dialog works on: a copy of the list that replaces it on OK.
struct ListInfoData {
    Sheet* sheet;
    SheetList* list;
    // Starts as a memberwise copy, so its text pointers are the list's own and must not be freed
    // through it until commit has put new ones in. Only altFormats is duplicated up front, because
    // the format buttons change it before OK.
    SheetList copy;
    bool formatsChanged;
    int result;
};

// The eight texts the dialog reads as new heap copies, with their controls.
char* SheetList::*const kOwnedTexts[] = {&SheetList::checkExp,  &SheetList::checkMsg,    &SheetList::help,
                                         &SheetList::dataFile,  &SheetList::defCheckMsg, &SheetList::listHeader,
                                         &SheetList::changeExp, &SheetList::format};
const int kOwnedTextIds[] = {IDC_LISTINFO_CHECK_EXP,  IDC_LISTINFO_CHECK_MSG,     IDC_LISTINFO_KEYWORD,
                             IDC_LISTINFO_DATA,       IDC_LISTINFO_DEF_CHECK_MSG, IDC_LISTINFO_HEADER,
                             IDC_LISTINFO_CHANGE_EXP, IDC_LISTINFO_FORMAT};
// The change flag each of the eight texts sets.
const int kOwnedTextFlags[] = {LISTCHANGE_CHECKS, LISTCHANGE_CHECKS, LISTCHANGE_OTHER,  LISTCHANGE_OTHER,
                               LISTCHANGE_CHECKS, LISTCHANGE_HEADER, LISTCHANGE_CHECKS, LISTCHANGE_FORMAT};
// The three arrays are read by one shared index. The asserts catch a missing entry but not a wrong
// order, so a new text has to go at the same place in each.
static_assert(std::size(kOwnedTextIds) == std::size(kOwnedTexts));
static_assert(std::size(kOwnedTextFlags) == std::size(kOwnedTexts));

int editDialogOf(const SheetList* list) { return (int)((list->flags >> LIST_EDITDLG_SHIFT) & 7); }

void setEditDialog(SheetList* list, int kind)
{
    list->flags = (list->flags & ~(7u << LIST_EDITDLG_SHIFT)) | ((DWORD)(kind & 7) << LIST_EDITDLG_SHIFT);
}

// The other list (of the sheet, or of a list field of its dialogs) of that name.
const char* conflictingListName(Sheet* sheet, const SheetList* self, const char* name)
{
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        if (&sheet->lists[i] != self && lstrcmpiA(sheet->lists[i].name, name) == 0)
            return sheet->lists[i].name;
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++)
        for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next)
            if (field->kind == 13 && field->list && field->list != self && lstrcmpiA(field->list->name, name) == 0)
                return field->list->name;
    return nullptr;
}

void readFixed(HWND dialog, int id, char* out, int size) { GetDlgItemTextA(dialog, id, out, size); }

void initDialog(HWND dialog, ListInfoData* data)
{
    SheetList& copy = data->copy;
    SetDlgItemTextA(dialog, IDC_LISTINFO_NAME, copy.name);
    SendDlgItemMessageA(dialog, IDC_LISTINFO_NAME, EM_LIMITTEXT, 32, 0);
    SetDlgItemTextA(dialog, IDC_LISTINFO_MENUCHAR, copy.menuChar);
    SendDlgItemMessageA(dialog, IDC_LISTINFO_MENUCHAR, EM_LIMITTEXT, 1, 0);
    SetDlgItemTextA(dialog, IDC_LISTINFO_FONT, describeFont(copy.font).c_str());
    SetDlgItemTextA(dialog, IDC_LISTINFO_VARIABLE, copy.variableName);
    SendDlgItemMessageA(dialog, IDC_LISTINFO_VARIABLE, EM_LIMITTEXT, 32, 0);
    HWND category = GetDlgItem(dialog, IDC_LISTINFO_CATEGORY);
    fillCategoryCombo(data->sheet, category);
    SendMessageA(category, CB_LIMITTEXT, 32, 0);
    SetWindowTextA(category, copy.categoryName);
    SetDlgItemTextA(dialog, IDC_LISTINFO_TOTAL_PROMPT, copy.listPrompt);
    SendDlgItemMessageA(dialog, IDC_LISTINFO_TOTAL_PROMPT, EM_LIMITTEXT, 200, 0);
    SetDlgItemTextA(dialog, IDC_LISTINFO_COST_PROMPT, copy.costPrompt);
    SendDlgItemMessageA(dialog, IDC_LISTINFO_COST_PROMPT, EM_LIMITTEXT, 32, 0);
    SetDlgItemTextA(dialog, IDC_LISTINFO_LEVEL_PROMPT, copy.levelPrompt);
    SendDlgItemMessageA(dialog, IDC_LISTINFO_LEVEL_PROMPT, EM_LIMITTEXT, 32, 0);
    for (size_t i = 0; i < std::size(kOwnedTexts); i++) {
        const char* text = copy.*kOwnedTexts[i];
        SetDlgItemTextA(dialog, kOwnedTextIds[i], text ? text : "");
    }
    HWND kinds = GetDlgItem(dialog, IDC_LISTINFO_DIALOG);
    // A combo position is stored as the kind, so the entries have to stay in the order of the
    // string ids. A string that fails to load still adds an empty entry, which keeps the later
    // positions right.
    for (int i = 0; i < kEditDialogKinds; i++) {
        char text[64] = "";
        LoadStringA(GetModuleHandleA(nullptr), IDS_EDITDLG_STANDARD + i, text, sizeof text);
        SendMessageA(kinds, CB_ADDSTRING, 0, (LPARAM)text);
    }
    // A stored 7 has no entry and leaves nothing selected; commit then reads CB_ERR and keeps the
    // 7.
    SendMessageA(kinds, CB_SETCURSEL, editDialogOf(&copy), 0);
    CheckDlgButton(dialog, IDC_LISTINFO_NOPREREQ, (copy.flags & LIST_NOPREREQ) ? BST_CHECKED : BST_UNCHECKED);
    fillAltFormatCombo(dialog, IDC_LISTINFO_ALTFORMATS, copy.altFormats, chosenListFormat(data->list));
}

void freeNewTexts(SheetList& copy, const SheetList& list)
{
    for (char* SheetList::*member : kOwnedTexts)
        if (copy.*member != list.*member)
            free(copy.*member);
}

// OK: reads the controls into the copy; false keeps the dialog open.
bool commit(HWND dialog, ListInfoData* data)
{
    SheetList& copy = data->copy;
    SheetList& list = *data->list;
    char name[sizeof copy.name];
    readFixed(dialog, IDC_LISTINFO_NAME, name, sizeof name);
    // The conflict search is skipped when the name differs from the current one by case at most,
    // so "skills" can become "Skills"; the exact comparison further down still flags that as a new
    // name.
    if (lstrcmpiA(name, list.name) != 0) {
        if (const char* other = conflictingListName(data->sheet, data->list, name)) {
            showMessageBox(dialog, "Name Already Used", MB_OK | MB_ICONWARNING,
                           "The list name %s conflicts with the list named %s.", name, other);
            return false;
        }
    }
    // The texts are read into fresh copies first so that a failure leaves the copy whole.
    char* texts[std::size(kOwnedTexts)] = {};
    for (size_t i = 0; i < std::size(kOwnedTexts); i++) {
        // Both ways of returning false come before the first write to the copy, so the user can
        // correct the input or cancel with the copy still sharing the list's texts. Entries not
        // yet read are null, which free accepts.
        if (!getDlgItemTextCopy(&texts[i], dialog, kOwnedTextIds[i])) {
            for (char* text : texts)
                free(text);
            showMessageId(MB_ICONEXCLAMATION, IDS_NO_MEMORY);
            return false;
        }
    }
    copyBounded(copy.name, name, sizeof copy.name);
    readFixed(dialog, IDC_LISTINFO_MENUCHAR, copy.menuChar, sizeof copy.menuChar);
    readFixed(dialog, IDC_LISTINFO_CATEGORY, copy.categoryName, sizeof copy.categoryName);
    readFixed(dialog, IDC_LISTINFO_VARIABLE, copy.variableName, sizeof copy.variableName);
    readFixed(dialog, IDC_LISTINFO_COST_PROMPT, copy.costPrompt, sizeof copy.costPrompt);
    readFixed(dialog, IDC_LISTINFO_LEVEL_PROMPT, copy.levelPrompt, sizeof copy.levelPrompt);
    readFixed(dialog, IDC_LISTINFO_TOTAL_PROMPT, copy.listPrompt, sizeof copy.listPrompt);
    if (IsDlgButtonChecked(dialog, IDC_LISTINFO_NOPREREQ))
        copy.flags |= LIST_NOPREREQ;
    else
        copy.flags &= ~LIST_NOPREREQ;
    // The overwritten pointers are not lost: the list still holds the same ones, and they are
    // freed through it below if the copy wins.
    for (size_t i = 0; i < std::size(kOwnedTexts); i++)
        copy.*kOwnedTexts[i] = texts[i];
    int kind = (int)SendDlgItemMessageA(dialog, IDC_LISTINFO_DIALOG, CB_GETCURSEL, 0, 0);
    if (kind >= 0)
        setEditDialog(&copy, kind);

    // Flags come from comparing with the list as it stands, so a text typed and then restored
    // counts as unchanged. Only the alternate formats rely on a mark set while editing.
    int flags = 0;
    if (strcmp(copy.font.face, list.font.face) || copy.font.size != list.font.size ||
        copy.font.color != list.font.color)
        flags |= LISTCHANGE_FONT;
    if (strcmp(copy.name, list.name))
        flags |= LISTCHANGE_NAME;
    if (strcmp(copy.menuChar, list.menuChar))
        flags |= LISTCHANGE_MENUCHAR;
    if (strcmp(copy.variableName, list.variableName))
        flags |= LISTCHANGE_VARIABLE;
    if (strcmp(copy.categoryName, list.categoryName))
        flags |= LISTCHANGE_CATEGORY;
    if (strcmp(copy.listPrompt, list.listPrompt))
        flags |= LISTCHANGE_TOTAL_PROMPT;
    if (strcmp(copy.costPrompt, list.costPrompt))
        flags |= LISTCHANGE_COST_PROMPT;
    if (strcmp(copy.levelPrompt, list.levelPrompt))
        flags |= LISTCHANGE_LEVEL_PROMPT;
    for (size_t i = 0; i < std::size(kOwnedTexts); i++)
        if (compareOptionalText(copy.*kOwnedTexts[i], list.*kOwnedTexts[i]))
            flags |= kOwnedTextFlags[i];
    if (data->formatsChanged || (copy.flags & LIST_NOPREREQ) != (list.flags & LIST_NOPREREQ) ||
        editDialogOf(&copy) != editDialogOf(&list))
        flags |= LISTCHANGE_OTHER;

    // With a change the copy replaces the list whole: the old texts and formats are freed first,
    // then the assignment hands over the new pointers. Members without a control, such as items
    // and window, return as they were when the dialog opened, so nothing may alter them on the
    // list meanwhile.
    if (flags) {
        for (char* SheetList::*member : kOwnedTexts)
            free(list.*member);
        delete list.altFormats;
        list = copy;
    } else {
        freeNewTexts(copy, list);
        delete copy.altFormats;
    }
    // The pointers now belong to the list or are freed, so the copy must not keep them.
    copy = SheetList{};
    data->result = flags;
    return true;
}

}   // namespace

// Keeps the ListInfoData pointer in DWLP_USER. Messages that arrive before WM_INITDIALOG find it
// null, hence the check in WM_COMMAND.
INT_PTR CALLBACK changeListInfoDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* data = reinterpret_cast<ListInfoData*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        data = reinterpret_cast<ListInfoData*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        initDialog(dialog, data);
        break;
    case WM_COMMAND:
        if (!data)
            break;
        switch (LOWORD(wParam)) {
        case IDC_LISTINFO_CHANGE_FONT:
            if (chooseDlgFont(dialog, data->copy.font))
                SetDlgItemTextA(dialog, IDC_LISTINFO_FONT, describeFont(data->copy.font).c_str());
            return TRUE;
        case IDC_LISTINFO_ADD_FORMAT:
            addAltFormat(data->copy.altFormats, dialog, IDC_LISTINFO_ALTFORMATS, data->formatsChanged);
            return TRUE;
        case IDC_LISTINFO_DELETE_FORMAT:
            deleteAltFormat(data->copy.altFormats, dialog, IDC_LISTINFO_ALTFORMATS, data->formatsChanged);
            return TRUE;
        case IDC_LISTINFO_EDIT_FORMAT:
            editAltFormat(data->copy.altFormats, dialog, IDC_LISTINFO_ALTFORMATS, data->formatsChanged);
            return TRUE;
        case IDOK:
            if (commit(dialog, data))
                EndDialog(dialog, data->result);
            return TRUE;
        case IDCANCEL:
            // Only the formats are the copy's own at this point; its texts are still the list's
            // and must survive.
            delete data->copy.altFormats;
            data->copy.altFormats = nullptr;
            EndDialog(dialog, LISTCHANGE_CANCELLED);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dialog, msg, wParam, lParam);
}

int runChangeListInfoDialog(HWND owner, Sheet* sheet, SheetList* list)
{
    ListInfoData data{sheet, list, *list, false, 0};
    data.copy.altFormats = list->altFormats ? new AltFormatList(*list->altFormats) : nullptr;
    INT_PTR result = runModalDialog(owner, "changeListInfo", changeListInfoDlgProc, (LPARAM)&data);
    // The dialog's own results are flags and never negative, so this means it ended without OK or
    // Cancel. The formats are then still the copy's to delete, and the caller sees a cancel.
    if (result < 0) {
        delete data.copy.altFormats;
        return LISTCHANGE_CANCELLED;
    }
    return (int)result;
}

// The old variable is deleted before the expression is looked at, so an emptied expression leaves
// none behind and repeated calls don't pile up variables. The list's address is given to the
// variable as callback data: whoever moves the list has to call this again.
void bindListVariable(Sheet* sheet, SheetList* list)
{
    if (!sheet || !sheet->symbols)
        return;
    if (list->changeVariable) {
        deleteVariable(sheet->symbols, list->changeVariable);
        list->changeVariable = nullptr;
    }
    if (!list->changeExp || !*list->changeExp)
        return;
    char name[64];
    const char* expression;
    // The first "=" always separates name from expression: "x=a=b" defines x as "a=b", and
    // "Changed = Total" passes on " Total" with its blank.
    if (const char* equals = strchr(list->changeExp, '=')) {
        // Blanks around the name are not part of it: "Changed = Total" names Changed.
        const char* start = list->changeExp;
        const char* end = equals;
        while (start < end && (*start == ' ' || *start == '\t'))
            start++;
        while (end > start && (end[-1] == ' ' || end[-1] == '\t'))
            end--;
        int length = std::min((int)(end - start), (int)sizeof name - 1);
        memcpy(name, start, length);
        name[length] = 0;
        expression = equals + 1;
    } else {
        if (!makeUniqueVariableName(sheet->symbols, list->variableName, name, sizeof name))
            return;
        expression = list->changeExp;
    }
    // Reads the window when the variable changes, not when it is bound, so a list opened or closed
    // later needs no new binding.
    auto repaint = [](Variable*, void* userData) -> int {
        auto* changed = static_cast<SheetList*>(userData);
        if (changed->window) {
            invalidateListFooter(changed->window);
            if (HWND listBox = GetDlgItem(changed->window, IDC_LIST_ROWS))
                InvalidateRect(listBox, nullptr, FALSE);
        }
        return 1;
    };
    list->changeVariable = defineVariable(sheet->symbols, name, expression, repaint, list, nullptr);
}

void editListInfo(HWND window, Sheet* sheet, SheetList* list)
{
    // The dialog writes a new name straight into the list, so the old one is saved first in case
    // the new variable can't be defined.
    char oldVariable[sizeof list->variableName];
    copyBounded(oldVariable, list->variableName, sizeof oldVariable);
    int flags = runChangeListInfoDialog(window, sheet, list);
    if (flags & LISTCHANGE_CANCELLED)
        return;
    if (flags & (LISTCHANGE_NAME | LISTCHANGE_MENUCHAR))
        rebuildWindowMenu(sheet, installedSheetMenu());
    HWND listWindow = list->window;
    if ((flags & LISTCHANGE_NAME) && listWindow)
        SendMessageA(listWindow, kMsgRetitleSheetWindow, 0, 0);
    if ((flags & LISTCHANGE_FONT) && listWindow) {
        // A trial only, deleted again: it shows whether the new font can be made before the
        // working list box is destroyed. An empty face is allowed to yield no font.
        HFONT font = createListFont(listWindow, list);
        if (!font && list->font.face[0]) {
            showMessage("Can't create new font");
        } else {
            if (font)
                DeleteObject(font);
            HWND listBox = GetDlgItem(listWindow, IDC_LIST_ROWS);
            if (listBox) {
                // The font is fetched while the box exists and deleted once the box that uses it
                // is gone.
                HFONT old = (HFONT)SendMessageA(listBox, WM_GETFONT, 0, 0);
                restoreListBox(list, listBox);
                DestroyWindow(listBox);
                if (old)
                    DeleteObject(old);
            }
            createListBoxChild(listWindow, list);
        }
    }
    if ((flags & LISTCHANGE_VARIABLE) && sheet->symbols) {
        // The new variable is defined before the old one is deleted. If that fails, the old name
        // is put back and the list keeps its old variable with its value. Without an old variable,
        // or when its value can't be read, the new one starts at 0.
        Variable* old = list->variable;
        // the whole value moves to the new name, however long its text
        std::string value = "0";
        ExprValue current{};
        if (old && getVariableValue(old, &current) == 0)
            formatValueString(current, value);
        if (Variable* renamed = defineVariable(sheet->symbols, list->variableName, value.c_str(), nullptr, nullptr,
                                               nullptr)) {
            if (old)
                deleteVariable(sheet->symbols, old);
            list->variable = renamed;
        } else {
            showMessage("Can't define variable %s", list->variableName);
            copyBounded(list->variableName, oldVariable, sizeof list->variableName);
        }
    }
    if (listWindow) {
        InvalidateRect(listWindow, nullptr, TRUE);
        RECT r;
        GetWindowRect(listWindow, &r);
        MapWindowPoints(nullptr, GetParent(listWindow), (POINT*)&r, 2);
        // Setting the size it already has would send no WM_SIZE, so the window is made one pixel
        // narrower and then restored: 300 wide goes to 299 and back, and its layout runs again.
        // MoveWindow takes the parent's client coordinates for a child window, hence the mapping
        // from screen coordinates.
        MoveWindow(listWindow, r.left, r.top, r.right - r.left - 1, r.bottom - r.top, TRUE);
        MoveWindow(listWindow, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    if ((flags & LISTCHANGE_HEADER) && listWindow) {
        if (HWND listBox = GetDlgItem(listWindow, IDC_LIST_ROWS)) {
            // the scroll bar stays with a header so that the rows line up with its columns
            LONG style = GetWindowLongA(listBox, GWL_STYLE);
            bool header = list->listHeader && *list->listHeader;
            style = header ? (style | LBS_DISABLENOSCROLL) : (style & ~LBS_DISABLENOSCROLL);
            SetWindowLongA(listBox, GWL_STYLE, style);
            SetWindowPos(listBox, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
            SendMessageA(listWindow, WM_SIZE, SIZE_RESTORED, 0);
            InvalidateRect(listWindow, nullptr, TRUE);
        }
    }
    // Has to follow the renaming above, since the change variable's name may be made from the
    // final variable name.
    bindListVariable(sheet, list);
    if (flags)
        markSheetModified(sheet, 1);
}

// Builds the list in the first free slot without counting it; listCount goes up only after OK, so
// on Cancel clearing the slot is enough once the variables are gone.
int newSheetList(HWND window, Sheet* sheet)
{
    if (sheet->listCount >= maxSheetLists) {
        showMessage("Too many lists");
        return -1;
    }
    int n = sheet->listCount;
    SheetList* list = &sheet->lists[n];
    *list = SheetList{};
    copyBounded(list->name, "Untitled List", sizeof list->name);
    // The first dialog lends the face, pitch, colour and character set, but the size comes from
    // the first list; a sheet's first list keeps the default size.
    if (sheet->dialogCount > 0) {
        const FontSpec& dialogFont = sheet->dialogs[0].font;
        copyBounded(list->font.face, dialogFont.face, sizeof list->font.face);
        list->font.pitch = dialogFont.pitch;
        list->font.color = dialogFont.color;
        list->font.charset = dialogFont.charset;
    }
    if (sheet->listCount > 0)
        list->font.size = sheet->lists[0].font.size;
    if (sheet->symbols &&
        makeUniqueVariableName(sheet->symbols, "variable", list->variableName, sizeof list->variableName))
        list->variable = defineVariable(sheet->symbols, list->variableName, "0", nullptr, nullptr, nullptr);
    for (short& place : list->location)
        place = -1;
    list->sheet = sheet;
    bindListVariable(sheet, list);
    char defined[sizeof list->variableName];
    copyBounded(defined, list->variableName, sizeof defined);
    int flags = runChangeListInfoDialog(window, sheet, list);
    if (flags & LISTCHANGE_CANCELLED) {
        if (sheet->symbols) {
            if (list->variable)
                deleteVariable(sheet->symbols, list->variable);
            if (list->changeVariable)
                deleteVariable(sheet->symbols, list->changeVariable);
        }
        *list = SheetList{};
        return -1;
    }
    if (strcmp(defined, list->variableName) != 0 && sheet->symbols) {
        if (Variable* renamed = defineVariable(sheet->symbols, list->variableName, "0", nullptr, nullptr, nullptr)) {
            if (list->variable)
                deleteVariable(sheet->symbols, list->variable);
            list->variable = renamed;
        } else {
            showMessage("Unable to define variable '%s'", list->variableName);
            copyBounded(list->variableName, defined, sizeof list->variableName);
        }
    }
    bindListVariable(sheet, list);
    list->items = nullptr;
    list->flags |= LIST_IN_USE;
    sheet->listCount++;
    markSheetModified(sheet, 1);
    return n;
}

void deleteSheetList(Sheet* sheet, int n)
{
    if (!sheet || n < 0 || n >= sheet->listCount)
        return;
    if (sheet->lists[n].window) {
        showMessage("Error -- freeing open list window");
        return;
    }
    freeSheetList(&sheet->lists[n]);
    sheet->listCount--;
    // With 5 lists and n = 1 the count is now 4, and slots 2 to 4 move to 1 to 3. Slot 4 is then
    // cleared without freeing, because slot 3 holds the same pointers.
    for (int i = n; i < sheet->listCount; i++) {
        sheet->lists[i] = sheet->lists[i + 1];
        SheetList* moved = &sheet->lists[i];
        if (moved->window)
            setWindowIndex(moved->window, i);
        // Each item points back at its list and would otherwise lead to the slot the next list
        // moves into.
        for (Item* item = moved->items; item; item = item->next)
            item->list = moved;
        // The callback still carries the old slot's address. It is taken away before the rebinding
        // deletes the variable, so it can't run for the wrong list; bindListVariable then passes
        // the new address.
        if (moved->changeVariable)
            setVariableCallback(moved->changeVariable, nullptr, nullptr);
        bindListVariable(sheet, moved);
    }
    sheet->lists[sheet->listCount] = SheetList{};
}

// With "s" in `used`, "Skills" becomes "S&kills" and `used` becomes "sk". `used` holds lower-case
// characters, must be a terminated string on entry and, once full, stops growing while titles are
// still made.
void makeMenuTitle(const char* text, char* output, int size, char* used, int usedSize, char menuChar)
{
    int at = 0;
    int length = (int)strlen(text);
    auto lower = [](char c) {
        CharLowerBuffA(&c, 1);
        return c;
    };
    auto remember = [&](char c) {
        int n = (int)strlen(used);
        if (n < usedSize - 1) {
            used[n] = lower(c);
            used[n + 1] = 0;
        }
    };
    // A menu character isn't checked against `used`, so it is kept even if an earlier title has
    // it. When the text lacks it, nothing is recorded and "&" goes to the front.
    if (menuChar) {
        for (int i = 0; i < length; i++) {
            if (lower(text[i]) == lower(menuChar)) {
                at = i;
                remember(text[i]);
                break;
            }
        }
    } else {
        for (int i = 0; i < length; i++) {
            if (!strchr(used, lower(text[i]))) {
                at = i;
                remember(text[i]);
                break;
            }
        }
    }
    std::string title(text);
    title.insert((size_t)at, 1, '&');
    copyBounded(output, title.c_str(), size);
}

void rebuildWindowMenu(Sheet* sheet, HMENU menu)
{
    HMENU data = menu ? GetSubMenu(menu, kDataMenuPosition) : nullptr;
    if (!data || !sheet)
        return;
    while (GetMenuItemCount(data) > 0)
        DeleteMenu(data, 0, MF_BYPOSITION);
    char used[64] = "";
    // Each entry is inserted at the top, so walking backwards leaves them in the stored order. It
    // also means that the last entries choose their mnemonics first.
    for (int i = sheet->menuPositionCount - 1; i >= 0; i--) {
        int kind = sheet->menuPositions[i][0];
        int index = sheet->menuPositions[i][1];
        char title[80];
        if (kind == 1 && index >= 0 && index < sheet->listCount) {
            const SheetList& list = sheet->lists[index];
            makeMenuTitle(list.name, title, sizeof title, used, sizeof used, list.menuChar[0]);
            InsertMenuA(data, 0, MF_BYPOSITION | MF_STRING, kOpenListCommand + index, title);
        } else if (kind == 2 && index >= 0 && index < sheet->dialogCount) {
            const SheetDialog& dialog = sheet->dialogs[index];
            makeMenuTitle(dialog.title, title, sizeof title, used, sizeof used, dialog.menuChar[0]);
            InsertMenuA(data, 0, MF_BYPOSITION | MF_STRING, kOpenDialogCommand + index, title);
        } else if (kind == 3) {
            InsertMenuA(data, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        }
    }
    const GameSystem* gameSystem = sheet->gameSystem;
    if (!gameSystem || !gameSystem->scriptMenus)
        return;
    AppendMenuA(data, MF_SEPARATOR, 0, nullptr);
    // Each script entry gets the same starting position, the first place after the separator; the
    // first failed insertion ends the rest.
    int start = GetMenuItemCount(data);
    for (const ScriptMenuEntry* entry = gameSystem->scriptMenus; entry; entry = entry->next)
        if (!insertScriptMenuItems(sheet, data, start, entry))
            break;
}

// The frame is the parent of the MDI client. A null result keeps rebuildWindowMenu from emptying
// the frame's own fourth popup.
HMENU installedSheetMenu()
{
    HWND frame = appState.mdiClient ? GetParent(appState.mdiClient) : nullptr;
    HMENU menu = frame ? GetMenu(frame) : nullptr;
    return menu && menu != frameResources.frameMenu ? menu : nullptr;
}
