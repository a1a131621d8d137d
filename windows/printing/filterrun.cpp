#include "windows/printing/filterrun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/dlgitemtext.h"
#include "model/gameprefs.h"
#include "model/item.h"
#include "model/keywords.h"
#include "model/sheet.h"
#include "model/skinpicture.h"
#include "script/debughooks.h"
#include "services/lists.h"
#include "services/messages.h"
#include "services/picture.h"
#include "services/stackguard.h"
#include "services/strutil.h"
#include "windows/printing/filterblocks.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/gettextdialog.h"
#include "windows/printing/sheetlookup.h"
#include "windows/printing/systemvars.h"

FilterRunState filterRun;

namespace {

constexpr size_t kMaxLine = 10239;
constexpr int kReportedLineLimit = 10240;
constexpr size_t kMaxField = 255;
constexpr size_t kMaxConditionPart = 255;
constexpr size_t kMaxCommandName = 127;
constexpr size_t kMaxGetTextValue = 63;
constexpr int kNewOutputBytes = 1024;

Sheet* filterSheet = nullptr;
bool blankSheet = false;
bool suppressedBoxShown = false;
bool runActive = false;
constexpr DWORD kQueuePollInterval = 20;
bool queuePolled = false;
DWORD lastQueuePoll = 0;
// Compiled field code, kept per field text for the run: loops run the same fields over
// and over, and compiling is most of a field's cost.
std::unordered_map<std::string, ExprCodeHandle> fieldCode;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isNameChar(char c) { return isalnum((unsigned char)c) || c == '_'; }

std::string trimmed(std::string text)
{
    trimString(text);
    return text;
}

std::string withoutLineEnd(const std::string& text)
{
    size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

SymbolTable* sheetTable() { return filterRun.sheet ? filterRun.sheet->symbols : nullptr; }

// Output ---------------------------------------------------------------------------------

bool growOutput(FilterOutput* out, int needed)
{
    int capacity = out->capacity + needed;
    GlobalUnlock(out->memory);
    HGLOBAL grown = GlobalReAlloc(out->memory, capacity, GMEM_MOVEABLE);
    if (grown)
        out->memory = grown;
    out->text = static_cast<char*>(GlobalLock(out->memory));
    if (!grown || !out->text) {
        showOutOfMemory();
        return false;
    }
    out->capacity = capacity;
    return true;
}

int addOutput(const char* text, size_t length)
{
    FilterOutput* out = filterRun.current;
    if (filterRun.suppressed || !out || length == 0)
        return 1;
    if (length == 1) {
        if (out->length + 2 >= out->capacity && !growOutput(out, out->capacity / 4))
            return 0;
    } else if (out->length + (int)length + 1 > out->capacity) {
        if (!growOutput(out, (int)length > 512 ? (int)length : 512))
            return 0;
    }
    memcpy(out->text + out->length, text, length);
    out->length += (int)length;
    out->text[out->length] = 0;
    return 1;
}

int addChar(char c) { return addOutput(&c, 1); }

FilterOutput* findOutput(const char* name, int kind)
{
    for (FilterOutput* o = *filterRun.outputs; o; o = o->next)
        if (o->kind == kind && compareKeywordNames(o->name, name) == 0)
            return o;
    return nullptr;
}

FilterOutput* makeOutput(const char* name, int kind)
{
    if (FilterOutput* found = findOutput(name, kind))
        return found;
    auto* out = static_cast<FilterOutput*>(calloc(1, sizeof(FilterOutput)));
    if (!out) {
        showOutOfMemory();
        return nullptr;
    }
    copyBounded(out->name, name, sizeof out->name);
    out->kind = kind;
    out->memory = GlobalAlloc(GMEM_MOVEABLE, kNewOutputBytes);
    if (!out->memory) {
        free(out);
        showOutOfMemory();
        return nullptr;
    }
    out->text = static_cast<char*>(GlobalLock(out->memory));
    if (!out->text) {
        GlobalFree(out->memory);
        free(out);
        reportFilterError("Unable to lock memory for filter output.");
        return nullptr;
    }
    out->capacity = kNewOutputBytes;
    out->text[0] = 0;
    appendListNode(filterRun.outputs, out);
    return out;
}

// Translations ---------------------------------------------------------------------------

void setTranslation(unsigned char c, const std::string& replacement)
{
    if (!filterRun.translated[c])
        filterRun.translationCount++;
    filterRun.translated[c] = true;
    filterRun.translations[c] = replacement;
}

void clearTranslations()
{
    for (int c = 0; c < 256; c++) {
        filterRun.translated[c] = false;
        filterRun.translations[c].clear();
    }
    filterRun.translationCount = 0;
}

void loadTranslations(const PrintFilter* filter)
{
    // The chain is newest first, so the file's first line of a character comes last and wins.
    for (const FilterTranslation* t = filter->translations; t; t = t->next)
        setTranslation(t->character, t->replacement ? t->replacement : "");
}

// Fields ---------------------------------------------------------------------------------

int outputDialogField(const std::string& name)
{
    size_t point = name.find('.');
    std::string dialogName = name.substr(0, point), itemName = name.substr(point + 1);
    DlgItem* item = findDlgItem(filterRun.sheet, dialogName.c_str(), itemName.c_str());
    if (!item) {
        reportFilterError("Can't find dialog field %s in %s", itemName.c_str(), dialogName.c_str());
        return 0;
    }
    std::string text;
    switch (item->kind) {
    case 13:
        if (item->list && item->list->items && item->list->items->name)
            text = item->list->items->name;
        break;
    case 17:
    case 36: text = formatDlgItemValue(filterRun.sheet, item); break;
    case 54: {
        // The values are "text;value;text;value...", the selection a pair number.
        const char* p = item->comboValues ? item->comboValues : "";
        for (int pair = 0; *p; pair++) {
            const char* end = strchr(p, ';');
            size_t n = end ? (size_t)(end - p) : strlen(p);
            if (pair == item->comboSelection) {
                text.assign(p, n);
                break;
            }
            if (!end)
                break;
            const char* value = strchr(end + 1, ';');
            if (!value)
                break;
            p = value + 1;
        }
        break;
    }
    default: text = item->value ? item->value : ""; break;
    }
    return outputTranslated(text.data(), text.size());
}

int outputNamedField(const char* name)
{
    if (strchr(name, '.'))
        return outputDialogField(name);
    // Item fields are printed for every item of every list: one text serves them all.
    static std::string text;
    if (filterRun.currentItem && getItemFieldText(filterRun.currentItem, name, text))
        return outputTranslated(text.data(), text.size());
    // A name that is no system variable prints nothing.
    return getSystemVariableText(filterRun.sheet, name, nullptr, 0) >= 0;
}

int evaluateField(const std::string& text, ExprValue* value)
{
    ExprCodeHandle& handle = fieldCode[text];
    return parseExpKept(sheetTable(), text.c_str(), handle, value);
}

int outputField(const std::string& field)
{
    if (field.size() > 1 && field[0] == '@')
        return outputNamedField(field.c_str() + 1);
    ExprValue value{};
    if (evaluateField(field, &value) != 0) {
        char error[256];
        getExprErrorText(error, sizeof error);
        reportFilterError("Bad expression or missing %%: %s\r\n\r\n%s", error, field.c_str());
        return 0;
    }
    int ok;
    if (value.type == EXPR_STRING) {
        ok = outputTranslated(value.text ? value.text : "", value.text ? strlen(value.text) : 0);
    } else {
        char buffer[512];
        formatValue(value, buffer, sizeof buffer);
        ok = outputTranslated(buffer, strlen(buffer));
    }
    freeValue(value);
    return ok;
}

// Reads a field from just after its opening '%'; `p` then points after the closing one.
int runField(const char*& p, const char* end)
{
    bool always = p < end && *p == ':';
    if (always)
        p++;
    static std::string field;
    field.clear();
    while (p < end && *p != '%') {
        char c = *p++;
        if (c == '\\' && p < end) {
            if (field.size() >= kMaxField - 1) {
                reportFilterError("Buffer overflow in filter");
                return 0;
            }
            c = *p++;
            c = c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        }
        if (field.size() >= kMaxField) {
            reportFilterError("Name overflow in filter");
            return 0;
        }
        field += c;
    }
    if (p >= end) {
        reportFilterError("Missing %% in filter");
        return 0;
    }
    p++;
    if (blankSheet && !always)
        return 1;
    return outputField(field);
}

int runText(const char* p, const char* end);

// Reads the part of a conditional up to the next unescaped '?'; false when there is none.
bool conditionalPart(const char*& p, const char* end, std::string& part)
{
    part.clear();
    while (p < end && *p != '?') {
        if (*p == '\\' && p + 1 < end)
            part += *p++;
        part += *p++;
    }
    if (p >= end)
        return false;
    p++;
    return true;
}

// A conditional from just after its opening '?'.
int runConditional(const char*& p, const char* end)
{
    std::string condition, yes, no;
    if (!conditionalPart(p, end, condition) || !conditionalPart(p, end, yes) || !conditionalPart(p, end, no)) {
        reportFilterError("Missing ? in filter conditional.");
        return 0;
    }
    if (condition.size() > kMaxConditionPart || yes.size() > kMaxConditionPart || no.size() > kMaxConditionPart) {
        reportFilterError("Filter conditional too long. Each part may hold at most %d characters.",
                          (int)kMaxConditionPart);
        return 0;
    }
    ExprValue value{};
    if (evaluateField(condition, &value) != 0) {
        char error[256];
        getExprErrorText(error, sizeof error);
        reportFilterError("Bad expression or missing %%: %s\r\n\r\n%s", error, condition.c_str());
        return 0;
    }
    bool truth;
    if (value.type == EXPR_STRING)
        truth = value.text && value.text[0];
    else if (value.type == EXPR_REAL)
        truth = (long long)value.real != 0;
    else
        truth = value.integer != 0;
    freeValue(value);
    const std::string& chosen = truth ? yes : no;
    return runText(chosen.data(), chosen.data() + chosen.size());
}

// Literal text with fields, conditionals and escapes.
int runText(const char* p, const char* end)
{
    while (p < end) {
        const char* run = p;
        while (p < end && *p != '\\' && *p != '%' && *p != '?')
            p++;
        if (p > run && !addOutput(run, p - run))
            return 0;
        if (p >= end)
            break;
        char c = *p++;
        if (c == '\\') {
            if (p >= end)
                break;
            if (*p == '\r') {
                p++;
                if (p < end && *p == '\n')
                    p++;
            } else if (*p == 'n') {
                p++;
                if (!addOutput("\r\n", 2))
                    return 0;
            } else if (!addChar(*p++)) {
                return 0;
            }
        } else if (c == '%') {
            if (!runField(p, end))
                return 0;
        } else if (!runConditional(p, end)) {
            return 0;
        }
    }
    return 1;
}

// Variables ------------------------------------------------------------------------------

// The variable of that name as expressions of the run see it, with the table holding it.
Variable* lookupRunVariable(const char* name, SymbolTable** table)
{
    if (filterRun.scopes.empty()) {
        *table = sheetTable();
        return *table ? findVariable(*table, name) : nullptr;
    }
    SymbolTable* top = filterRun.scopes.back();
    if (Variable* v = findVariable(top, name)) {
        *table = top;
        return v;
    }
    if (filterRun.scopes.size() > 1) {
        SymbolTable* bottom = filterRun.scopes.front();
        if (Variable* v = findVariable(bottom, name)) {
            *table = bottom;
            return v;
        }
    }
    *table = sheetTable();
    return *table ? findVariable(*table, name) : nullptr;
}

int defineArrayIn(SymbolTable* table, const std::string& text)
{
    size_t equals = text.find('=');
    std::string header = trimmed(text.substr(0, equals));
    std::string values = equals == std::string::npos ? "" : trimmed(text.substr(equals + 1));
    size_t bracket = header.find('[');
    if (bracket == std::string::npos) {
        reportFilterError("Missing '[' in array definition");
        return 0;
    }
    std::string name = trimmed(header.substr(0, bracket));
    if (Variable* existing = findVariable(table, name.c_str())) {
        if (existing->kind == VAR_ARRAY)
            return 1;
        if (!(existing->flags & VAR_PLACEHOLDER)) {
            reportFilterError("Array %s is already defined as something else", name.c_str());
            return 0;
        }
    }
    if (!defineArray(table, header.c_str(), values.c_str())) {
        reportFilterError("Error defining array: %s", header.c_str());
        return 0;
    }
    return 1;
}

int defineFilterVariable(const std::string& name, const std::string& expression)
{
    SymbolTable* top = filterRun.scopes.back();
    Variable* v = findVariable(top, name.c_str());
    SymbolTable* sheetSymbols = sheetTable();
    if (sheetSymbols && expression != "0") {
        // The expression sees the sheet's variables as every filter expression does, so it
        // is evaluated there (the scopes come first) and the scope keeps its value: a
        // scope's variable that depended on the sheet's would outlive its scope in their
        // lists of dependents.
        if (v && v->kind != VAR_SCALAR) {
            reportFilterError("%s is not a variable and cannot be defined.", name.c_str());
            return 0;
        }
        ExprValue value{};
        bool ok = parseExp(sheetSymbols, expression.c_str(), &value) == 0;
        if (ok && !v)
            v = defineVariable(top, name.c_str(), "0", nullptr, nullptr, nullptr);
        ok = ok && v && setVariableValue(top, v, value) == 0;
        freeValue(value);
        if (!ok) {
            reportFilterError("Error setting %s to %s", name.c_str(), expression.c_str());
            return 0;
        }
        return 1;
    }
    if (!v) {
        if (!defineVariable(top, name.c_str(), expression.c_str(), nullptr, nullptr, nullptr)) {
            reportFilterError("Error setting %s to %s", name.c_str(), expression.c_str());
            return 0;
        }
        return 1;
    }
    if (v->kind != VAR_SCALAR) {
        reportFilterError("%s is not a variable and cannot be defined.", name.c_str());
        return 0;
    }
    if (setVariableExpression(top, v, expression.c_str()) != 0) {
        reportFilterError("Error setting %s to %s", name.c_str(), expression.c_str());
        return 0;
    }
    return 1;
}

int runVar(const std::string& args)
{
    std::string text = withoutLineEnd(args);
    size_t bracket = text.find('['), comma = text.find(','), equals = text.find('=');
    if (bracket != std::string::npos && bracket < comma && bracket < equals)
        return defineArrayIn(filterRun.scopes.back(), text);
    if (equals != std::string::npos && (comma == std::string::npos || equals < comma))
        return defineFilterVariable(trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1)));
    size_t start = 0;
    for (;;) {
        size_t next = text.find(',', start);
        std::string name = trimmed(text.substr(start, next == std::string::npos ? std::string::npos : next - start));
        if (!name.empty() && !defineFilterVariable(name, "0"))
            return 0;
        if (next == std::string::npos)
            return 1;
        start = next + 1;
    }
}

// Commands -------------------------------------------------------------------------------

enum FilterCommand : int {
    CMD_ARRAY = 1,
    CMD_ASSIGN,
    CMD_CALL,
    CMD_DEST,
    CMD_ELSE,
    CMD_ELSEIF,
    CMD_ENDFOR,
    CMD_ENDFOREACH,
    CMD_ENDOPTIONS,
    CMD_ENDSUB,
    CMD_ENDWHILE,
    CMD_EXIT,
    CMD_FAIL,
    CMD_FOOTER,
    CMD_FOR,
    CMD_FOREACH,
    CMD_GETTEXT,
    CMD_HEADER,
    CMD_IF,
    CMD_MESSAGE,
    CMD_OPTIONS,
    CMD_OUTPUT,
    CMD_SUB,
    CMD_TRANSLATE,
    CMD_VAR,
    CMD_WHILE,
    CMD_WRITEPICTURE,
};

// Sorted by name for lookupKeyword.
const KeywordEntry filterCommands[] = {
    {CMD_ARRAY, "array"},
    {CMD_ASSIGN, "assign"},
    {CMD_CALL, "call"},
    {CMD_DEST, "dest"},
    {CMD_ELSE, "else"},
    {CMD_ELSEIF, "elseif"},
    {CMD_ENDFOR, "endfor"},
    {CMD_ENDFOREACH, "endforeach"},
    {CMD_ENDOPTIONS, "endoptions"},
    {CMD_ENDSUB, "endsub"},
    {CMD_ENDWHILE, "endwhile"},
    {CMD_EXIT, "exit"},
    {CMD_FAIL, "fail"},
    {CMD_FOOTER, "footer"},
    {CMD_FOR, "for"},
    {CMD_FOREACH, "foreach"},
    {CMD_GETTEXT, "gettext"},
    {CMD_HEADER, "header"},
    {CMD_IF, "if"},
    {CMD_MESSAGE, "message"},
    {CMD_OPTIONS, "options"},
    {CMD_OUTPUT, "output"},
    {CMD_SUB, "sub"},
    {CMD_TRANSLATE, "translate"},
    {CMD_VAR, "var"},
    {CMD_WHILE, "while"},
    {CMD_WRITEPICTURE, "writepicture"},
};

int findFilterCommand(const std::string& name)
{
    int id = lookupKeyword(name.c_str(), filterCommands, (int)std::size(filterCommands));
    return id > 0 ? id : 0;
}

int selectOutput(const std::string& args, int kind)
{
    std::string name = trimmed(args);
    FilterOutput* out = makeOutput(name.c_str(), kind);
    if (!out)
        return 0;
    if (kind != FILTER_DESTINATION) {
        out->length = 0;
        out->text[0] = 0;
    }
    filterRun.current = out;
    return 1;
}

int runMessage(const std::string& args)
{
    std::string text = trimmed(args);
    ExprValue value{};
    std::string shown = text;
    if (parseExp(sheetTable(), text.c_str(), &value) == 0 && value.type == EXPR_STRING)
        shown = value.text ? value.text : "";
    freeValue(value);
    runMessageDlg(GetActiveWindow(), shown.c_str(), "Note", MB_OK | MB_ICONINFORMATION);
    return 1;
}

int runOutput(const std::string& args)
{
    std::string word = trimmed(args);
    if (compareKeywordNames(word.c_str(), "on") == 0) {
        filterRun.suppressed = false;
        return 1;
    }
    if (compareKeywordNames(word.c_str(), "off") == 0) {
        filterRun.suppressed = true;
        return 1;
    }
    if (!word.empty() && word[0] == '@') {
        reportFilterError("@output may not contain a command.");
        return 0;
    }
    bool was = filterRun.suppressed;
    filterRun.suppressed = false;
    int ok = runText(args.data(), args.data() + args.size());
    filterRun.suppressed = was;
    return ok;
}

int runTranslate(const std::string& args)
{
    std::string word = trimmed(args);
    if (compareKeywordNames(word.c_str(), "false") == 0)
        filterRun.translateOn = false;
    else if (compareKeywordNames(word.c_str(), "true") == 0)
        filterRun.translateOn = true;
    else
        filterRun.translateOn = atoi(word.c_str()) != 0;
    return 1;
}

int runGetText(const std::string& args)
{
    std::string text = withoutLineEnd(args);
    size_t comma = text.find(',');
    if (comma == std::string::npos) {
        showMessageBox(GetActiveWindow(), "Copy Filter Error", MB_OK | MB_ICONWARNING, "%s",
                       "Missing , in @gettext command.");
        return 0;
    }
    std::string name = trimmed(text.substr(0, comma)), prompt = trimmed(text.substr(comma + 1));
    SymbolTable* table = nullptr;
    Variable* v = lookupRunVariable(name.c_str(), &table);
    if (!v && table) {
        v = defineVariable(table, name.c_str(), "\"\"", nullptr, nullptr, nullptr);
    }
    if (!v || v->kind == VAR_ARRAY) {
        reportFilterError("Unable to define %s, or it is already defined as an array.", name.c_str());
        return 0;
    }
    std::string value;
    if (v->value.type == EXPR_STRING) {
        value = v->value.text ? v->value.text : "";
    } else {
        char buffer[kMaxGetTextValue + 1];
        formatValue(v->value, buffer, sizeof buffer);
        value = buffer;
    }
    if (!runGetTextDialog(GetActiveWindow(), prompt, value))
        return 0;
    std::string owned = value;
    ExprValue entered = makeStringValue(owned.data());
    if (setVariableValue(table, v, entered) != 0) {
        reportFilterError("Error setting %s to %s", name.c_str(), value.c_str());
        return 0;
    }
    return 1;
}

int pictureError(const char* format, const char* a = "", const char* b = "", const char* c = "")
{
    showMessageBox(GetActiveWindow(), "Error", MB_OK | MB_ICONWARNING, format, a, b, c);
    return 0;
}

int runWritePicture(const std::string& args)
{
    std::vector<std::string> parts;
    std::string text = withoutLineEnd(args);
    for (size_t start = 0;;) {
        size_t comma = text.find(',', start);
        parts.push_back(trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() < 3 || parts[0].find('.') == std::string::npos)
        return pictureError("%sError in writepicture command.");
    size_t point = parts[0].find('.');
    std::string dialogName = parts[0].substr(0, point), itemName = parts[0].substr(point + 1);
    DlgItem* item = findDlgItem(filterRun.sheet, dialogName.c_str(), itemName.c_str());
    if (!item)
        return pictureError("Can't find dialog field %s%s", parts[0].c_str());
    PictureData* picture = nullptr;
    SkinPicture* skin = nullptr;
    if (item->kind == 84) {
        if (!item->picture.bytes)
            return pictureError("Error in writepicture: no picture found in %s.%s", parts[0].c_str());
        picture = &item->picture;
    } else if (item->kind == 157) {
        int index = 0;
        if (item->variable) {
            ExprValue v{};
            getVariableValue(item->variable, &v);
            index = valueToInt(v) - 1;
        }
        if (index >= item->bitmapCount)
            index = item->bitmapCount - 1;
        if (index < 0)
            index = 0;
        if (item->bitmapCount > 0 && item->bitmapFiles)
            skin = loadSkinPicture(filterRun.sheet, item->bitmapFiles[index]);
        if (!skin)
            return pictureError("Error in writepicture: no picture available for %s.%s", parts[0].c_str());
        picture = &skin->picture;
    } else {
        return pictureError("Error in writepicture: %s is not a picture.%s", parts[0].c_str());
    }
    struct Release {
        SkinPicture* skin;
        ~Release() { releaseSkinPicture(skin); }
    } release{skin};

    const std::string& f = parts[1];
    int format = 0;
    if (compareKeywordNames(f.c_str(), "jpg") == 0 || compareKeywordNames(f.c_str(), "jpeg") == 0)
        format = PICTURE_JPEG;
    else if (compareKeywordNames(f.c_str(), "gif") == 0)
        format = PICTURE_GIF;
    else if (compareKeywordNames(f.c_str(), "png") == 0)
        format = PICTURE_PNG;
    else if (compareKeywordNames(f.c_str(), "bmp") == 0 || compareKeywordNames(f.c_str(), "dib") == 0)
        format = PICTURE_BMP;
    else
        return pictureError("Error in writepicture: Unknown picture format: %s.%s", f.c_str());
    bool hex = compareKeywordNames(parts[2].c_str(), "hex") == 0;
    if (!hex && compareKeywordNames(parts[2].c_str(), "binary") != 0)
        return pictureError("Error in writepicture: Unknown picture type: %s.%s", parts[2].c_str());

    char error[256] = "";
    if (parts.size() > 3) {
        ExprValue value{};
        if (parseExp(sheetTable(), parts[3].c_str(), &value) != 0) {
            char exprError[256];
            getExprErrorText(exprError, sizeof exprError);
            return pictureError("Error in writepicture file name: %s.%s", exprError);
        }
        if (value.type != EXPR_STRING)
            return pictureError("%sFile name in writepicture must be a string.");
        std::string file = value.text ? value.text : "";
        freeValue(value);
        if (hex)
            return pictureError("%sError in writepicture: cannot write hex into a file.");
        if (!writePictureFile(file.c_str(), picture, format, error, sizeof error))
            return pictureError("Error in writepicture writing %s to %s.\r\n\r\n%s", parts[0].c_str(), file.c_str(),
                                error);
        return 1;
    }
    void* bytes = writePictureBuffer(picture, format, error, sizeof error);
    if (!bytes)
        return pictureError("Error in writepicture: unable to render %s.\r\n\r\n%s", parts[0].c_str(), error);
    HGLOBAL block = GlobalHandle(bytes);
    size_t count = block ? GlobalSize(block) : 0;
    int ok = 1;
    if (hex) {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        text.reserve(count * 2);
        for (size_t i = 0; i < count; i++) {
            unsigned char b = static_cast<unsigned char*>(bytes)[i];
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        ok = addOutput(text.data(), text.size());
    } else {
        ok = addOutput(static_cast<const char*>(bytes), count);
    }
    if (block) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
    return ok;
}

int runCommand(const std::string& line, size_t at)
{
    size_t nameStart = at + 1, p = nameStart;
    while (p < line.size() && isNameChar(line[p]))
        p++;
    std::string name = line.substr(nameStart, p - nameStart);
    if (name.size() > kMaxCommandName) {
        reportFilterError("Bad filter command: %s", name.c_str());
        return 0;
    }
    size_t q = p;
    while (q < line.size() && isBlank(line[q]))
        q++;
    int id = findFilterCommand(name);
    std::string args;
    if (q < line.size() && line[q] == '=') {
        id = CMD_ASSIGN;
        args = line.substr(nameStart);
    } else if (p < line.size() && line[p] == '(' && !id) {
        id = CMD_CALL;
        args = line.substr(nameStart);
    } else if (p < line.size() && !isBlank(line[p])) {
        args = line.substr(p + 1);
    } else {
        args = line.substr(q);
    }
    switch (id) {
    case CMD_ARRAY: return defineArrayIn(sheetTable(), withoutLineEnd(args));
    case CMD_ASSIGN: return runFilterAssign(withoutLineEnd(args));
    case CMD_CALL: return runCallCommand(withoutLineEnd(args));
    case CMD_DEST: return selectOutput(args, FILTER_DESTINATION);
    case CMD_ENDSUB: return runEndsubCommand(trimmed(args));
    case CMD_EXIT: return 0;
    case CMD_FAIL: {
        std::string text = withoutLineEnd(args);
        showMessageBox(GetActiveWindow(), "Copy Filter Error", MB_OK | MB_ICONWARNING, "%s", text.c_str());
        return 0;
    }
    case CMD_FOOTER: return selectOutput(args, FILTER_FOOTER);
    case CMD_FOR: return runForCommand(args);
    case CMD_FOREACH: return runForeachCommand(args);
    case CMD_GETTEXT: return runGetText(args);
    case CMD_HEADER: return selectOutput(args, FILTER_HEADER);
    case CMD_IF: return runIfCommand(withoutLineEnd(args));
    case CMD_MESSAGE: return runMessage(args);
    case CMD_OPTIONS: return runOptionsCommand(line.substr(p));
    case CMD_OUTPUT: return runOutput(args);
    case CMD_SUB: return runSubCommand(withoutLineEnd(args));
    case CMD_TRANSLATE: return runTranslate(args);
    case CMD_VAR: return runVar(args);
    case CMD_WHILE: return runWhileCommand(withoutLineEnd(args));
    case CMD_WRITEPICTURE: return runWritePicture(args);
    default: reportFilterError("Bad filter command: %s", name.c_str()); return 0;
    }
}

// The run ---------------------------------------------------------------------------------

void freeOutput(FilterOutput* out)
{
    if (out->memory) {
        GlobalUnlock(out->memory);
        GlobalFree(out->memory);
    }
    free(out);
}

int runBody(Sheet* sheet, const char* text, FilterOutput** chain, int plainText, int firstLine)
{
    if (runActive)
        return 0;
    runActive = true;
    SymbolTable* table = sheet ? sheet->symbols : nullptr;
    SymbolTable* savedLocal = table ? table->localTable : nullptr;
    Sheet* savedSheet = filterSheet;
    filterSheet = sheet;
    filterRun.sheet = sheet;
    filterRun.translateOn = true;
    filterRun.currentItem = nullptr;
    filterRun.currentOption = nullptr;
    filterRun.inOptions = false;
    filterRun.foreachDepth = 0;
    std::string parameter;
    filterRun.printInheritedOptions = !getConfigParam(sheet, "PrintInheritedOptions", parameter) || parameter.empty() ||
                                      parameter[0] != '0';
    filterRun.useAliases = getConfigParam(sheet, "UseAliases", parameter) && !parameter.empty() && parameter[0] != '0';
    setItemTextContext(nullptr, filterRun.useAliases);
    filterRun.suppressed = false;
    filterRun.outputs = chain;
    filterRun.current = nullptr;
    filterRun.text = text ? text : "";
    filterRun.position = 0;
    filterRun.lineNumber = firstLine - 1;
    filterRun.statementCounter = 0;
    filterRun.plainText = plainText != 0;
    fieldCode.clear();
    queuePolled = false;

    int ok = 0;
    LookupCallback savedCallback = nullptr;
    filterRun.current = makeOutput("", FILTER_DESTINATION);
    // Filter variables and expressions live in the sheet's table: no table, no run.
    SymbolTable* scope = filterRun.current && table ? newSymbolTable() : nullptr;
    if (scope) {
        scope->owner = sheet;
        pushFilterScope(scope);
        clearFilterSubs();
        savedCallback = setLookupCallback(table, filterLookup);
        showBusyCursor(1);
        setDebugSource(filterRun.sourceName.c_str(), filterRun.text);
        int frame = pushDebugFrame("<filter>", filterRun.sourceName.c_str(), 1, table, scope, sheet, sheet);
        ok = 1;
        std::string line;
        for (;;) {
            int got = readFilterLine(line);
            if (got == 0)
                break;
            if (got < 0 || !runFilterLine(line)) {
                ok = 0;
                break;
            }
        }
        if (frame)
            popDebugFrame(nullptr);
        if (filterRun.suppressed && !suppressedBoxShown) {
            suppressedBoxShown = true;
            runMessageDlg(GetActiveWindow(),
                          "The output was suppressed when this filter ended.\r\n\r\nThis probably means that there "
                          "is an error in the filter: an @output off appeared, but no @output on appeared to turn "
                          "output back on.",
                          "Output Suppressed", MB_OK | MB_ICONWARNING);
        }
        setLookupCallback(table, savedCallback);
        while (!filterRun.scopes.empty())
            popFilterScope();
        clearFilterSubs();
        table->localTable = savedLocal;
        showBusyCursor(0);
    } else if (filterRun.current && table) {
        showOutOfMemory();
    }
    fieldCode.clear();
    filterRun.currentItem = nullptr;
    filterRun.currentOption = nullptr;
    filterRun.outputs = nullptr;
    filterRun.current = nullptr;
    filterRun.text = nullptr;
    filterRun.suppressed = false;
    filterSheet = savedSheet;
    runActive = false;
    return ok;
}

}   // namespace

// Shared with the block commands -----------------------------------------------------------

void saveFilterPosition(FilterPosition& position)
{
    position.offset = filterRun.position;
    position.line = filterRun.lineNumber;
    position.statement = filterRun.statementCounter;
    position.set = true;
}

void restoreFilterPosition(const FilterPosition& position)
{
    filterRun.position = position.offset;
    filterRun.lineNumber = position.line;
    filterRun.statementCounter = position.statement;
    filterLineNumber = position.line;
}

int readFilterLine(std::string& line)
{
    const char* text = filterRun.text;
    for (;;) {
        if (!text || !text[filterRun.position])
            return 0;
        const char* start = text + filterRun.position;
        const char* lf = strchr(start, '\n');
        size_t length = lf ? (size_t)(lf - start) + 1 : strlen(start);
        filterRun.lineNumber++;
        filterRun.statementCounter++;
        filterLineNumber = filterRun.lineNumber;
        if (length > kMaxLine) {
            // A cut line would print as if the filter ended there: the run fails instead.
            showMessageBox(GetActiveWindow(), "Error", MB_OK | MB_ICONERROR,
                           "Filter line too long. Maximum line length is %d.", kReportedLineLimit);
            return -1;
        }
        filterRun.position += length;
        if (*start == '#')
            continue;
        line.assign(start, length);
        size_t hash = line.find('#');
        if (hash != std::string::npos && (hash == 0 || line[hash - 1] != '\\')) {
            line.resize(hash);
            line += "\r\n";
        }
        return 1;
    }
}

std::string filterCommandWord(const std::string& line, size_t maximum)
{
    size_t p = 0;
    while (p < line.size() && isBlank(line[p]))
        p++;
    if (p >= line.size() || line[p] != '@')
        return "";
    size_t start = ++p;
    while (p < line.size() && isNameChar(line[p]) && p - start < maximum)
        p++;
    return line.substr(start, p - start);
}

int runFilterLine(const std::string& line)
{
    // Blocks and subroutine calls run their lines through here: a filter nesting them
    // without end gets an error instead of overflowing the stack.
    NestingScope nesting;
    if (nesting.deepEnoughToCheck() && stackSpaceLow()) {
        reportFilterError("Filter blocks or subroutine calls nested too deeply.");
        return 0;
    }
    traceScriptLine(filterRun.sourceName.c_str(), filterRun.statementCounter);
    size_t at = 0;
    while (at < line.size() && isBlank(line[at]))
        at++;
    if (at < line.size() && line[at] == '@') {
        int format = lookupFormatCommand(line.c_str());
        if (format == FMT_TRANS) {
            unsigned char c;
            std::string replacement;
            if (readTranslationLine(line.c_str(), &c, &replacement))
                setTranslation(c, replacement);
            return 1;
        }
        if (format) {
            if (filterRun.plainText)
                return 1;
            return addOutput(line.data(), line.size());
        }
        return runCommand(line, at);
    }
    return runText(line.data(), line.data() + line.size());
}

bool isFilterCommandName(const std::string& word) { return findFilterCommand(word) != 0; }

int evaluateFilterCondition(const std::string& text, bool* truth)
{
    ExprValue value{};
    if (evaluateField(text, &value) != 0)
        return 0;
    if (value.type == EXPR_STRING)
        *truth = value.text && value.text[0];
    else if (value.type == EXPR_REAL)
        *truth = value.real != 0.0;
    else
        *truth = value.integer != 0;
    freeValue(value);
    return 1;
}

int runFilterAssign(const std::string& text)
{
    size_t equals = text.find('=');
    std::string name = equals == std::string::npos ? "" : trimmed(text.substr(0, equals));
    if (name.empty()) {
        reportFilterError("Missing '=' or variable in filter assignment");
        return 0;
    }
    std::string expression = trimmed(text.substr(equals + 1));
    SymbolTable* table = nullptr;
    Variable* v = lookupRunVariable(name.c_str(), &table);
    if (!v) {
        table = sheetTable();
        v = defineVariable(table, name.c_str(), "0", nullptr, nullptr, nullptr);
        if (!v) {
            reportFilterError("Error defining %s=%s", name.c_str(), expression.c_str());
            return 0;
        }
    }
    ExprValue value{};
    if (evaluateField(expression, &value) != 0 || setVariableValue(table, v, value) != 0) {
        freeValue(value);
        reportFilterError("Error setting %s to %s", name.c_str(), expression.c_str());
        return 0;
    }
    freeValue(value);
    return 1;
}

bool filterCancelled()
{
    // Asking the queue costs far more than a pass of a small loop, so it is asked once
    // every few milliseconds: Escape still stops the loop at once for the user.
    DWORD now = GetTickCount();
    if (queuePolled && now - lastQueuePoll < kQueuePollInterval)
        return false;
    queuePolled = true;
    lastQueuePoll = now;
    MSG msg;
    bool cancelled = false;
    while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
            cancelled = true;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (cancelled)
        showMessageBox(GetActiveWindow(), "Filter Canceled", MB_OK | MB_ICONINFORMATION, "%s",
                       "Filter canceled by user.");
    return cancelled;
}

int outputTranslated(const char* text, size_t length)
{
    if (!filterRun.translateOn || filterRun.translationCount == 0)
        return addOutput(text, length);
    size_t start = 0;
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)text[i];
        if (!filterRun.translated[c])
            continue;
        if (!addOutput(text + start, i - start))
            return 0;
        const std::string& r = filterRun.translations[c];
        if (!addOutput(r.data(), r.size()))
            return 0;
        start = i + 1;
    }
    return addOutput(text + start, length - start);
}

int currentOutputLength() { return filterRun.current ? filterRun.current->length : 0; }

void pushFilterScope(SymbolTable* table)
{
    SymbolTable* sheetSymbols = sheetTable();
    filterRun.savedLocals.push_back(sheetSymbols ? sheetSymbols->localTable : nullptr);
    filterRun.scopes.push_back(table);
    if (sheetSymbols)
        sheetSymbols->localTable = table;
}

void popFilterScope()
{
    if (filterRun.scopes.empty())
        return;
    freeSymbolTable(filterRun.scopes.back());
    filterRun.scopes.pop_back();
    SymbolTable* sheetSymbols = sheetTable();
    if (sheetSymbols)
        sheetSymbols->localTable = filterRun.savedLocals.back();
    filterRun.savedLocals.pop_back();
}

Variable* findFilterVariable(const char* name)
{
    if (filterRun.scopes.empty())
        return nullptr;
    if (Variable* v = findVariable(filterRun.scopes.back(), name))
        return v;
    if (filterRun.scopes.size() > 1)
        return findVariable(filterRun.scopes.front(), name);
    return nullptr;
}

// Entries ----------------------------------------------------------------------------------

int runFilterInto(Sheet* sheet, PrintFilter* filter, FilterOutput** chain, int plainText)
{
    if (!filter)
        return 0;
    loadTranslations(filter);
    const char* body = filter->body ? static_cast<const char*>(GlobalLock(filter->body)) : "";
    int ok = runBody(sheet, body ? body : "", chain, plainText, filter->headerLines);
    if (filter->body)
        GlobalUnlock(filter->body);
    clearTranslations();
    return ok;
}

HGLOBAL runFilter(Sheet* sheet, PrintFilter* filter, int plainText)
{
    FilterOutput* chain = nullptr;
    HGLOBAL result = runFilterInto(sheet, filter, &chain, plainText) ? assembleFilterOutput(chain) : nullptr;
    freeFilterOutputs(&chain);
    return result;
}

HGLOBAL filterText(Sheet* sheet, const char* text, int plainText, int firstLine)
{
    filterRun.sourceName = "<string>";
    FilterOutput* chain = nullptr;
    int ok = runBody(sheet, text, &chain, plainText, firstLine);
    clearTranslations();
    HGLOBAL result = ok ? assembleFilterOutput(chain) : nullptr;
    freeFilterOutputs(&chain);
    return result;
}

HGLOBAL assembleFilterOutput(FilterOutput* chain)
{
    std::vector<const FilterOutput*> order;
    for (const FilterOutput* o = chain; o; o = o->next)
        if (o->kind == FILTER_HEADER && !o->name[0])
            order.push_back(o);
    for (const FilterOutput* o = chain; o; o = o->next)
        if (o->kind == FILTER_DESTINATION || o->name[0])
            order.push_back(o);
    for (const FilterOutput* o = chain; o; o = o->next)
        if (o->kind == FILTER_FOOTER && !o->name[0])
            order.push_back(o);
    size_t total = 1;
    for (const FilterOutput* o : order)
        total += o->length;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, total);
    char* text = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!text) {
        if (block)
            GlobalFree(block);
        showOutOfMemory();
        return nullptr;
    }
    size_t at = 0;
    for (const FilterOutput* o : order) {
        memcpy(text + at, o->text, o->length);
        at += o->length;
    }
    text[at] = 0;
    GlobalUnlock(block);
    return block;
}

void freeFilterOutputs(FilterOutput** chain)
{
    while (*chain) {
        FilterOutput* next = (*chain)->next;
        freeOutput(*chain);
        *chain = next;
    }
}

Sheet* setFilterSheet(Sheet* sheet)
{
    Sheet* previous = filterSheet;
    filterSheet = sheet;
    filterRun.sheet = sheet;
    return previous;
}

void setBlankSheetMode(int on) { blankSheet = on != 0; }
bool blankSheetMode() { return blankSheet; }

int filterLookup(const char* name, ExprValue* value)
{
    if (!name)
        return 0;
    if (name[0] != '@') {
        Variable* v = findFilterVariable(name);
        if (!v)
            return 0;
        if (v->kind == VAR_ARRAY) {
            value->type = EXPR_ARRAY;
            value->array = v;
            return 1;
        }
        if (v->kind != VAR_SCALAR)
            return 0;
        return getVariableValue(v, value) == 0;
    }
    const char* at = name + 1;
    Sheet* sheet = filterRun.sheet;
    if (const char* point = strchr(at, '.')) {
        std::string dialogName(at, point - at);
        DlgItem* item = findDlgItem(sheet, dialogName.c_str(), point + 1);
        if (!item)
            return 0;
        if (item->variable) {
            ExprValue v{};
            getVariableValue(item->variable, &v);
            *value = v.type == EXPR_STRING ? makeIntegerValue(v.text && v.text[0] ? 1 : 0) : v;
        } else if (item->kind == 84) {
            *value = makeIntegerValue(item->picture.bytes ? 1 : 0);
        } else {
            *value = makeIntegerValue(item->value && item->value[0] ? 1 : 0);
        }
        return 1;
    }
    if (SheetList* list = findSheetList(sheet, at)) {
        int n = 0;
        for (Item* item = list->items; item; item = item->next)
            n++;
        *value = makeIntegerValue(n);
        return 1;
    }
    auto hasText = [](HGLOBAL block) {
        const char* text = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
        bool any = text && text[0];
        if (text)
            GlobalUnlock(block);
        return any;
    };
    if (compareKeywordNames(at, "notes") == 0) {
        *value = makeIntegerValue(sheet && hasText(sheet->notes) ? 1 : 0);
        return 1;
    }
    if (compareKeywordNames(at, "details") == 0) {
        *value = makeIntegerValue(sheet && hasText(sheet->details) ? 1 : 0);
        return 1;
    }
    return getSystemVariable(sheet, at, value);
}
