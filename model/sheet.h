// The in-memory document: a character sheet, a template, a data sheet being read or
// edited, or the private sheet a game system evaluates in. A Sheet holds its file's
// header values, up to 12 lists and 12 sheet dialogs, its variables, notes and details,
// its windows, and doubles as the state of the token layer (model/tokenfile.h) while a
// file is read or written: a zero-filled record given a file handle is a pure I/O
// context.
//
// Records are plain data, allocated zero-filled (calloc, or `Sheet s{}` on the stack).
// Fixed-size texts are limits the readers apply; `char*` texts are owned heap copies
// (malloc), null when absent, each freed by exactly one routine below or in
// model/itemcopy.h.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "model/textproperties.h"
#include "services/picture.h"

struct Sheet;
struct SheetList;
struct Item;
struct GameSystem;
struct DefineValue;
struct DataFileEntry;
struct SymbolTable;
struct Variable;
struct Subroutine;
struct SkinPicture;
struct DlgItem;
class UndoStack;
class CategoryBonus;
class SheetFileObject;

constexpr int maxSheetLists = 12;
constexpr int maxSheetDialogs = 12;
constexpr int maxMenuPositions = 30;

// The value of the four characters "NIIF" read as a little-endian 32-bit number: the tag
// of a live sheet, which window procedures test before trusting a Sheet pointer.
constexpr DWORD liveSheetTag = 0x4649494E;

// `FileKind` values a Sheet takes.
enum : int { FILE_CHARSHEET = 1, FILE_TEMPLATE = 2, FILE_DATASHEET = 6 };

// Sheet::flags.
enum : DWORD {
    SHEET_CHANGED = 1u << 0,       // offer to save
    SHEET_UNTITLED = 1u << 1,      // never saved under a name
    SHEET_BINARY = 1u << 2,        // the token layer reads or writes the binary form
    SHEET_RUNCHARGEN = 1u << 3,    // `runchargen`
    SHEET_NOTESOPEN = 1u << 4,     // `notesopen`
    SHEET_RTOPEN = 1u << 5,        // `rtopen`
    SHEET_CLOSING = 1u << 6,       // set first by freeSheet
    SHEET_WRITING_MDS = 1u << 7,   // writing a macro data sheet: no line wrapping
    SHEET_REALSIZE_SHIFT = 8,      // bits 8-11: bytes of a binary real (`realsize`)
    SHEET_INTSIZE_SHIFT = 12,      // bits 12-15: `intsize`, recorded only
};
// Sheet::flags2.
enum : DWORD {
    SHEET2_CONSTCOST = 1u << 1,   // `constcost`
    SHEET2_COMPLETE = 1u << 2,    // completely read
};

// A font as lists and dialogs store it.
struct FontSpec {
    char face[32];    // `font` face name
    short size;       // `font` size
    short charset;    // `charset`
    short pitch;      // `pitch`
    COLORREF color;   // `fontcolor`
};

// Another display format of a list or an item (`altformat`): three owned texts.
struct AltFormat {
    // Takes over the three texts (heap copies, or null).
    AltFormat(char* name, char* header, char* format) : name(name), header(header), format(format) {}
    ~AltFormat();
    AltFormat(const AltFormat&) = delete;
    AltFormat& operator=(const AltFormat&) = delete;

    char* name;
    char* header;
    char* format;
};

// The other display formats of a list or an item. Copies are deep; the destructor frees
// every entry. Copying throws std::bad_alloc when memory runs out (nothing leaks).
class AltFormatList {
public:
    AltFormatList() = default;
    AltFormatList(const AltFormatList& other);
    AltFormatList& operator=(const AltFormatList&) = delete;
    ~AltFormatList();

    // Appends a format, taking over its texts; false (texts freed) when out of memory.
    bool add(char* name, char* header, char* format);
    int count() const { return (int)entries_.size(); }
    const AltFormat& at(int i) const { return *entries_[i]; }

private:
    std::vector<AltFormat*> entries_;
};

// The I/O state of the token layer (model/tokenfile.h).
struct SheetIO {
    // Whole runs of a file per read or write call: a call into the system per few
    // thousand bytes costs more than the parsing of them.
    unsigned char buffer[16384];
    int fill;                      // reading: bytes in the buffer
    int position;                  // reading: next byte; writing: bytes waiting
    int column;                    // text writing: characters on the current line
    int line;                      // carriage returns read, or line feeds written
    HANDLE handle;                 // the file; sheetFileObjectHandle: through `fileObject`
    int lastChar;                  // the character that ended the last text word, -1 at end
    SheetFileObject* fileObject;   // not owned
    int hasPushback;               // a decoded character given back by a cut word
    int pushback;
};

// SheetList::flags.
enum : DWORD {
    LIST_OPEN = 1u << 0,   // window open (`open`)
    LIST_IN_USE = 1u << 1,
    LIST_NOPREREQ = 1u << 3,   // `noprereq`
    LIST_EDITDLG_SHIFT = 4,    // bits 4-6: item edit dialog (`editdlg`)
};

// A list total followed item by item (items/itemvalue.h ListTotalScope); never in files.
struct CountedTotal {
    const SheetList* self;   // the list itself: a copied record follows nothing
    unsigned epoch;          // countedTotalEpoch (model/item.h) when the list was summed in full
    unsigned generation;     // that full sum's own number, which the items counted in it carry
    double sum;              // the total over the items counted
    double magnitude;        // the sum of their shares' magnitudes: below 2^52 every sum is exact
    int count;               // items of the list's own chain
    Item* last;              // the last of them
};

struct SheetList {
    DWORD flags;
    Sheet* sheet;   // the owner
    HWND window;    // the list window when open
    char name[32];
    char* help;               // `help`
    char costPrompt[32];      // `costprompt`
    char levelPrompt[32];     // `levelprompt`
    char* listHeader;         // `listheader`
    char listPrompt[200];     // `listprompt`
    char menuChar[2];         // `menuchar`
    char categoryName[32];    // `catname`
    CategoryBonus* bonuses;   // owned chain of category bonuses
    FontSpec font;
    short location[4];   // `loc`: x, y, width, height; -1: none stored
    Item* items;         // owned chain
    double total;
    CountedTotal counted;
    char variableName[32];   // `var`
    Variable* variable;      // in the sheet's symbol table
    short maxItems;          // `maxitems`, 0 for no limit
    char* checkExp;          // `checkexp`
    char* checkMsg;          // `checkmsg`
    char* changeExp;         // `changeexp`: name = expression
    Variable* changeVariable;
    char* defCheckMsg;           // `defcheckmsg`
    char* format;                // `format`
    char* dataFile;              // `datafile`
    AltFormatList* altFormats;   // owned, or null (`altformat`)
};

// An entry of a sheet dialog's font list.
struct DlgFontEntry {
    FontSpec spec;
    HFONT fonts[2];   // the font objects the window made for it, or null
};

// SheetDialog::flags.
enum : DWORD {
    DIALOG_OPEN = 1u << 0,
    DIALOG_IN_USE = 1u << 1,
    DIALOG_HAS_BGCOLOR = 1u << 2,
    DIALOG_STRSKINHORZ = 1u << 3,
    DIALOG_STRSKINVERT = 1u << 4,
    DIALOG_NOTILESKIN = 1u << 5,
};

struct SheetDialog {
    DWORD flags;
    Sheet* sheet;   // the owner
    HWND window;
    short x, y;   // -1: no stored position
    char title[32];
    char* help;         // `help`
    char menuChar[2];   // `menuchar`
    FontSpec font;
    short width, height;
    short minWidth, minHeight;   // `minsize`
    short fontCount;             // entries of `fonts`
    DlgFontEntry* fonts;         // owned array
    DlgItem* items;              // owned chain
    char* checkExp;              // `checkexp`
    char* checkMsg;              // `checkmsg`
    char* defCheckExp;           // `defcheckexp`
    char* defCheckMsg;           // `defcheckmsg`
    char* skin;                  // `skin`
    SkinPicture* skinPicture;    // one reference, released with the dialog
    COLORREF bgColor;            // `bgcolor`, valid with DIALOG_HAS_BGCOLOR
    HGDIOBJ background;          // deleted with the dialog
};

// DlgItem::flags.
enum : DWORD {
    DLGITEM_CHANGED = 1u << 0,   // typed into since it got the focus, not yet committed
    DLGITEM_FORCECONST = 1u << 2,
    DLGITEM_SORT = 1u << 4,
    DLGITEM_NOBORDER = 1u << 7,
    DLGITEM_TRANSPARENT = 1u << 9,
    DLGITEM_HAS_BGCOLOR = 1u << 10,
    DLGITEM_STRHORZ = 1u << 11,
    DLGITEM_STRVERT = 1u << 12,
};

// One field of a sheet dialog. `kind` is the keyword id of its kind: list 13, formula 17,
// text 29, checkbox 30, edittext 31, groupbox 32, editvar 36, combobox 54, picture 84,
// button 155, dispbm 157.
struct DlgItem {
    DlgItem* next;
    SheetDialog* dialog;   // the owner
    int kind;
    int alignment;      // keyword id left 33, right 34, center 35
    short checkState;   // `checkbox` state
    short rect[4];      // x, y, width, height
    DWORD flags;
    char* name;           // variable name; for list and picture the first text
    char* value;          // button text, label, expression or value
    char* defaultValue;   // `default` (editvar)
    Variable* variable;   // in the sheet's symbol table
    char* checkExp;       // `checkexp` (editvar)
    char* checkMsg;       // `checkmsg` (editvar)
    char* script;         // a button's script, or `script`
    char* tooltip;        // `tooltip`
    short fontIndex;      // `fontindex`
    char* fontExp;        // `fontexp`
    COLORREF bgColor;     // `bgcolor`
    HFONT font;           // the field's font object, or null
    HWND window;          // the control, while the dialog is open
    // Kind data.
    SheetList* list;              // list: its own list record (owned)
    char* comboValues;            // combobox: text;value;text;value...
    int comboSelection;           // combobox: the selected pair
    PictureData picture;          // picture: the raw bytes
    char* bitmap;                 // button: bitmap file, or null
    char* pressedBitmap;          // button: pressed-bitmap file, or null
    SkinPicture* bitmapPicture;   // button: one reference each, or null
    SkinPicture* pressedPicture;
    short bitmapCount;              // dispbm: number of bitmap files
    char** bitmapFiles;             // dispbm: owned array of owned file names
    SkinPicture** bitmapPictures;   // dispbm: one reference per file, or null
    int* bitmapState;               // dispbm: per-file state kept by the window
    SkinPicture* shownPicture;      // dispbm: the picture shown now (one reference)
    char* format;                   // editvar: `format`
    char* formula;                  // editvar: `formula`
};

// The associated files of a sheet (`assocfiles`), keyed by the name as stored in the
// sheet; names compare without regard to case.
struct AssocFileLess {
    bool operator()(const std::string& a, const std::string& b) const { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }
};
using AssocFileMap = std::map<std::string, std::string, AssocFileLess>;

struct Sheet {
    char* title;                 // a data sheet's `title`
    DWORD tag;                   // liveSheetTag while live
    DWORD flags;                 // SHEET_...
    int kind;                    // FILE_CHARSHEET, FILE_TEMPLATE or FILE_DATASHEET
    int level;                   // `level`
    UndoStack* undoStack;        // owned, made by the editing code
    int sheetId;                 // program-wide number of an open character sheet
    char name[260];              // file name shown in messages
    char* copyright;             // `copyright`
    char* totalCostFormula;      // `totalcostformula`
    char path[260];              // full path of the file
    char gameSystemName[24];     // `gamesystem`
    char sheetType[24];          // `sheettype`
    char filter[260];            // `filter`
    char printTemplate[260];     // `ptemplate`
    char templateName[260];      // `template`
    char help[260];              // `help`
    char chargenScript[260];     // `chargenScript`
    char chargenTemplate[260];   // `chargenTemplate`
    char logo[260];              // `logo`
    char* definitionFile;        // `defile`
    PageInfo pageInfo;           // `pageinfo`
    int maxAttempts;             // `maxAttempts`
    DataFileEntry* dataFiles;    // owned chain (`datafile`)
    GameSystem* gameSystem;      // not owned, except for a data sheet document
    SheetIO io;
    HWND window;   // the character-sheet window (shows dialog 0)
    HWND notesWindow;
    HWND detailsWindow;
    SymbolTable* symbols;            // owned; its owner sheet is this sheet
    DefineValue* defines;            // owned chain
    char* script;                    // `script`
    SymbolTable* scriptContext;      // owned
    Subroutine* scriptSubroutines;   // owned
    DWORD flags2;                    // SHEET2_...
    int rounding;                    // `rounding`
    HGLOBAL notes;                   // owned movable block: the notes text
    HGLOBAL details;                 // owned movable block: the rich-text details
    char created[32];                // `created`
    int listCount;                   // lists in use, 0 to 12
    SheetList lists[maxSheetLists];
    int dialogCount;   // dialogs in use, 0 to 12
    SheetDialog dialogs[maxSheetDialogs];
    short pixInX, pixInY;                       // `pixinx`, `pixiny`
    short menuPositionCount;                    // 0 to 30
    short menuPositions[maxMenuPositions][2];   // kind (1 list, 2 dialog, 3 separator), index
    short notesRect[4];                         // x, y, width, height (width below 0: 200 by 200)
    short detailsRect[4];
    int detailsSelection[2];     // start and end
    char* description;           // `description`
    int nextAutoId;              // `autoid`
    AssocFileMap* assocFiles;    // owned (`assocfiles`)
    char* shortcuts;             // `shortcuts`
    char* ruleSet;               // `ruleset`
    char defaultExtension[32];   // `defext`
};

// Prepares a zero-filled or reused record for reading or creating: the creation stamp,
// changed flag cleared, read state reset, a new symbol table owned by the sheet, pixels
// per inch 0. 0 when the table cannot be made, else 1.
int initNewSheet(Sheet* sheet);
// Destroys a sheet with everything it owns and its windows; returns 1.
int freeSheet(Sheet* sheet);
// Frees the owned texts, the associated files, the undo stack, the page layout's arrays
// and the data-file list, and clears the tag; the record itself stays.
void freeSheetContents(Sheet* sheet);
// Frees a list's items, bonuses, variables and texts; returns 1.
int freeSheetList(SheetList* list);

// Writes the creation stamp "%02d/%02d/%04d %02d:%02d:%02d" (month, day, year, hours,
// minutes, seconds) of a local time, or "01/01/1997 01:00:00" for none, into a
// 32-character buffer.
void formatCreationStamp(char* out, const struct tm* local);

// The first field of kind list, formula, checkbox, editvar, combobox, button or dispbm
// of the sheet's dialogs whose name equals the name (ignoring case).
DlgItem* findDlgItemByVarName(Sheet* sheet, const char* name);
// The first field of the dialog of that name, of any kind.
DlgItem* findDlgItemByName(SheetDialog* dialog, const char* name);

// Records that the sheet changed (modified bit 0 set) or was saved (clear). Change kinds
// 2 and 4 to 8 are the edits the undo stack records and keep it; any other kind empties
// it, since its entries no longer match the sheet. Nothing happens for a null sheet.
void setSheetModified(Sheet* sheet, int modified, int changeKind);
// setSheetModified with change kind 1 (a change the undo stack does not record).
void markSheetModified(Sheet* sheet, int modified);
// Whether the field has been typed into since it got the focus and the value is not yet
// committed (DLGITEM_CHANGED); false for null.
bool fieldValueChanged(const DlgItem* field);
// Sets or clears the field's DLGITEM_CHANGED flag (nothing for null).
void setFieldValueChanged(DlgItem* field, bool changed);
