/*
 * Copies a macro data sheet's header values and lists into an MdsInfo and writes them back.
 * Loading is plain copying. Applying also rebuilds what depends on the values, in a fixed order:
 * the game system, the macros from includes and local text, the macro links, and last the data
 * files, which are loaded into that game system.
 */
#include "model/mdsinfo.h"

#include <cstring>

#include "model/datasheetload.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/macroinput.h"
#include "services/messages.h"

MdsInfo loadMdsInfo(const MacroDataSheet& dataSheet)
{
    MdsInfo info;
    info.gameSystemName = dataSheet.gameSystemName;
    info.title = dataSheet.title;
    info.copyright = dataSheet.copyright;
    info.level = dataSheet.level;
    info.help = dataSheet.help;
    info.logo = dataSheet.logo;
    info.includes = dataSheet.includes;
    for (const MdsDefine& define : dataSheet.defines)
        info.defines.push_back(std::make_unique<MdsDefine>(define));
    info.dataFiles = dataSheet.dataFiles;
    info.localMacros = dataSheet.localMacros;
    info.windowNames = dataSheet.windowNames;
    return info;
}

namespace {

void emptyMacroInput(MacroInput& input)
{
    freeMacroInput(&input);
    // Zeroed after freeing, so that no freed pointer stays in the record and the next include
    // starts from an empty one.
    memset(&input, 0, sizeof input);
}

}   // namespace

void applyMdsInfo(const MdsInfo& info, MacroDataSheet& dataSheet)
{
    // The includes are looked up for the game system the copy names.
    dataSheet.gameSystemName = info.gameSystemName;
    dataSheet.gameSystem = findGameSystem(info.gameSystemName.c_str(), &gameSystems);
    emptyMacroInput(dataSheet.macroInput);
    for (const std::string& include : info.includes)
        if (!dataSheet.loadMacroInclude(include.c_str())) {
            // One failing include also discards the macros of those before it: with A, B and C, a
            // failure in B drops A's macros and C is not tried. The local macros are still read.
            emptyMacroInput(dataSheet.macroInput);
            break;
        }
    dataSheet.readMacroString(info.localMacros);
    dataSheet.linkMacros();

    dataSheet.title = info.title;
    dataSheet.copyright = info.copyright;
    dataSheet.level = (short)info.level;
    dataSheet.help = info.help;
    dataSheet.logo = info.logo;
    dataSheet.includes = info.includes;
    dataSheet.defines.clear();
    for (const auto& define : info.defines)
        dataSheet.defines.push_back(*define);
    dataSheet.dataFiles.clear();
    GameSystem* gs = dataSheet.gameSystem;
    if (!gs) {
        showInternalError("tabds", __LINE__);
    } else {
        for (const std::string& name : info.dataFiles) {
            dataSheet.dataFiles.push_back(name);
            loadDataSheetByName(nullptr, gs, name.c_str(), 0);
        }
    }
    dataSheet.localMacros = info.localMacros;
    dataSheet.windowNames = info.windowNames;
}
