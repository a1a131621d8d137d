/*
 * Settles a file's kind by trying one kind of evidence after another: the installed print template
 * reader, the first word with the header keywords after it, the "?filelist" prefix, and last the
 * extension. identifyFile opens and closes the file itself, while identifyOpenFile borrows a
 * handle and restores its position; both leave the decision to identifyHandle. That function lends
 * the token layer a temporary Sheet to read through. It also changes two globals for the time of
 * the reading, activePreprocessor and messagesSuppressed, and both must be back at their old
 * values on every way out.
 */
#include "model/filekinds.h"

#include <cstring>
#include <new>

#include "model/datafileentry.h"
#include "model/itemfind.h"
#include "model/keywords.h"
#include "model/sheet.h"
#include "model/tokenfile.h"
#include "services/messages.h"
#include "services/strutil.h"

PrintTemplateHeaderReader printTemplateHeaderReader = nullptr;
FilterHeaderReader filterHeaderReader = nullptr;
ScriptHeaderReader scriptHeaderReader = nullptr;

namespace {

// The extension of a path, from its last "." (empty when none).
const char* extensionOf(const char* path)
{
    const char* dot = strrchr(path, '.');
    // A separator after the last "." means that the dot belongs to a directory name, so "a.b\c"
    // has no extension, while "a\b.chr" gives ".chr", dot included.
    const char* slash = strpbrk(dot ? dot : path, "\\/");
    return dot && !slash ? dot : "";
}

bool extensionIs(const char* path, const char* ext) { return lstrcmpiA(extensionOf(path), ext) == 0; }

// Gathers what scanHeader reads, so that scanning works the same whether or not the caller wants a
// FileInfo.
struct HeaderValues {
    std::string description, title, sheetType;
    int level = 0;
    int version = -1;
};

// Reads header keywords until one that does not belong to a header. False only when
// memory ran out (reported).
bool scanHeader(Sheet* context, char* gameSystem, int capacity, HeaderValues& values, DataFileEntry** dataFiles)
{
    char word[64];
    for (;;) {
        word[0] = 0;
        int kw = readSheetKeyword(context, word, sizeof word);
        short n = 0;
        char* text = nullptr;
        switch (kw) {
        case KW_level:
        case KW_version:
            // An unreadable value ends the scan but is no failure: the first word has already
            // settled the kind, and the values read so far stand.
            if (readSheetShort(context, &n))
                return true;
            (kw == KW_level ? values.level : values.version) = n;
            break;
        case KW_realsize:
        case KW_intsize:
            if (readSheetShort(context, &n))
                return true;
            // Only the low four bits count: 24 (binary 11000) becomes 8. An intsize number is read
            // just to get past it.
            if (kw == KW_realsize)
                setSheetRealSize(context, n & 0xF);
            break;
        case KW_gamesystem: {
            char name[24] = "";
            if (readSheetWord(context, name, sizeof name))
                return true;
            // The name is registered below even when the caller passed no buffer for it.
            if (gameSystem && capacity > 0)
                copyBounded(gameSystem, name, capacity);
            registerGameSystemName(name);
            break;
        }
        case KW_description:
        case KW_title:
        case KW_sheettype:
            if (readSheetText(context, &text))
                return true;
            (kw == KW_description ? values.description : kw == KW_title ? values.title : values.sheetType) = text;
            // The reader allocates the text; the string above holds its own copy by now.
            free(text);
            break;
        case KW_copyright:
        case KW_help:
        case KW_chargenScript:
        case KW_chargenTemplate:
        case KW_ruleset:
        case KW_uc:
            // These texts are not kept, but they must be read so that the next pass of the loop
            // starts at a keyword.
            if (readSheetText(context, &text))
                return true;
            free(text);
            break;
        case KW_datafile:
            for (;;) {
                char name[260] = "";
                int k = readSheetKeyword(context, name, sizeof name);
                if (k == KW_end)
                    break;
                // Either code ends the whole header scan, not just this block; the names chained
                // so far are kept.
                if (k == -1 || k == -8)
                    return true;
                if (dataFiles) {
                    // A positive code with an empty buffer means that the file name is spelled
                    // like a keyword, so the name is recovered from the keyword's own text.
                    const char* text = name[0] || k <= 0 ? name : fileKeywordName(k);
                    DataFileEntry* entry = newDataFileEntry(text ? text : "");
                    if (!entry)
                        return false;
                    // Walking to the end keeps the names in file order. It needs *dataFiles to be
                    // null at the start, which both public functions see to.
                    DataFileEntry** tail = dataFiles;
                    while (*tail)
                        tail = &(*tail)->next;
                    *tail = entry;
                }
            }
            break;
        default: return true;
        }
    }
}

}   // namespace

namespace {

// identifyFile on a file open for reading, read from its start.
FileKind identifyHandle(HANDLE file, const char* path, char* gameSystem, int capacity, FileInfo** info,
                        DataFileEntry** dataFiles)
{
    FileKind kind = KIND_UNKNOWN;
    bool decided = false;
    // Each attempt moves the file pointer, so each one rewinds before it reads.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    if (printTemplateHeaderReader && printTemplateHeaderReader(file, gameSystem, capacity, info)) {
        kind = KIND_PRINT_TEMPLATE;
        decided = true;
    }
    if (!decided) {
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        // Allocated zeroed and without a constructor, so it is released with free. Its handle is
        // only borrowed and stays open afterwards.
        auto* context = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        if (!context) {
            showOutOfMemory();
            return KIND_UNKNOWN;
        }
        context->io.handle = file;
        copyBounded(context->name, path, sizeof context->name);
        // Set aside so that a preprocessor active for another file takes no part in reading this
        // header.
        TokenPreprocessor* savedPreprocessor = activePreprocessor;
        activePreprocessor = nullptr;
        char first[128] = "";
        // Whatever the file holds, the token layer reports nothing here.
        messagesSuppressed++;
        if (checkBinaryMagic(context, binaryMagic) == 0 && readSheetWord(context, first, sizeof first) == 0) {
            // The whole heading must match, case and version included; any other text falls
            // through to the tests further down.
            bool charsheet = strcmp(first, "Character Sheet file v. 1") == 0;
            bool dataSheet = strcmp(first, "Data Sheet file v. 1") == 0;
            bool macroSheet = strcmp(first, "Macro Data Sheet file v. 1") == 0;
            if (charsheet || dataSheet || macroSheet) {
                HeaderValues values;
                bool scanned = scanHeader(context, gameSystem, capacity, values, dataFiles);
                // Suppression is a counter. It is lowered here so that the memory message can
                // appear, and raised again below to pair with the shared decrement: from 0 it goes
                // 1, 0, 1, 0.
                messagesSuppressed--;
                if (!scanned) {
                    showOutOfMemory();
                    freeDataFileList(dataFiles ? *dataFiles : nullptr);
                    // The partial chain is gone, so the caller must not be left with a pointer to
                    // it.
                    if (dataFiles)
                        *dataFiles = nullptr;
                    activePreprocessor = savedPreprocessor;
                    free(context);
                    return KIND_UNKNOWN;
                }
                // Character sheets and templates share one heading; only the ".cst" extension
                // tells them apart.
                kind = charsheet   ? (extensionIs(path, ".cst") ? KIND_TEMPLATE : KIND_CHARSHEET)
                       : dataSheet ? KIND_DATASHEET
                                   : KIND_MACRO_DATASHEET;
                decided = true;
                if (info) {
                    *info = new (std::nothrow) FileInfo();
                    // Without memory for the summary the kind is still returned, and *info stays
                    // null.
                    if (*info) {
                        (*info)->description = values.description.empty() ? values.title : values.description;
                        // Taken from the caller's buffer, so a caller that passes none gets a
                        // summary without a game system.
                        if (gameSystem)
                            copyBounded((*info)->gameSystem, gameSystem, sizeof(*info)->gameSystem);
                        (*info)->sheetType = values.sheetType;
                        (*info)->level = values.level;
                        (*info)->version = values.version;
                    }
                }
                messagesSuppressed++;
            }
        }
        messagesSuppressed--;
        activePreprocessor = savedPreprocessor;
        free(context);
    }
    if (!decided) {
        char head[10] = "";
        DWORD got = 0;
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        ReadFile(file, head, 9, &got, nullptr);
        // A file shorter than nine bytes cannot match, hence the check of the count as well as the
        // bytes.
        if (got == 9 && memcmp(head, "?filelist", 9) == 0) {
            kind = KIND_CHARACTER_LIST;
        } else if (extensionIs(path, ".chr") || extensionIs(path, ".cst") || extensionIs(path, ".cds") ||
                   extensionIs(path, ".mds")) {
            // A sheet with a known heading was decided above, so one of these extensions here
            // means that the content contradicts the name.
            showMessageBox(nullptr, "Unrecognizable Format", MB_OK, "%s",
                           "The format of this file cannot be recognized. This application cannot open it.\r\n\r\n"
                           "The file may be corrupt, or intended for another application (for example, the demo "
                           "version of this or another application that uses the same file extension).");
            kind = KIND_UNRECOGNIZABLE;
        } else if (extensionIs(path, ".flt")) {
            // Without an installed reader, or when the reader declines, the file is quietly
            // unknown; the same goes for scripts below.
            kind = filterHeaderReader && filterHeaderReader(path, gameSystem, info) ? KIND_FILTER : KIND_UNKNOWN;
        } else if (extensionIs(path, ".cnv")) {
            kind = scriptHeaderReader && scriptHeaderReader(path, gameSystem, capacity, info) ? KIND_SCRIPT
                                                                                              : KIND_UNKNOWN;
        } else if (extensionIs(path, ".inc") || extensionIs(path, ".txt")) {
            kind = KIND_TEXT;
        } else if (extensionIs(path, ".clist") || extensionIs(path, ".group")) {
            kind = KIND_CHARACTER_LIST;
        } else if (extensionIs(path, ".dlist")) {
            kind = KIND_DATASHEET_LIST;
        }
    }
    return kind;
}

}   // namespace

FileKind identifyFile(const char* path, char* gameSystem, int capacity, FileInfo** info, DataFileEntry** dataFiles)
{
    // Cleared before anything can fail, so the caller may test or free both results whatever kind
    // is returned.
    if (info)
        *info = nullptr;
    if (dataFiles)
        *dataFiles = nullptr;
    // Sharing for writing as well lets a file be identified while another handle has it open for
    // writing.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return KIND_UNOPENABLE;
    FileKind kind = identifyHandle(file, path, gameSystem, capacity, info, dataFiles);
    CloseHandle(file);
    return kind;
}

FileKind identifyOpenFile(HANDLE file, const char* path, char* gameSystem, int capacity, FileInfo** info,
                          DataFileEntry** dataFiles)
{
    if (info)
        *info = nullptr;
    if (dataFiles)
        *dataFiles = nullptr;
    if (!file || file == INVALID_HANDLE_VALUE)
        return KIND_UNOPENABLE;
    LONG high = 0;
    DWORD low = SetFilePointer(file, 0, &high, FILE_CURRENT);
    // INVALID_SET_FILE_POINTER is also a possible low half of a real position, so only
    // GetLastError tells a failure. A handle whose position cannot be read is left alone, and the
    // file is opened anew by its path.
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        return identifyFile(path, gameSystem, capacity, info, dataFiles);
    FileKind kind = identifyHandle(file, path, gameSystem, capacity, info, dataFiles);
    // Both halves are needed for positions beyond 4 GB: 5000000000 is high 1 and low 705032704.
    SetFilePointer(file, (LONG)low, &high, FILE_BEGIN);
    return kind;
}
