// Items and their options. An Item is one entry of a sheet's list, of a game system's
// category or of a sublist; an OptionLeaf is one option an item carries. The same
// records serve character sheets, templates and data sheets. This header also has the
// item and option blocks of sheet and data sheet files, which the list reader and the
// category reader share.
//
// Records are allocated zero-filled (calloc) and freed only through model/itemcopy.h.
// Every `char*` text is an owned heap copy or null.
#pragma once
#include <windows.h>

#include "lang/exprvalue.h"
#include "model/sheet.h"

struct OptionLeaf;
struct Category;

// Item::kind.
enum : int { ITEM_ORDINARY = 0, ITEM_SUBLIST = 1 };

// Item::flags1.
enum : DWORD {
    ITEM_USEDEFAULT = 1u << 0,      // `usedefault`
    ITEM_EXCLUDED = 1u << 1,        // not in the list total (`intotal` 0)
    ITEM_OPEN = 1u << 2,            // sublist shown open (`open`)
    ITEM_SETTING_VALUE = 1u << 3,   // being recomputed (transient)
    ITEM_LEVEL_FOUND = 1u << 4,     // set by the acceptable-level search (transient)
    ITEM_AUTOADDED = 1u << 6,
    ITEM_DONTMARKAUTO = 1u << 7,
    ITEM_GENERIC = 1u << 8,
    ITEM_EDITDLG_SHIFT = 9,   // bits 9-11: `editdlg` 0 to 7
    ITEM_SCRIPTEDIT = 1u << 12,
    ITEM_ADDASLIST = 1u << 13,
    ITEM_AUTOCHARGECOST = 1u << 14,
    ITEM_UNIQUEVAR = 1u << 15,
    ITEM_KEEPCOST = 1u << 16,
    ITEM_RAND_SHIFT = 17,   // bits 17-25: `rand`, a signed 9-bit weight
    ITEM_INHERITOPTS = 1u << 26,
    ITEM_SORT_SHIFT = 27,   // bits 27-30: `sort` 0 to 15
    ITEM_SETLISTCOST = 1u << 31,
};

// Item::flags2.
enum : DWORD {
    ITEM2_CHILDCOSTSSEPARATE = 1u << 0,
    ITEM2_CHECK_FAILED = 1u << 1,   // transient
    ITEM2_VALUE_BOUND = 1u << 2,    // transient
    ITEM2_ADDWHOLELIST = 1u << 3,
    ITEM2_DELETEAUTO = 1u << 4,
    ITEM2_NOAUTODUP = 1u << 5,
    ITEM2_USEDEFVARNAME = 1u << 6,
    ITEM2_DEFAULT_BOUND = 1u << 7,   // transient
    ITEM2_DEFBASED = 1u << 8,
    ITEM2_DEFBASEABLE = 1u << 9,
    ITEM2_NOVIOLATION = 1u << 10,
    ITEM2_DUPEXPECTED = 1u << 11,
    ITEM2_SEE = 1u << 12,
    ITEM2_PRIORITY_SHIFT = 13,   // bits 13-16: `priority` 0 to 15
    ITEM2_CHECKONINSERT = 1u << 17,
    ITEM2_NOCHECKONINSERT = 1u << 18,
    ITEM2_NOADJ = 1u << 19,
    ITEM2_NOPREREQ = 1u << 20,
    ITEM2_DISALLOWSAT = 1u << 21,
};

// An item's share of its list total while that total is followed item by item
// (items/itemvalue.h ListTotalScope).
struct CountedShare {
    const Item* self;      // the item itself: a copied record counts for nothing
    unsigned generation;   // CountedTotal::generation of the sum that counts it
    double amount;         // what it adds to the total
};

// List totals followed item by item are valid while their epoch is this one.
extern unsigned countedTotalEpoch;
// Makes every followed list total be summed in full again: a list's items or an item
// counted in a total were freed, or following begins anew.
void renewCountedTotals();

struct Item {
    Item* next;                  // next item of the same chain
    int kind;                    // ITEM_ORDINARY or ITEM_SUBLIST
    DWORD flags1;                // ITEM_...
    DWORD flags2;                // ITEM2_...
    short width, height;         // `size`
    Item* parent;                // the sublist that holds it, null at top level
    int dataSheetId;             // the loaded data sheet it came from, 0 for none; never in files
    char dsid[4];                // `dsid`: the data sheet code, not terminated
    Sheet* sheet;                // the sheet whose variables it uses, or null
    SheetList* list;             // the list that owns the chain (null in categories)
    int position;                // 0-based place in its chain when read or sorted
    int depth;                   // 0 at top level, one more per sublist level
    char* name;                  // the string after `item` or `sublist`
    char* original;              // `original`: its name in its data sheet
    char* origCat;               // `origcat`
    char* cat;                   // `cat`: categories separated by ";"
    char* className;             // `class`
    char* lookupArray;           // `lookuparray`
    char* dispExp;               // `dispexp`
    char* script;                // `script`
    char* format;                // `format`
    char* sformat;               // `sformat`
    char* varName;               // `varname`
    char* checkExp;              // `checkexp`
    char* checkMsg;              // `checkmsg`
    double levelValue;           // the evaluated level
    char* level;                 // `level`: the level or value text
    char* defaultValue;          // `default`
    char* defFormula;            // `defFormula`
    ExprValue levelResult;       // result of the level text; a text result is the item's own
    Variable* levelVariable;     // in the sheet's symbol table
    double cost;                 // `cost`
    Variable* costVariable;      // in the sheet's symbol table
    char* formula;               // `formula`
    double optionMultiplier;     // 1.0 for a new item
    double optionAddition;       // 0.0 for a new item
    double totalCost;            // `totalcost`
    char* totalCostFormula;      // `totalcostformula`
    char* notes;                 // `notes`
    OptionLeaf* options;         // owned chain (`opt`)
    char* adj;                   // `adj`: adjustments separated by ";"
    char* prereq;                // `prereq`
    char* autoItems;             // `autoitems`, separated by ";"
    char* alias;                 // `alias`
    int autoId;                  // `autoid`
    int autoParent;              // `autoparent`
    AltFormatList* altFormats;   // owned, or null (`altformat`)
    Item* firstChild;            // a sublist's own chain
    // Kept by the item operations; never in files.
    double auxCost;      // auxiliary cost from options
    double childTotal;   // a sublist's total of its children
    int baseItemId;      // automatic id of the item a default-based default rests on
    int updateDepth;     // nesting of value updates
    HWND listBox;        // the list box showing it, or null
    int row;             // its row in that list box, -1 without one
    CountedShare counted;
};

// OptionLeaf::kind: the keyword id of the option kind.
enum : int {
    OPT_ADJ = 18,
    OPT_TEXT = 29,
    OPT_EXP = 56,
    OPT_FRAC = 60,
    OPT_MULT = 61,
    OPT_ADD = 62,
    OPT_PERCENT = 63,
    OPT_AUXCOST = 65,
    OPT_ADJDISTLEVEL = 121,
    OPT_ADJDISTCOST = 122,
};

// OptionLeaf::flags.
enum : DWORD {
    OPT_NOPRINT = 1u << 0,
    OPT_NOEDIT = 1u << 2,
    OPT_KEEPOLD = 1u << 3,
    OPT_USEMSG = 1u << 4,
    OPT_NOINHERIT = 1u << 5,
    OPT_EDITDLG_SHIFT = 6,   // bits 6-8: `editdlg` 0 to 7
    OPT_COPIED_FLAGS = OPT_NOPRINT | OPT_NOEDIT | OPT_KEEPOLD | OPT_USEMSG | OPT_NOINHERIT | (7u << OPT_EDITDLG_SHIFT),
};

// Values of the three-text option kinds stay below this many characters.
constexpr int maxOptionValue = 2000;

struct OptionLeaf {
    OptionLeaf* next;
    int dataSheetId;    // the loaded data sheet that defined it
    int kind;           // OPT_...
    DWORD flags;        // OPT_NOPRINT ...
    char* name;         // always present
    char* original;     // `original`
    char* exp;          // second text of adj, auxcost and the adjdist kinds; else `exp`
    char* value;        // always present
    char* checkExp;     // `checkexp`
    char* itemRef;      // `itemref`
    char* itemRefCat;   // `itemrefcat`
    char* dispExp;      // `dispexp`
    char* alias;        // `alias`
    char* cat;          // `cat`
    char* qual;         // `qual`
    char* selItem;      // `selitem`
};

// Whether the kind is an option kind, and whether it has three texts (name, expression,
// value) rather than two (name, value).
bool isOptionKind(int kind);
bool isThreeTextOption(int kind);

// Flag fields.
inline int itemEditDlg(const Item* item) { return (int)((item->flags1 >> ITEM_EDITDLG_SHIFT) & 7); }
inline int itemSortType(const Item* item) { return (int)((item->flags1 >> ITEM_SORT_SHIFT) & 15); }
inline int itemPriority(const Item* item) { return (int)((item->flags2 >> ITEM2_PRIORITY_SHIFT) & 15); }
// The signed 9-bit `rand` weight (-256 to 255).
int itemRandWeight(const Item* item);
void setItemEditDlg(Item* item, int value);
void setItemSortType(Item* item, int value);
void setItemPriority(Item* item, int value);
void setItemRandWeight(Item* item, int value);
inline int optionEditDlg(const OptionLeaf* option) { return (int)((option->flags >> OPT_EDITDLG_SHIFT) & 7); }

// A new zero-filled item of a kind, with option multiplier 1.0; null when out of memory.
Item* newItem(int kind);
// A new zero-filled option; null when out of memory.
OptionLeaf* newOptionLeaf();

// File blocks --------------------------------------------------------------------------

// Reads one item (or an idata block) starting at the keyword `*keyword` just read and
// leaves in `*keyword` the first keyword after it. `buffer` (capacity `capacity`) is the
// reader's token buffer. The new item is appended to `*chain`; with `merge`, a sublist of
// a name already in the chain takes the attributes that follow instead. 1 when read; 0
// after an error, reported unless the token layer had already reported it.
int readItem(Sheet* sheet, int* keyword, char* buffer, int capacity, Item* parent, SheetList* list, int depth,
             Category* category, Item** chain, int merge, int dataSheetId, Item** lastItem);
// The end of a chain that a reader appends items to one after another: its last link is
// found once and then kept, so that reading a long chain does not walk it again for every
// item. Items appended to the chain otherwise meanwhile are followed; none may be removed.
struct ItemChainEnd {
    explicit ItemChainEnd(Item** chainHead) : head(chainHead) {}
    // Links the item last; its position is the number of items before it.
    void append(Item* item);
    Item** head;
    Item** last = nullptr;   // the null link at the end when last seen (null: not yet found)
    int count = 0;           // the items before `last`
};
// readItem appending to a chain through its kept end.
int readItemAt(Sheet* sheet, int* keyword, char* buffer, int capacity, Item* parent, SheetList* list, int depth,
               Category* category, ItemChainEnd& chain, int merge, int dataSheetId, Item** lastItem);
// Reads one option whose first keyword (`begin` or the kind) was just read; 1, or 0
// after reporting.
int readOptionLeaf(Sheet* sheet, int keyword, OptionLeaf* option, int dataSheetId);
// 0 or a token-layer error code.
int writeItem(Sheet* sheet, const Item* item);
int writeOptionLeaf(Sheet* sheet, const OptionLeaf* option);
// Reads a string and appends it to the text in the slot with the separator between,
// unless the text is empty or already ends with it. 1, or 0 on a read failure.
int readAppendedString(Sheet* sheet, char** slot, const char* separator);

// The screen's pixels per inch, horizontally and vertically, taken the first time a
// sheet is read (sizes in files are scaled from the writer's to these).
int screenPixelsPerInchX();
int screenPixelsPerInchY();
