/*
 * Answers named values about the program and a sheet, and writes them as text. getSystemVariable
 * turns the name into an id through a sorted table, then takes two switches: the first answers ids
 * that need no sheet, the second reads the sheet. Text answers pass through setOwnedText into one
 * shared string, so a caller must use or copy a text before asking for the next.
 * getSystemVariableText builds on the same lookup and sends the result to a buffer or to the
 * filter output. Dates go through formatShortDate, whose pattern is cached until the settings tick
 * changes.
 */
#include "windows/printing/systemvars.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "items/autoitems.h"
#include "lang/valuetext.h"
#include "model/datafileentry.h"
#include "model/gamesystem.h"
#include "model/keywords.h"
#include "model/sheet.h"
#include "script/itemstack.h"
#include "script/scriptrun.h"
#include "services/appstate.h"
#include "services/strutil.h"
#include "windows/printing/filterrun.h"
#include "windows/printing/rtfdocument.h"

namespace {

// The numbers are only ids and need not follow the table's order, as SV_AUTOITEMDEPTH at the end
// shows. They must not be negative, because getSystemVariable takes a negative id as no match.
enum SystemVariableId : int {
    SV_APPLYRULES = 1,
    SV_BLANKCHARSHEET,
    SV_CHARSHEETLEVEL,
    SV_CHECKREQUIREMENTS,
    SV_CONVERTINGCHARACTER,
    SV_CURRENTVERSION,
    SV_DATASHEETS,
    SV_DATE,
    SV_DATECREATED,
    SV_DETAILSHTML,
    SV_DETAILSRTF,
    SV_DETAILSTEXT,
    SV_FILENAME,
    SV_GAMESYSTEM,
    SV_LASTITEMADDED,
    SV_NOTES,
    SV_PAGENUMBER,
    SV_RULESET,
    SV_SCRIPTRUNNING,
    SV_SHEETTYPE,
    SV_AUTOITEMDEPTH,
};

// Sorted by name for lookupKeyword.
const KeywordEntry systemVariableNames[] = {
    {SV_APPLYRULES, "applyrules"},
    {SV_AUTOITEMDEPTH, "autoitemdepth"},
    {SV_BLANKCHARSHEET, "blankcharsheet"},
    {SV_CHARSHEETLEVEL, "charsheetlevel"},
    {SV_CHECKREQUIREMENTS, "checkrequirements"},
    {SV_CONVERTINGCHARACTER, "convertingcharacter"},
    {SV_CURRENTVERSION, "currentversion"},
    {SV_DATASHEETS, "datasheets"},
    {SV_DATE, "date"},
    {SV_DATECREATED, "datecreated"},
    {SV_DETAILSHTML, "detailshtml"},
    {SV_DETAILSRTF, "detailsrtf"},
    {SV_DETAILSTEXT, "detailstext"},
    {SV_FILENAME, "filename"},
    {SV_GAMESYSTEM, "gamesystem"},
    {SV_LASTITEMADDED, "lastitemadded"},
    {SV_NOTES, "notes"},
    {SV_PAGENUMBER, "pagenumber"},
    {SV_RULESET, "ruleset"},
    {SV_SCRIPTRUNNING, "scriptrunning"},
    {SV_SHEETTYPE, "sheettype"},
};

constexpr int kCurrentFileVersion = 273;
constexpr int kStoreDetailsCommand = 2302;

std::string ownedText;
int pageNumber = 0;

char datePattern[32];
DWORD datePatternTick = 0;
bool datePatternRead = false;

// Reads the profile on the first call and again whenever the settings tick differs from the one
// noted at the last read. The separate flag is needed because a tick still at 0 would equal the
// initial datePatternTick and leave the pattern empty.
const char* currentDatePattern()
{
    if (!datePatternRead || datePatternTick != appState.settingsChangedTick) {
        GetProfileStringA("intl", "sShortDate", "m/d/yy", datePattern, sizeof datePattern);
        datePatternTick = appState.settingsChangedTick;
        datePatternRead = true;
    }
    return datePattern;
}

// The text comes by value, so it is a full copy before the shared string changes. The assignment
// ends the life of the text handed out by the previous call.
int setOwnedText(ExprValue* value, std::string text)
{
    ownedText = std::move(text);
    value->type = EXPR_STRING;
    value->text = ownedText.data();
    return 1;
}

int setInteger(ExprValue* value, int n)
{
    *value = makeIntegerValue(n);
    return 1;
}

// The text of a movable block, or false when it cannot be locked.
bool readGlobalText(HGLOBAL block, std::string& out)
{
    // A null block counts as an empty text, not as a failure; only a block that will not lock
    // gives false.
    out.clear();
    if (!block)
        return true;
    const char* text = static_cast<const char*>(GlobalLock(block));
    if (!text)
        return false;
    // The block's size bounds the search for the terminator, so a text stored without one ends
    // with its block.
    out.assign(text, strnlen(text, GlobalSize(block)));
    GlobalUnlock(block);
    return true;
}

// The details as stored (RTF), as plain text or as HTML; false when they cannot be had.
bool detailsText(Sheet* sheet, int id, std::string& out)
{
    // An open details window holds newer text than the sheet until it is told to store it.
    if (sheet->detailsWindow && IsWindow(sheet->detailsWindow))
        SendMessageA(sheet->detailsWindow, WM_COMMAND, kStoreDetailsCommand, 0);
    // A sheet without details gives an empty text and success in all three forms, so the
    // conversion below can rely on a block being there.
    if (id == SV_DETAILSRTF || !sheet->details)
        return readGlobalText(sheet->details, out);
    RtfDocument document;
    GlobalMemoryInput input(sheet->details);
    if (document.readRtf(input) != RTF_OK)
        return false;
    if (id == SV_DETAILSTEXT) {
        out = document.text();
    } else {
        char* html = document.writeHtml();
        if (!html)
            return false;
        out = html;
        // The HTML buffer belongs to the caller and is released with free once its text is copied.
        free(html);
    }
    // A conversion that yields nothing counts as a failure, unlike a sheet with no details at all.
    return !out.empty();
}

// Turns a stored month/day/year into the user's date pattern: "3/14/99" is read as 3, 14 and 99,
// and comes out as 3/14/1999 under "m/d/yyyy". Anything after the third number is ignored. A text
// that does not begin this way is shown as it stands, its first line only and at most 31
// characters.
std::string createdText(const Sheet* sheet)
{
    int month = 0, day = 0, year = 0;
    if (sscanf(sheet->created, "%d/%d/%d", &month, &day, &year) == 3) {
        char buffer[64];
        formatShortDate(buffer, sizeof buffer, month, day, year);
        return buffer;
    }
    size_t end = strcspn(sheet->created, "\r\n");
    return std::string(sheet->created, end < 31 ? end : 31);
}

}   // namespace

int getSystemVariable(Sheet* sheet, const char* name, ExprValue* value)
{
    // A null name takes the same way out as an unknown one: both ids are negative and the value
    // stays untouched.
    int id = name ? lookupKeyword(name, systemVariableNames, (int)std::size(systemVariableNames)) : -6;
    if (id < 0 || !value)
        return 0;
    std::string text;
    switch (id) {
    case SV_APPLYRULES: return setInteger(value, appPreferences.applyRules);
    case SV_AUTOITEMDEPTH: return setInteger(value, automaticItemDepth());
    case SV_BLANKCHARSHEET: return setInteger(value, blankSheetMode() ? 1 : 0);
    case SV_CHECKREQUIREMENTS: return setInteger(value, appPreferences.checkReq);
    case SV_CONVERTINGCHARACTER: return setInteger(value, scriptRun.convertingCharacter);
    case SV_CURRENTVERSION: return setInteger(value, kCurrentFileVersion);
    case SV_LASTITEMADDED: return setInteger(value, getScriptItemId(0));
    case SV_PAGENUMBER: return setInteger(value, pageNumber);
    case SV_SCRIPTRUNNING: return setInteger(value, isScriptRunning() ? 1 : 0);
    case SV_DATE: {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        // The structure starts zeroed, so a time that was not filled in is shown as 1 January 1997
        // and not with month and day 0.
        if (now.wYear == 0)
            now.wYear = 1997, now.wMonth = 1, now.wDay = 1;
        char buffer[64];
        formatShortDate(buffer, sizeof buffer, now.wMonth, now.wDay, now.wYear);
        return setOwnedText(value, buffer);
    }
    // The sheet's ids pass on to the second switch. Without a sheet they answer an empty text,
    // even charsheetlevel, which is an integer otherwise.
    default: break;
    }
    // The rest are facts of a sheet.
    if (!sheet)
        return setOwnedText(value, "");
    switch (id) {
    case SV_CHARSHEETLEVEL: return setInteger(value, sheet->level);
    case SV_DATASHEETS:
        for (const DataFileEntry* entry = sheet->dataFiles; entry; entry = entry->next) {
            if (!text.empty())
                text += ',';
            text += entry->fileName;
        }
        return setOwnedText(value, text);
    case SV_DATECREATED: return setOwnedText(value, createdText(sheet));
    case SV_DETAILSHTML:
    case SV_DETAILSRTF:
    case SV_DETAILSTEXT:
        // Leaves before the value is written, so a failed conversion does not disturb what the
        // caller holds.
        if (!detailsText(sheet, id, text))
            return 0;
        return setOwnedText(value, text);
    case SV_FILENAME: return setOwnedText(value, sheet->name);
    case SV_GAMESYSTEM: return setOwnedText(value, sheet->gameSystemName);
    case SV_NOTES:
        if (!readGlobalText(sheet->notes, text))
            return 0;
        return setOwnedText(value, text);
    case SV_RULESET: return setOwnedText(value, sheet->ruleSet ? sheet->ruleSet : "");
    case SV_SHEETTYPE: return setOwnedText(value, sheet->sheetType);
    default: return 0;
    }
}

int getSystemVariableText(Sheet* sheet, const char* name, char* buffer, int size)
{
    ExprValue value{};
    if (!getSystemVariable(sheet, name, &value))
        return 0;
    char text[512];
    if (value.type != EXPR_STRING)
        formatValue(value, text, sizeof text);
    const char* shown = value.type == EXPR_STRING ? (value.text ? value.text : "") : text;
    // The failure is -1 and not 0, so that a caller can tell lost output from an unknown name.
    if (!buffer)
        return outputTranslated(shown, strlen(shown)) ? 1 : -1;
    copyBounded(buffer, shown, size);
    return 1;
}

void formatShortDate(char* buffer, int size, int month, int day, int year)
{
    // With no room even for the terminator the buffer is left alone.
    if (size <= 0)
        return;
    const char* pattern = currentDatePattern();
    int at = 0;
    // With "m/d/yy" and 7 March 2024 the runs give "3", "7" and "24", and the slashes are copied
    // as they are. Letters count in either case, so "M" and "m" both mean the month.
    for (const char* p = pattern; *p && at < size - 1;) {
        int letter = tolower((unsigned char)*p);
        if (letter != 'd' && letter != 'm' && letter != 'y') {
            buffer[at++] = *p++;
            continue;
        }
        int run = 0;
        while (tolower((unsigned char)p[run]) == letter)
            run++;
        p += run;
        char part[16];
        if (letter == 'y') {
            int y = year < 1900 ? year + 1900 : year;
            if (run >= 3)
                snprintf(part, sizeof part, "%04d", y);
            else
                snprintf(part, sizeof part, "%02d", y % 100);
        } else {
            snprintf(part, sizeof part, run == 1 ? "%d" : "%02d", letter == 'd' ? day : month);
        }
        int n = (int)strlen(part);
        // The loop goes on after a part that does not fit, so later, shorter ones may still be
        // written: "yyyy/m" into 4 bytes drops the year and gives "/3" for March.
        if (at + n <= size - 1) {
            memcpy(buffer + at, part, n);
            at += n;
        }
    }
    buffer[at] = 0;
}

void setSystemPageNumber(int page) { pageNumber = page; }
