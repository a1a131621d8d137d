/*
 * Looks an item up in the help file's index under up to three keys, from the most specific to the
 * bare text, and takes the first one listed; what happens on a miss can be left to the user.
 */
#include "items/itemhelpkeyword.h"

#include "services/helpindex.h"
#include "services/messages.h"
#include "services/paths.h"

int findItemHelpKeyword(HWND owner, const Sheet* sheet, const char* helpFile, const char* category, const char* text,
                        std::string& keyword, bool ask)
{
    if (!helpFile || !*helpFile)
        return 0;
    std::string path;
    HelpIndex index;
    // A missing or unreadable file counts as a yes without a keyword. `keyword` is written only on
    // a hit.
    if (!findDataFile(helpFile, path) || !index.open(path.c_str()))
        return 1;
    std::string cat = category ? category : "", name = text ? text : "";
    std::string keys[3];
    int count = 0;
    // Text "Climbing" of category "Skills" on a sheet of type "Basic" tries "Skills: Basic:
    // Climbing", "Skills: Climbing" and "Climbing".
    if (sheet && sheet->sheetType[0])
        keys[count++] = cat + ": " + sheet->sheetType + ": " + name;
    keys[count++] = cat + ": " + name;
    keys[count++] = name;
    for (int i = 0; i < count; ++i)
        if (index.hasKeyword(keys[i].c_str()) >= 0) {
            keyword = keys[i];
            return 1;
        }
    if (!ask)
        return 0;
    int answer = showMessageBox(owner, "No Information Available", MB_ICONINFORMATION | MB_OKCANCEL,
                                "There is no information available in the help file for \"%s.\" Items with no "
                                "application-specific information may not have entries in the help file.\r\n\r\n"
                                "To search the help file index anyway, click OK. Otherwise click Cancel.",
                                name.c_str());
    return answer == IDOK ? 1 : 0;
}
