/*
 * Loads, merges and saves macro data sheets. readMacroDataSheetFile opens a file and passes a
 * temporary Sheet to read, which tests the magic string, lets readContent fill the members, then
 * defines the local macros and links the elements to their macros. Saving goes through write,
 * which collects the output of writeContent in memory before the file gets it. Small helpers turn
 * error codes into exceptions, which read and write catch and report. Define values travel through
 * the context's own list in both directions, so their ownership changes hands on the way.
 */
#include "model/macrodatasheet.h"

#include <windows.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "model/charsheetfile.h"
#include "model/datasheetfile.h"
#include "model/dynoptions.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/keywords.h"
#include "model/tokenfile.h"
#include "services/messages.h"

// read compares this string in full and with regard to case, so changing a single character makes
// existing files unrecognized.
const char* const kMacroDataSheetMagic = "Macro Data Sheet file v. 1";
const char* const kMacroDataSheetHeader =
    "# NOTE: this file was created automatically.\r\n"
    "# If you edit it by hand the application may not be able to read it.\r\n\r\n";

namespace {

// Turns a nonzero result of the token layer into an exception, which lets writeContent run
// straight through without testing each call. write catches it.
void check(int result)
{
    if (result)
        throw kMdsWriteError;
}

void writeLineEnd(Sheet* context) { check(writeSheetNewline(context)); }

std::string readStringOrThrow(Sheet* context)
{
    std::string text;
    if (readSheetStringObject(context, text))
        throw kMdsReadError;
    return text;
}

short readShortOrThrow(Sheet* context)
{
    short value = 0;
    if (readSheetShort(context, &value))
        throw kMdsReadError;
    return value;
}

bool containsIgnoringCase(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& existing : names)
        if (lstrcmpiA(existing.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

// A name written after a directive word: as it stands, or quoted when the string reader
// would end it early.
std::string directiveName(const std::string& name)
{
    // A plain name such as spells.inc goes out as it stands. C:\inc contains a backslash and
    // becomes "C:\\inc", and an empty name becomes a pair of quotes, so that a string is still
    // there to be read.
    if (!name.empty() && name.find_first_of(" \t\"#\\") == std::string::npos)
        return name;
    std::string out = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// A text handed to the macro input byte by byte.
struct TextSource {
    // The source only points to the text, which has to outlive it. read and take both advance
    // `next`, so bytes fetched singly and bytes taken in a run are never delivered twice.
    const std::string* text;
    size_t next;
    static int read(void* context)
    {
        TextSource* s = static_cast<TextSource*>(context);
        // The cast keeps a byte of 0xFF at 255; as a signed char it would be -1 and look like the
        // end of the text.
        return s->next < s->text->size() ? (unsigned char)(*s->text)[s->next++] : -1;
    }
    // The rest of the text at once, so that plain text is not handed over byte by byte.
    static int peek(void* context, const unsigned char** bytes)
    {
        TextSource* s = static_cast<TextSource*>(context);
        *bytes = reinterpret_cast<const unsigned char*>(s->text->data()) + s->next;
        return (int)(s->text->size() - s->next);
    }
    static void take(void* context, int count) { static_cast<TextSource*>(context)->next += (size_t)count; }
};

// Gathers what is written in a text.
class TextCollector : public SheetFileObject {
public:
    // Keeps a reference, so the string must outlive the collector. It only accepts output; any
    // read fails with -1.
    explicit TextCollector(std::string& text) : text_(text) {}
    long read(void*, long) override { return -1; }
    void write(const void* buffer, long count) override
    {
        text_.append(static_cast<const char*>(buffer), (size_t)count);
    }

private:
    std::string& text_;
};

// Moves the define values gathered in the context to the end of the chain.
void appendDefineValues(DefineValue** chain, Sheet* context)
{
    // `end` points at the link to fill, either the chain's head or the last `next`, so an empty
    // chain needs no case of its own.
    DefineValue** end = chain;
    while (*end)
        end = &(*end)->next;
    *end = context->defines;
    // The values now belong to the chain. Left in the context as well, they would be freed a
    // second time along with it.
    context->defines = nullptr;
}

}   // namespace

// macroInput is zeroed as raw memory, so its members must stay plain data. The null pointers mark
// everything in it as not yet created.
MacroDataSheet::MacroDataSheet() { memset(&macroInput, 0, sizeof macroInput); }

MacroDataSheet::~MacroDataSheet() { clear(); }

// Frees what the data sheet owns and returns the content members to their empty state, so that the
// object can be filled again. The path is left as it is. The destructor uses the same code.
void MacroDataSheet::clear()
{
    for (MdsElement* element : elements)
        delete element;
    elements.clear();
    freeDefineValueList(defineValues);
    defineValues = nullptr;
    delete dynamicOptions;
    dynamicOptions = nullptr;
    freeOptionDefList(options);
    options = nullptr;
    // The macro input must be freed before it is zeroed, since zeroing first would lose the
    // pointers to its macros and types.
    freeMacroInput(&macroInput);
    memset(&macroInput, 0, sizeof macroInput);
    gameSystemName.clear();
    gameSystem = nullptr;
    uc.clear();
    title.clear();
    version = 0;
    level = 0;
    copyright.clear();
    help.clear();
    logo.clear();
    dataFiles.clear();
    pageInfo = MdsPageInfo();
    windowNames.clear();
    defines.clear();
    includes.clear();
    localMacros.clear();
}

// Runs a text through the macro input for the definitions in it; the characters that come out are
// dropped. What was defined stays in macroInput, so later calls add to it. Returns 1 when the
// whole text was consumed, else 0.
int MacroDataSheet::readMacroString(const std::string& text)
{
    TextSource source{&text, 0};
    MacroInput* mi = &macroInput;
    mi->source = &TextSource::read;
    mi->sourcePeek = &TextSource::peek;
    mi->sourceTake = &TextSource::take;
    mi->sourceContext = &source;
    mi->line = 1;
    mi->mainPath = path.c_str();
    mi->gameSystemName = gameSystemName.c_str();
    mi->gameSystem = gameSystem;
    mi->definitionsOnly = 1;   // the editor looks the macros up and never expands them
    int c;
    do {
        c = readMacroChar(mi);
        if (c == '\n')
            mi->line++;
    } while (c >= 0);
    // Only -1 counts as the regular end. Another negative code, a depth above zero or unread text
    // means that the input stopped early. This is worked out before the reset below wipes the
    // evidence.
    bool failed = c != -1 || mi->depth > 0 || source.next < text.size();
    // Nothing may point into the text once it is gone.
    mi->source = nullptr;
    mi->sourcePeek = nullptr;
    mi->sourceTake = nullptr;
    mi->sourceContext = nullptr;
    mi->ready.next = mi->ready.end = nullptr;
    mi->sourceSpan.next = mi->sourceSpan.end = nullptr;
    mi->pushback = 0;
    mi->pendingCount = mi->pendingPos = 0;
    mi->depth = 0;
    if (mi->includeStack)
        mi->includeStack->clear();
    mi->include = nullptr;
    mi->mainPath = nullptr;
    mi->gameSystemName = nullptr;
    return failed ? 0 : 1;
}

int MacroDataSheet::loadMacroInclude(const char* name)
{
    // Builds a complete directive line, so an include takes the same way through the macro input
    // as any other macro text. A null name is treated as an empty one.
    return readMacroString("$$include " + std::string(name ? name : "") + "\r\n");
}

MdsElement* MacroDataSheet::findLine(int line, int& nearest)
{
    // The elements share this one variable, so what one of them stores is seen by the next. With
    // no elements it stays INT_MIN and the result is null.
    nearest = INT_MIN;
    for (MdsElement* element : elements)
        if (MdsElement* found = element->findLine(line, nearest))
            return found;
    return nullptr;
}

bool MacroDataSheet::validate(std::vector<MdsError>& errors)
{
    // The vector may already hold errors from elsewhere; the result is true only when this call
    // added some.
    size_t before = errors.size();
    for (MdsElement* element : elements)
        element->validate(errors);
    return errors.size() > before;
}

// Requires the macros to be defined already, which is why read calls it last. A folder gets the
// call through its own linkMacros, any other element through linkMacro.
void MacroDataSheet::linkMacros()
{
    for (MdsElement* element : elements) {
        if (element->isFolder())
            static_cast<MdsFolder*>(element)->linkMacros(this);
        else
            element->linkMacro(this);
    }
}

// Reading ------------------------------------------------------------------------------

int MacroDataSheet::read(Sheet* context, bool merge)
{
    PreprocessorOff off;   // the reader runs on the raw characters of the file
    // The context's list has to start empty, because all that is in it at the end is moved to this
    // data sheet.
    freeDefineValueList(context->defines);
    context->defines = nullptr;
    std::string magic;
    if (readSheetStringObject(context, magic) || magic != kMacroDataSheetMagic) {
        showMessageBox(GetActiveWindow(), "Unrecognized File Format", MB_ICONEXCLAMATION, "%s",
                       "This file does not appear to be a data sheet.");
        return 0;
    }
    int result = 1;
    // Only the macros this read adds are defined: those already known would be defined
    // twice when a file is merged.
    size_t known = localMacros.size();
    try {
        readContent(context, merge);
        if (localMacros.size() > known) {
            // With macros already present, readLocalMacro puts a four-byte separator in front of
            // the first new one. If 100 bytes were known, the separator takes bytes 100 to 103 and
            // the new text starts at 104. With none known there is no separator and the start is
            // 0.
            size_t start = known ? known + strlen("\r\n\r\n") : 0;
            if (start == 0)
                readMacroString(localMacros);
            else
                readMacroString(localMacros.substr(start));
        }
        linkMacros();
    } catch (IOException code) {
        reportReadError(code, context);
        result = 0;
    } catch (const std::bad_alloc&) {
        reportReadError(kMdsNoMemory, context);
        result = 0;
    }
    // Runs after a failure too, so the values read up to then are kept, as are the elements and
    // texts that were already stored.
    appendDefineValues(&defineValues, context);
    return result;
}

// Reads entries until the closing `end`, in whatever order they come. With `merge`, the data
// sheet's own settings win: entries for them are still read to move past them, then compared or
// dropped, while elements, files, window names and macros are added.
void MacroDataSheet::readContent(Sheet* context, bool merge)
{
    for (;;) {
        char word[512];
        word[0] = 0;
        int kw = readSheetKeyword(context, word, sizeof word);
        if (kw == KW_end)
            return;
        // -6 is let through because `word` then still holds the text; that is how the "$$"
        // directives reach the default case.
        if (kw < 0 && kw != -6)
            throw kMdsReadError;
        switch (kw) {
        case KW_cat: {
            // The line is taken before the name is read, so that it is the line of the keyword
            // even if reading moves on.
            int line = sheetLineNumber(context);
            std::string name = readStringOrThrow(context);
            MdsFolder* folder = nullptr;
            for (MdsElement* element : elements)
                if (element->isFolder() &&
                    lstrcmpiA(static_cast<MdsFolder*>(element)->name.c_str(), name.c_str()) == 0) {
                    folder = static_cast<MdsFolder*>(element);
                    break;
                }
            // A category that appears again, in the same file or a merged one, is read into the
            // existing folder. Names match without regard to case, and the folder keeps its first
            // line number.
            if (!folder) {
                folder = new MdsCategory(name.c_str(), 0);
                folder->line = line;
                elements.push_back(folder);
            }
            folder->read(this, context);
            break;
        }
        case KW_level: {
            short value = readShortOrThrow(context);
            if (merge) {
                // Stored before the test, since reportReadError shows it in the message. A data
                // sheet of level 0 accepts any level; one of level 3 refuses a file of level 5.
                mergedLevel = value;
                if (level != 0 && level != value)
                    throw kMdsLevelMismatch;
            } else {
                level = value;
            }
            break;
        }
        case KW_gamesystem: {
            std::string name = readStringOrThrow(context);
            if (merge) {
                mergedGameSystemName = name;
                if (lstrcmpiA(name.c_str(), gameSystemName.c_str()) != 0)
                    throw kMdsGameSystemMismatch;
            } else {
                gameSystemName = name;
                // An $$include is loaded as soon as it is read and runs with the game system known
                // by then, so this entry has to come before the includes. writeContent puts it
                // right after the magic string.
                gameSystem = findGameSystem(name.c_str(), &gameSystems);
            }
            break;
        }
        case KW_uc:
        case KW_title:
        case KW_copyright:
        case KW_help:
        case KW_logo: {
            std::string text = readStringOrThrow(context);
            if (merge)
                break;
            std::string* field = kw == KW_uc          ? &uc
                                 : kw == KW_title     ? &title
                                 : kw == KW_copyright ? &copyright
                                 : kw == KW_help      ? &help
                                                      : &logo;
            *field = text;
            break;
        }
        case KW_version: {
            short value = readShortOrThrow(context);
            if (!merge)
                version = value;
            break;
        }
        case KW_datafile:
            for (;;) {
                char name[512] = "";
                int k = readSheetKeyword(context, name, sizeof name);
                if (k == KW_end)
                    break;
                if (k < 0 && k != -6)
                    throw kMdsReadError;
                // File names are not checked for duplicates here, unlike window names and
                // includes.
                dataFiles.push_back(name);
            }
            break;
        case KW_windname: {
            std::string name = readStringOrThrow(context);
            if (!containsIgnoringCase(windowNames, name))
                windowNames.push_back(name);
            break;
        }
        case KW_pageinfo: {
            // The block is collected in a local record: keys that are absent keep their defaults
            // instead of values from an earlier block, and a merge can drop the record as a whole.
            // Other words in the block are passed over.
            MdsPageInfo info;
            for (;;) {
                char key[256] = "";
                int k = readSheetKeyword(context, key, sizeof key);
                if (k == KW_end)
                    break;
                if (k < 0 && k != -6)
                    throw kMdsReadError;
                if (k == KW_facename)
                    info.faceName = readStringOrThrow(context);
                else if (k == KW_pointsize)
                    info.pointSize = readShortOrThrow(context);
                else if (k == KW_pitch)
                    info.pitch = readShortOrThrow(context);
            }
            if (!merge)
                pageInfo = info;
            break;
        }
        case KW_define:
            // The values land in the context's list; read moves them to the data sheet at the end.
            if (!readDefines(context, nullptr, 0, 0))
                throw kMdsReadError;
            break;
        case KW_options:
            if (!readOptionDefs(context, &options, 0, 0))
                throw kMdsReadError;
            break;
        case KW_dynopt:
            if (!readDynamicOptions(context, &dynamicOptions, 0))
                throw kMdsReadError;
            break;
        default:
            if (word[0] == '$' && word[1] == '$') {
                readDirective(context, word + 2, merge);
                break;
            }
            throw kMdsUnrecognized;
        }
    }
}

void MacroDataSheet::readDirective(Sheet* context, const char* name, bool merge)
{
    // Directive names compare as the preprocessor compares them; the system's locale
    // comparison costs more than reading a whole macro.
    if (macroNamesEqual(name, "define")) {
        MdsDefine define;
        // The define is read completely before the duplicate test, because its text must be
        // consumed even when it is dropped. In a merge the existing define of the same name wins.
        define.read(context);
        if (merge)
            for (const MdsDefine& existing : defines)
                if (lstrcmpiA(existing.name.c_str(), define.name.c_str()) == 0)
                    return;
        defines.push_back(define);
        return;
    }
    if (macroNamesEqual(name, "include")) {
        std::string file = readStringOrThrow(context);
        if (!containsIgnoringCase(includes, file)) {
            includes.push_back(file);
            // Loaded at once, so the macros of the includes are defined before the local macros,
            // which read defines after the whole file is in. A repeated include is neither stored
            // nor loaded again.
            loadMacroInclude(file.c_str());
        }
        return;
    }
    if (macroNamesEqual(name, "macro")) {
        readLocalMacro(context);
        return;
    }
    throw kMdsUnrecognized;
}

// Copies the macro unchanged, from after its "$$macro" word up to and including the closing "}}",
// onto localMacros. It is only stored here; read defines it later and writeContent writes it back
// as raw text.
void MacroDataSheet::readLocalMacro(Sheet* context)
{
    // The word ended at a line end or the file's end: nothing of the macro follows.
    int ended = context->io.lastChar;
    if (ended == -1 || ended == -2)
        throw kMdsMacroNotClosed;
    // Read straight onto the end of the macros, and taken back when it is not closed.
    size_t kept = localMacros.size();
    if (!localMacros.empty())
        localMacros += "\r\n\r\n";
    localMacros += "$$macro ";
    // The table marks the one byte at which a bulk run stops. It is built on the first call and
    // then reused.
    static const auto braceStops = [] {
        std::array<bool, 256> stops{};
        stops['}'] = true;
        return stops;
    }();
    auto append = [this](const char* bytes, size_t count) { localMacros.append(bytes, count); };
    int previous = 0;
    for (;;) {
        // After a "}" the next character has to be looked at singly. If a run were taken there,
        // the "a" of "}a}" would go by unnoticed and the two braces would be mistaken for "}}".
        if (previous != '}')
            takeRawSheetRun(context, braceStops.data(), append);
        int c = readRawSheetChar(context);
        if (c < 0) {
            // Also removes the separator and "$$macro ", so localMacros ends with the last
            // complete macro.
            localMacros.resize(kept);
            throw kMdsMacroNotClosed;
        }
        localMacros += (char)c;
        if (c == '}' && previous == '}')
            break;
        previous = c;
    }
}

void MacroDataSheet::reportReadError(int code, Sheet* context)
{
    HWND owner = GetActiveWindow();
    // This is the line the reader has reached, which can lie after the start of the faulty entry.
    int line = sheetLineNumber(context);
    const UINT flags = MB_ICONEXCLAMATION;
    switch (code) {
    case kMdsReadError:
        showMessageBox(owner, "Read Error", flags, "A read error occurred on line %d of the data sheet.", line);
        break;
    case kMdsNoMemory: showMessageBox(owner, "Memory Error", flags, "%s", "Out of memory."); break;
    case kMdsUnrecognized:
        showMessageBox(owner, "Unrecognized File", flags,
                       "This file contains data that cannot be recognized. There may be an error in the data sheet "
                       "on line %d.",
                       line);
        break;
    case kMdsMacroDefinition:
        showMessageBox(owner, "Unrecognized File", flags,
                       "A macro definition was found at line %d. Macro definitions are not allowed in .mds files",
                       line);
        break;
    case kMdsExtraAfterString:
        showMessageBox(owner, "Format Error", flags, "There are extra characters after a string constant near line %d.",
                       line);
        break;
    case kMdsSingleDollar:
        showMessageBox(owner, "Expected $$", flags, "Expected a second dollar sign for macro invocation at line %d. ",
                       line);
        break;
    case kMdsMacroNotClosed:
        showMessageBox(owner, "Macro Definition Error", flags, "Expected to find }} at end of macro on line %d. ",
                       line);
        break;
    // The merged name, like the merged level below, was stored by readContent just before it
    // threw.
    case kMdsGameSystemMismatch:
        showMessageBox(owner, "Game System Mismatch", flags,
                       "The game system for this data sheet (%s) does not match the game system for the data sheet "
                       "being merged (%s).",
                       gameSystemName.c_str(), mergedGameSystemName.c_str());
        break;
    case kMdsLevelMismatch:
        showMessageBox(owner, "Level Mismatch", flags,
                       "The level for this data sheet (%d) does not match the level for the data sheet being merged "
                       "(%d).",
                       (int)level, mergedLevel);
        break;
    default:
        showMessageBox(owner, "Format Error", flags, "A formatting error occurred on line %d of the data sheet.", line);
    }
}

// Writing ------------------------------------------------------------------------------

int MacroDataSheet::write(Sheet* context)
{
    context->io.column = 0;
    context->io.position = 0;
    context->flags |= SHEET_WRITING_MDS;
    // The whole text is made first and the file gets it in one write: a large data sheet
    // would otherwise go out in many pieces, each a call into the system. The room stays
    // for the next save.
    static std::string text;
    text.clear();
    TextCollector collector(text);
    // The context's real target is set aside while the collector takes the output, and both
    // members are put back below whether or not writing succeeded.
    HANDLE handle = context->io.handle;
    SheetFileObject* target = context->io.fileObject;
    context->io.handle = sheetFileObjectHandle;
    context->io.fileObject = &collector;
    int r = 0;
    try {
        writeContent(context);
        // The flush must happen while the collector is still in place; otherwise the last buffered
        // bytes would be missing from the text.
        r = flushSheetWriteBuffer(context);
    } catch (IOException) {
        r = -1;
    }
    context->io.handle = handle;
    context->io.fileObject = target;
    // The file gets the text only when all of it was produced, so an error in writeContent leaves
    // nothing of it written by this call.
    if (!r)
        r = writeSheetRawBytes(context, text.data(), (long)text.size());
    if (r) {
        showMessageBox(window, "Write Error", MB_ICONEXCLAMATION, "An error occurred writing the datasheet %s",
                       path.c_str());
        return 0;
    }
    return 1;
}

// Writes the entries in the form readContent takes them. Optional texts and lists are left out
// when empty, while game system, title, version and level are written in any case.
void MacroDataSheet::writeContent(Sheet* context)
{
    check(writeRawText(context, kMacroDataSheetHeader));
    check(writeSheetString(context, kMacroDataSheetMagic));
    writeLineEnd(context);
    check(writeSheetKeyword(context, KW_gamesystem));
    check(writeSheetString(context, gameSystemName.c_str()));
    writeLineEnd(context);
    if (!uc.empty()) {
        check(writeSheetKeyword(context, KW_uc));
        check(writeSheetString(context, uc.c_str()));
        writeLineEnd(context);
    }
    check(writeSheetKeyword(context, KW_title));
    check(writeSheetString(context, title.c_str()));
    writeLineEnd(context);
    // The current format version is written, not the one the file was read with.
    check(writeKeywordShort(context, KW_version, kMacroDataSheetVersion));
    writeLineEnd(context);
    check(writeKeywordShort(context, KW_level, level));
    writeLineEnd(context);
    for (const auto& [keyword, text] : {std::pair{KW_copyright, &copyright}, std::pair{KW_help, &help}}) {
        if (text->empty())
            continue;
        check(writeSheetKeyword(context, keyword));
        check(writeSheetString(context, text->c_str()));
        writeLineEnd(context);
    }
    if (!dataFiles.empty()) {
        // The names stand between the keyword and `end`, with no keyword of their own; the reader
        // takes each word up to `end` as a name.
        check(writeSheetKeyword(context, KW_datafile));
        for (const std::string& name : dataFiles)
            check(writeSheetString(context, name.c_str()));
        check(writeSheetKeyword(context, KW_end));
        writeLineEnd(context);
    }
    if (!logo.empty()) {
        check(writeSheetKeyword(context, KW_logo));
        check(writeSheetString(context, logo.c_str()));
        writeLineEnd(context);
    }
    // The face name decides for the whole block: without one, point size and pitch are not written
    // either.
    if (!pageInfo.faceName.empty()) {
        check(writeSheetKeyword(context, KW_pageinfo));
        check(writeSheetKeyword(context, KW_facename));
        check(writeSheetString(context, pageInfo.faceName.c_str()));
        check(writeKeywordShort(context, KW_pointsize, pageInfo.pointSize));
        check(writeKeywordShort(context, KW_pitch, pageInfo.pitch));
        check(writeSheetKeyword(context, KW_end));
    }
    for (const std::string& name : windowNames) {
        check(writeSheetKeyword(context, KW_windname));
        check(writeSheetString(context, name.c_str()));
        writeLineEnd(context);
    }
    if (!defines.empty()) {
        writeLineEnd(context);
        for (const MdsDefine& define : defines)
            define.write(context);
        writeLineEnd(context);
    }
    if (!localMacros.empty()) {
        writeLineEnd(context);
        // The macros go out as raw text because they were stored with their "$$macro" words and
        // closing braces.
        check(writeRawText(context, localMacros.c_str()));
        writeLineEnd(context);
        writeLineEnd(context);
    }
    for (const std::string& name : includes) {
        check(writeRawText(context, "$$include "));
        check(writeRawText(context, directiveName(name).c_str()));
        writeLineEnd(context);
    }
    writeLineEnd(context);
    if (defineValues) {
        // writeDefines takes its values from the context, so the data sheet's chain is lent to it.
        // The context's own list must be back before check can throw, or freeing the context would
        // free the data sheet's values too.
        DefineValue* own = context->defines;
        context->defines = defineValues;
        int r = writeDefines(context);
        context->defines = own;
        check(r);
    }
    // Each set is an `opt` entry with its name, followed by `value` lines of name and text and an
    // `end` of its own. One more `end` closes the block, so two sets produce three of them.
    if (dynamicOptions && dynamicOptions->setCount() > 0) {
        check(writeSheetKeyword(context, KW_dynopt));
        writeLineEnd(context);
        for (const auto& entry : dynamicOptions->sets()) {
            const DynamicOptionSet* set = entry.second;
            check(putSheetByte(context, '\t'));
            check(writeSheetKeyword(context, KW_opt));
            check(writeSheetString(context, set->name().c_str()));
            writeLineEnd(context);
            for (int i = 0; i < set->count(); i++) {
                const DynamicOptionValue* value = set->at(i);
                check(writeRawText(context, "\t\t"));
                check(writeSheetKeyword(context, KW_value));
                check(writeSheetString(context, value->name.c_str()));
                check(writeSheetString(context, value->valueText.c_str()));
                writeLineEnd(context);
            }
            check(writeRawText(context, "\t\t"));
            check(writeSheetKeyword(context, KW_end));
            writeLineEnd(context);
        }
        check(putSheetByte(context, '\t'));
        check(writeSheetKeyword(context, KW_end));
        writeLineEnd(context);
    }
    for (MdsElement* element : elements) {
        writeLineEnd(context);
        element->write(this, context);
    }
    if (options) {
        writeLineEnd(context);
        check(writeSheetKeyword(context, KW_options));
        writeLineEnd(context);
        for (const OptionDef* def = options; def; def = def->next) {
            check(writeOptionDef(context, def));
            writeLineEnd(context);
        }
        check(writeSheetKeyword(context, KW_end));
        writeLineEnd(context);
    }
    // This last `end` is what makes readContent return; without it the reader would run on to the
    // end of the file and fail.
    check(writeSheetKeyword(context, KW_end));
    writeLineEnd(context);
}

int readMacroDataSheetFile(MacroDataSheet& dataSheet, const char* path, bool merge)
{
    // The zeroed memory gives the context null pointers and an empty define list, which read
    // relies on when it frees that list first. It is released with free, to match calloc.
    Sheet* context = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    if (!context) {
        showMessageBox(GetActiveWindow(), "Memory Error", MB_ICONEXCLAMATION, "%s", "Out of memory.");
        return 0;
    }
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    int result = 0;
    if (file == INVALID_HANDLE_VALUE) {
        showMessageBox(GetActiveWindow(), "Read Error", MB_ICONEXCLAMATION,
                       "A read error occurred on line %d of the data sheet.", 1);
    } else {
        context->io.handle = file;
        lstrcpynA(context->name, path, sizeof context->name);
        lstrcpynA(context->path, path, sizeof context->path);
        result = dataSheet.read(context, merge);
        CloseHandle(file);
    }
    // After a full read the list is empty, as its values were moved to the data sheet. The context
    // itself never outlives this call.
    freeDefineValueList(context->defines);
    free(context);
    return result;
}
