/*
 * Turns command names into menu ids through a fixed table, and carries argument strings to the
 * frame in the lParam of a WM_COMMAND. sendFrameCommand builds a StringListHandle on its stack,
 * sends its address and destroys it once the message has been handled. The handle's constructor
 * and destructor keep its address in one list shared by the whole program. commandArguments, on
 * the receiving side, goes through fromParam, which follows an lParam only when that list holds
 * it. Nothing here locks the list, so handles are made, looked up and destroyed on one thread.
 */
#include "windows/frame/commandnames.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/strutil.h"

namespace {

// Names are unique but ids are not: FilePrint and FilePrintThroughTemplate both give
// IDM_PRINT_TEMPLATE, so an id cannot be turned back into one name.
struct CommandName {
    const char* name;
    int id;
};

// Searched in order, so where two names share a command either finds it.
constexpr CommandName kCommandNames[] = {
    {"EditFilterCopy", IDM_FILTER_COPY},
    {"EditSearch", IDM_SEARCH},
    {"EditSearchAgain", IDM_SEARCH_AGAIN},
    {"FileAddNewFile", IDM_ADD_NEW_FILE},
    {"FileAssociatedFiles", IDM_ASSOCIATED_FILES},
    {"FileClose", IDM_FILE_CLOSE},
    {"FileConvert", IDM_CONVERT},
    {"FileExit", IDM_FILE_EXIT},
    {"FileGenerateCharacter", IDM_GENERATE_CHARACTER},
    {"FileLoadDataSheet", IDM_LOAD_DATASHEET},
    {"FileNew", IDM_FILE_NEW},
    {"FileOpen", IDM_FILE_OPEN},
    {"FilePageSetup", IDM_PAGE_SETUP},
    {"FilePrint", IDM_PRINT_TEMPLATE},
    {"FilePrintAuxiliary", IDM_PRINT_AUXILIARY},
    {"FilePrintPreview", IDM_PRINT_PREVIEW_TEMPLATE},
    {"FilePrintPreviewThroughFilter", IDM_PRINT_PREVIEW_FILTER},
    {"FilePrintPreviewThroughTemplate", IDM_PRINT_PREVIEW_TEMPLATE},
    {"FilePrintThroughFilter", IDM_PRINT_FILTER},
    {"FilePrintThroughTemplate", IDM_PRINT_TEMPLATE},
    {"FileReadDetails", IDM_READ_DETAILS},
    {"FileSave", IDM_FILE_SAVE},
    {"FileSaveAs", IDM_SAVE_AS},
    {"FileSaveGroupThroughFilter", IDM_SAVE_GROUP_FILTER},
    {"FileSetCopyPrintFilters", IDM_SET_FILTERS},
    {"HelpContents", IDM_HELP_CONTENTS},
    {"HelpGameSystemContents", IDM_HELP_GAME_SYSTEM_CONTENTS},
    {"HelpGameSystemInfo", IDM_HELP_GAME_SYSTEM},
    {"HelpGameSystemTutorial", IDM_HELP_TUTORIAL},
    {"HelpHelp", IDM_HELP},
    {"HelpItemInfo", IDM_ITEM_INFO},
    {"ToolsAdd1", IDM_ADD_ONE},
    {"ToolsAddFiles", IDM_ADD_FILES},
    {"ToolsCheckRequirements", IDM_CHECK_REQUIREMENTS},
    {"ToolsDeleteItem", IDM_DELETE_ITEM},
    {"ToolsEditProperties", IDM_EDIT_PROPERTIES},
    {"ToolsInsertSublist", IDM_INSERT_SUBLIST},
    {"ToolsListSummary", IDM_LIST_SUMMARY},
    {"ToolsModify", IDM_MODIFY_ITEM},
    {"ToolsMoveDown", IDM_MOVE_DOWN},
    {"ToolsMoveUp", IDM_MOVE_UP},
    {"ToolsNotes", IDM_ITEM_NOTES},
    {"ToolsOpenCloseSublist", IDM_OPEN_CLOSE_SUBLIST},
    {"ToolsOpenFiles", IDM_OPEN_FILES},
    {"ToolsRenameFile", IDM_RENAME_FILE},
    {"ToolsResetAllFields", IDM_RESET_ALL_FIELDS},
    {"ToolsResetField", IDM_RESET_FIELD},
    {"ToolsSelectFromMasterList", IDM_SELECT_FROM_MASTER},
    {"ToolsSelectItem", IDM_SELECT_ITEM},
    {"ToolsShowRequirements", IDM_SHOW_REQUIREMENTS},
    {"ToolsSort", IDM_SORT},
    {"ToolsSubtract1", IDM_SUBTRACT_ONE},
    {"UtilitiesDetails", IDM_DETAILS},
    {"UtilitiesDieRoller", IDM_DIE_ROLLER},
    {"UtilitiesFilterCharacterSheets", IDM_FILTER_SHEETS},
    {"UtilitiesGameSystemPreferences", IDM_GAME_SYSTEM_PREFERENCES},
    {"UtilitiesNameFinder", IDM_NAME_FINDER},
    {"UtilitiesNotes", IDM_NOTES},
    {"UtilitiesPictureLibrary", IDM_PICTURE_LIBRARY},
    {"UtilitiesPreferences", IDM_PREFERENCES},
    {"UtilitiesRecalculate", IDM_RECALCULATE},
    {"UtilitiesSelectionRules", IDM_SELECTION_RULES},
    {"UtilitiesShowShortcuts", IDM_SHOW_SHORTCUTS},
    {"UtilitiesShowTipsWindow", IDM_SHOW_TIPS},
    {"UtilitiesUpdateCharacterSheets", IDM_UPDATE_SHEETS},
    {"WindowArrangeIcons", IDM_ARRANGE_ICONS},
    {"WindowCloseAll", IDM_CLOSE_ALL},
    {"WindowOpenAll", IDM_OPEN_ALL},
    {"WindowOverlapWindows", IDM_OVERLAP_WINDOWS},
    {"WindowPackWindows", IDM_PACK_WINDOWS},
};

// The handles this program has made and not yet destroyed. A command's lParam may be
// anything another program sends the frame, so only these addresses are followed.
std::vector<const StringListHandle*>& liveHandles()
{
    // Built on the first call, so the list is ready however early a handle is made, and it
    // outlives a handle with static lifetime.
    static std::vector<const StringListHandle*> handles;
    return handles;
}

}   // namespace

int findCommandByName(const char* name)
{
    if (!name)
        return -1;
    // The whole name has to match: "filesave" gives IDM_FILE_SAVE, while "File" matches no row and
    // falls through to -1.
    for (const CommandName& row : kCommandNames)
        if (compareStringsNoCase(row.name, name) == 0)
            return row.id;
    return -1;
}

// Keeps the caller's pointer and copies no strings, so the list must outlive the handle.
StringListHandle::StringListHandle(const std::vector<std::string>* list) : strings(list)
{
    // The address is what identifies a handle. A copied handle would bypass this line and go
    // unrecognised, which is why copying is deleted.
    liveHandles().push_back(this);
}

StringListHandle::~StringListHandle()
{
    std::vector<const StringListHandle*>& handles = liveHandles();
    // Without this, a dead handle's address would still be found and fromParam would read memory
    // that is no longer a handle.
    handles.erase(std::remove(handles.begin(), handles.end(), this), handles.end());
}

const StringListHandle* StringListHandle::fromParam(LPARAM param)
{
    if (param == 0)
        return nullptr;
    const std::vector<const StringListHandle*>& handles = liveHandles();
    // The cast value is only compared here; nothing is read through it.
    auto found = std::find(handles.begin(), handles.end(), reinterpret_cast<const StringListHandle*>(param));
    // The order matters: magic is read only after the address has been found in the list.
    if (found == handles.end() || (*found)->magic != kMagic)
        return nullptr;
    return *found;
}

const char* StringListHandle::getString(size_t n) const
{
    // With two strings, 0 and 1 are valid and 2 gives null.
    if (!strings || n >= strings->size())
        return nullptr;
    // The pointer belongs to the caller's string and lasts only until that string changes or goes
    // away.
    return (*strings)[n].c_str();
}

std::vector<std::string> commandArguments(LPARAM param)
{
    const StringListHandle* handle = StringListHandle::fromParam(param);
    // A genuine handle may hold no list, so it needs its own test; the caller sees the same empty
    // result as for no handle.
    if (!handle || !handle->strings)
        return {};
    // Returned as a copy, so the receiver may keep it after the message ends.
    return *handle->strings;
}

bool sendFrameCommand(int id, const std::vector<std::string>* arguments)
{
    HWND frame = appState.frameWindow;
    if (!frame || !IsWindow(frame))
        return false;
    StringListHandle handle(arguments);
    // SendMessage waits for the frame to finish. A posted message would arrive after the handle on
    // this stack was gone. The zero high word marks the command as coming from a menu.
    SendMessageA(frame, WM_COMMAND, MAKEWPARAM(id, 0), arguments ? reinterpret_cast<LPARAM>(&handle) : 0);
    // True means the message was sent, not that the frame knew or allowed the command; the
    // window's own result is dropped.
    return true;
}
