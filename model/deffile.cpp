/*
 * Reads a definition file into a sheet: the whole text is loaded, its comments are cut out in
 * place, and the rest is split into func, array and var definitions that are entered one by one
 * through the sheet's defines. One DefFileReader carries the text, the read position and the
 * current line through these steps, and its file name and line head the error boxes. Comments have
 * to go before the splitting, since a ';' or '}' inside one would otherwise end a definition. A
 * fault inside a func, array or var definition is reported and the read can still return 1, while
 * an unknown definition word stops it with 0.
 */
#include "model/deffile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "model/hooks.h"
#include "model/searchpath.h"
#include "model/sheetdefines.h"
#include "services/messages.h"
#include "services/strutil.h"

namespace {

const char* const boxTitle = "Definition File Error";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Cuts every comment out of the text in place, keeping its line end; quoted texts are
// passed over whole.
void removeComments(char* text)
{
    // The write pointer never gets ahead of the read pointer, so no text is overwritten before it
    // is read.
    char* out = text;
    const char* in = text;
    while (*in) {
        char c = *in;
        if (c == '\'' || c == '"') {
            *out++ = *in++;
            // A '#' within quotes is copied as text. A quote that is never closed takes in the
            // rest of the file, comments included.
            while (*in && *in != c)
                *out++ = *in++;
            if (*in)
                *out++ = *in++;
        } else if (c == '#') {
            // Stops on the line end, which the next pass copies, so that line numbers still match
            // the file.
            while (*in && *in != '\r' && *in != '\n')
                in++;
        } else {
            *out++ = *in++;
        }
    }
    *out = 0;
}

// The first of the delimiters at or after p outside quotes, or null at the end of text.
const char* scanTo(const char* p, const char* delimiters)
{
    while (*p) {
        if (*p == '\'' || *p == '"') {
            // A delimiter within quotes does not count: in "(a ')' b)" a search for ")" finds the
            // last one. An unclosed quote gives null even when a delimiter follows it.
            const char* close = strchr(p + 1, *p);
            if (!close)
                return nullptr;
            p = close + 1;
            continue;
        }
        if (strchr(delimiters, *p))
            return p;
        p++;
    }
    return nullptr;
}

std::string trimmed(const char* begin, const char* end)
{
    while (begin < end && isBlank(*begin))
        begin++;
    while (end > begin && isBlank(end[-1]))
        end--;
    return std::string(begin, end);
}

const char* endOfText(const char* p) { return p + strlen(p); }

// Reads the whole file into a new NUL-terminated text; null after reporting.
char* loadWholeFile(Sheet* sheet, const char* fileName)
{
    std::string path;
    findOnSearchPath(sheet->gameSystem, fileName, path);
    // Sharing for writing lets the file be read while another program still has it open for
    // writing.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessageBox(nullptr, boxTitle, MB_ICONEXCLAMATION, "Unable to open definition file %s", fileName);
        return nullptr;
    }
    DWORD size = GetFileSize(file, nullptr);
    // One byte more than the file, for the NUL. An empty file thus gives an empty text, which
    // counts as read.
    char* text = size == INVALID_FILE_SIZE ? nullptr : static_cast<char*>(malloc((size_t)size + 1));
    if (!text) {
        CloseHandle(file);
        showOutOfMemory();
        return nullptr;
    }
    DWORD got = 0;
    BOOL ok = ReadFile(file, text, size, &got, nullptr);
    CloseHandle(file);
    // A short read fails as well, because the end of the buffer would hold no file text.
    if (!ok || got != size) {
        free(text);
        showMessageBox(nullptr, boxTitle, MB_ICONEXCLAMATION, "Unable to open read definition file %s.", fileName);
        return nullptr;
    }
    text[size] = 0;
    return text;
}

// The definitions of a loaded text. 1 at its end, 0 when the read must stop.
int readDefinitions(DefFileReader& reader)
{
    // Trails the read position and passes each line end once, so the reported line is where a
    // definition starts, even after a body of many lines.
    const char* counted = reader.text;
    int line = 1;
    for (;;) {
        const char* p = reader.position;
        while (*p && isBlank(*p))
            p++;
        for (; counted < p; counted++)
            if (*counted == '\n')
                line++;
        reader.line = line;
        if (!*p)
            return 1;
        if (readMessagesExhausted())
            return 0;
        if (*p == ';') {
            reader.position = p + 1;   // a stray semicolon
            continue;
        }
        const char* wordEnd = p;
        // The word runs to the next blank, so "func(a)" is one unknown word and ends the read.
        while (*wordEnd && !isBlank(*wordEnd))
            wordEnd++;
        std::string word(p, wordEnd);
        p = wordEnd;

        int kind;
        std::string name;
        std::string value;
        if (sameTextNoCase(word.c_str(), "func")) {
            kind = DEFINE_FUNC;
            // "func f(a, b) { c }" gives the name "f(a, b)" and the value "{ c }".
            const char* close = scanTo(p, ")");
            if (!close) {
                reportDefinitionError(&reader, "Missing values for function definition: %s",
                                      quotedExcerpt(trimmed(p, endOfText(p))).c_str());
                // Without the ')' nothing marks where the next definition starts, so the rest is
                // given up; the next pass finds the end and returns 1.
                reader.position = endOfText(p);
                continue;
            }
            name = trimmed(p, close) + ")";
            p = close + 1;
            while (*p && isBlank(*p))
                p++;
            if (*p != '{') {
                reportDefinitionError(&reader, "Missing function body for %s. Expected {.",
                                      quotedExcerpt(name).c_str());
                // Goes on with the text found in place of the '{': after "func f(a) var x;" the
                // variable x is still read.
                reader.position = p;
                continue;
            }
            const char* bodyEnd = scanTo(p + 1, "}");
            if (!bodyEnd) {
                reportDefinitionError(&reader, "Missing } on function body for %s.", quotedExcerpt(name).c_str());
                reader.position = endOfText(p);
                continue;
            }
            value.assign(p, bodyEnd + 1);
            p = bodyEnd + 1;
        } else if (sameTextNoCase(word.c_str(), "array")) {
            kind = DEFINE_ARRAY;
            const char* d = scanTo(p, ";=");
            // Without '=' both pointers mark the same ';'. "array a[3];" gives the name "a[3]" and
            // no value, "array a[] = 1, 2;" the name "a[]" and the value " 1, 2".
            const char* e = d && *d == '=' ? scanTo(d + 1, ";") : d;
            if (!d || !e) {
                reportDefinitionError(&reader, "Missing semicolon after array definition: %s.",
                                      quotedExcerpt(trimmed(p, d ? d : endOfText(p))).c_str());
                reader.position = endOfText(p);
                continue;
            }
            name = trimmed(p, d);
            if (*d == ';') {
                p = d + 1;
            } else {
                value.assign(d + 1, e);
                p = e;   // the ';' stays and passes as a stray semicolon
            }
        } else if (sameTextNoCase(word.c_str(), "var")) {
            kind = DEFINE_VAR;
            // The first of the three decides the form, so "var x = {1};" is read up to the ';' and
            // not to the '}'.
            const char* d = scanTo(p, ";={");
            if (!d) {
                reportDefinitionError(&reader, "%s", "Error in variable definition");
                reader.position = endOfText(p);
                continue;
            }
            name = trimmed(p, d);
            if (*d == ';') {
                value = "0";
                p = d + 1;
            } else if (*d == '=') {
                const char* e = scanTo(d + 1, ";");
                if (!e) {
                    reportDefinitionError(&reader, "Missing semicolon after variable definition %s.",
                                          quotedExcerpt(name).c_str());
                    // Unlike a func or array without its end, the variable is still entered, with
                    // the remaining text as its value.
                    value = d + 1;
                    p = endOfText(d);
                } else {
                    value.assign(d + 1, e);
                    p = e + 1;
                }
            } else {
                const char* e = scanTo(d + 1, "}");
                if (!e) {
                    reportDefinitionError(&reader, "Closing } missing after variable definition %s.",
                                          quotedExcerpt(name).c_str());
                    value = d;
                    p = endOfText(d);
                } else {
                    value.assign(d, e + 1);
                    p = e + 1;
                }
            }
        } else {
            showMessageBox(nullptr, boxTitle, MB_ICONEXCLAMATION, "%s %d:Unrecognized definition type: %s.",
                           reader.fileName, reader.line, quotedExcerpt(word).c_str());
            return 0;
        }
        reader.position = p;

        DefineValue define{};
        define.kind = kind;
        define.dataSheetId = -1;
        // These pointers lead into strings that last only for this pass of the loop.
        define.name = name.data();
        define.value = value.data();
        // A define the sheet has already stays; only a new one can have failed.
        bool created = false;
        DefineValue* entered = reader.defines->enter(&define, &created);
        if (!entered)
            return 0;
        if (created && !entered->variable) {
            char error[256];
            getExprErrorText(error, sizeof error);
            reportDefinitionError(&reader, "Error defining %s: %s", quotedExcerpt(name).c_str(), error);
        }
    }
}

}   // namespace

void reportDefinitionError(const DefFileReader* reader, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring call uses up its argument list, so it gets a copy and the original is left for
    // the real formatting.
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // The count excludes the NUL, which the second call writes over the string's own terminator. A
    // failed count leaves the message empty.
    std::string message(n > 0 ? (size_t)n : 0, '\0');
    if (n > 0)
        vsnprintf(message.data(), (size_t)n + 1, format, args);
    va_end(args);
    showMessageBox(nullptr, boxTitle, MB_ICONEXCLAMATION, "%s:%d: %s.", reader->fileName ? reader->fileName : "",
                   reader->line, message.c_str());
    // A script that opened the sheet does not add its own message about the failure.
    modelHooks.fileErrorShown();
}

int readDefinitionFile(Sheet* sheet, SymbolTable* table, const char* fileName)
{
    if (!sheet || !fileName)
        return 0;
    DefFileReader reader{};
    reader.line = 1;
    reader.fileName = fileName;
    reader.table = table;
    reader.sheet = sheet;
    ReadMessageScope messageScope;
    reader.text = loadWholeFile(sheet, fileName);
    if (!reader.text)
        return 0;
    removeComments(reader.text);
    reader.position = reader.text;
    SheetDefineEntry defines(sheet);
    reader.defines = &defines;
    // The result is kept so that the text is freed after success and failure alike.
    int result = readDefinitions(reader);
    free(reader.text);
    return result;
}
