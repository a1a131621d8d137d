// A macro data sheet (*.mds, "Macro Data Sheet file v. 1"): a text data sheet written
// with macros, held as the tree of elements the tabbed data sheet editor shows
// (model/mdselements.h) together with the data sheet's header values, its $$define,
// $$include and $$macro lines, define values, dynamic option sets and option
// definitions. Reading does not expand macros: a line "$$name(...)" stays a macro-call
// element. The same file loaded as a game system's data sheet goes through the macro
// preprocessor instead (model/datasheetfile.h).
//
// The file is read and written through the text form of the token layer
// (model/tokenfile.h) on a zero-filled Sheet record used as I/O context. Reading and then
// writing gives the file back in this program's form: the fixed comment header, version
// 273, carriage return and line feed line ends, one tab of indent per depth.
//
// The document's own macro input holds the macros of its includes and of its local
// $$macro lines, so that macro calls can be linked to their definitions.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "model/macroinput.h"
#include "model/mdselements.h"

struct Sheet;
struct GameSystem;
struct DefineValue;
struct OptionDef;
class DynamicOptionSets;

// The first token of every macro data sheet.
extern const char* const kMacroDataSheetMagic;
// What every written file begins with.
extern const char* const kMacroDataSheetHeader;
// The version the writer always writes.
const int kMacroDataSheetVersion = 273;

// `pageinfo` as a macro data sheet keeps it.
struct MdsPageInfo {
    std::string faceName;
    short pointSize = 0;
    short pitch = 0;
};

class MacroDataSheet {
public:
    MacroDataSheet();
    ~MacroDataSheet();
    MacroDataSheet(const MacroDataSheet&) = delete;
    MacroDataSheet& operator=(const MacroDataSheet&) = delete;

    // Reads the file the context's handle (or file object) is open on. Without merge the
    // file becomes the content; with merge (the editor's Merge) it is added to what is
    // loaded: categories of one name are joined, the game system and level must agree.
    // 1, or 0 after a message naming the line ("Unrecognized File Format" when the file
    // is no macro data sheet). What was read before an error stays.
    int read(Sheet* context, bool merge);
    // Writes the whole document into the context, a zero-filled record open in text form
    // on the target. 1, or 0 after "Write Error" naming `path`.
    int write(Sheet* context);

    // Feeds the text through the macro input, so that the macros it defines are known.
    // 1, or 0 after the preprocessor's message.
    int readMacroString(const std::string& text);
    // Loads the macros of the include file into the macro input.
    int loadMacroInclude(const char* name);
    // The first element whose line is `line`, or null with `nearest` the closest line
    // seen (it starts at the smallest int).
    MdsElement* findLine(int line, int& nearest);
    // Every element's errors in order; true when there are any.
    bool validate(std::vector<MdsError>& errors);
    // linkMacro of every macro call.
    void linkMacros();
    // Frees the elements and empties every field (the macro input included).
    void clear();

    HWND window = nullptr;                         // owner of the write-error box
    std::string path;                              // the file, named in the write-error message
    std::string gameSystemName;                    // `gamesystem`
    GameSystem* gameSystem = nullptr;              // found or made by the name; not owned
    std::string uc;                                // `uc`, kept as read
    std::string title;                             // `title`
    int version = 0;                               // `version` as read
    short level = 0;                               // `level`
    std::string copyright, help, logo;             // `copyright`, `help`, `logo`
    std::vector<std::string> dataFiles;            // `datafile`
    MdsPageInfo pageInfo;                          // `pageinfo`
    std::vector<std::string> windowNames;          // `windname`, no two equal ignoring case
    std::vector<MdsDefine> defines;                // $$define lines
    std::vector<std::string> includes;             // $$include names, no two equal ignoring case
    std::string localMacros;                       // every $$macro ... }} text, separated by "\r\n\r\n"
    DefineValue* defineValues = nullptr;           // owned chain of `define` block entries
    DynamicOptionSets* dynamicOptions = nullptr;   // owned, or null
    OptionDef* options = nullptr;                  // owned chain of `options` definitions
    std::vector<MdsElement*> elements;             // owned top-level elements
    MacroInput macroInput;                         // the macros of includes and $$macro lines

    // What a refused merge names: the game system and level of the file being merged.
    std::string mergedGameSystemName;
    int mergedLevel = 0;

private:
    void readContent(Sheet* context, bool merge);
    void readDirective(Sheet* context, const char* name, bool merge);
    void readLocalMacro(Sheet* context);
    void writeContent(Sheet* context);
    void reportReadError(int code, Sheet* context);
};

// Opens the file and reads it into the document (read's result); a file that cannot be
// opened is reported as a read error of line 1.
int readMacroDataSheetFile(MacroDataSheet& dataSheet, const char* path, bool merge);
