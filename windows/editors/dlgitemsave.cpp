/*
 * Takes over what was entered in a field's property dialog, in four stages. readDialog first
 * copies and checks all controls into an Entered, so a refused entry leaves the field as it was.
 * saveDlgFields then compares this with the field and notes what differs and whether the control
 * has to be made again. Next come the changes to the field's variable, which can fail, and only
 * after them are the field, its list and the dialog's fonts overwritten. Last, the visible control
 * is recreated or refreshed and the sheet marked modified.
 */
#include "windows/editors/dlgitemsave.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "model/dlgitemtext.h"
#include "model/itemcopy.h"
#include "model/keywords.h"
#include "model/skinpicture.h"
#include "resources/resource.h"
#include "services/messages.h"
#include "services/windowutil.h"
#include "windows/editors/comboentrydialog.h"
#include "windows/editors/dialogeditor.h"
#include "windows/printing/sheetlookup.h"
#include "windows/sheets/dialogfieldvalues.h"
#include "windows/sheets/sheetdialogcontrols.h"

namespace {

// Longest text in bytes that readText keeps unless the caller gives another limit; scripts are
// read without one.
constexpr size_t kMaxText = 4999;
constexpr size_t kMaxName = 63;
// Limit for a list's prompts and also for its category and name, which go into fixed arrays.
constexpr size_t kMaxPrompt = 31;

bool isKind(const DlgItem* item, std::initializer_list<int> kinds)
{
    for (int k : kinds)
        if (item->kind == k)
            return true;
    return false;
}

// Reads a control's text and cuts it to `limit` bytes without a message.
std::string readText(HWND dlg, int id, size_t limit = kMaxText)
{
    std::string text;
    getDlgItemString(dlg, id, text);
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

// A control the template lacks reads as not checked.
bool checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
bool present(HWND dlg, int id) { return GetDlgItem(dlg, id) != nullptr; }

// A missing text counts as empty.
bool same(const char* stored, const std::string& text) { return text == (stored ? stored : ""); }

// Replaces an owned text: none for an empty one.
void putText(char*& slot, const std::string& text)
{
    free(slot);
    slot = text.empty() ? nullptr : strdup(text.c_str());
}

// All rows of a list box in their order; empty when the dialog has no such list.
std::vector<std::string> listRows(HWND dlg, int id)
{
    std::vector<std::string> rows;
    HWND list = GetDlgItem(dlg, id);
    int count = list ? (int)SendMessageA(list, LB_GETCOUNT, 0, 0) : 0;
    for (int i = 0; i < count; i++) {
        int length = (int)SendMessageA(list, LB_GETTEXTLEN, i, 0);
        // A failed length query counts as 0, so the buffer size never goes negative. The extra
        // byte is for the terminator LB_GETTEXT writes.
        std::string row((size_t)(length > 0 ? length : 0) + 1, '\0');
        SendMessageA(list, LB_GETTEXT, i, (LPARAM)row.data());
        row.resize(strlen(row.c_str()));
        rows.push_back(row);
    }
    return rows;
}

// Changes only the bits of `flag`: with flags 5 and flag 2, on gives 7 and off leaves 5.
void setFlag(DWORD& flags, DWORD flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }

// Tests whether an expression parses in the sheet's symbol table. The value is not wanted, but has
// to be freed after a success.
bool compiles(Sheet* sheet, const std::string& text)
{
    ExprValue value = {};
    if (parseExp(sheet->symbols, text.c_str(), &value) != 0)
        return false;
    freeValue(value);
    return true;
}

std::string errorText()
{
    char text[256] = "";
    getExprErrorText(text, sizeof text);
    return text;
}

// What the dialog holds, read in full before anything changes.
struct Entered {
    // Members that the kind's dialog does not supply stay at their defaults.
    std::string text, name, script, tooltip;
    std::string checkExp, checkMsg, formula, format, defaultValue;                      // editvar
    std::string defCheckMsg, itemFormat, levelPrompt, costPrompt, category, listName;   // list
    unsigned maxItems = 0;
    int editDialog = 0;
    std::string bitmap, pressed;        // button
    std::vector<std::string> bitmaps;   // dispbm
    std::string comboValues;            // combobox
    // Starts as the field's own flags, so that an XOR with those later shows just the bits that
    // changed.
    DWORD flags = 0;
    int alignment = KW_left;
};

// Reads and checks the dialog; false after the message that says what is wrong.
bool readDialog(HWND dlg, DlgItemEditData& data, Entered& in)
{
    DlgItem* item = data.item;
    Sheet* sheet = data.sheet;
    // Bits that the code below does not set for this kind must survive the save.
    in.flags = item->flags;
    if (isKind(item, {KW_checkbox, KW_edittext, KW_combobox, KW_editvar, KW_button}))
        in.script = readText(dlg, IDC_DLGITEM_SCRIPT, SIZE_MAX);
    if (item->kind == KW_formula)
        in.tooltip = readText(dlg, IDC_DLGITEM_TOOLTIP);
    if (item->kind == KW_editvar || item->kind == KW_list) {
        in.checkExp = readText(dlg, IDC_DLGITEM_CHECK_EXP);
        in.checkMsg = readText(dlg, IDC_DLGITEM_CHECK_MSG);
    }
    if (item->kind == KW_editvar) {
        in.formula = readText(dlg, IDC_DLGITEM_FORMULA);
        in.format = readText(dlg, IDC_DLGITEM_FORMAT);
    }
    if (item->kind == KW_button) {
        in.bitmap = readText(dlg, IDC_DLGITEM_BITMAP);
        in.pressed = readText(dlg, IDC_DLGITEM_PRESSED);
    }
    if (item->kind == KW_dispbm)
        in.bitmaps = listRows(dlg, IDC_DLGITEM_BITMAP_LIST);
    if (isKind(item, {KW_list, KW_formula, KW_text, KW_edittext, KW_editvar}))
        setFlag(in.flags, DLGITEM_TRANSPARENT, checked(dlg, IDC_DLGITEM_TRANSPARENT));
    if (isKind(item, {KW_edittext, KW_editvar}))
        setFlag(in.flags, DLGITEM_HAS_BGCOLOR, checked(dlg, IDC_DLGITEM_USE_BGCOLOR));
    if (isKind(item, {KW_list, KW_edittext, KW_editvar}))
        setFlag(in.flags, DLGITEM_NOBORDER, checked(dlg, IDC_DLGITEM_NO_BORDER));
    // Done for every kind, so a template without a stretch box clears that flag.
    setFlag(in.flags, DLGITEM_STRHORZ,
            present(dlg, IDC_DLGITEM_STRETCH_HORZ) && checked(dlg, IDC_DLGITEM_STRETCH_HORZ));
    setFlag(in.flags, DLGITEM_STRVERT,
            present(dlg, IDC_DLGITEM_STRETCH_VERT) && checked(dlg, IDC_DLGITEM_STRETCH_VERT));

    switch (item->kind) {
    case KW_formula:
    case KW_dispbm:
        in.text = readText(dlg, IDC_DLGITEM_EXPRESSION);
        // An empty expression is compiled as well, unlike the default value of an editvar further
        // down.
        if (!compiles(sheet, in.text)) {
            showExpressionError(in.text.c_str());
            return false;
        }
        break;
    case KW_text:
    case KW_checkbox:
    case KW_groupbox:
    case KW_button: in.text = readText(dlg, IDC_DLGITEM_TEXT); break;
    // These kinds have no text control. Taking the stored value makes the later comparison find no
    // change.
    default: in.text = item->value ? item->value : ""; break;
    }

    if (!isKind(item, {KW_text, KW_groupbox})) {
        in.name = readText(dlg, IDC_DLGITEM_NAME, kMaxName);
        // A name is checked only if it differs from the stored one by more than case. A field can
        // thus keep a name that the rule would refuse, and a field without a name can stay so.
        if (lstrcmpiA(in.name.c_str(), item->name ? item->name : "") != 0 && !isValidDlgItemName(in.name)) {
            showMessage("Illegal name: '%s'", in.name.c_str());
            return false;
        }
    }

    if (item->kind == KW_list) {
        in.defCheckMsg = readText(dlg, IDC_DLGITEM_DEF_CHECK_MSG);
        in.itemFormat = readText(dlg, IDC_DLGITEM_ITEM_FORMAT);
        in.levelPrompt = readText(dlg, IDC_DLGITEM_LEVEL_PROMPT, kMaxPrompt);
        in.costPrompt = readText(dlg, IDC_DLGITEM_COST_PROMPT, kMaxPrompt);
        in.editDialog = (int)SendDlgItemMessageA(dlg, IDC_DLGITEM_EDIT_DIALOG, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL gives -1 without a selection, which must not get into the three flag bits.
        if (in.editDialog < 0)
            in.editDialog = 0;
        in.category = readText(dlg, IDC_DLGITEM_CATEGORY, kMaxPrompt);
        in.listName = readText(dlg, IDC_DLGITEM_LIST_NAME, kMaxPrompt);
        const SheetList* own = item->list;
        // A list may keep its own name or change its case. Any other name is looked up in the
        // sheet and refused when another list has it.
        if (own && lstrcmpiA(in.listName.c_str(), own->name) != 0) {
            SheetList* other = findSheetList(sheet, in.listName.c_str());
            if (other && other != own) {
                showMessageBox(data.window, "Name Already Used", MB_OK | MB_ICONWARNING,
                               "The list name %s conflicts with the list named %s.", in.listName.c_str(), other->name);
                return false;
            }
        }
        BOOL ok = FALSE;
        in.maxItems = GetDlgItemInt(dlg, IDC_DLGITEM_MAX_ITEMS, &ok, FALSE);
        // maxItems is stored in a short, so 32767 is the largest number that fits; `ok` is false
        // when the text is no number, as when it is empty.
        if (!ok || in.maxItems > 32767) {
            showMessage("Max items value is improperly formed");
            return false;
        }
    }
    if (item->kind == KW_editvar) {
        setFlag(in.flags, DLGITEM_FORCECONST, checked(dlg, IDC_DLGITEM_FORCE_CONST));
        in.defaultValue = readText(dlg, IDC_DLGITEM_DEFAULT, 255);
        // An editvar need not have a default value, so only a text that is there has to compile.
        if (!in.defaultValue.empty() && !compiles(sheet, in.defaultValue)) {
            showMessage("Default value is illegal");
            return false;
        }
    }
    if (item->kind == KW_combobox) {
        // Joins the rows into the single string in which the field stores them; this fails when
        // there is no value.
        if (!buildComboValues(listRows(dlg, IDC_DLGITEM_VALUES), in.comboValues)) {
            showMessage("Combo box must have at least one value");
            return false;
        }
        setFlag(in.flags, DLGITEM_SORT, checked(dlg, IDC_DLGITEM_SORT));
    }
    if (isKind(item, {KW_formula, KW_text})) {
        // With neither right nor center checked the alignment is left.
        in.alignment = checked(dlg, IDC_DLGITEM_RIGHT)    ? KW_right
                       : checked(dlg, IDC_DLGITEM_CENTER) ? KW_center
                                                          : KW_left;
    }
    return true;
}

// Compares number, order and exact spelling, so swapping two bitmaps counts as a change.
bool sameBitmaps(const DlgItem* item, const std::vector<std::string>& rows)
{
    if ((int)rows.size() != item->bitmapCount)
        return false;
    for (size_t i = 0; i < rows.size(); i++)
        if (!same(item->bitmapFiles ? item->bitmapFiles[i] : nullptr, rows[i]))
            return false;
    return true;
}

// Used for a button's file names, where case makes no difference on Windows: "Up.bmp" over
// "up.bmp" is no change. A null counts as empty.
bool sameIgnoringCase(const char* stored, const std::string& text)
{
    const char* a = stored ? stored : "";
    if (!*a && text.empty())
        return true;
    return lstrcmpiA(a, text.c_str()) == 0;
}

// A change in any of these flags has the control made again instead of just refreshed.
const DWORD kRecreateFlags = DLGITEM_TRANSPARENT | DLGITEM_HAS_BGCOLOR | DLGITEM_NOBORDER | DLGITEM_STRHORZ |
                             DLGITEM_STRVERT;

// The value a variable defined under a new name starts with.
std::string valueForNewName(const DlgItem* item, const Entered& in)
{
    // A list starts with its total, so 12.5 becomes "12.500000", and a checkbox with its state.
    // The default gives a formula or dispbm the new expression, and an editvar or combobox the
    // value it already had.
    char number[64];
    switch (item->kind) {
    case KW_list: snprintf(number, sizeof number, "%f", item->list ? item->list->total : 0.0); return number;
    case KW_checkbox: snprintf(number, sizeof number, "%d", item->checkState); return number;
    case KW_button: return "0";
    default: return in.text;
    }
}

// Replaces the dialog's font table with the edited one and gives the open controls their fonts
// again.
void replaceDialogFonts(DlgItemEditData& data)
{
    SheetDialog* dialog = data.dialog;
    const std::vector<FontSpec>& fonts = data.fonts.fonts;
    // Allocated before the old table is freed, so that running out of memory leaves the dialog
    // with its old fonts. An empty list gives no table at all.
    DlgFontEntry* table = fonts.empty() ? nullptr : (DlgFontEntry*)calloc(fonts.size(), sizeof(DlgFontEntry));
    if (!fonts.empty() && !table) {
        showOutOfMemory();
        return;
    }
    freeDlgFonts(dialog->fontCount, dialog->fonts);
    dialog->fonts = table;
    dialog->fontCount = (short)fonts.size();
    for (size_t i = 0; i < fonts.size(); i++) {
        table[i].spec = fonts[i];
        // A font is created only while the dialog has a window; otherwise the entry stays null, as
        // calloc left the others.
        table[i].fonts[0] = dialog->window ? createDlgFont(dialog->window, fonts[i]) : nullptr;
    }
    // Every open control has to be given a font from the new table, not only the edited field,
    // since the old entries are gone.
    for (DlgItem* other = dialog->items; other; other = other->next)
        if (other->window)
            setDlgItemFont(data.sheet, dialog, other);
}

}   // namespace

// Accepts ASCII letters, digits and underscores, with no digit in front: "hit_points2" passes,
// "2nd", "max hp" and an empty name do not. The explicit ranges make the result independent of the
// locale.
bool isValidDlgItemName(const std::string& name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// Returns true when the dialog may close, which includes the case that nothing changed. On false a
// message has been shown and the field's own members are as before.
bool saveDlgFields(HWND dlg, DlgItemEditData& data)
{
    DlgItem* item = data.item;
    Sheet* sheet = data.sheet;
    if (!dlgItemTemplate(item->kind)) {
        showMessage("Missing case in saveDlgFields (%d)", item->kind);
        return false;
    }
    Entered in;
    if (!readDialog(dlg, data, in))
        return false;

    // `changed` means there is something to store, `recreate` that the control must be made again.
    // The other three limit the costlier steps, such as setting a variable or loading bitmaps, to
    // what they concern.
    bool changed = false, recreate = false, expressionChanged = false, valuesChanged = false;
    bool bitmapsChanged = false;
    const SheetList* list = item->list;
    if (item->kind == KW_editvar)
        changed |= !same(item->checkExp, in.checkExp) || !same(item->checkMsg, in.checkMsg) ||
                   !same(item->formula, in.formula) || !same(item->format, in.format) ||
                   !same(item->defaultValue, in.defaultValue);
    // A list field without a list has nothing to compare, and nothing is stored for it later
    // either.
    if (item->kind == KW_list && list)
        changed |= !same(list->checkExp, in.checkExp) || !same(list->checkMsg, in.checkMsg) ||
                   !same(list->defCheckMsg, in.defCheckMsg) || !same(list->format, in.itemFormat) ||
                   in.levelPrompt != list->levelPrompt || in.costPrompt != list->costPrompt ||
                   in.editDialog != (int)((list->flags >> LIST_EDITDLG_SHIFT) & 7) ||
                   in.category != list->categoryName || in.listName != list->name ||
                   in.maxItems != (unsigned)(unsigned short)list->maxItems;
    // If only the case of the names differs, the stored spelling stays and the pictures are kept.
    if (item->kind == KW_button &&
        (!sameIgnoringCase(item->bitmap, in.bitmap) || !sameIgnoringCase(item->pressedBitmap, in.pressed)))
        changed = bitmapsChanged = recreate = true;
    if (item->kind == KW_dispbm && !sameBitmaps(item, in.bitmaps))
        changed = bitmapsChanged = true;
    // For kinds without a script or tooltip the entered text is empty, which equals a stored null.
    changed |= !same(item->script, in.script) || !same(item->tooltip, in.tooltip);
    // The XOR leaves the differing bits: entered 6 against stored 3 gives 5, and the mask picks
    // those that matter to the control.
    if ((in.flags ^ item->flags) & kRecreateFlags)
        changed = recreate = true;
    // A new colour counts as a change only while the field uses one.
    if (isKind(item, {KW_edittext, KW_editvar}) && (in.flags & DLGITEM_HAS_BGCOLOR) && data.bgColor != item->bgColor)
        changed = recreate = true;
    // These two flags are stored without making the control again.
    if ((in.flags ^ item->flags) & (DLGITEM_FORCECONST | DLGITEM_SORT))
        changed = true;
    if (!same(item->value, in.text)) {
        changed = true;
        expressionChanged = isKind(item, {KW_formula, KW_dispbm});
    }
    bool newName = false;
    if (!isKind(item, {KW_text, KW_groupbox})) {
        // Only a name that differs by more than case needs a new variable. Turning "width" into
        // "Width" just stores the new spelling.
        newName = lstrcmpiA(in.name.c_str(), item->name ? item->name : "") != 0;
        changed |= !same(item->name, in.name);
    }
    if (item->kind == KW_combobox && !same(item->comboValues, in.comboValues))
        changed = valuesChanged = true;
    if (isKind(item, {KW_formula, KW_text}) && in.alignment != item->alignment)
        changed = recreate = true;
    const FontListState& fonts = data.fonts;
    // Fonts count only when their state was initialised, so an untouched font state changes
    // nothing.
    if (fonts.initialised && fonts.choiceChanged)
        changed = recreate = true;
    if (fonts.initialised && fonts.listChanged)
        changed = true;
    // OK without a change closes the dialog but does not mark the sheet modified.
    if (!changed) {
        data.fonts = FontListState();
        return true;
    }

    // The steps that can fail, each undone when a later one fails.
    SymbolTable* table = sheet->symbols;
    // A new variable exists beside the field's old one until all steps have succeeded, so a
    // failure can drop it and leave the old one in use.
    Variable* defined = nullptr;
    // The kinds listed here get no variable, so a new name for one of them is merely stored.
    bool hasVariable = !isKind(item, {KW_edittext, KW_picture, KW_text, KW_groupbox});
    if (newName && hasVariable && table) {
        VariableCallback callback = nullptr;
        void* userData = nullptr;
        // The old variable's callback and its data are handed to the new one, which would
        // otherwise be defined without them.
        if (item->variable)
            getVariableCallback(item->variable, &callback, &userData);
        std::string value = valueForNewName(item, in);
        defined = defineVariable(table, in.name.c_str(), value.c_str(), callback, userData, nullptr);
        if (!defined) {
            showMessage("Unable to define variable %s with value %s: %s", in.name.c_str(), value.c_str(),
                        errorText().c_str());
            return false;
        }
    }
    // The later steps work on the new variable if there is one, else on the field's own, which may
    // be null.
    Variable* variable = defined ? defined : item->variable;
    auto dropDefined = [&] {
        if (defined)
            deleteVariable(table, defined);
    };
    // A variable just defined already got the new expression as its value, so this is for a field
    // that keeps its name. Nothing has been defined at this point, so a failure has nothing to
    // drop.
    if (expressionChanged && !defined && variable && setVariableExpression(table, variable, in.text.c_str()) != 0) {
        std::string error = errorText();
        showMessageBox(data.window, "Expression Error", MB_OK | MB_ICONWARNING, "Error setting expression to %s: %s",
                       in.text.c_str(), error.c_str());
        return false;
    }
    if (valuesChanged && variable) {
        // With new values the variable starts at the first of them, in agreement with the
        // selection being set to 0 below.
        std::string first;
        if (!getComboValueAt(in.comboValues.c_str(), 0, first) ||
            setVariableExpression(table, variable, first.c_str()) != 0) {
            // Removes the variable defined above, if any; the field still points to its old one.
            dropDefined();
            showMessage("Error setting expression");
            return false;
        }
    }

    // Nothing fails from here on.
    if (defined) {
        // The old variable goes only now that its replacement has passed every step.
        if (item->variable)
            deleteVariable(table, item->variable);
        item->variable = defined;
    }
    if (!isKind(item, {KW_text, KW_groupbox}))
        putText(item->name, in.name);
    // The kinds left out have no text in this dialog, and their in.text is only a copy of the
    // stored value.
    if (!isKind(item, {KW_list, KW_edittext, KW_editvar, KW_combobox, KW_picture}))
        putText(item->value, in.text);
    // Written for all kinds; an empty text frees the old one and stores null.
    putText(item->script, in.script);
    putText(item->tooltip, in.tooltip);
    if (item->kind == KW_editvar) {
        putText(item->checkExp, in.checkExp);
        putText(item->checkMsg, in.checkMsg);
        putText(item->formula, in.formula);
        putText(item->format, in.format);
        putText(item->defaultValue, in.defaultValue);
    }
    item->flags = in.flags;
    item->bgColor = data.bgColor;
    if (isKind(item, {KW_formula, KW_text}))
        item->alignment = in.alignment;
    if (fonts.initialised && fonts.choiceChanged) {
        item->fontIndex = fonts.fontIndex;
        // Index and expression are stored together, so that they come from the same choice.
        putText(item->fontExp, fonts.fontExp);
    }
    if (item->kind == KW_button && bitmapsChanged) {
        putText(item->bitmap, in.bitmap);
        putText(item->pressedBitmap, in.pressed);
        releaseSkinPicture(item->bitmapPicture);
        releaseSkinPicture(item->pressedPicture);
        // The released pictures belonged to the old file names, and the pointers are cleared so
        // that they cannot be used again.
        item->bitmapPicture = item->pressedPicture = nullptr;
    }
    if (item->kind == KW_dispbm && bitmapsChanged) {
        // Files, pictures and states are parallel arrays with one index, so all three are replaced
        // together. Each array is tested because it may be missing.
        for (int i = 0; i < item->bitmapCount; i++) {
            if (item->bitmapFiles)
                free(item->bitmapFiles[i]);
            if (item->bitmapPictures)
                releaseSkinPicture(item->bitmapPictures[i]);
        }
        free(item->bitmapFiles);
        free(item->bitmapPictures);
        free(item->bitmapState);
        size_t n = in.bitmaps.size();
        item->bitmapFiles = n ? (char**)calloc(n, sizeof(char*)) : nullptr;
        item->bitmapPictures = n ? (SkinPicture**)calloc(n, sizeof(SkinPicture*)) : nullptr;
        item->bitmapState = n ? (int*)calloc(n, sizeof(int)) : nullptr;
        // If one of the arrays could not be allocated the count becomes 0, which keeps every loop
        // over the bitmaps off the missing one. An empty list ends the same way, with null arrays.
        item->bitmapCount = (item->bitmapFiles && item->bitmapPictures && item->bitmapState) ? (short)n : 0;
        for (int i = 0; i < item->bitmapCount; i++) {
            item->bitmapFiles[i] = strdup(in.bitmaps[i].c_str());
            item->bitmapPictures[i] = loadSkinPicture(sheet, item->bitmapFiles[i]);
        }
    }
    if (item->kind == KW_combobox && valuesChanged) {
        putText(item->comboValues, in.comboValues);
        // The old selection was an index into the old values.
        item->comboSelection = 0;
    }
    if (item->kind == KW_list && item->list) {
        // The list holds its own copies of the field's name and variable pointer. They are set
        // after the field's own, or the list would keep the old name and point to a deleted
        // variable.
        SheetList* own = item->list;
        // lstrcpynA cuts the text to the array and always adds the terminator; the same goes for
        // the other fixed texts here.
        lstrcpynA(own->categoryName, in.category.c_str(), sizeof own->categoryName);
        lstrcpynA(own->variableName, item->name ? item->name : "", sizeof own->variableName);
        lstrcpynA(own->name, in.listName.c_str(), sizeof own->name);
        own->variable = item->variable;
        own->maxItems = (short)in.maxItems;
        putText(own->checkExp, in.checkExp);
        putText(own->checkMsg, in.checkMsg);
        putText(own->defCheckMsg, in.defCheckMsg);
        putText(own->format, in.itemFormat);
        lstrcpynA(own->levelPrompt, in.levelPrompt.c_str(), sizeof own->levelPrompt);
        lstrcpynA(own->costPrompt, in.costPrompt.c_str(), sizeof own->costPrompt);
        // Clears the three bits before setting them, as OR alone would mix old and new: 2 over a
        // stored 5 would give 7.
        own->flags = (own->flags & ~(7u << LIST_EDITDLG_SHIFT)) | ((DWORD)(in.editDialog & 7) << LIST_EDITDLG_SHIFT);
    }
    if (fonts.initialised && fonts.listChanged) {
        // Comes after the field's own font index was stored, because setDlgItemFont runs for this
        // field too.
        replaceDialogFonts(data);
        if (item->fontIndex > 0 || item->fontExp)
            recreate = true;
    }
    // `fonts` refers to data.fonts, so this reset has to follow its last use.
    data.fonts = FontListState();

    // The control shows the new values.
    if (DlgItemWindowData* windowData = dlgItemWindowData(item); windowData && windowData->brush) {
        // The brush was made for the earlier settings. It is dropped before the control is made
        // again or repainted, so that the old one is not used for that.
        DeleteObject(windowData->brush);
        windowData->brush = nullptr;
    }
    // A recreated control needs nothing more. The refresh below is for a control that did not have
    // to be recreated, or for which recreateDlgItemControl returned false.
    if (item->window && (!recreate || !recreateDlgItemControl(item))) {
        switch (item->kind) {
        // A formula shows its formatted result, while the kinds below show the stored text itself.
        case KW_formula: SetWindowTextA(item->window, formatDlgItemValue(sheet, item).c_str()); break;
        case KW_text:
        case KW_checkbox:
        case KW_groupbox:
        case KW_button: SetWindowTextA(item->window, item->value ? item->value : ""); break;
        case KW_combobox:
            if (valuesChanged) {
                // Without this the new values would be added after the old ones.
                SendMessageA(item->window, CB_RESETCONTENT, 0, 0);
                fillComboValues(item);
            }
            break;
        default: break;
        }
        setDlgItemFont(sheet, data.dialog, item);
        InvalidateRect(item->window, nullptr, TRUE);
    }
    // Reached only when something changed, after field and control are both up to date.
    markSheetModified(sheet, 1);
    return true;
}
