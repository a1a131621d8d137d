// Shortcut files (*.sct): named sections of folding menus and of entries that send a
// menu command, run script statements or run a script file, as the Shortcuts pane lists
// them. Files are only read, never written.
//
//     file      -> { "[" NAME "]" { statement } }
//     statement -> "menu" NAME [ "{" CONDITION "}" ] ";" { statement } "endmenu"
//                | "menuitem" NAME "{" COMMAND [ ":" ARG { "," ARG } ] "}"
//                | "command" NAME "{" STATEMENTS "}"
//                | "script" NAME ":" FILE ( ";" | "{" ENTRY "}" )
//                | "include" FILE ";"
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

struct Sheet;
class ShortcutPane;

// Token kinds of the reader (8 is the end of the file, 9 is not used).
enum ShortcutTokenKind : int {
    kShortcutMenu = 0,
    kShortcutEndMenu = 1,
    kShortcutMenuItem = 2,
    kShortcutCommand = 3,
    kShortcutScript = 4,
    kShortcutSection = 5,   // the text between the brackets
    kShortcutWord = 6,
    kShortcutBraced = 7,   // the text between the braces
    kShortcutEnd = 8,
    kShortcutSemicolon = 10,
    kShortcutColon = 11,
    kShortcutInclude = 12,   // handled by the reader itself, never delivered
};

struct ShortcutToken {
    int kind = kShortcutEnd;
    std::string text;
};

// A lexical error: its text is shown bare and the reading of the file ends.
struct ShortcutLexError {
    std::string text;
};

// The tokenizer over one file and the files it includes. An include is read in place of
// its statement; a file already open in the include chain, or one nested deeper than
// kMaxIncludeDepth, is refused as a file that cannot be opened.
class ShortcutReader {
public:
    static constexpr int kMaxIncludeDepth = 16;

    ShortcutReader() = default;
    ShortcutReader(const ShortcutReader&) = delete;
    ShortcutReader& operator=(const ShortcutReader&) = delete;

    // Reads the file (text mode: CR LF is one line feed); false when it cannot be read.
    bool open(const std::string& path);
    // The next token; throws ShortcutLexError.
    ShortcutToken nextToken();
    // Line feeds read from this file itself (not from its includes).
    int line() const { return line_; }
    const std::string& path() const { return path_; }
    // The path of the file whose characters are being read now (an include's, or this).
    const std::string& currentPath() const;

private:
    int getChar();
    void ungetChar(int c);
    int rawChar();   // a character of this file alone
    bool openNested(const std::string& path);
    bool isOpenInChain(const std::string& path) const;
    void openInclude(const std::string& name);
    ShortcutReader* innermost();
    bool openNextQueued();

    std::string path_;
    std::string text_;      // the whole file, line feeds only
    size_t position_ = 0;   // next character of text_
    int line_ = 0;          // line feeds read from this file
    int pushedBack_ = -2;   // -2: none; else a character or EOF (-1)
    const ShortcutReader* parent_ = nullptr;
    int depth_ = 0;                            // 0 for the top-level file
    std::unique_ptr<ShortcutReader> nested_;   // the include being read
    std::vector<std::string> queue_;           // include paths of wildcard includes
    size_t nextQueued_ = 0;
};

// An entry of a section.
struct ShortcutItem {
    std::string name;   // shown in the pane
    bool isMenu = false;
    int depth = 0;   // 0 at the top of a section, one more in each menu

    ShortcutItem(std::string name, int depth, bool isMenu = false);
    virtual ~ShortcutItem() = default;
    // Performs the entry for the pane (which may be null: then only menu items act).
    virtual void run(ShortcutPane* pane) = 0;
};

using ShortcutItems = std::vector<std::unique_ptr<ShortcutItem>>;

// A folding menu.
struct ShortcutMenu : ShortcutItem {
    ShortcutItems children;
    std::string statusSection;   // where its open or shut state is kept; set by the pane
    bool expanded = true;

    ShortcutMenu(std::string name, int depth) : ShortcutItem(std::move(name), depth, true) {}
    void run(ShortcutPane* pane) override;
};

// Sends a menu command to the frame with its arguments.
struct ShortcutMenuItem : ShortcutItem {
    int commandId = 0;
    std::vector<std::string> arguments;

    ShortcutMenuItem(std::string name, int depth, int id, std::vector<std::string> args);
    void run(ShortcutPane* pane) override;
};

// Runs script statements on the context's sheet.
struct ShortcutCommand : ShortcutItem {
    std::string text;

    ShortcutCommand(std::string name, int depth, std::string text);
    void run(ShortcutPane* pane) override;
};

// Runs a script file, or one entry of its script menu, on the context's sheet.
struct ShortcutScript : ShortcutItem {
    std::string scriptFile;
    std::string text;   // the script-menu entry; empty: the whole file

    ShortcutScript(std::string name, int depth) : ShortcutItem(std::move(name), depth) {}
    void run(ShortcutPane* pane) override;
};

struct ShortcutSection {
    std::string name;   // as written in the header
    ShortcutItems items;
};

struct ShortcutFile {
    std::string name;                                                   // as asked for ("main.sct")
    std::map<std::string, std::unique_ptr<ShortcutSection>> sections;   // by lower-cased name

    // Reads the file at path into sections; the sheet (may be null) evaluates menu
    // conditions, and without one every condition counts as true. Errors are shown and
    // end the reading; what was read before them stays. False only when the file cannot
    // be opened ("Unable to open shorcut file %s").
    bool open(const std::string& path, Sheet* sheet);
    // The section of that name (ignoring case), or null.
    ShortcutSection* findSection(const std::string& sectionName) const;
};

// The text lower-cased, as section names are kept.
std::string lowerShortcutName(const std::string& text);
