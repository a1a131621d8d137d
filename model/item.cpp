/*
 * Reads and writes the items of a sheet, with their nested sublists and options, as keyword-led
 * tokens, and packs small numbers into the items' flag words. Reading goes from readItemAt to
 * readItemAttributes, which calls readItemAt again for a sublist's members and readOptionBlock for
 * options; each level leaves the first keyword it does not know to its caller. An item is linked
 * into its chain after it has been read whole, so a failed new one can simply be freed. The
 * writers produce the same grammar and leave out values that a fresh item already has. A new
 * attribute therefore needs a place both in the reader and in writeItem or writeOptionLeaf.
 */
#include "model/item.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "model/gamesystem.h"
#include "model/hooks.h"
#include "model/itemcopy.h"
#include "model/itemdata.h"
#include "model/keywords.h"
#include "model/ownedtext.h"
#include "model/tokenfile.h"
#include "services/lists.h"
#include "services/messages.h"

// Flags and records ----------------------------------------------------------------------

bool isOptionKind(int kind)
{
    // readOptionBlock and writeOptionLeaf both refuse a kind that is not listed here, so a new
    // kind must be added before it can be stored.
    switch (kind) {
    case OPT_ADJ:
    case OPT_TEXT:
    case OPT_EXP:
    case OPT_FRAC:
    case OPT_MULT:
    case OPT_ADD:
    case OPT_PERCENT:
    case OPT_AUXCOST:
    case OPT_ADJDISTLEVEL:
    case OPT_ADJDISTCOST: return true;
    }
    return false;
}

// These kinds carry name, expression and value in their fixed part; the others have name and
// value. Reader and writer both ask here, because a disagreement would shift every token after the
// option.
bool isThreeTextOption(int kind)
{
    return kind == OPT_ADJ || kind == OPT_AUXCOST || kind == OPT_ADJDISTLEVEL || kind == OPT_ADJDISTCOST;
}

// The weight is a signed number in nine bits. Stored values from 256 up stand for negatives: 509
// gives 509 - 512 = -3, while 255 stays 255.
int itemRandWeight(const Item* item)
{
    int v = (int)((item->flags1 >> ITEM_RAND_SHIFT) & 0x1FF);
    return v >= 256 ? v - 512 : v;
}

// Three bits, so 0 to 7 fit; a larger value is cut to its low bits (9 is stored as 1) and cannot
// spill into neighbouring flags.
void setItemEditDlg(Item* item, int value)
{
    item->flags1 = (item->flags1 & ~(7u << ITEM_EDITDLG_SHIFT)) | (((DWORD)value & 7u) << ITEM_EDITDLG_SHIFT);
}

// Four bits, so 0 to 15 fit; the old value is cleared first because the new one is merged in with
// an or.
void setItemSortType(Item* item, int value)
{
    item->flags1 = (item->flags1 & ~(15u << ITEM_SORT_SHIFT)) | (((DWORD)value & 15u) << ITEM_SORT_SHIFT);
}

// The same four-bit packing as the sort type, but in flags2.
void setItemPriority(Item* item, int value)
{
    item->flags2 = (item->flags2 & ~(15u << ITEM2_PRIORITY_SHIFT)) | (((DWORD)value & 15u) << ITEM2_PRIORITY_SHIFT);
}

// Holds -256 to 255. The mask keeps the low nine bits of a negative value, so -3 is stored as 509
// and itemRandWeight turns it back. Outside the range the value changes: 300 would be read as
// -212.
void setItemRandWeight(Item* item, int value)
{
    item->flags1 = (item->flags1 & ~(0x1FFu << ITEM_RAND_SHIFT)) | (((DWORD)value & 0x1FFu) << ITEM_RAND_SHIFT);
}

// Raised by one on each renewal. It is unsigned and wraps to 0, so a remembered number can be
// compared for equality but not for order.
unsigned countedTotalEpoch = 0;

void renewCountedTotals() { countedTotalEpoch++; }

Item* newItem(int kind)
{
    // calloc leaves every text and link null and every flag clear, which the readers and writers
    // take as "not given". No constructor runs, so Item must remain plain data.
    auto* item = static_cast<Item*>(calloc(1, sizeof(Item)));
    if (item) {
        item->kind = kind;
        // The fields whose neutral value is not zero: a multiplier that changes nothing and a row
        // that no real row can equal.
        item->optionMultiplier = 1.0;
        item->row = -1;
    }
    return item;
}

// All zero, or null when memory runs out. The kind stays 0 until readOptionBlock has checked and
// set it.
OptionLeaf* newOptionLeaf() { return static_cast<OptionLeaf*>(calloc(1, sizeof(OptionLeaf))); }

int screenPixelsPerInchX()
{
    // Asked of the screen once and kept, since sized items need it again and again; a later change
    // of resolution is not noticed. Without a screen context, or with a useless answer, 96 stands
    // in.
    static int ppi = 0;
    if (!ppi) {
        HDC dc = GetDC(nullptr);
        ppi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
        if (dc)
            ReleaseDC(nullptr, dc);
        if (ppi <= 0)
            ppi = 96;
    }
    return ppi;
}

int screenPixelsPerInchY()
{
    // Kept apart from the horizontal value because the two may differ; item heights are scaled
    // with this one.
    static int ppi = 0;
    if (!ppi) {
        HDC dc = GetDC(nullptr);
        ppi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
        if (dc)
            ReleaseDC(nullptr, dc);
        if (ppi <= 0)
            ppi = 96;
    }
    return ppi;
}

namespace {

// readAppendedString giving 0 or the token layer's code.
int appendString(Sheet* sheet, char** slot, const char* separator)
{
    char* added = nullptr;
    int r = readSheetText(sheet, &added);
    if (r)
        return r;
    // Nothing to join: the slot takes over the text just read, after an empty but allocated text
    // in it is released.
    if (isEmptyText(*slot)) {
        if (*slot)
            free(*slot);
        *slot = added;
        return 0;
    }
    std::string joined = *slot;
    size_t sepLength = strlen(separator);
    // The separator is added unless the old text already ends with it: "a" and "b" give "a;b", and
    // so do "a;" and "b". Appending an empty text to "a" leaves "a;".
    if (joined.size() < sepLength || joined.compare(joined.size() - sepLength, sepLength, separator) != 0)
        joined += separator;
    joined += added;
    free(added);
    // The slot is replaced only once the copy exists, so when memory runs out (-7) the old text is
    // still whole and still owned by the slot.
    char* text = strdup(joined.c_str());
    if (!text)
        return -7;
    free(*slot);
    *slot = text;
    return 0;
}

}   // namespace

int readAppendedString(Sheet* sheet, char** slot, const char* separator)
{
    // Turns the meaning round: the inner function gives 0 for success, callers of this one get 1.
    return appendString(sheet, slot, separator) == 0;
}

namespace {

// Result of the block readers below: 1 read; 0 failed, already reported; negative: a
// token-layer error code not yet reported.
constexpr int reported = 0;
// Far deeper than any game system's data, and shallow enough for every recursive walk.
constexpr int kMaxSublistDepth = 200;

char* Item::*replacedText(int keyword)
{
    // Maps a keyword to the member that receives its text, so that one line in readItemAttributes
    // serves them all. The categories, automatic items and adjustments are absent because repeated
    // ones are joined there instead of going through this table.
    switch (keyword) {
    case KW_original: return &Item::original;
    case KW_origcat: return &Item::origCat;
    case KW_class: return &Item::className;
    case KW_lookuparray: return &Item::lookupArray;
    case KW_dispexp: return &Item::dispExp;
    case KW_script: return &Item::script;
    case KW_format: return &Item::format;
    case KW_sformat: return &Item::sformat;
    case KW_varname: return &Item::varName;
    case KW_checkexp: return &Item::checkExp;
    case KW_checkmsg: return &Item::checkMsg;
    case KW_level: return &Item::level;
    case KW_default: return &Item::defaultValue;
    case KW_defFormula: return &Item::defFormula;
    case KW_formula: return &Item::formula;
    case KW_totalcostformula: return &Item::totalCostFormula;
    case KW_notes: return &Item::notes;
    case KW_alias: return &Item::alias;
    case KW_prereq: return &Item::prereq;
    }
    return nullptr;
}

// Flags without a value: the word and the bit.
struct FlagKeyword {
    int keyword;
    bool second;   // in flags2
    DWORD bit;
};
// A row here is all the reader needs for a new flag, but writeItem must also write it or the flag
// is lost on saving. The lookup below keeps row numbers in a byte, which limits the table to 255
// rows.
constexpr FlagKeyword itemFlagKeywords[] = {
    {KW_autoadded, false, ITEM_AUTOADDED},
    {KW_dontmarkauto, false, ITEM_DONTMARKAUTO},
    {KW_generic, false, ITEM_GENERIC},
    {KW_scriptedit, false, ITEM_SCRIPTEDIT},
    {KW_addaslist, false, ITEM_ADDASLIST},
    {KW_autochargecost, false, ITEM_AUTOCHARGECOST},
    {KW_uniquevar, false, ITEM_UNIQUEVAR},
    {KW_keepcost, false, ITEM_KEEPCOST},
    {KW_inheritopts, false, ITEM_INHERITOPTS},
    {KW_setlistcost, false, ITEM_SETLISTCOST},
    {KW_childcostsseparate, true, ITEM2_CHILDCOSTSSEPARATE},
    {KW_addwholelist, true, ITEM2_ADDWHOLELIST},
    {KW_deleteauto, true, ITEM2_DELETEAUTO},
    {KW_noautodup, true, ITEM2_NOAUTODUP},
    {KW_usedefvarname, true, ITEM2_USEDEFVARNAME},
    {KW_defbased, true, ITEM2_DEFBASED},
    {KW_defbaseable, true, ITEM2_DEFBASEABLE},
    {KW_noviolation, true, ITEM2_NOVIOLATION},
    {KW_dupexpected, true, ITEM2_DUPEXPECTED},
    {KW_see, true, ITEM2_SEE},
    {KW_checkoninsert, true, ITEM2_CHECKONINSERT},
    {KW_nocheckoninsert, true, ITEM2_NOCHECKONINSERT},
    {KW_noadj, true, ITEM2_NOADJ},
    {KW_noprereq, true, ITEM2_NOPREREQ},
    {KW_disallowsat, true, ITEM2_DISALLOWSAT},
};

// 1 + the row of itemFlagKeywords of each keyword identifier, 0 for none: most keywords
// of an item are looked up here.
constexpr auto itemFlagRows = [] {
    // Computed while compiling, so a keyword beyond maxKeywordId stops the build instead of
    // writing outside the array. Rows are stored one higher to leave 0 for "no flag": the first
    // row is kept as 1. If a keyword stood twice, its first row would count.
    std::array<unsigned char, maxKeywordId + 1> rows{};
    for (size_t i = 0; i < std::size(itemFlagKeywords); i++)
        if (!rows[itemFlagKeywords[i].keyword])
            rows[itemFlagKeywords[i].keyword] = (unsigned char)(i + 1);
    return rows;
}();

const FlagKeyword* findItemFlag(int keyword)
{
    // The range is tested first because readItemAttributes passes on whatever readSheetKeyword
    // returned, negative error codes included.
    if (keyword < 0 || keyword > maxKeywordId || !itemFlagRows[keyword])
        return nullptr;
    return &itemFlagKeywords[itemFlagRows[keyword] - 1];
}

char* OptionLeaf::*optionAttributeText(int keyword)
{
    // The texts allowed between begin and end. The expression is among them for kinds that have no
    // place for it in their fixed part.
    switch (keyword) {
    case KW_cat: return &OptionLeaf::cat;
    case KW_checkexp: return &OptionLeaf::checkExp;
    case KW_exp: return &OptionLeaf::exp;
    case KW_original: return &OptionLeaf::original;
    case KW_itemref: return &OptionLeaf::itemRef;
    case KW_itemrefcat: return &OptionLeaf::itemRefCat;
    case KW_dispexp: return &OptionLeaf::dispExp;
    case KW_alias: return &OptionLeaf::alias;
    case KW_qual: return &OptionLeaf::qual;
    case KW_selitem: return &OptionLeaf::selItem;
    }
    return nullptr;
}

DWORD optionFlag(int keyword)
{
    // A zero result doubles as "not a flag", which the caller relies on to reject unknown words.
    switch (keyword) {
    case KW_noprint: return OPT_NOPRINT;
    case KW_noedit: return OPT_NOEDIT;
    case KW_keepold: return OPT_KEEPOLD;
    case KW_usemsg: return OPT_USEMSG;
    case KW_noinherit: return OPT_NOINHERIT;
    }
    return 0;
}

// option -> [begin] kind name [exp] value [attribute... end]
int readOptionBlock(Sheet* sheet, int keyword, OptionLeaf* option, int dataSheetId)
{
    char buffer[128];
    buffer[0] = 0;
    bool begin = keyword == KW_begin;
    if (begin) {
        keyword = readSheetKeyword(sheet, buffer, sizeof buffer);
        // Code -8 marks a failure whose message has been shown, so here and below it becomes the
        // reported result without a second message.
        if (keyword == -8)
            return reported;
        if (keyword < 0) {
            showMessage("Unrecognized keyword for option: %s (line %d)", buffer, sheetLineNumber(sheet));
            return reported;
        }
    }
    // A negative code from the caller also ends here, since no option kind is negative.
    if (!isOptionKind(keyword)) {
        showMessage("Unknown option (%s) in item (%d, line %d)", sheetTokenText(keyword, buffer), keyword,
                    sheetLineNumber(sheet));
        return reported;
    }
    option->kind = keyword;
    option->dataSheetId = dataSheetId;
    int r;
    // The order of the tests is the order in the file, and the first failure stops the chain. An
    // OPT_ADJ option reads name, exp, value; an OPT_TEXT option reads name, value.
    if ((r = readSheetText(sheet, &option->name)) ||
        (isThreeTextOption(keyword) && (r = readSheetText(sheet, &option->exp))) ||
        (r = readSheetText(sheet, &option->value)))
        return r == -8 ? reported : r;
    // The limit counts the terminator: a value of maxOptionValue - 1 characters is the longest
    // accepted. A longer one fails the whole item, not just this option.
    if (strlen(option->value) >= (size_t)maxOptionValue) {
        showMessage("Option value too long (%s)", option->name);
        return reported;
    }
    // The short form has no end word, so reading on would swallow the next option.
    if (!begin)
        return 1;
    for (;;) {
        buffer[0] = 0;
        int kw = readSheetKeyword(sheet, buffer, sizeof buffer);
        if (kw == KW_end)
            return 1;
        if (kw == -6) {
            showMessageBox(nullptr, "Read Error", MB_ICONSTOP, "Bad keyword: %s (line %d)", buffer,
                           sheetLineNumber(sheet));
            return reported;
        }
        if (kw < 0)
            return kw == -8 ? reported : kw;
        if (auto text = optionAttributeText(kw)) {
            if ((r = readSheetText(sheet, &(option->*text))))
                return r == -8 ? reported : r;
        } else if (kw == KW_editdlg) {
            short n = 0;
            r = readSheetShort(sheet, &n);
            if (r)
                return r == -8 ? reported : r;
            // The number is cut to three bits and replaces an earlier one, as setItemEditDlg does
            // for items.
            option->flags = (option->flags & ~(7u << OPT_EDITDLG_SHIFT)) | (((DWORD)n & 7u) << OPT_EDITDLG_SHIFT);
        } else if (DWORD flag = optionFlag(kw)) {
            option->flags |= flag;
        } else {
            // An unknown word is an error here, whereas in an item it ends the attributes: the end
            // keyword closes this block, so nothing else may follow.
            showMessageBox(nullptr, "Read Error", MB_ICONSTOP, "Unexpected keyword: %d (%s)", kw,
                           sheetTokenText(kw, buffer));
            return reported;
        }
    }
}

Item* findSublistNamed(Item* chain, const char* name)
{
    // Looks at this chain alone, not inside its sublists, and ignores case. An ordinary item of
    // the same name does not match.
    for (Item* item = chain; item; item = item->next)
        if (item->kind == ITEM_SUBLIST && item->name && lstrcmpiA(item->name, name) == 0)
            return item;
    return nullptr;
}

// The attributes of one item, up to the first keyword that is none. 1, or 0 reported,
// or a negative token error.
int readItemAttributes(Sheet* sheet, int* keyword, char* buffer, int capacity, Item* item, SheetList* list, int depth,
                       Category* category, int merge, int dataSheetId)
{
    for (;;) {
        buffer[0] = 0;
        // The caller's keyword is kept up to date because the loop finds an item's end by reading
        // one keyword too far. A negative code is no attribute either: it ends the item as read
        // and is left for the caller to judge.
        int kw = readSheetKeyword(sheet, buffer, capacity);
        *keyword = kw;
        if (auto text = replacedText(kw)) {
            if (int r = readSheetText(sheet, &(item->*text)))
                return r;
            continue;
        }
        if (const FlagKeyword* flag = findItemFlag(kw)) {
            (flag->second ? item->flags2 : item->flags1) |= flag->bit;
            continue;
        }
        int r = 0;
        short n = 0;
        switch (kw) {
        case KW_cat:
        case KW_autoitems:
            // Repeated keywords add up: cat "A" followed by cat "B" leaves "A;B".
            if ((r = appendString(sheet, kw == KW_cat ? &item->cat : &item->autoItems, ";")))
                return r;
            break;
        case KW_adj:
            if ((r = appendString(sheet, &item->adj, ";")))
                return r;
            // An adjustment that is still empty after joining is released, not kept as an empty
            // text.
            if (isEmptyText(item->adj))
                freeText(item->adj);
            break;
        case KW_cost:
            if ((r = readSheetReal(sheet, &item->cost)))
                return r;
            // A cost without a total stands for both: cost 5 alone gives total 5. A total read
            // earlier is kept unless it is 0, and one read later replaces this.
            if (item->totalCost == 0.0)
                item->totalCost = item->cost;
            break;
        case KW_totalcost:
            if ((r = readSheetReal(sheet, &item->totalCost)))
                return r;
            break;
        case KW_dsid: {
            char word[64];
            if ((r = readSheetWord(sheet, word, sizeof word)))
                return r;
            // A fixed field padded with zeros and cut to its size; when the word fills it there is
            // no terminator, so it must not be used as a C string.
            memset(item->dsid, 0, sizeof item->dsid);
            memcpy(item->dsid, word, strnlen(word, sizeof item->dsid));
            break;
        }
        case KW_autoid: {
            long id = 0;
            if ((r = readSheetLong(sheet, &id)))
                return r;
            item->autoId = (int)id;
            // Keeps the next number above every number read, so that new items do not repeat one:
            // reading 7 while the next is 5 makes it 8.
            if (sheet->nextAutoId <= item->autoId)
                sheet->nextAutoId = item->autoId + 1;
            break;
        }
        case KW_autoparent: {
            long id = 0;
            if ((r = readSheetLong(sheet, &id)))
                return r;
            item->autoParent = (int)id;
            break;
        }
        case KW_size:
            // Width comes before height, as writeItem puts them. Each is read with the sheet's and
            // this screen's pixels per inch for its direction, so the item keeps its size on
            // another screen.
            if ((r = readScaledShort(sheet, &item->width, sheet->pixInX, screenPixelsPerInchX())) ||
                (r = readScaledShort(sheet, &item->height, sheet->pixInY, screenPixelsPerInchY())))
                return r;
            break;
        case KW_usedefault:
        case KW_intotal:
        case KW_editdlg:
        case KW_sort:
        case KW_priority:
        case KW_rand:
        case KW_desiredLevel:
            if ((r = readSheetShort(sheet, &n)))
                return r;
            // Two of these numbers are really switches. The default flag follows the lowest bit of
            // its number; for intotal the sense is reversed, 0 setting the excluded flag and
            // anything else clearing it.
            if (kw == KW_usedefault)
                item->flags1 = (n & 1) ? item->flags1 | ITEM_USEDEFAULT : item->flags1 & ~ITEM_USEDEFAULT;
            else if (kw == KW_intotal)
                item->flags1 = n == 0 ? item->flags1 | ITEM_EXCLUDED : item->flags1 & ~ITEM_EXCLUDED;
            else if (kw == KW_editdlg)
                setItemEditDlg(item, n);
            else if (kw == KW_sort)
                setItemSortType(item, n);
            else if (kw == KW_priority)
                setItemPriority(item, n);
            else if (kw == KW_rand)
                setItemRandWeight(item, n);
            break;
        case KW_open:
            // Accepted but ignored on an ordinary item, which has nothing to open.
            if (item->kind == ITEM_SUBLIST)
                item->flags1 |= ITEM_OPEN;
            break;
        case KW_altformat: {
            char* name = nullptr;
            char* header = nullptr;
            char* format = nullptr;
            // The three texts are read into locals first, so a failure half way can free what has
            // arrived; those not reached are null, which free accepts.
            r = readSheetText(sheet, &name);
            if (!r)
                r = readSheetText(sheet, &header);
            if (!r)
                r = readSheetText(sheet, &format);
            if (r) {
                free(name);
                free(header);
                free(format);
                return r;
            }
            // Made with the first alternative format, so most items carry just a null pointer. The
            // nothrow form gives null instead of an exception when memory runs out.
            if (!item->altFormats)
                item->altFormats = new (std::nothrow) AltFormatList();
            // With no list to take the texts they are released here, and the test below then
            // reports the failure.
            if (!item->altFormats) {
                free(name);
                free(header);
                free(format);
            }
            if (!item->altFormats || !item->altFormats->add(name, header, format)) {
                showMessage("Unable to altformat at line %d", sheetLineNumber(sheet));
                return reported;
            }
            break;
        }
        case KW_memlist: {
            // Members on an ordinary item are refused as a bad keyword.
            if (item->kind != ITEM_SUBLIST)
                return -6;
            // Every walk over a list recurses into its sublists; a file nesting them
            // without end would overflow the stack of the first one.
            if (depth + 1 >= kMaxSublistDepth) {
                showMessage("Sublists are nested more than %d levels deep (line %d).", kMaxSublistDepth,
                            sheetLineNumber(sheet));
                return reported;
            }
            int child = readSheetKeyword(sheet, buffer, capacity);
            // Remembers the end of the chain between members, so a long list is not walked again
            // for each one. In a merged sublist the first append goes past the members already
            // there.
            ItemChainEnd children(&item->firstChild);
            while (child != KW_end) {
                if (child == KW_textline) {
                    child = readSheetKeyword(sheet, buffer, capacity);
                    continue;
                }
                if (child < 0)
                    return child == -8 ? reported : child;
                // No keyword is read here, because readItemAt leaves in child the one that follows
                // the member. A failure has already been reported by then.
                if (!readItemAt(sheet, &child, buffer, capacity, item, list, depth + 1, category, children, merge,
                                dataSheetId, nullptr))
                    return reported;
            }
            break;
        }
        case KW_opt: {
            int kwOpt = readSheetKeyword(sheet, buffer, capacity);
            while (kwOpt != KW_end && kwOpt != -1) {
                if (kwOpt == KW_textline) {
                    kwOpt = readSheetKeyword(sheet, buffer, capacity);
                    continue;
                }
                if (kwOpt == -8)
                    return reported;
                OptionLeaf* option = newOptionLeaf();
                if (!option)
                    return -7;
                // Until it is appended the option belongs to this loop and must be freed here;
                // afterwards it goes with the item.
                int got = readOptionBlock(sheet, kwOpt, option, dataSheetId);
                if (got != 1) {
                    freeOptionLeaf(option);
                    return got;
                }
                appendListNode(&item->options, option);
                kwOpt = readSheetKeyword(sheet, buffer, capacity);
            }
            // Done after the last option is in, since the costs depend on all of them. In a file
            // from writeItem the cost and total follow the options, so a saved total is read after
            // this and replaces the computed one.
            if (sheet->kind == FILE_CHARSHEET) {
                modelHooks.computeItemCosts(item);
            }
            break;
        }
        case KW_comment: {
            char* dropped = nullptr;
            r = readSheetText(sheet, &dropped);
            // Freed before the result is tested, so a failed read leaks nothing.
            free(dropped);
            if (r)
                return r;
            break;
        }
        case KW_colwidth: {
            if ((r = readSheetShort(sheet, &n)))
                return r;
            // The widths are not kept, but they must be consumed or the first would be taken for
            // the next keyword. A count of 0 or less reads none.
            for (int i = 0; i < n; i++) {
                short width;
                if ((r = readSheetShort(sheet, &width)))
                    return r;
            }
            break;
        }
        case KW_textline: break;
        default: return 1;   // not an item attribute: the caller's
        }
    }
}

}   // namespace

int readOptionLeaf(Sheet* sheet, int keyword, OptionLeaf* option, int dataSheetId)
{
    // A failure leaves the option, perhaps partly filled, with the caller, who still has to free
    // it.
    return readOptionBlock(sheet, keyword, option, dataSheetId) == 1;
}

void ItemChainEnd::append(Item* item)
{
    // last is the address of the link to fill, not of an item, so an empty chain needs no special
    // case. It is found from the head on first use.
    if (!last) {
        last = head;
        count = 0;
    }
    // Also steps over items that others have added since the last call. The item whose link is
    // remembered must not be freed while this object is in use.
    while (*last) {
        last = &(*last)->next;
        count++;
    }
    item->next = nullptr;
    // Positions count from 0: after three existing items the new one gets 3 and the count becomes
    // 4.
    item->position = count;
    *last = item;
    last = &item->next;
    count++;
}

int readItem(Sheet* sheet, int* keyword, char* buffer, int capacity, Item* parent, SheetList* list, int depth,
             Category* category, Item** chain, int merge, int dataSheetId, Item** lastItem)
{
    // The end is forgotten on return, so every call walks the chain from its head. A loop reading
    // many items should keep one ItemChainEnd and call readItemAt.
    ItemChainEnd end(chain);
    return readItemAt(sheet, keyword, buffer, capacity, parent, list, depth, category, end, merge, dataSheetId,
                      lastItem);
}

int readItemAt(Sheet* sheet, int* keyword, char* buffer, int capacity, Item* parent, SheetList* list, int depth,
               Category* category, ItemChainEnd& chain, int merge, int dataSheetId, Item** lastItem)
{
    int kw = *keyword;
    // Comments before an item are skipped here, and the keyword after them replaces the caller's.
    while (kw == KW_comment) {
        char* dropped = nullptr;
        int r = readSheetText(sheet, &dropped);
        free(dropped);
        if (r) {
            if (r != -8)
                showMessage("Error reading list: %s (line %d)", sheetTokenText(kw, buffer), sheetLineNumber(sheet));
            return 0;
        }
        buffer[0] = 0;
        kw = readSheetKeyword(sheet, buffer, capacity);
        *keyword = kw;
    }
    // The other form of item data is handed over entirely; lastItem is not touched on this path.
    if (kw == KW_idata)
        return readItemData(sheet, keyword, buffer, capacity, list, category, dataSheetId);
    if (kw != KW_item && kw != KW_sublist) {
        if (kw != -8)
            showMessage("Unexpected token: %s (line %d)", sheetTokenText(kw, buffer), sheetLineNumber(sheet));
        return 0;
    }

    Item* item = nullptr;
    // Tells a fresh item from a merged sublist below: only a fresh one is filled in, linked at the
    // end, or freed on failure.
    bool isNew = true;
    int result;
    if (kw == KW_item) {
        item = newItem(ITEM_ORDINARY);
        // The token layer's 0 for success becomes 1 from here on, so that 0 can mean "already
        // reported" as in the block readers.
        result = !item ? -7 : readSheetText(sheet, &item->name);
        if (result == 0)
            result = 1;
    } else {
        // The name goes into a local buffer because a merge must look it up before it is known
        // whether a new sublist is needed.
        char name[128];
        result = readSheetWord(sheet, name, sizeof name);
        if (result == 0) {
            // When merging, a sublist of this name in the same chain is continued: attributes are
            // read over its own and members are added after those it has.
            Item* existing = merge ? findSublistNamed(*chain.head, name) : nullptr;
            if (existing) {
                item = existing;
                isNew = false;
                result = 1;
            } else {
                item = newItem(ITEM_SUBLIST);
                result = !item ? -7 : (item->name = strdup(name)) ? 1 : -7;
            }
        }
    }
    // A merged sublist keeps its parent, list, depth and data sheet.
    if (item && isNew) {
        item->parent = parent;
        item->sheet = sheet->symbols ? sheet : nullptr;
        item->dataSheetId = dataSheetId;
        // An item inside a sublist belongs to its parent's chain, not to the list.
        item->list = parent ? nullptr : list;
        item->depth = depth;
    }
    if (result == 1)
        result = readItemAttributes(sheet, keyword, buffer, capacity, item, list, depth, category, merge, dataSheetId);
    // A new item is in no chain yet, so freeing it undoes the read, members and options included.
    // It may be null here if its name or memory failed. A merged sublist stays in place with
    // whatever was read into it.
    if (result != 1) {
        if (isNew)
            freeItem(item, 1);
        if (result != reported && result != -8)
            showMessage("Error reading list: %s (line %d)", sheetTokenText(*keyword, buffer), sheetLineNumber(sheet));
        return 0;
    }
    // Linked last, so the chain never holds a half-read new item.
    if (isNew)
        chain.append(item);
    if (lastItem)
        *lastItem = item;
    return 1;
}

// Writing --------------------------------------------------------------------------------

namespace {

// A clear flag writes nothing and counts as success, which lets these calls stand in one chain
// that stops at the first error.
int writeFlag(Sheet* sheet, bool set, int keyword) { return set ? writeSheetKeyword(sheet, keyword) : 0; }

int writeKeywordLong(Sheet* sheet, int keyword, long value)
{
    int r = writeSheetKeyword(sheet, keyword);
    return r ? r : writeSheetLong(sheet, value);
}

}   // namespace

int writeOptionLeaf(Sheet* sheet, const OptionLeaf* option)
{
    bool three = isThreeTextOption(option->kind);
    // Refused before anything is written, since the reader would reject the kind.
    if (!isOptionKind(option->kind)) {
        showInternalError("Fileio", 7050);
        return -1;
    }
    // The begin and end words are written when something goes beyond the fixed part. In a
    // three-text option the expression belongs to that part and does not count: an OPT_ADJ with
    // just name, exp and value stays short, while an OPT_TEXT with an expression needs the block.
    bool begin = (!three && !isEmptyText(option->exp)) || !isEmptyText(option->checkExp) ||
                 !isEmptyText(option->itemRef) || !isEmptyText(option->itemRefCat) || !isEmptyText(option->dispExp) ||
                 !isEmptyText(option->alias) || !isEmptyText(option->cat) || !isEmptyText(option->qual) ||
                 !isEmptyText(option->selItem) || !isEmptyText(option->original) || (option->flags & OPT_COPIED_FLAGS);
    int r = 0;
    if (begin)
        r = writeSheetKeyword(sheet, KW_begin);
    if (!r)
        r = writeSheetKeyword(sheet, option->kind);
    if (!r)
        r = writeSheetString(sheet, option->name);
    if (!r && three)
        r = writeSheetString(sheet, option->exp);
    if (!r)
        r = writeSheetString(sheet, option->value);
    if (r || !begin)
        return r;
    // For a three-text option exp is passed as null because it already stands between name and
    // value.
    const std::pair<int, const char*> texts[] = {
        {KW_alias, option->alias},
        {KW_checkexp, option->checkExp},
        {KW_dispexp, option->dispExp},
        {KW_itemref, option->itemRef},
        {KW_itemrefcat, option->itemRefCat},
        {KW_selitem, option->selItem},
        {KW_original, option->original},
        {KW_qual, option->qual},
        {KW_cat, option->cat},
        {KW_exp, three ? nullptr : option->exp},
    };
    for (const auto& t : texts)
        if ((r = writeKeywordString(sheet, t.first, t.second)))
            return r;
    if ((r = writeFlag(sheet, option->flags & OPT_NOPRINT, KW_noprint)))
        return r;
    // Zero is what a new option has, so it is left out.
    if (optionEditDlg(option) && (r = writeKeywordShort(sheet, KW_editdlg, optionEditDlg(option))))
        return r;
    if ((r = writeFlag(sheet, option->flags & OPT_NOEDIT, KW_noedit)) ||
        (r = writeFlag(sheet, option->flags & OPT_USEMSG, KW_usemsg)) ||
        (r = writeFlag(sheet, option->flags & OPT_NOINHERIT, KW_noinherit)) ||
        (r = writeFlag(sheet, option->flags & OPT_KEEPOLD, KW_keepold)))
        return r;
    return writeSheetKeyword(sheet, KW_end);
}

int writeItem(Sheet* sheet, const Item* item)
{
    int r = writeSheetNewline(sheet);
    if (r)
        return r;
    bool ordinary = item->kind == ITEM_ORDINARY;
    if (ordinary) {
        if ((r = writeSheetKeyword(sheet, KW_item)) || (r = writeSheetString(sheet, item->name)) ||
            (r = writeKeywordString(sheet, KW_autoitems, item->autoItems)))
            return r;
    } else if (item->kind == ITEM_SUBLIST) {
        // Members come before the sublist's own attributes, which follow the end word. The reader
        // accepts that because it takes attributes in whatever order they come.
        if ((r = writeSheetKeyword(sheet, KW_sublist)) || (r = writeSheetString(sheet, item->name)) ||
            (r = writeSheetKeyword(sheet, KW_memlist)))
            return r;
        for (const Item* child = item->firstChild; child; child = child->next)
            if ((r = writeItem(sheet, child)) || (r = writeSheetNewline(sheet)))
                return r;
        if ((r = writeSheetKeyword(sheet, KW_end)))
            return r;
    } else {
        return -6;
    }
    if ((r = writeKeywordString(sheet, KW_adj, item->adj)))
        return r;
    // The field may fill all four bytes without a terminator; the fifth byte here supplies it.
    char dsid[5] = {};
    memcpy(dsid, item->dsid, 4);
    if ((r = writeKeywordString(sheet, KW_dsid, dsid)))
        return r;

    DWORD f1 = item->flags1, f2 = item->flags2;
    // The order of the flags does not matter to the reader. An absent word means a clear bit,
    // because a new item starts with none set.
    if ((r = writeFlag(sheet, f1 & ITEM_AUTOADDED, KW_autoadded)) ||
        (r = writeFlag(sheet, f1 & ITEM_DONTMARKAUTO, KW_dontmarkauto)) ||
        (r = writeFlag(sheet, f2 & ITEM2_USEDEFVARNAME, KW_usedefvarname)) ||
        (r = writeFlag(sheet, f2 & ITEM2_NOVIOLATION, KW_noviolation)) ||
        (r = writeFlag(sheet, f2 & ITEM2_CHECKONINSERT, KW_checkoninsert)) ||
        (r = writeFlag(sheet, f2 & ITEM2_NOCHECKONINSERT, KW_nocheckoninsert)) ||
        (r = writeFlag(sheet, f2 & ITEM2_DUPEXPECTED, KW_dupexpected)) ||
        (r = writeFlag(sheet, f2 & ITEM2_NOADJ, KW_noadj)) ||
        (r = writeFlag(sheet, f2 & ITEM2_NOPREREQ, KW_noprereq)) ||
        (r = writeFlag(sheet, f2 & ITEM2_DISALLOWSAT, KW_disallowsat)) ||
        (r = writeFlag(sheet, f2 & ITEM2_DEFBASEABLE, KW_defbaseable)))
        return r;
    if ((f1 & ITEM_USEDEFAULT) && (r = writeKeywordShort(sheet, KW_usedefault, 1)))
        return r;
    if ((r = writeFlag(sheet, f2 & ITEM2_DEFBASED, KW_defbased)))
        return r;
    // Written as a signed number, so -3 appears as -3 and not as the stored 509.
    if (itemRandWeight(item) && (r = writeKeywordShort(sheet, KW_rand, itemRandWeight(item))))
        return r;
    // Written as 0 because the keyword says whether the item counts in the total, while the flag
    // says that it does not.
    if ((f1 & ITEM_EXCLUDED) && (r = writeKeywordShort(sheet, KW_intotal, 0)))
        return r;
    if (itemEditDlg(item) && (r = writeKeywordShort(sheet, KW_editdlg, itemEditDlg(item))))
        return r;
    if (itemSortType(item) && (r = writeKeywordShort(sheet, KW_sort, itemSortType(item))))
        return r;
    if (item->autoId && (r = writeKeywordLong(sheet, KW_autoid, item->autoId)))
        return r;
    if (item->autoParent && (r = writeKeywordLong(sheet, KW_autoparent, item->autoParent)))
        return r;
    if ((r = writeFlag(sheet, f1 & ITEM_GENERIC, KW_generic)) ||
        (r = writeFlag(sheet, f1 & ITEM_SETLISTCOST, KW_setlistcost)) ||
        (r = writeFlag(sheet, f2 & ITEM2_SEE, KW_see)) ||
        (r = writeFlag(sheet, f2 & ITEM2_CHILDCOSTSSEPARATE, KW_childcostsseparate)) ||
        (r = writeFlag(sheet, f1 & ITEM_ADDASLIST, KW_addaslist)) ||
        (r = writeFlag(sheet, f2 & ITEM2_ADDWHOLELIST, KW_addwholelist)) ||
        (r = writeFlag(sheet, f1 & ITEM_SCRIPTEDIT, KW_scriptedit)) ||
        (r = writeFlag(sheet, f1 & ITEM_AUTOCHARGECOST, KW_autochargecost)) ||
        (r = writeFlag(sheet, f2 & ITEM2_NOAUTODUP, KW_noautodup)))
        return r;
    if (itemPriority(item) && (r = writeKeywordShort(sheet, KW_priority, itemPriority(item))))
        return r;
    // Both sizes or neither: the reader takes two numbers after this keyword. They are the item's
    // current pixels, which the reader scales from the sheet's resolution.
    if (item->width > 0 && item->height > 0 &&
        ((r = writeKeywordShort(sheet, KW_size, item->width)) || (r = writeSheetShort(sheet, item->height))))
        return r;
    if ((r = writeFlag(sheet, f1 & ITEM_KEEPCOST, KW_keepcost)) ||
        (r = writeFlag(sheet, f2 & ITEM2_DELETEAUTO, KW_deleteauto)) ||
        (r = writeFlag(sheet, f1 & ITEM_INHERITOPTS, KW_inheritopts)) ||
        (r = writeFlag(sheet, f1 & ITEM_UNIQUEVAR, KW_uniquevar)) ||
        (r = writeFlag(sheet, !ordinary && (f1 & ITEM_OPEN), KW_open)))
        return r;

    if (item->altFormats) {
        for (int i = 0; i < item->altFormats->count(); i++) {
            // The reader takes exactly three texts after each keyword, so all three are written
            // even when one is empty.
            const AltFormat& f = item->altFormats->at(i);
            if ((r = writeSheetKeyword(sheet, KW_altformat)) || (r = writeSheetString(sheet, f.name)) ||
                (r = writeSheetString(sheet, f.header)) || (r = writeSheetString(sheet, f.format)))
                return r;
        }
    }

    // A prerequisite is written for ordinary items and withheld for sublists, though the reader
    // would take it for either.
    const std::pair<int, const char*> texts[] = {
        {KW_cat, item->cat},
        {KW_class, item->className},
        {KW_original, item->original},
        {KW_origcat, item->origCat},
        {KW_notes, item->notes},
        {KW_formula, item->formula},
        {KW_script, item->script},
        {KW_default, item->defaultValue},
        {KW_defFormula, item->defFormula},
        {KW_totalcostformula, item->totalCostFormula},
        {KW_checkexp, item->checkExp},
        {KW_checkmsg, item->checkMsg},
        {KW_format, item->format},
        {KW_sformat, item->sformat},
        {KW_alias, item->alias},
        {KW_lookuparray, item->lookupArray},
        {KW_dispexp, item->dispExp},
        {KW_varname, item->varName},
        {KW_prereq, ordinary ? item->prereq : nullptr},
    };
    for (const auto& t : texts)
        if ((r = writeKeywordString(sheet, t.first, t.second)))
            return r;

    // The options stand between opt and end; without any, the pair is left out.
    if (item->options) {
        if ((r = writeSheetKeyword(sheet, KW_opt)))
            return r;
        for (const OptionLeaf* option = item->options; option; option = option->next)
            if ((r = writeOptionLeaf(sheet, option)))
                return r;
        if ((r = writeSheetKeyword(sheet, KW_end)))
            return r;
    }
    if ((r = writeOptionalString(sheet, KW_level, item->level)))
        return r;
    if (item->cost != 0.0 && (r = writeKeywordReal(sheet, KW_cost, item->cost)))
        return r;
    // Must stay after the options: the reader computes a character sheet item's costs at their
    // end, and this saved total then takes precedence.
    if (item->totalCost != 0.0 && (r = writeKeywordReal(sheet, KW_totalcost, item->totalCost)))
        return r;
    return 0;
}
