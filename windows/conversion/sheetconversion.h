// Converting a character to another template (possibly of another game system),
// updating sheet files on disk in the same way, and generating a new character from a
// sheet's chargen template and script. Each opens the new sheet from its template and
// carries the old character into it: by a plain copy when no conversion script is named,
// else by running the script with the old sheet as source and the new one as
// destination. Files are only ever replaced through a complete temporary file, so a
// failed update leaves the original whole.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct Sheet;

// What the last conversion used, remembered between conversions (also filled by the
// external converters).
struct ConvertInfo {
    char templateName[260];   // relative to the source directory, or a full path
    char scriptName[260];     // empty: no script
    char gameSystem[24];      // of the chosen template
    Sheet* sheet;             // the sheet being converted
};
extern ConvertInfo convertInfo;

// Converts the sheet into a new untitled sheet in its own window. Without `info` the
// Convert Character Sheet dialog asks for template and script (Cancel: null). The new
// sheet, marked changed, or null after a message; a failed conversion destroys the new
// window and leaves the old sheet as it was.
Sheet* convertCharsheet(Sheet* sheet, const ConvertInfo* info);
// Generates a new character from the sheet's chargen template and script in a new
// window; null after a message (or when the user cancelled in the progress window).
Sheet* generateCharsheet(Sheet* sheet);
// Updates one sheet file: the old sheet is read without a window and carried into a new
// one made from the named template (none: its own) by the script (none: a plain copy);
// the result is written into `destination` (empty: beside the file, over it) through a
// temporary file that replaces the target with a backup. `sheetPath` receives the path
// written; *identical whether the script judged the result identical. 1 when the file
// was updated or the user chose to skip it, 0 to stop the batch (after a message).
int updateCharsheet(HWND owner, const char* destination, std::string& sheetPath, int* identical, bool compare,
                    const char* scriptPath, const char* templatePath);
// Makes the new sheet use the old sheet's loaded data sheets of its level (only within
// one game system). 1, or 0 after a message.
int loadDataSheetsForCopy(Sheet* oldSheet, Sheet* newSheet);

// The Convert Character Sheet dialog (template "getTemplateName") over the owner for the
// sheet: fills convertInfo; 1 when a template was chosen.
int runConvertTemplateDialog(HWND owner, Sheet* sheet);

// One conversion script as the Convert dialog sees it, for choosing the best one.
struct ScriptCandidate {
    std::string name;   // the entry's text
    std::string destinationGameSystem;
    std::string sourceSheetType, destinationSheetType;   // empty: any
    int sourceLevel = -1, destinationLevel = -1;         // -1: any
};
// The index of the script the Convert dialog selects for a sheet (its sheet type and
// level) and a template (its game system, sheet type and level), in this order: the
// first that matches both sheet types and both levels exactly; the first that matches
// the types and the levels loosely (-1 or equal); the first that matches the types; the
// first that matches the levels loosely; the last whose either level is 0; the first
// whose name begins with the remembered script's; else 0.
int chooseConversionScript(const std::vector<ScriptCandidate>& scripts, const std::string& sheetType, int sheetLevel,
                           const std::string& templateGameSystem, const std::string& templateSheetType,
                           int templateLevel, const std::string& remembered);
