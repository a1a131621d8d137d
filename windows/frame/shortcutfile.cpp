/*
 * Turns a shortcut text file into sections that hold a tree of menus, commands and scripts.
 * ShortcutFile::open creates the top-level ShortcutReader, takes the section headers from it and
 * hands the statements between them to StatementParser, which calls itself once for each menu
 * level. The reader splices included files into its character stream, so the parser sees one run
 * of tokens. Errors travel as two exception types: StatementError ends in StatementParser::parse,
 * ShortcutLexError goes up to ShortcutFile::open, and what was stored before either one is kept.
 */
#include "windows/frame/shortcutfile.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/exprvalue.h"
#include "model/sheet.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/stringclasses.h"
#include "services/strutil.h"
#include "windows/frame/commandnames.h"

namespace {

// Both values are negative, so they cannot be mistaken for a byte, which rawChar returns as 0 to
// 255. kNone marks an empty push-back slot.
constexpr int kEof = -1;
constexpr int kNone = -2;

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDelimiter(int c) { return c == '#' || c == '{' || c == ':' || c == ';' || c == '['; }

struct Keyword {
    const char* text;
    int kind;
};
const Keyword kKeywords[] = {{"command", kShortcutCommand},   {"endmenu", kShortcutEndMenu},
                             {"include", kShortcutInclude},   {"menu", kShortcutMenu},
                             {"menuitem", kShortcutMenuItem}, {"script", kShortcutScript}};

// Returns -1 for a word that is no keyword. nextToken takes 0 and above as a keyword, so the kinds
// in the table must not be negative.
int keywordKind(const std::string& word)
{
    for (const Keyword& k : kKeywords)
        if (lstrcmpiA(word.c_str(), k.text) == 0)
            return k.kind;
    return -1;
}

bool hasWildcard(const std::string& path) { return path.find_first_of("*?") != std::string::npos; }

// An error of a statement: shown with the file and line of the top-level file.
struct StatementError {
    std::string text;
};

std::string trimmed(std::string text)
{
    trimString(text);
    return text;
}

// Reads the statements of one level into `items` until a section header, the end of the
// file or `endmenu`, which is left in `current` for the caller.
class StatementParser {
public:
    StatementParser(ShortcutReader& reader, Sheet* sheet) : reader_(reader), sheet_(sheet) {}

    // statements -> { statement } ; false after an error was shown
    bool parse(ShortcutItems& items, int depth, bool enabled, ShortcutToken& current)
    {
        try {
            // Only StatementError is caught here; a ShortcutLexError thrown while reading tokens
            // passes through to ShortcutFile::open.
            return parseLevel(items, depth, enabled, current);
        } catch (const StatementError& e) {
            showMessageBox(GetActiveWindow(), "Shortcut File Error", MB_ICONEXCLAMATION, "%s\r\n\r\nFile: %s, line: %d",
                           e.text.c_str(), reader_.path().c_str(), reader_.line() + 1);
            return false;
        }
    }

private:
    bool parseLevel(ShortcutItems& items, int depth, bool enabled, ShortcutToken& current)
    {
        for (;;) {
            ShortcutToken first = reader_.nextToken();
            // These tokens end the level without an error. The caller needs to know which one it
            // was: endmenu closes one menu, while a header or the end of the file unwinds all of
            // them.
            if (first.kind == kShortcutSection || first.kind == kShortcutEnd || first.kind == kShortcutEndMenu) {
                current = first;
                return true;
            }
            std::string name = reader_.nextToken().text;
            std::unique_ptr<ShortcutItem> item;
            switch (first.kind) {
            case kShortcutCommand: item = parseCommand(name, depth); break;
            case kShortcutMenuItem:
                item = parseMenuItem(name, depth);
                if (!item)
                    continue;   // an unknown command skips only its statement
                break;
            case kShortcutScript: item = parseScript(name, depth); break;
            case kShortcutMenu:
                if (!parseMenu(items, name, depth, enabled, current))
                    return false;
                if (current.kind != kShortcutEndMenu)
                    return true;   // the end of the file or a header closes every open menu
                // parseMenu has already put the menu into items, so the push_back below must be
                // skipped.
                continue;
            default: throw StatementError{"Unknown shortcut type: " + first.text};
            }
            // In a disabled level the statement has still been read in full, which keeps the
            // reader at the start of the next one; only the result is dropped.
            if (enabled)
                items.push_back(std::move(item));
        }
    }

    std::string bracedText(const char* missing)
    {
        ShortcutToken token = reader_.nextToken();
        if (token.kind != kShortcutBraced)
            throw StatementError{missing};
        return token.text;
    }

    // command NAME "{" TEXT "}"
    std::unique_ptr<ShortcutItem> parseCommand(const std::string& name, int depth)
    {
        std::string text = bracedText("Command list missing after command");
        return std::make_unique<ShortcutCommand>(name, depth, text);
    }

    // menuitem NAME "{" COMMAND [ ":" ARG { "," ARG } ] "}"
    std::unique_ptr<ShortcutItem> parseMenuItem(const std::string& name, int depth)
    {
        std::string braced = bracedText("Command list missing after command");
        std::string command = braced;
        std::vector<std::string> arguments;
        size_t colon = braced.find(':');
        // "open: a, b" gives the command "open" with the arguments "a" and "b". Only the first
        // colon separates, so an argument may contain more of them. Without a colon, or with one
        // at index 0, the whole braced text is looked up as it stands.
        if (colon != std::string::npos && colon > 0) {
            command = trimmed(braced.substr(0, colon));
            StringTokenizer pieces(braced.c_str() + colon + 1, ",");
            std::string piece;
            while (pieces.next(piece))
                arguments.push_back(trimmed(piece));
        }
        int id = findCommandByName(command.c_str());
        if (id < 0) {
            showMessageBox(GetActiveWindow(), "", MB_ICONEXCLAMATION, "Unable to find command %s in shortcut file %s",
                           braced.c_str(), reader_.currentPath().c_str());
            // The closing brace is already consumed, so parseLevel can go on with the next
            // statement after this null.
            return nullptr;
        }
        return std::make_unique<ShortcutMenuItem>(name, depth, id, std::move(arguments));
    }

    // script NAME ":" FILE ( ";" | "{" ENTRY "}" )
    std::unique_ptr<ShortcutItem> parseScript(const std::string& name, int depth)
    {
        auto script = std::make_unique<ShortcutScript>(name, depth);
        if (reader_.nextToken().kind != kShortcutColon)
            throw StatementError{"Missing colon after script command name"};
        script->scriptFile = reader_.nextToken().text;
        // The braces end the statement by themselves. A semicolon after them would reach
        // parseLevel as the start of a new statement and raise the unknown type error.
        ShortcutToken entry = reader_.nextToken();
        if (entry.kind == kShortcutBraced)
            script->text = entry.text;
        else if (entry.kind != kShortcutSemicolon)
            throw StatementError{"Missing semicolon or command after script command."};
        return script;
    }

    // The condition of a menu: evaluated in the sheet; without one it is left as it was.
    bool evaluateCondition(const std::string& text, bool condition)
    {
        if (!sheet_)
            return condition;
        ExprValue value{};
        // A negative result means the expression failed; its message then ends the parse as a
        // StatementError instead of counting as false.
        if (parseExp(sheet_->symbols, text.c_str(), &value) < 0) {
            char error[257] = "";
            getExprErrorText(error, sizeof error);
            throw StatementError{error};
        }
        forceInteger(value);
        return value.integer != 0;
    }

    // menu NAME [ "{" CONDITION "}" ] ";" statements "endmenu"
    bool parseMenu(ShortcutItems& items, const std::string& name, int depth, bool enabled, ShortcutToken& current)
    {
        ShortcutMenu* menu = nullptr;
        // A menu name already present in this level, without regard to case, is reopened: its new
        // statements are added behind the children it has. The isMenu test must come before the
        // cast, since the list also holds other kinds of items.
        for (auto& item : items)
            if (item->isMenu && lstrcmpiA(item->name.c_str(), name.c_str()) == 0)
                menu = static_cast<ShortcutMenu*>(item.get());
        std::unique_ptr<ShortcutMenu> made;
        if (!menu) {
            made = std::make_unique<ShortcutMenu>(name, depth);
            menu = made.get();
        }
        // Without a condition of its own the menu takes over the state of the level around it.
        bool condition = enabled;
        ShortcutToken token = reader_.nextToken();
        if (token.kind == kShortcutBraced) {
            condition = evaluateCondition(token.text, condition);
            token = reader_.nextToken();
        }
        if (token.kind != kShortcutSemicolon)
            throw StatementError{"Semicolon expected after menu name"};
        // A menu under a false condition is read to its end and dropped with its entries.
        if (made && enabled)
            items.push_back(std::move(made));
        return parseLevel(menu->children, depth + 1, condition, current);
    }

    ShortcutReader& reader_;
    // Not owned. When null, conditions are read but not evaluated.
    Sheet* sheet_;
};

}   // namespace

// Makes the keys of the sections map. ShortcutFile::open and findSection must both go through it,
// or a section would not be found under another letter case.
std::string lowerShortcutName(const std::string& text)
{
    std::string lower = text;
    CharLowerBuffA(lower.data(), (DWORD)lower.size());
    return lower;
}

// Reads the whole file and closes it before any parsing, so a chain of includes holds no open
// handles. position_ and line_ are not reset, so a reader is meant for one file.
bool ShortcutReader::open(const std::string& path)
{
    path_ = path;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::string bytes;
    char buffer[8192];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    text_.clear();
    text_.reserve(bytes.size());
    // Drops the carriage return of each CR LF pair, leaving '\n' as the line end that rawChar
    // counts and nextToken tests for; a lone carriage return stays.
    for (size_t i = 0; i < bytes.size(); i++)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
            text_ += bytes[i];
    return true;
}

const std::string& ShortcutReader::currentPath() const { return nested_ ? nested_->currentPath() : path_; }

ShortcutReader* ShortcutReader::innermost() { return nested_ ? nested_->innermost() : this; }

int ShortcutReader::rawChar()
{
    if (position_ >= text_.size())
        return kEof;
    // The unsigned conversion keeps the byte 0xFF at 255; as a signed char it would equal kEof.
    unsigned char c = (unsigned char)text_[position_++];
    if (c == '\n')
        line_++;
    return c;
}

// A character of the include being read, or of this file once no include is left.
int ShortcutReader::getChar()
{
    if (pushedBack_ != kNone) {
        int c = pushedBack_;
        pushedBack_ = kNone;
        return c;
    }
    // A loop, because the next queued include may be empty too and its end must not look like the
    // end of this file. Characters of an include do not pass through this reader's rawChar, so
    // line_ stays at the include statement meanwhile.
    while (nested_) {
        int c = nested_->getChar();
        if (c != kEof)
            return c;
        nested_.reset();
        openNextQueued();
    }
    return rawChar();
}

// There is one slot, so a getChar must come between two calls. The line count is unaffected, as it
// is kept in rawChar.
void ShortcutReader::ungetChar(int c) { pushedBack_ = c; }

// Walks from this reader up to the top-level one, which stops a file from including itself
// directly or through others. An include that has been read to its end is no longer in the chain
// and may be named again.
bool ShortcutReader::isOpenInChain(const std::string& path) const
{
    for (const ShortcutReader* r = this; r; r = r->parent_)
        if (lstrcmpiA(r->path_.c_str(), path.c_str()) == 0)
            return true;
    return false;
}

bool ShortcutReader::openNested(const std::string& path)
{
    if (depth_ + 1 > kMaxIncludeDepth || isOpenInChain(path))
        return false;
    auto reader = std::make_unique<ShortcutReader>();
    // A plain back pointer: the parent owns the nested reader through nested_ and so outlives it.
    // nested_ is set only after the file has opened.
    reader->parent_ = this;
    reader->depth_ = depth_ + 1;
    if (!reader->open(path))
        return false;
    nested_ = std::move(reader);
    return true;
}

// The next queued path that can be opened; false when none is left.
bool ShortcutReader::openNextQueued()
{
    while (nextQueued_ < queue_.size())
        if (openNested(queue_[nextQueued_++]))
            return true;
    return false;
}

// include -> "include" FILE ";"  (read in place of the statement)
void ShortcutReader::openInclude(const std::string& name)
{
    std::string path;
    findDataFile(name.c_str(), path);
    if (!hasWildcard(path)) {
        if (!openNested(path))
            throw ShortcutLexError{"Error opening include file."};
        return;
    }
    std::string directory;
    extractDirectory(path.c_str(), directory);
    // Entries stay in queue_ after they are read, so only its growth tells whether the pattern
    // found anything new.
    size_t queuedBefore = queue_.size();
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(path.c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // In a do-while loop, continue goes on to the FindNextFileA condition, so the search
            // still advances.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            // The search yields bare file names, so the directory of the pattern has to be put
            // back in front.
            std::string match = directory.empty() ? std::string(found.cFileName) : joinPath(directory, found.cFileName);
            bool queued = false;
            for (const std::string& q : queue_)
                queued = queued || lstrcmpiA(q.c_str(), match.c_str()) == 0;
            // A pattern that matches a file of the include chain does not read it again.
            if (!queued && !isOpenInChain(match))
                queue_.push_back(match);
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    // A pattern without new matches is no error, unlike a plain name that cannot be opened.
    if (queue_.size() == queuedBefore)
        return;
    // Opens the first new match now; getChar opens the others one by one as each include ends. If
    // a pattern finds a.txt and b.txt, b.txt follows the last character of a.txt. A failure here
    // throws, while later matches that fail are passed over.
    if (!openNested(queue_[nextQueued_++]))
        throw ShortcutLexError{"Error opening include file."};
}

// Called on the top-level reader only; nested readers are asked for characters, not tokens, so a
// token can come from whichever file is being read.
ShortcutToken ShortcutReader::nextToken()
{
    for (;;) {
        int c = getChar();
        while (c != kEof && (c == ' ' || c == '\t' || c == '\n'))
            c = getChar();
        if (c == '#') {
            while (c != kEof && c != '\n')
                c = getChar();
            continue;
        }
        if (c == kEof)
            return {kShortcutEnd, ""};
        if (c == ';')
            return {kShortcutSemicolon, ";"};
        if (c == ':')
            return {kShortcutColon, ":"};
        if (c == '[') {
            std::string text;
            for (c = getChar(); c != ']'; c = getChar()) {
                if (c == kEof || c == '\n')
                    throw ShortcutLexError{"Missing ] in section declaration"};
                text += (char)c;
            }
            return {kShortcutSection, text};
        }
        if (c == '{') {
            std::string text;
            // The text is taken raw up to the first '}': line breaks and '#' are kept, and braces
            // do not nest.
            for (c = getChar(); c != '}'; c = getChar()) {
                if (c == kEof)
                    throw ShortcutLexError{"Missing } in command list declaration"};
                text += (char)c;
            }
            return {kShortcutBraced, text};
        }
        // A word: its first run decides whether it is a keyword.
        std::string word;
        while (c != kEof && !isBlank(c) && !isDelimiter(c)) {
            word += (char)c;
            c = getChar();
        }
        int kind = keywordKind(word);
        if (kind == kShortcutInclude) {
            // The character that ended the keyword went with it.
            c = getChar();
            while (c != kEof && isBlank(c))
                c = getChar();
            std::string name;
            // The name runs to the semicolon, so it may contain blanks and colons, which would
            // otherwise end a run.
            for (; c != ';'; c = getChar()) {
                if (c == kEof)
                    throw ShortcutLexError{"End of file encountered in include file name. Missing semicolon."};
                name += (char)c;
            }
            // The innermost reader is the file that supplied this semicolon, since a nested reader
            // is released only by the next getChar. The include thus hangs under the file that
            // names it, and the depth and chain checks count from there.
            innermost()->openInclude(name);
            continue;
        }
        if (kind >= 0)
            return {kind, word};   // the character that ended it is consumed
        // A word that is no keyword goes on across blanks to the next delimiter, so "Save all{"
        // gives the one word "Save all".
        while (c != kEof && !isDelimiter(c)) {
            word += (char)c;
            c = getChar();
        }
        // The delimiter is a token of its own and must be seen by the next call: "File;" gives
        // "File", then ";".
        if (c != kEof)
            ungetChar(c);
        return {kShortcutWord, word};
    }
}

ShortcutItem::ShortcutItem(std::string itemName, int itemDepth, bool menu)
    : name(std::move(itemName)), isMenu(menu), depth(itemDepth)
{
}

ShortcutMenuItem::ShortcutMenuItem(std::string itemName, int itemDepth, int id, std::vector<std::string> args)
    : ShortcutItem(std::move(itemName), itemDepth), commandId(id), arguments(std::move(args))
{
}

ShortcutCommand::ShortcutCommand(std::string itemName, int itemDepth, std::string statements)
    : ShortcutItem(std::move(itemName), itemDepth), text(std::move(statements))
{
}

// Returns null for an unknown name. The section remains owned by the map.
ShortcutSection* ShortcutFile::findSection(const std::string& sectionName) const
{
    auto found = sections.find(lowerShortcutName(sectionName));
    return found == sections.end() ? nullptr : found->second.get();
}

// file -> { "[" NAME "]" statements }
bool ShortcutFile::open(const std::string& path, Sheet* sheet)
{
    ShortcutReader reader;
    if (!reader.open(path)) {
        showMessage("Unable to open shorcut file %s", path.c_str());
        return false;
    }
    StatementParser parser(reader, sheet);
    // A damaged file raises a few boxes, not one per bad line.
    ReadMessageScope messages;
    try {
        ShortcutToken token = reader.nextToken();
        while (token.kind != kShortcutEnd && !readMessagesExhausted()) {
            // The first token must be a header. Later ones are what ended a section's statements,
            // so an endmenu without an open menu also ends up here.
            if (token.kind != kShortcutSection) {
                showMessage("Section not found");
                break;
            }
            auto section = std::make_unique<ShortcutSection>();
            section->name = token.text;
            std::string key = lowerShortcutName(token.text);
            if (sections.count(key))
                showMessage("Duplicated section in shortcut file (%s:%s)", name.c_str(), token.text.c_str());
            ShortcutSection* reading = section.get();
            // Stored before its statements are parsed, so entries read ahead of an error are kept.
            // A repeated header replaces the earlier section, whereas a repeated menu is merged.
            sections[key] = std::move(section);
            if (!parser.parse(reading->items, 0, true, token))
                break;
        }
    } catch (const ShortcutLexError& e) {
        showMessage("%s", e.text.c_str());
    }
    return true;
}
