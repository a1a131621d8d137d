/*
 * Reads and writes the `list` and `dialog` blocks of a sheet, in text and binary form.
 * readSheetList and readSheetDialog take the name or title and then loop over keywords until
 * `end`, each keyword filling its part of the structure. A word that is no list setting goes to
 * readItemAt, one that is no dialog setting to readDialogField, and a dialog's `list` field leads
 * back into readSheetList. The writers emit the same tokens in an order the readers accept, so a
 * change on one side needs its match on the other. Inner readers return codes; the two outer ones
 * turn any failure but `reported` into a message.
 */
#include "model/listblocks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/keywords.h"
#include "model/ownedtext.h"
#include "model/tokenfile.h"
#include "services/lists.h"
#include "services/messages.h"
#include "services/numformat.h"
#include "services/picture.h"

// May be null; readListBody then keeps the `changeexp` text and calls nothing.
ListVariableBinder listVariableBinder = nullptr;

namespace {

// Result of the block readers below: 1 read; a negative code when not. -8: already
// reported (silently up); -3: the enclosing block reports; others: token-layer codes
// the enclosing block reports.
constexpr int failed = -3;
// Each level has to pass this code up unchanged. If it became `failed` on the way, readSheetList
// or readSheetDialog would show a second message for the same error.
constexpr int reported = -8;

// Dialog field kinds, by their keyword.
bool isFieldKind(int keyword)
{
    // readDialogField and writeDialogField refuse a kind that is not named here. A new kind needs
    // a case here and one each in readFieldBody and writeFieldBody, which answer `failed` for
    // kinds they don't handle.
    switch (keyword) {
    case KW_list:
    case KW_formula:
    case KW_text:
    case KW_checkbox:
    case KW_edittext:
    case KW_groupbox:
    case KW_editvar:
    case KW_combobox:
    case KW_picture:
    case KW_button:
    case KW_dispbm: return true;
    }
    return false;
}

// The two axes have separate resolutions in the sheet and on the screen, so horizontal values must
// go through readX and vertical ones through readY.
int readX(Sheet* sheet, short* value) { return readScaledShort(sheet, value, sheet->pixInX, screenPixelsPerInchX()); }
int readY(Sheet* sheet, short* value) { return readScaledShort(sheet, value, sheet->pixInY, screenPixelsPerInchY()); }

int readColor(Sheet* sheet, COLORREF* color)
{
    long value = 0;
    int r = readSheetLong(sheet, &value);
    // The target changes only after a good read, so a failed one leaves the old colour in place.
    if (!r)
        *color = (COLORREF)value;
    return r;
}

// `font` face size: charset and pitch start again from 0.
int readFont(Sheet* sheet, FontSpec* font)
{
    int r = readSheetTextLimited(sheet, font->face, sizeof font->face);
    if (!r)
        r = readSheetShort(sheet, &font->size);
    // writeFont may leave out a pitch of 0, so a `font` that replaces an earlier one must clear
    // the old pitch here. For the same reason `charset` and `pitch` only count when they come
    // after `font`. The colour is not reset.
    font->charset = 0;
    font->pitch = 0;
    return r;
}

// List blocks ---------------------------------------------------------------------------

// The list's variable holds its total; a list without a variable name has none. A
// variable that cannot be defined is reported and the list is read on.
void defineListVariable(Sheet* sheet, SheetList* list, double total)
{
    // Kept even when no variable gets defined, because writeSheetList writes list->total and does
    // not ask the variable.
    list->total = total;
    if (!list->variableName[0] || !sheet->symbols)
        return;
    // The variable is defined with the expression "0" and then given the total as a real value, so
    // the number never passes through text and loses no digits.
    Variable* v = defineVariable(sheet->symbols, list->variableName, "0", nullptr, nullptr, nullptr);
    if (!v) {
        showMessage("Error defining %s", list->variableName);
        return;
    }
    setVariableValue(sheet->symbols, v, makeRealValue(total));
    list->variable = v;
}

// Takes three texts by position: name, header, format. They are gathered in locals first, so that
// a failure part way can free whichever were read; free accepts the null ones.
int readAltFormat(Sheet* sheet, AltFormatList** formats)
{
    char* name = nullptr;
    char* header = nullptr;
    char* format = nullptr;
    int r = readSheetText(sheet, &name);
    if (!r)
        r = readSheetText(sheet, &header);
    if (!r)
        r = readSheetText(sheet, &format);
    // The container is made on the first `altformat`, so a list without any keeps a null pointer,
    // which writeSheetList tests for.
    if (!r && !*formats && !(*formats = new (std::nothrow) AltFormatList()))
        r = -7;
    if (r) {
        free(name);
        free(header);
        free(format);
        return r;
    }
    return (*formats)->add(name, header, format) ? 0 : -7;
}

// The settings and items of a list, up to `end`.
int readListBody(Sheet* sheet, SheetList* list, int dataSheetId)
{
    char buffer[128];
    buffer[0] = 0;
    ItemChainEnd items(&list->items);
    int kw = readSheetKeyword(sheet, buffer, sizeof buffer);
    for (;;) {
        int r = 0;
        short n = 0;
        switch (kw) {
        // Success is 1 here, because 0 from the setting readers means "go on with the next
        // keyword". readSheetList accepts nothing but 1.
        case KW_end: return 1;
        case -1:
            // Cut off inside the block: a list read only in part is no list.
            return -1;
        case reported: return reported;
        case KW_var: {
            double total = 0;
            // The name and the total always come as a pair, and both must be in before the
            // variable can be defined.
            if ((r = readSheetTextLimited(sheet, list->variableName, sizeof list->variableName)) ||
                (r = readSheetReal(sheet, &total)))
                return r;
            defineListVariable(sheet, list, total);
            break;
        }
        case KW_font: r = readFont(sheet, &list->font); break;
        case KW_charset: r = readSheetShort(sheet, &list->font.charset); break;
        case KW_pitch: r = readSheetShort(sheet, &list->font.pitch); break;
        case KW_maxitems: r = readSheetShort(sheet, &list->maxItems); break;
        case KW_fontcolor: r = readColor(sheet, &list->font.color); break;
        case KW_editdlg:
            // Three bits of flags hold this number: the old bits are cleared, then the low three
            // of n are put in. 5 is stored as 5, while 9 (binary 1001) is stored as 1.
            // writeSheetList takes the same bits out again.
            if (!(r = readSheetShort(sheet, &n)))
                list->flags = (list->flags & ~(7u << LIST_EDITDLG_SHIFT)) | ((DWORD)(n & 7) << LIST_EDITDLG_SHIFT);
            break;
        case KW_loc:
            // Elements 0 and 2 are horizontal, 1 and 3 vertical. The chain stops at the first
            // error and leaves its code in r for the test after the switch.
            if (!(r = readX(sheet, &list->location[0])) && !(r = readY(sheet, &list->location[1])) &&
                !(r = readX(sheet, &list->location[2])))
                r = readY(sheet, &list->location[3]);
            break;
        case KW_catname: r = readSheetTextLimited(sheet, list->categoryName, sizeof list->categoryName); break;
        case KW_costprompt: r = readSheetTextLimited(sheet, list->costPrompt, sizeof list->costPrompt); break;
        case KW_levelprompt: r = readSheetTextLimited(sheet, list->levelPrompt, sizeof list->levelPrompt); break;
        case KW_listprompt: r = readSheetTextLimited(sheet, list->listPrompt, sizeof list->listPrompt); break;
        case KW_menuchar: r = readSheetTextLimited(sheet, list->menuChar, sizeof list->menuChar); break;
        case KW_checkexp: r = readSheetText(sheet, &list->checkExp); break;
        case KW_checkmsg: r = readSheetText(sheet, &list->checkMsg); break;
        case KW_defcheckmsg: r = readSheetText(sheet, &list->defCheckMsg); break;
        case KW_format: r = readSheetText(sheet, &list->format); break;
        case KW_datafile: r = readSheetText(sheet, &list->dataFile); break;
        case KW_help: r = readSheetText(sheet, &list->help); break;
        case KW_listheader: r = readSheetText(sheet, &list->listHeader); break;
        case KW_changeexp:
            // Called only once the expression is stored in the list. writeSheetList puts `var`
            // before `changeexp`, so in files it wrote the list's variable has been handled by
            // this point.
            if (!(r = readSheetText(sheet, &list->changeExp)) && listVariableBinder)
                listVariableBinder(sheet, list);
            break;
        case KW_open: list->flags |= LIST_OPEN; break;
        case KW_noprereq: list->flags |= LIST_NOPREREQ; break;
        case KW_altformat: r = readAltFormat(sheet, &list->altFormats); break;
        default:
            // Anything else starts an item; the item reader hands back the keyword after it.
            if (!readItemAt(sheet, &kw, buffer, sizeof buffer, nullptr, list, 0, nullptr, items, 0, dataSheetId,
                            nullptr))
                return failed;
            // kw already holds the next keyword, so the read at the bottom of the loop must be
            // skipped; reading again there would drop a token.
            continue;
        }
        if (r)
            return r;
        // Emptied so that the text of the previous token cannot pass for that of the next one.
        buffer[0] = 0;
        kw = readSheetKeyword(sheet, buffer, sizeof buffer);
    }
}

// Dialog fields -----------------------------------------------------------------------

// Defines the field's variable with the expression; "Can't define" and false on failure.
bool defineFieldVariable(Sheet* sheet, DlgItem* field, const char* expression)
{
    // Without a symbol table the field still loads; it just has no variable, and that counts as
    // success.
    if (!sheet->symbols)
        return true;
    Variable* v = defineVariable(sheet->symbols, field->name ? field->name : "", expression, nullptr, nullptr, nullptr);
    if (!v) {
        char error[256];
        getExprErrorText(error, sizeof error);
        showMessage("Can't define %s: %s", field->name ? field->name : "", error);
        return false;
    }
    field->variable = v;
    return true;
}

// The raw bytes of a picture: `count` bytes, in text form between double quotes. They
// are gathered as they come, so a count larger than the file only reads to its end.
int readPictureBytes(Sheet* sheet, long count, std::vector<unsigned char>& out)
{
    out.clear();
    // The count comes from the file, so the first reservation stops at 1048576 bytes. A count of
    // 5000000 starts with that much and grows only as bytes really arrive.
    out.reserve((size_t)std::min<long>(count, 1L << 20));
    bool text = !isBinarySheet(sheet);
    // Binary sheets have the bytes right after the count. In text form, whatever stands before the
    // opening quote is skipped.
    if (text) {
        int ch;
        do {
            // A character waiting in the pushback has to be looked at before new bytes are read.
            // If it is the opening quote, going straight to readSheetByte would miss it and run on
            // to a later one.
            if (sheet->io.hasPushback == 2) {
                sheet->io.hasPushback = 0;
                ch = sheet->io.pushback;
            } else {
                ch = readSheetByte(sheet);
            }
            if (ch < 0)
                return ch == reported ? reported : -1;
        } while (ch != '"');
    }
    try {
        // The count alone decides the length. A byte equal to a double quote inside the picture is
        // data and does not end it.
        for (long i = 0; i < count; i++) {
            int b = readSheetByte(sheet);
            if (b < 0)
                return b == reported ? reported : -1;
            out.push_back((unsigned char)b);
        }
    } catch (const std::bad_alloc&) {
        return -7;
    }
    // The closing quote must follow exactly after `count` bytes; anything else means that count
    // and data disagree.
    if (text && readSheetByte(sheet) != '"')
        return -1;
    return 0;
}

// Leaves field->picture either empty or holding bytes that readPictureInfo accepted. A count of 0
// is a valid empty picture with no quotes after it, which is how writeFieldBody writes a field
// without bytes.
int readPicture(Sheet* sheet, DlgItem* field)
{
    long count = 0;
    int r = readSheetLong(sheet, &count);
    if (r)
        return r;
    if (count < 0)
        return failed;
    if (count == 0)
        return 0;
    std::vector<unsigned char> bytes;
    r = readPictureBytes(sheet, count, bytes);
    // Out of memory (-7) goes on to the allocation test below, so both ways of running out of
    // memory share one message.
    if (r && r != -7)
        return r;
    // The vector is gone when this function returns, so the field gets a block of its own from
    // malloc.
    auto* copy = r ? nullptr : static_cast<unsigned char*>(malloc((size_t)count));
    if (!copy) {
        showMessage("Can't allocate memory for picture");
        return reported;
    }
    memcpy(copy, bytes.data(), (size_t)count);
    field->picture.bytes = copy;
    field->picture.byteCount = count;
    // Checked now, so that no damaged picture is ever drawn or copied.
    int error = 0;
    if (!readPictureInfo(&field->picture, &error)) {
        char reason[160];
        showMessage("The picture %s cannot be read: %s", field->name ? field->name : "",
                    getPictureErrorText(error, reason, sizeof reason));
        freePicture(&field->picture);
        return failed;
    }
    return 0;
}

// Settings come in any order and the variable name comes last. With `format`, its text and then
// `Width`, the first word is stored as a setting and `Width` names the variable and ends the body.
// Attributes after the name are left to readFieldAttributes.
int readEditVar(Sheet* sheet, DlgItem* field)
{
    char buffer[128];
    for (;;) {
        buffer[0] = 0;
        int kw = readSheetKeyword(sheet, buffer, sizeof buffer);
        int r = 0;
        switch (kw) {
        case KW_formula: r = readSheetText(sheet, &field->formula); break;
        case KW_default: r = readSheetText(sheet, &field->defaultValue); break;
        case KW_checkexp: r = readSheetText(sheet, &field->checkExp); break;
        case KW_format: r = readSheetText(sheet, &field->format); break;
        case KW_checkmsg: r = readSheetText(sheet, &field->checkMsg); break;
        case KW_noborder: field->flags |= DLGITEM_NOBORDER; break;
        case KW_forceconst: {
            // The value becomes its result now, once. A value that does not evaluate
            // fails the field silently: the dialog reader's own message reports it.
            field->flags |= DLGITEM_FORCECONST;
            // field->value was read by readDialogField before this body, so it is there to
            // evaluate. A value of `2+3` is replaced by the text of its result, and the variable
            // defined at the end of the body gets that text as its expression.
            ExprValue result{};
            if (parseExp(sheet->symbols, field->value ? field->value : "", &result) != 0)
                return failed;
            std::string text;
            formatValueString(result, text);
            freeValue(result);
            if (!replaceText(field->value, text.c_str()))
                return -7;
            break;
        }
        default:
            // -6 is the code for a word that is not in the keyword table, which is the usual case
            // for a variable name. Other negative codes are read errors and go up as they are. A
            // name that happens to be some other keyword, such as `item`, arrives as a positive
            // number and is accepted too.
            if (kw < 0 && kw != -6)
                return kw;
            // The first other word is the variable's name.
            if (!replaceText(field->name, sheetTokenText(kw, buffer)))
                return -7;
            return defineFieldVariable(sheet, field, field->value ? field->value : "") ? 0 : failed;
        }
        if (r)
            return r;
    }
}

// The leading text of a combo box is the number of the selected entry. The body is an optional
// `sort`, the variable name, then the texts and values in one string. The variable is defined with
// the value of the selected entry, not with its number.
int readComboBox(Sheet* sheet, DlgItem* field)
{
    field->comboSelection = atoi(field->value ? field->value : "");
    char buffer[128];
    buffer[0] = 0;
    int kw = readSheetKeyword(sheet, buffer, sizeof buffer);
    // `sort` is recognised only before the name, so after it one more token has to be read to get
    // the name.
    if (kw == KW_sort) {
        field->flags |= DLGITEM_SORT;
        buffer[0] = 0;
        kw = readSheetKeyword(sheet, buffer, sizeof buffer);
    }
    if (kw < 0 && kw != -6)
        return kw;
    if (!replaceText(field->name, sheetTokenText(kw, buffer)))
        return -7;
    int r = readSheetText(sheet, &field->comboValues);
    if (r)
        return r;
    // The selection must point at an entry that exists. With `Small;10;Large;20`, selection 1
    // gives the value `20`, while selection 2 has no value and fails the field.
    std::string value;
    if (field->comboSelection < 0 || !comboValueAt(field->comboValues, field->comboSelection, value))
        return failed;
    return defineFieldVariable(sheet, field, value.c_str()) ? 0 : failed;
}

// The body is the variable name, a count and that many file names. Only the names are stored; the
// picture slots stay null here.
int readDisplayBitmaps(Sheet* sheet, DlgItem* field)
{
    int r = readSheetText(sheet, &field->name);
    if (r)
        return r;
    if (!defineFieldVariable(sheet, field, field->value ? field->value : ""))
        return failed;
    short count = 0;
    if ((r = readSheetShort(sheet, &count)))
        return r;
    if (count < 0)
        return failed;
    // The names are gathered first: a count beyond the file ends at its end.
    std::vector<char*> names;
    for (int i = 0; i < count; i++) {
        char* name = nullptr;
        // The names read so far belong to nobody else yet, so they are freed before leaving.
        if ((r = readSheetText(sheet, &name))) {
            for (char* n : names)
                free(n);
            return r;
        }
        names.push_back(name);
    }
    // With a count of 0 both arrays stay null, and writeFieldBody turns that back into a count of
    // 0.
    if (count > 0) {
        field->bitmapFiles = static_cast<char**>(calloc(count, sizeof(char*)));
        field->bitmapPictures = static_cast<SkinPicture**>(calloc(count, sizeof(SkinPicture*)));
        if (!field->bitmapFiles || !field->bitmapPictures) {
            for (char* n : names)
                free(n);
            return -7;
        }
        // The field takes over the name pointers here; the vector gives up only its own array when
        // it goes.
        for (int i = 0; i < count; i++)
            field->bitmapFiles[i] = names[i];
    }
    // Set last, so that after a failed allocation the field does not claim entries it has no names
    // for.
    field->bitmapCount = count;
    return 0;
}

// Five parts by position: the name, read above the definition, then script, bitmap and pressed
// bitmap. The variable starts from "0" whatever the field's value text says.
int readButton(Sheet* sheet, DlgItem* field)
{
    int r = readSheetText(sheet, &field->name);
    if (r)
        return r;
    if (!defineFieldVariable(sheet, field, "0"))
        return failed;
    if ((r = readSheetText(sheet, &field->script)) || (r = readSheetText(sheet, &field->bitmap)) ||
        (r = readSheetText(sheet, &field->pressedBitmap)))
        return r;
    // The writer always writes both bitmap names to keep the positions fixed, so "no bitmap"
    // arrives as an empty text and is dropped here.
    if (isEmptyText(field->bitmap))
        freeText(field->bitmap);
    if (isEmptyText(field->pressedBitmap))
        freeText(field->pressedBitmap);
    return 0;
}

int readFieldBody(Sheet* sheet, DlgItem* field)
{
    int r = 0;
    switch (field->kind) {
    case KW_list: {
        char buffer[128];
        buffer[0] = 0;
        // The word `list` occurs twice in a list field: once as the field kind, before the name
        // and rectangle, and once as the start of the embedded block, which is expected here.
        int kw = readSheetKeyword(sheet, buffer, sizeof buffer);
        if (kw != KW_list)
            return kw == reported ? reported : failed;
        field->list = static_cast<SheetList*>(calloc(1, sizeof(SheetList)));
        if (!field->list)
            return -7;
        // readSheetList has shown its message or passed over one already shown, so `reported`
        // keeps the dialog reader quiet.
        if (!readSheetList(sheet, field->list, 0))
            return reported;
        // The field shares the variable that the list's `var` line defined; it is null if there
        // was none.
        field->variable = field->list->variable;
        return 0;
    }
    case KW_formula:
        if ((r = readSheetText(sheet, &field->name)))
            return r;
        return defineFieldVariable(sheet, field, field->value ? field->value : "") ? 0 : failed;
    case KW_text:
    case KW_groupbox: return 0;
    case KW_checkbox: {
        if ((r = readSheetText(sheet, &field->name)) || (r = readSheetShort(sheet, &field->checkState)))
            return r;
        // The variable is defined from the check state, not from field->value: a state of 1 gives
        // the expression "1".
        char state[16];
        snprintf(state, sizeof state, "%d", field->checkState);
        return defineFieldVariable(sheet, field, state) ? 0 : failed;
    }
    case KW_edittext: return readSheetText(sheet, &field->name);
    case KW_editvar: return readEditVar(sheet, field);
    case KW_combobox: return readComboBox(sheet, field);
    case KW_picture: return readPicture(sheet, field);
    case KW_button: return readButton(sheet, field);
    case KW_dispbm: return readDisplayBitmaps(sheet, field);
    }
    return failed;
}

// The attributes of a field opened with `begin`, up to `end`.
int readFieldAttributes(Sheet* sheet, DlgItem* field)
{
    char buffer[128];
    for (;;) {
        buffer[0] = 0;
        int kw = readSheetKeyword(sheet, buffer, sizeof buffer);
        int r = 0;
        switch (kw) {
        case KW_end: return 0;
        case KW_bgcolor:
            r = readColor(sheet, &field->bgColor);
            field->flags |= DLGITEM_HAS_BGCOLOR;
            break;
        case KW_noborder: field->flags |= DLGITEM_NOBORDER; break;
        case KW_transparent: field->flags |= DLGITEM_TRANSPARENT; break;
        case KW_strhorz: field->flags |= DLGITEM_STRHORZ; break;
        case KW_strvert: field->flags |= DLGITEM_STRVERT; break;
        case KW_script: r = readSheetText(sheet, &field->script); break;
        case KW_fontexp: r = readSheetText(sheet, &field->fontExp); break;
        case KW_tooltip: r = readSheetText(sheet, &field->tooltip); break;
        case KW_fontindex: r = readSheetShort(sheet, &field->fontIndex); break;
        default:
            // An unknown word (-6) gets a message like any misplaced keyword; other negative codes
            // go up without one.
            if (kw < 0 && kw != -6)
                return kw;
            showMessage("Unexpected keyword reading dialog item: %d", kw);
            return failed;
        }
        if (r)
            return r;
    }
}

// Dialog blocks ---------------------------------------------------------------------------

// The font list: `fontlist` count, entries each up to `end`, then `end`.
int readFontList(Sheet* sheet, SheetDialog* dialog, char* buffer, int capacity)
{
    short count = 0;
    int r = readSheetShort(sheet, &count);
    if (r)
        return r;
    if (count < 0)
        return failed;
    // A second `fontlist` in the same dialog replaces the first.
    freeDlgFonts(dialog->fontCount, dialog->fonts);
    dialog->fonts = nullptr;
    dialog->fontCount = 0;
    // At least one entry is allocated, because calloc may return null for 0 entries, and that
    // would look like running out of memory.
    auto* fonts = static_cast<DlgFontEntry*>(calloc(count > 0 ? count : 1, sizeof(DlgFontEntry)));
    if (!fonts) {
        showOutOfMemory();
        return reported;
    }
    // The dialog owns the array before any entry is read, so an early return below leaves nothing
    // loose.
    dialog->fonts = fonts;
    dialog->fontCount = count;
    int entries = 0;
    bool listEnded = false;
    while (entries < count && !listEnded) {
        buffer[0] = 0;
        int kw = readSheetKeyword(sheet, buffer, capacity);
        // An `end` where an entry should begin closes the list itself, so each entry must hold at
        // least one setting. writeSheetDialog keeps to this by starting each with `font`. With a
        // count of 3 and two entries, the third pass meets the list's `end` and the count test
        // below reports it.
        if (kw == KW_end) {
            listEnded = true;   // the list's own end came early
            break;
        }
        FontSpec& spec = fonts[entries].spec;
        while (kw != KW_end) {
            switch (kw) {
            case KW_font: r = readFont(sheet, &spec); break;
            case KW_charset: r = readSheetShort(sheet, &spec.charset); break;
            case KW_pitch: r = readSheetShort(sheet, &spec.pitch); break;
            case KW_fontcolor: r = readColor(sheet, &spec.color); break;
            default:
                // Unknown or misplaced words are reported and skipped, and the entry goes on to
                // its `end`. Only read errors stop the list.
                if (kw < 0 && kw != -6)
                    return kw;
                showMessage("Unknown keyword in dialog item font list: %s", sheetTokenText(kw, buffer));
                break;
            }
            if (r)
                return r;
            buffer[0] = 0;
            kw = readSheetKeyword(sheet, buffer, capacity);
        }
        entries++;
    }
    if (entries != count) {
        showMessage("Not enough fonts in dialog item font list (%s)", dialog->title);
        return reported;
    }
    // When all entries are in, the list's own `end` is still to come, also for a count of 0. Left
    // unread, it would close the dialog too early.
    buffer[0] = 0;
    int kw = readSheetKeyword(sheet, buffer, capacity);
    if (kw != KW_end) {
        if (kw == reported)
            return reported;
        showMessage("%s", "Missing end for fontlist");
        return reported;
    }
    return 0;
}

// The settings and fields of a dialog, up to `end`. `lastToken` keeps the last token
// read, for the message about the dialog.
int readDialogBody(Sheet* sheet, SheetDialog* dialog, char* lastToken, int lastCapacity)
{
    char buffer[128];
    const int capacity = sizeof buffer;
    for (;;) {
        buffer[0] = 0;
        int kw = readSheetKeyword(sheet, buffer, capacity);
        // Copied before the setting is read, so if the numbers of `loc` are bad, the message names
        // `loc`. At the end of the file there is no token, and the last good one is kept.
        if (kw != -1)
            snprintf(lastToken, lastCapacity, "%s", sheetTokenText(kw, buffer));
        int r = 0;
        switch (kw) {
        // As with lists, 1 means finished and 0 means go on; readSheetDialog fills in its defaults
        // only after a 1.
        case KW_end: return 1;
        case -1:
        case reported: return kw;
        case KW_loc:
            if (!(r = readX(sheet, &dialog->x)))
                r = readY(sheet, &dialog->y);
            break;
        case KW_minsize:
            if (!(r = readX(sheet, &dialog->minWidth)))
                r = readY(sheet, &dialog->minHeight);
            break;
        case KW_font: r = readFont(sheet, &dialog->font); break;
        case KW_charset: r = readSheetShort(sheet, &dialog->font.charset); break;
        case KW_pitch: r = readSheetShort(sheet, &dialog->font.pitch); break;
        case KW_fontcolor: r = readColor(sheet, &dialog->font.color); break;
        case KW_fontlist: r = readFontList(sheet, dialog, buffer, capacity); break;
        case KW_menuchar: r = readSheetTextLimited(sheet, dialog->menuChar, sizeof dialog->menuChar); break;
        case KW_checkexp: r = readSheetText(sheet, &dialog->checkExp); break;
        case KW_checkmsg: r = readSheetText(sheet, &dialog->checkMsg); break;
        case KW_defcheckexp: r = readSheetText(sheet, &dialog->defCheckExp); break;
        case KW_defcheckmsg: r = readSheetText(sheet, &dialog->defCheckMsg); break;
        case KW_skin: r = readSheetText(sheet, &dialog->skin); break;
        case KW_help: r = readSheetText(sheet, &dialog->help); break;
        case KW_open: dialog->flags |= DIALOG_OPEN; break;
        case KW_bgcolor:
            r = readColor(sheet, &dialog->bgColor);
            dialog->flags |= DIALOG_HAS_BGCOLOR;
            break;
        case KW_strskinhorz: dialog->flags |= DIALOG_STRSKINHORZ; break;
        case KW_strskinvert: dialog->flags |= DIALOG_STRSKINVERT; break;
        case KW_notileskin: dialog->flags |= DIALOG_NOTILESKIN; break;
        // Field kinds and `begin` arrive here, and so do unknown words, which readDialogField
        // rejects with a message.
        default: r = readDialogField(sheet, dialog, kw); break;
        }
        if (r)
            return r;
    }
}

// Writing ------------------------------------------------------------------------------

int writeFlag(Sheet* sheet, bool set, int keyword) { return set ? writeSheetKeyword(sheet, keyword) : 0; }

int writeKeywordLong(Sheet* sheet, int keyword, long value)
{
    int r = writeSheetKeyword(sheet, keyword);
    return r ? r : writeSheetLong(sheet, value);
}

// `font` face size `charset` c [`pitch` p] [`fontcolor` c]; the face is written even
// when empty, so the size after it reads back.
int writeFont(Sheet* sheet, const FontSpec& font, bool pitchAlways)
{
    int r;
    if ((r = writeSheetKeyword(sheet, KW_font)) || (r = writeSheetString(sheet, font.face)) ||
        (r = writeSheetShort(sheet, font.size)) || (r = writeKeywordShort(sheet, KW_charset, font.charset)))
        return r;
    // Leaving out a pitch of 0 loses nothing, as readFont sets it to 0. Lists ask for it always,
    // dialogs do not.
    if ((pitchAlways || font.pitch) && (r = writeKeywordShort(sheet, KW_pitch, font.pitch)))
        return r;
    if (font.color && (r = writeKeywordLong(sheet, KW_fontcolor, (long)font.color)))
        return r;
    return 0;
}

int writeScaledPair(Sheet* sheet, int keyword, int a, int b)
{
    int r;
    if ((r = writeSheetKeyword(sheet, keyword)) || (r = writeSheetShort(sheet, a)) || (r = writeSheetShort(sheet, b)))
        return r;
    return 0;
}

bool fieldHasAttributes(const DlgItem* field)
{
    // Decides whether the field needs `begin` and `end`. Everything that writeDialogField writes
    // after the body must be tested here; an attribute left out would be lost whenever it is the
    // only one the field has.
    const DWORD flagged = DLGITEM_NOBORDER | DLGITEM_TRANSPARENT | DLGITEM_STRHORZ | DLGITEM_STRVERT |
                          DLGITEM_HAS_BGCOLOR;
    // A button's script is part of its body, so by itself it does not call for a block.
    return (field->flags & flagged) || (field->kind != KW_button && !isEmptyText(field->script)) ||
           !isEmptyText(field->fontExp) || field->fontIndex != 0 || !isEmptyText(field->tooltip);
}

// Writes the part between the rectangle or alignment and the attributes, token for token as
// readFieldBody takes it. Most parts have no keyword of their own, so their order is the format.
int writeFieldBody(Sheet* sheet, const DlgItem* field)
{
    int r = 0;
    switch (field->kind) {
    case KW_list:
        if (field->list)
            return writeSheetList(sheet, field->list);
        {
            // A list field always carries a list block; an empty one keeps the file readable.
            SheetList empty{};
            return writeSheetList(sheet, &empty);
        }
    case KW_formula:
    case KW_edittext: return writeSheetString(sheet, field->name);
    case KW_text:
    case KW_groupbox: return 0;
    case KW_checkbox:
        if ((r = writeSheetString(sheet, field->name)))
            return r;
        return writeSheetShort(sheet, field->checkState);
    case KW_editvar:
        // readEditVar stops at the first word that is not one of its settings, so all settings go
        // out before the name.
        if ((r = writeKeywordString(sheet, KW_checkexp, field->checkExp)) ||
            (r = writeKeywordString(sheet, KW_checkmsg, field->checkMsg)) ||
            (r = writeKeywordString(sheet, KW_default, field->defaultValue)) ||
            (r = writeFlag(sheet, field->flags & DLGITEM_FORCECONST, KW_forceconst)) ||
            (r = writeKeywordString(sheet, KW_format, field->format)) ||
            (r = writeKeywordString(sheet, KW_formula, field->formula)))
            return r;
        return writeSheetString(sheet, field->name);
    case KW_combobox:
        // `sort` has to stand before the name, the one place where readComboBox looks for it.
        if ((r = writeFlag(sheet, field->flags & DLGITEM_SORT, KW_sort)) || (r = writeSheetString(sheet, field->name)))
            return r;
        return writeSheetString(sheet, field->comboValues);
    case KW_picture: {
        // Without bytes the count is written as 0 whatever byteCount says, because the reader
        // would otherwise wait for data.
        long count = field->picture.bytes ? field->picture.byteCount : 0;
        if ((r = writeSheetLong(sheet, count)))
            return r;
        return count > 0 ? writeSheetBytes(sheet, field->picture.bytes, count) : 0;
    }
    case KW_button:
        if ((r = writeSheetString(sheet, field->name)) || (r = writeSheetString(sheet, field->script)) ||
            (r = writeSheetString(sheet, field->bitmap)))
            return r;
        return writeSheetString(sheet, field->pressedBitmap);
    case KW_dispbm: {
        int count = field->bitmapFiles ? field->bitmapCount : 0;
        if ((r = writeSheetString(sheet, field->name)) || (r = writeSheetShort(sheet, count)))
            return r;
        for (int i = 0; i < count; i++)
            if ((r = writeSheetString(sheet, field->bitmapFiles[i])))
                return r;
        return 0;
    }
    }
    return failed;
}

// Writes `begin` if needed, the kind, the leading text, the rectangle, the alignment, the body,
// and the attributes with `end`. readDialogField reads in just this order.
int writeDialogField(Sheet* sheet, const DlgItem* field)
{
    if (!isFieldKind(field->kind)) {
        showInternalError("Fileio", 6716);
        return reported;
    }
    int r;
    bool begun = fieldHasAttributes(field);
    if (begun && (r = writeSheetKeyword(sheet, KW_begin)))
        return r;
    if ((r = writeSheetKeyword(sheet, field->kind)))
        return r;
    // The leading text goes back to where readDialogField took it from: the name for lists and
    // pictures, the value for the other kinds. For a combo box it is built from comboSelection, so
    // the present selection is saved and not the text once read.
    const char* first = field->value;
    char number[16];
    if (field->kind == KW_list || field->kind == KW_picture) {
        first = field->name;
    } else if (field->kind == KW_combobox) {
        snprintf(number, sizeof number, "%d", field->comboSelection);
        first = number;
    }
    if ((r = writeSheetString(sheet, first)))
        return r;
    for (short n : field->rect)
        if ((r = writeSheetShort(sheet, n)))
            return r;
    if (field->kind == KW_text || field->kind == KW_formula) {
        int alignment = field->alignment;
        // The reader fails a `text` or `formula` field without one of these three words, so any
        // other number, such as the 0 of a new field, is written as `left`.
        if (alignment != KW_left && alignment != KW_right && alignment != KW_center)
            alignment = KW_left;
        if ((r = writeSheetKeyword(sheet, alignment)))
            return r;
    }
    if ((r = writeFieldBody(sheet, field)))
        return r;
    if (begun) {
        if ((r = writeFlag(sheet, field->flags & DLGITEM_NOBORDER, KW_noborder)) ||
            (r = writeFlag(sheet, field->flags & DLGITEM_TRANSPARENT, KW_transparent)))
            return r;
        if (field->kind != KW_button && (r = writeKeywordString(sheet, KW_script, field->script)))
            return r;
        if ((r = writeKeywordString(sheet, KW_tooltip, field->tooltip)))
            return r;
        // 0 is the value a field starts with, so it needs no entry in the file.
        if (field->fontIndex && (r = writeKeywordShort(sheet, KW_fontindex, field->fontIndex)))
            return r;
        if ((r = writeKeywordString(sheet, KW_fontexp, field->fontExp)))
            return r;
        if ((field->flags & DLGITEM_HAS_BGCOLOR) && (r = writeKeywordLong(sheet, KW_bgcolor, (long)field->bgColor)))
            return r;
        if ((r = writeFlag(sheet, field->flags & DLGITEM_STRHORZ, KW_strhorz)) ||
            (r = writeFlag(sheet, field->flags & DLGITEM_STRVERT, KW_strvert)) ||
            (r = writeSheetKeyword(sheet, KW_end)))
            return r;
    }
    return writeSheetNewline(sheet);
}

// Title, width and height stand first without keywords, as readSheetDialog reads them; the rest is
// marked by keywords. `help` is the last setting, and then come the fields in chain order.
int writeSheetDialog(Sheet* sheet, const SheetDialog* d)
{
    int r;
    if ((r = writeSheetKeyword(sheet, KW_dialog)) || (r = writeSheetString(sheet, d->title)) ||
        (r = writeSheetShort(sheet, d->width)) || (r = writeSheetShort(sheet, d->height)) ||
        (r = writeSheetNewline(sheet)) || (r = writeScaledPair(sheet, KW_loc, d->x, d->y)) ||
        (r = writeSheetNewline(sheet)))
        return r;
    if ((r = writeFlag(sheet, d->flags & DIALOG_OPEN, KW_open)))
        return r;
    // A size of 0 or less means that the dialog has no font of its own.
    if (d->font.size > 0 && ((r = writeFont(sheet, d->font, false)) || (r = writeSheetNewline(sheet))))
        return r;
    if (d->fonts && d->fontCount > 0) {
        if ((r = writeKeywordShort(sheet, KW_fontlist, d->fontCount)) || (r = writeSheetNewline(sheet)))
            return r;
        // Each entry has its own `end`, and one more after the loop closes the list; readFontList
        // checks for both.
        for (int i = 0; i < d->fontCount; i++)
            if ((r = writeFont(sheet, d->fonts[i].spec, false)) || (r = writeSheetKeyword(sheet, KW_end)) ||
                (r = writeSheetNewline(sheet)))
                return r;
        if ((r = writeSheetKeyword(sheet, KW_end)) || (r = writeSheetNewline(sheet)))
            return r;
    }
    // Written only if it differs from the size. At 300 by 200 with a minimum of 300 by 150, both
    // numbers go out. When the two sizes are equal, the reader fills the minimum in from width and
    // height.
    if ((d->minWidth != d->width || d->minHeight != d->height) &&
        (r = writeScaledPair(sheet, KW_minsize, d->minWidth, d->minHeight)))
        return r;
    if ((r = writeKeywordString(sheet, KW_menuchar, d->menuChar)) ||
        (r = writeKeywordString(sheet, KW_checkexp, d->checkExp)) ||
        (r = writeKeywordString(sheet, KW_checkmsg, d->checkMsg)) ||
        (r = writeKeywordString(sheet, KW_defcheckexp, d->defCheckExp)) ||
        (r = writeKeywordString(sheet, KW_defcheckmsg, d->defCheckMsg)) ||
        (r = writeKeywordString(sheet, KW_skin, d->skin)) ||
        (r = writeFlag(sheet, d->flags & DIALOG_STRSKINHORZ, KW_strskinhorz)) ||
        (r = writeFlag(sheet, d->flags & DIALOG_STRSKINVERT, KW_strskinvert)) ||
        (r = writeFlag(sheet, d->flags & DIALOG_NOTILESKIN, KW_notileskin)))
        return r;
    // A flag tells whether a colour was set, because 0 is black in a COLORREF and cannot stand for
    // "none".
    if ((d->flags & DIALOG_HAS_BGCOLOR) && (r = writeKeywordLong(sheet, KW_bgcolor, (long)d->bgColor)))
        return r;
    if ((r = writeKeywordString(sheet, KW_help, d->help)) || (r = writeSheetNewline(sheet)))
        return r;
    for (const DlgItem* field = d->items; field; field = field->next)
        if ((r = writeDialogField(sheet, field)))
            return r;
    if ((r = writeSheetKeyword(sheet, KW_end)) || (r = writeSheetNewline(sheet)))
        return r;
    return 0;
}

}   // namespace

// Shared readers --------------------------------------------------------------------------

int readSheetTextLimited(Sheet* sheet, char* dest, int capacity)
{
    char* text = nullptr;
    int r = readSheetText(sheet, &text);
    if (capacity > 0) {
        // One byte is held back for the terminator, and text is only looked at when the read
        // succeeded.
        size_t n = r ? 0 : strnlen(text, (size_t)capacity - 1);
        if (n)
            memcpy(dest, text, n);
        dest[n] = 0;
    }
    free(text);
    return r;
}

namespace {

// Element `wanted` (from 0) of the ';'-separated texts.
bool comboElementAt(const char* values, int wanted, std::string& out)
{
    out.clear();
    if (!values || wanted < 0)
        return false;
    const char* p = values;
    // Each pass steps over one separator. For element 3 of `A;1;B;2` three are passed and `2` is
    // left. Too few separators give false, while an empty element between two of them is valid and
    // gives an empty text.
    for (int element = 0; element < wanted; element++) {
        p = strchr(p, ';');
        if (!p)
            return false;
        p++;
    }
    const char* end = strchr(p, ';');
    out.assign(p, end ? (size_t)(end - p) : strlen(p));
    return true;
}

}   // namespace

bool comboValueAt(const char* values, int index, std::string& out)
{
    // Entries are pairs of text and value, so entry 0 has its value at element 1 and entry 1 at
    // element 3. A negative index becomes -1, which comboElementAt refuses.
    return comboElementAt(values, index < 0 ? -1 : 2 * index + 1, out);
}

bool comboTextAt(const char* values, int index, std::string& out)
{
    // The text is the first half of the pair: entry 1 is element 2.
    return comboElementAt(values, index < 0 ? -1 : 2 * index, out);
}

// Lists --------------------------------------------------------------------------------

int readSheetList(Sheet* sheet, SheetList* list, int dataSheetId)
{
    char name[128];
    int r = readSheetTextLimited(sheet, name, sizeof name);
    if (r) {
        if (r != reported)
            showMessage("%s", "Couldn't read list name");
        return 0;
    }
    // Set as soon as the name is read, so a list whose body fails still counts as in use;
    // writeSheetLists goes by this flag.
    list->flags |= LIST_IN_USE;
    list->sheet = sheet;
    snprintf(list->name, sizeof list->name, "%s", name);
    r = readListBody(sheet, list, dataSheetId);
    if (r == 1) {
        // Filled in only when the block gave no prompt or an empty one. From then on
        // writeSheetList writes it like a prompt from the file.
        if (!list->listPrompt[0])
            strcpy(list->listPrompt, "Total");
        return 1;
    }
    if (r != reported)
        showMessage("Error reading list: %s", list->name);
    return 0;
}

// The name follows `list` directly; the settings carry keywords, and the items come last, before
// `end`.
int writeSheetList(Sheet* sheet, const SheetList* list)
{
    int r;
    if ((r = writeSheetKeyword(sheet, KW_list)) || (r = writeSheetString(sheet, list->name)) ||
        (r = writeKeywordString(sheet, KW_catname, list->categoryName)) ||
        (r = writeFlag(sheet, list->flags & LIST_OPEN, KW_open)))
        return r;
    // The variable is always written with its name, so the total after it reads back.
    if ((r = writeSheetKeyword(sheet, KW_var)) || (r = writeSheetString(sheet, list->variableName)) ||
        (r = writeSheetReal(sheet, list->total)))
        return r;
    if ((r = writeKeywordString(sheet, KW_listprompt, list->listPrompt)) ||
        (r = writeKeywordString(sheet, KW_costprompt, list->costPrompt)) ||
        (r = writeKeywordString(sheet, KW_levelprompt, list->levelPrompt)) ||
        (r = writeKeywordString(sheet, KW_menuchar, list->menuChar)))
        return r;
    // The pitch is written even when it is 0, unlike for dialog fonts.
    if (list->font.size > 0 && ((r = writeFont(sheet, list->font, true)) || (r = writeSheetNewline(sheet))))
        return r;
    // The third number decides whether the list has a location; at 0 all four are left out.
    if (list->location[2] != 0) {
        if ((r = writeSheetKeyword(sheet, KW_loc)))
            return r;
        for (short n : list->location)
            if ((r = writeSheetShort(sheet, n)))
                return r;
        if ((r = writeSheetNewline(sheet)))
            return r;
    }
    if (list->maxItems && (r = writeKeywordShort(sheet, KW_maxitems, list->maxItems)))
        return r;
    // The reverse of the `editdlg` case in readListBody. 0 is what a list without the setting has,
    // so it is not written.
    int editDlg = (int)((list->flags >> LIST_EDITDLG_SHIFT) & 7);
    if ((r = writeFlag(sheet, list->flags & LIST_NOPREREQ, KW_noprereq)) ||
        (r = writeKeywordString(sheet, KW_checkexp, list->checkExp)) ||
        (r = writeKeywordString(sheet, KW_checkmsg, list->checkMsg)) ||
        (r = writeKeywordString(sheet, KW_defcheckmsg, list->defCheckMsg)) ||
        (r = writeKeywordString(sheet, KW_listheader, list->listHeader)) ||
        (editDlg && (r = writeKeywordShort(sheet, KW_editdlg, editDlg))) ||
        (r = writeKeywordString(sheet, KW_format, list->format)) ||
        (r = writeKeywordString(sheet, KW_changeexp, list->changeExp)))
        return r;
    if (list->altFormats) {
        for (int i = 0; i < list->altFormats->count(); i++) {
            // All three texts go out for each format, as readAltFormat reads them by position.
            const AltFormat& f = list->altFormats->at(i);
            if ((r = writeSheetKeyword(sheet, KW_altformat)) || (r = writeSheetString(sheet, f.name)) ||
                (r = writeSheetString(sheet, f.header)) || (r = writeSheetString(sheet, f.format)))
                return r;
        }
    }
    if ((r = writeKeywordString(sheet, KW_help, list->help)) ||
        (r = writeKeywordString(sheet, KW_datafile, list->dataFile)))
        return r;
    for (const Item* item = list->items; item; item = item->next)
        if ((r = writeItem(sheet, item)))
            return r;
    if ((r = writeSheetNewline(sheet)) || (r = writeSheetKeyword(sheet, KW_end)) || (r = writeSheetNewline(sheet)))
        return r;
    return 0;
}

int writeSheetLists(Sheet* sheet)
{
    // Bounded by both the count and the size of the table. Slots not in use are passed over, and
    // the first write error ends the loop.
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++) {
        if (!(sheet->lists[i].flags & LIST_IN_USE))
            continue;
        if (int r = writeSheetList(sheet, &sheet->lists[i]))
            return r;
    }
    return 0;
}

// Dialogs ------------------------------------------------------------------------------

int readDialogField(Sheet* sheet, SheetDialog* dialog, int keyword)
{
    // `begin` comes before the real field kind, so the next word replaces it. The flag is kept
    // because only such a field has attributes and an `end` after its body.
    bool begun = keyword == KW_begin;
    if (begun) {
        char buffer[128];
        buffer[0] = 0;
        keyword = readSheetKeyword(sheet, buffer, sizeof buffer);
    }
    if (keyword == reported)
        return reported;
    if (!isFieldKind(keyword)) {
        showMessage("Unexpected keyword: %d", keyword);
        return failed;
    }
    auto* field = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
    if (!field) {
        showOutOfMemory();
        return reported;
    }
    field->kind = keyword;
    // The block is zeroed, so parts that the file does not mention stay null or 0.
    field->dialog = dialog;
    char* first = nullptr;
    int r = readSheetText(sheet, &first);
    if (!r) {
        // Lists and pictures lead with a name, the other kinds with a value. Their bodies rely on
        // that: a combo box parses its selection from the value.
        if (keyword == KW_list || keyword == KW_picture)
            field->name = first;
        else
            field->value = first;
        r = readX(sheet, &field->rect[0]);
    } else {
        free(first);
    }
    if (!r && !(r = readY(sheet, &field->rect[1])) && !(r = readX(sheet, &field->rect[2])))
        r = readY(sheet, &field->rect[3]);
    // Only these two kinds carry an alignment word, and for them it is required.
    if (!r && (keyword == KW_text || keyword == KW_formula)) {
        char buffer[128];
        buffer[0] = 0;
        int alignment = readSheetKeyword(sheet, buffer, sizeof buffer);
        if (alignment == KW_left || alignment == KW_right || alignment == KW_center)
            field->alignment = alignment;
        else
            r = alignment == reported ? reported : failed;
    }
    if (!r)
        r = readFieldBody(sheet, field);
    if (!r && begun)
        r = readFieldAttributes(sheet, field);
    // The field is not yet in the dialog's chain, so it has to be freed here. Other codes, such as
    // -7, become `failed`, and readSheetDialog then shows its message.
    if (r) {
        freeDlgItemList(sheet, field);
        return r == reported ? reported : failed;
    }
    // Appended at the tail and only when complete, so the chain keeps the order of the file.
    appendListNode(&dialog->items, field);
    return 0;
}

int readSheetDialog(Sheet* sheet)
{
    if (sheet->dialogCount >= maxSheetDialogs) {
        showMessage("%s", "Too many dialogs!");
        return 0;
    }
    // The slot is taken before anything is read, so it stays counted and marked in use after a
    // failed read too.
    SheetDialog* dialog = &sheet->dialogs[sheet->dialogCount++];
    dialog->flags |= DIALOG_IN_USE;
    dialog->sheet = sheet;
    char token[128] = "";
    int r = readSheetTextLimited(sheet, dialog->title, sizeof dialog->title);
    if (!r && !(r = readX(sheet, &dialog->width)))
        r = readY(sheet, &dialog->height);
    if (!r)
        r = readDialogBody(sheet, dialog, token, sizeof token);
    if (r == 1) {
        // 0 means that `minsize` was absent or gave no number for this side. Each side is filled
        // in separately, so a minimum of 0 by 150 keeps the 150 and takes the full width.
        if (dialog->minWidth == 0)
            dialog->minWidth = dialog->width;
        if (dialog->minHeight == 0)
            dialog->minHeight = dialog->height;
        return 1;
    }
    if (r != reported)
        showMessage("Error reading dialog definition %s (%s)", dialog->title, token);
    return 0;
}

int writeSheetDialogs(Sheet* sheet)
{
    // Works as writeSheetLists does: unused slots are skipped and the first error is returned.
    for (int i = 0; i < sheet->dialogCount && i < maxSheetDialogs; i++) {
        if (!(sheet->dialogs[i].flags & DIALOG_IN_USE))
            continue;
        if (int r = writeSheetDialog(sheet, &sheet->dialogs[i]))
            return r;
    }
    return 0;
}
