// Character sheets (*.chr) and templates (*.cst): the file format "Character Sheet file
// v. 1", in the text or binary form of the token layer (model/tokenfile.h). A template
// is a sheet without a character and is always written in text form, without its
// creation stamp, without the defines its data sheets gave it and, while at most one of
// its windows is open, without the places of its windows.
//
// The file: the header "Character Sheet file v. 1" and its keywords (game system,
// version 273, levels, pixels per inch of the writing screen...), the `info` block
// (notes, details, window places), the `datafile` list of data sheets the sheet draws
// on, its associated files, template, menu order, the `define` block, the definition
// file, then one `list` block per list and one `dialog` block per dialog
// (model/listblocks.h), and `end`.
//
// Reading a sheet also sets every item's value again from its level text, computes the
// list totals, enters the game system's defines in the sheet and puts the sheet in the
// open-sheet map. Readers report their own errors once; the caller frees a sheet whose
// read failed. Writers return 0 or the token layer's code after reporting it.
#pragma once
#include <windows.h>

#include <map>

#include "model/gamesystem.h"
#include "model/item.h"
#include "model/sheet.h"

// The header word and the version this program writes and reads.
inline constexpr const char* charsheetHeader = "Character Sheet file v. 1";
constexpr int charsheetVersion = 273;

// While non-zero (at start), a sheet whose level differs from its game system's is
// reported while it is read; conversions switch it off while they read.
extern int levelWarningsOn;

// Makes a data sheet that a sheet's `datafile` block names available in the sheet's
// game system: records the name in the sheet's data-file list when missing and loads
// the data sheet unless it is loaded already, reporting one that cannot be found. The
// program's wiring installs the data sheet loader; while none is installed the names
// are only recorded.
using DataSheetLoader = int (*)(Sheet* sheet, GameSystem* gameSystem, const char* name);
// Installs the loader (none: names only recorded) and returns the one installed before.
DataSheetLoader setCharsheetDataSheetLoader(DataSheetLoader loader);

// readCharsheet with no data-sheet id and the listed data sheets loaded.
int readCharsheetFile(Sheet* sheet);
// Reads a sheet whose file handle (or file object), name and path the caller has set.
// `dataSheetId` is given to the items (non-zero when a character sheet is read as a
// data sheet); with `loadDataSheets` the data sheets the sheet names are made
// available. 1 when the whole sheet was read; 0 after a reported error (silently for a
// file shorter than four bytes), its symbol table then freed.
int readCharsheet(Sheet* sheet, int dataSheetId, int loadDataSheets);
// Writes the sheet into its open file, binary when its binary flag is set (never for a
// template). 0, or the failure's code after reporting it ("No disk space to write file
// %s", "Error writing file %s", or the internal error report).
int writeCharsheet(Sheet* sheet);
// Sets the sheet's binary flag from the setting "binary" (a template: always text).
void chooseCharsheetForm(Sheet* sheet);

// Reads one define's name and value after its keyword into the record, reporting what
// could not be read (unless the token layer already did). 1, or 0.
int readDefineTexts(Sheet* sheet, DefineValue* entry);
// Reads a define block after its `define` keyword into the sheet's define list; with a
// table and `define`, each entry is also defined in the table. 1, or 0 after a
// reported error.
int readDefines(Sheet* sheet, SymbolTable* table, int dataSheetId, int define);
// The define block (a template leaves out the defines that came from data sheets).
int writeDefines(Sheet* sheet);
// The notes text (binary: 16-bit length; text: at most 32001 characters kept) and the
// details text (binary: 32-bit length) in a new movable memory block; none on failure.
HGLOBAL readNotesText(Sheet* sheet);
HGLOBAL readRichText(Sheet* sheet);

// Visits items one by one until the visitor asks to stop.
class ItemVisitor {
public:
    virtual ~ItemVisitor() = default;
    // Whether to go on.
    virtual bool visit(Item* item) = 0;
};
// Each item of the chain and, for a sublist, its children, depth-first. False when the
// visitor stopped.
bool visitItemChain(Item* first, ItemVisitor& visitor);
// The items of every list in use, then of the list of every `list` field of every
// dialog in use.
bool visitSheetItems(Sheet* sheet, ItemVisitor& visitor);

// Records every non-zero data-sheet id of the items it visits.
class DataSheetIdCollector : public ItemVisitor {
public:
    bool visit(Item* item) override;
    const std::map<int, int>& ids() const { return ids_; }   // id -> items seen

private:
    std::map<int, int> ids_;
};

// While non-zero (set by the reader while it reads a character sheet), every
// unacceptable value is accepted without asking.
extern int sheetBeingRead;
