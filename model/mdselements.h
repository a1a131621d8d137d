// The element tree of a macro data sheet (*.mds, model/macrodatasheet.h): categories at
// the top, sublists inside them, and in each folder the rows that become items when the
// file is loaded as a data sheet: macro calls, options belonging to the item before
// them, text lines kept as written, and comments. Every element reads and writes its own
// lines of the file; the tabbed data sheet editor shows and edits the tree.
//
// Ownership: a folder owns its children, the MacroDataSheet its top-level elements;
// deleting an element frees everything below it.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <string>
#include <vector>

#include "model/item.h"
#include "services/exceptions.h"

struct Sheet;
struct MacroDefinition;
class MacroDataSheet;
class MdsFolder;

// The codes of IOException (services/exceptions.h) that the reader and the writer of a
// macro data sheet throw; they catch it at their top and show it by its code.
constexpr IOException kMdsWriteError = IOWriteFailed;            // a write failed
constexpr IOException kMdsReadError = IOReadFailed;              // a token or block unreadable, or the file ended early
constexpr IOException kMdsNoMemory = IONoMemory;                 // out of memory
constexpr IOException kMdsUnrecognized = IOException(3);         // a word or form that has no place there
constexpr IOException kMdsMacroDefinition = IOException(4);      // $$macro inside a folder
constexpr IOException kMdsExtraAfterString = IOException(5);     // characters after a quoted argument
constexpr IOException kMdsSingleDollar = IOException(6);         // a '$' not followed by a second one
constexpr IOException kMdsMacroNotClosed = IOException(7);       // $$macro without its }}
constexpr IOException kMdsGameSystemMismatch = IOException(8);   // merging a file of another game system
constexpr IOException kMdsLevelMismatch = IOException(9);        // merging a file of another level

// Element kinds.
enum MdsKind : int {
    kMdsMacroCall = 1,
    kMdsSublist = 2,
    kMdsCategory = 3,
    kMdsOption = 4,
    kMdsTextLine = 5,
    kMdsComment = 6,
};

// A macro call's name keeps this many characters.
const int kMdsMacroNameLength = 31;

class MdsElement;

// One validation error: the message and the element it concerns.
struct MdsError {
    std::string message;
    MdsElement* element;
};

class MdsElement {
public:
    MdsElement(int kind, int depth) : kind(kind), depth(depth) {}
    virtual ~MdsElement() = default;
    MdsElement(const MdsElement&) = delete;
    MdsElement& operator=(const MdsElement&) = delete;
    // Elements come from pools of their size: a file has tens of thousands of them, and
    // one heap block each cost more than reading their lines.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size) noexcept;

    // This element when its line is `line`; otherwise null, with `nearest` moved to this
    // element's line when that is closer to `line` (folders then search their children).
    virtual MdsElement* findLine(int line, int& nearest);
    // The macro's name of a macro call (true); false for any other element.
    virtual bool getMacroName(std::string& name) const;
    // Looks the macro of a call up again in the data sheet's macro input.
    virtual void linkMacro(MacroDataSheet* dataSheet);
    virtual bool isMacroCall() const { return false; }
    // Reads the element's lines after what introduced it; throws IOException.
    virtual void read(MacroDataSheet* dataSheet, Sheet* context) = 0;
    // Writes the element's lines and records its first line; throws kMdsWriteError.
    virtual void write(MacroDataSheet* dataSheet, Sheet* context) = 0;
    // The name or text a row shows.
    virtual void getName(std::string& text) const { text.clear(); }
    virtual bool isFolder() const { return false; }
    // Columns of the element's row past the name: 1, or a macro call's argument count
    // (-1 while its macro is unknown).
    virtual int columnCount() const { return 1; }
    virtual bool isColumnEditable(int column) const;
    virtual void setCurrentColumn(int column) { currentColumn_ = column; }
    int currentColumn() const { return currentColumn_; }
    // Appends the element's errors (and those of the elements below it); true when any.
    virtual bool validate(std::vector<MdsError>& errors);

    int kind;                       // MdsKind
    int depth;                      // 0 for a category, else the parent's depth + 1
    MdsFolder* parent = nullptr;    // the folder holding it; none for a top-level element
    int line = -1;                  // 1-based line last read or written at; -1 before
    bool isNew = false;             // made by an insert command that edits it at once
    HTREEITEM treeItem = nullptr;   // a folder's item in the editor's tree

protected:
    int currentColumn_ = 0;   // the row's current column; 0 is the name
};

class MdsFolder : public MdsElement {
public:
    MdsFolder(int kind, const char* name, int depth) : MdsElement(kind, depth), name(name ? name : "") {}
    ~MdsFolder() override;

    MdsElement* findLine(int line, int& nearest) override;
    void getName(std::string& text) const override { text = name; }
    bool isFolder() const override { return true; }
    bool validate(std::vector<MdsError>& errors) override;

    // The folder's contents up to its `end` or the end of the file.
    void readItems(MacroDataSheet* dataSheet, Sheet* context);
    // Every child in order; a child that fails gives kMdsWriteError.
    void writeChildren(MacroDataSheet* dataSheet, Sheet* context);
    // The number of leading children that are folders.
    int countLeadingFolders() const;
    // linkMacro of every child that is no folder, folders searched through.
    void linkMacros(MacroDataSheet* dataSheet);
    // Takes the element over, at the end.
    void append(MdsElement* element);

    std::string name;
    std::vector<MdsElement*> children;                // owned, in file order; folders first
    short sort = 0;                                   // 0: none
    short rand = 0;                                   // random pips; 0: none
    std::optional<std::vector<short>> columnWidths;   // item-list column widths, or none

protected:
    // `sort` n, `rand` n and `colwidth` count widths... after the keyword.
    void readSort(Sheet* context);
    void readRand(Sheet* context);
    void readColumnWidths(Sheet* context);
    void writeSortLine(Sheet* context) const;
    void writeColumnWidthLine(Sheet* context) const;
    // Children are folders before anything else: a sublist goes in after the leading
    // folders. Counted once and kept up to date while a folder is read.
    int leadingFolders_ = 0;
};

class MdsCategory : public MdsFolder {
public:
    MdsCategory(const char* name, int depth) : MdsFolder(kMdsCategory, name, depth) {}
    void read(MacroDataSheet* dataSheet, Sheet* context) override;
    void write(MacroDataSheet* dataSheet, Sheet* context) override;
};

class MdsSublist : public MdsFolder {
public:
    MdsSublist(const char* name, int depth) : MdsFolder(kMdsSublist, name, depth) {}
    // The header keywords up to `memlist`, then the contents.
    void read(MacroDataSheet* dataSheet, Sheet* context) override;
    void write(MacroDataSheet* dataSheet, Sheet* context) override;

    std::optional<std::string> catText;     // `cat` line, or none
    std::optional<std::string> classText;   // `class` line, or none
};

class MdsMacroCall : public MdsElement {
public:
    explicit MdsMacroCall(int depth) : MdsElement(kMdsMacroCall, depth) {}

    bool getMacroName(std::string& text) const override
    {
        text = name;
        return true;
    }
    void linkMacro(MacroDataSheet* dataSheet) override;
    bool isMacroCall() const override { return true; }
    // The call's line from its "$$"; a line with a single '$' gives kMdsSingleDollar
    // with that '$' read and the next character still to read.
    void read(MacroDataSheet* dataSheet, Sheet* context) override;
    void write(MacroDataSheet* dataSheet, Sheet* context) override;
    void getName(std::string& text) const override { text = name; }
    int columnCount() const override;
    bool isColumnEditable(int column) const override;
    void setCurrentColumn(int column) override;
    bool validate(std::vector<MdsError>& errors) override;
    // Appends empty arguments until the index exists.
    void ensureArgument(int index);

    MacroDefinition* macro = nullptr;     // of the data sheet's macro input, or null; not owned
    std::string name;                     // at most 31 characters
    std::vector<std::string> arguments;   // argument 1 first
};

class MdsTextLine : public MdsElement {
public:
    explicit MdsTextLine(int depth, const char* text = "") : MdsElement(kMdsTextLine, depth), text(text) {}

    // Completes the text so far (the word that began the line, or "$") by how that word
    // ended, then takes the rest of the line.
    void read(MacroDataSheet* dataSheet, Sheet* context) override;
    void write(MacroDataSheet* dataSheet, Sheet* context) override;
    void getName(std::string& out) const override { out = text; }
    // What the first column shows.
    virtual const char* label() const { return "Text"; }

    std::string text;

protected:
    MdsTextLine(int kind, int depth) : MdsElement(kind, depth) {}
};

class MdsComment : public MdsTextLine {
public:
    explicit MdsComment(int depth) : MdsTextLine(kMdsComment, depth) {}
    // One string.
    void read(MacroDataSheet* dataSheet, Sheet* context) override;
    void write(MacroDataSheet* dataSheet, Sheet* context) override;
    const char* label() const override { return "Comment"; }
};

class MdsOption : public MdsElement {
public:
    MdsOption(MacroDataSheet* editor, int depth);
    ~MdsOption() override;

    // Options are read only through `opt` (readOption): always kMdsReadError.
    void read(MacroDataSheet* dataSheet, Sheet* context) override;
    // One option definition whose kind keyword was just read.
    void readOption(Sheet* context, int keyword);
    void write(MacroDataSheet* dataSheet, Sheet* context) override;
    void getName(std::string& text) const override { text = displayText; }
    // The display text made again from the option.
    void refreshDisplayText();

    MacroDataSheet* editor;
    OptionLeaf option;         // owned texts
    std::string displayText;   // the option's line as lists show it, at most 256 characters
};

// A $$define of the file: not an element.
struct MdsDefine {
    std::string name;
    std::string value;
    // After "$$define": the name, blanks and tabs, and the value to the line end.
    void read(Sheet* context);
    void write(Sheet* context) const;
};

// How a macro call writes an argument in its tab form: quoted (backslash before each
// double quote and backslash) when it is longer than one character and begins with a
// double quote, holds a double quote, "$(", a tab or a line end, or begins or ends with a
// blank; else with each backslash doubled; else as it stands.
std::string quoteMacroArgument(const std::string& argument);
