/*
 * Keeps the list in one file-level vector between loadRecentFiles and saveRecentFiles, and builds
 * menu items from it. A command id is a position in that vector, so a menu matches the list only
 * until addRecentFile reorders it; updateRecentFilesMenu then has to run again. Menu texts come
 * from recentFileMenuText by way of appendRecentFileItems.
 */
#include "windows/frame/recentfiles.h"

#include <cstdio>
#include <new>

#include "resources/resource.h"
#include "services/messages.h"
#include "services/settings.h"
#include "windows/frame/shortenpath.h"

namespace {

std::vector<std::string> list;

std::string valueName(int index)
{
    char name[16];
    snprintf(name, sizeof name, setting::recentFile.name, index);
    return name;
}

bool sameText(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

}   // namespace

const std::vector<std::string>& recentFiles() { return list; }

void addRecentFile(const std::string& path)
{
    if (path.empty())
        return;
    for (size_t i = 0; i < list.size(); i++) {
        if (sameText(list[i], path)) {
            std::string kept = list[i];
            list.erase(list.begin() + (long)i);
            list.insert(list.begin(), kept);
            return;
        }
    }
    try {
        if ((int)list.size() >= kMaxRecentFiles)
            list.pop_back();
        list.insert(list.begin(), path);
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
    }
}

void loadRecentFiles()
{
    list.clear();
    HKEY key = openSettingsKey();
    for (int i = 0; i < setting::recentFileCount; i++) {
        char value[260] = "";
        readSettingString(key, setting::recentFile.section, valueName(i).c_str(), "", value, sizeof value);
        // An empty value is skipped instead of ending the loop, so gaps close up: with only File0
        // and File2 stored, they become indexes 0 and 1.
        if (!value[0])
            continue;
        try {
            list.push_back(value);
        } catch (const std::bad_alloc&) {
            showMessage("Error allocating memory for recent file list");
            break;
        }
    }
    closeSettingsKey(key);
}

void saveRecentFiles()
{
    HKEY key = openSettingsKey();
    for (size_t i = 0; i < list.size(); i++)
        writeSettingString(key, setting::recentFile.section, valueName((int)i).c_str(), list[i].c_str());
    closeSettingsKey(key);
    list.clear();
}

std::string recentFileMenuText(HWND owner, const std::string& path)
{
    std::string shown = path;
    char current[MAX_PATH] = "";
    DWORD length = GetCurrentDirectoryA(sizeof current, current);
    size_t lastSeparator = path.find_last_of('\\');
    // GetCurrentDirectoryA returns 0 on failure and the size it needs when the buffer is too
    // small, so the length is checked at both ends first.
    if (length > 0 && length < sizeof current && lastSeparator != std::string::npos && lastSeparator >= length &&
        CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, path.c_str(), (int)length, current, (int)length) ==
            CSTR_EQUAL) {
        size_t from = length;
        if (from < path.size() && path[from] == '\\')
            from++;
        shown = path.substr(from);
    }
    std::string doubled;
    for (char c : shown) {
        // A pass adds up to two characters, so the text ends at 254 at most and a doubled '&' is
        // never split.
        if (doubled.size() >= 253)
            break;
        doubled += c;
        if (c == '&')
            doubled += '&';
    }
    return shortenPathForWindow(owner, GetSystemMetrics(SM_CXFULLSCREEN) / 3, doubled);
}

void appendRecentFileItems(HWND owner, HMENU popup, int position)
{
    for (size_t i = 0; i < list.size(); i++) {
        char text[300];
        snprintf(text, sizeof text, "&%d %s", (int)i + 1, recentFileMenuText(owner, list[i]).c_str());
        InsertMenuA(popup, (UINT)(position + (int)i), MF_BYPOSITION | MF_STRING, IDM_RECENT_FILE_FIRST + i, text);
    }
}

void updateRecentFilesMenu(HWND owner, HMENU menu)
{
    HMENU file = GetSubMenu(menu, 0);
    if (!file)
        return;
    int position = -1;
    // Runs backwards so that a deletion does not shift the entries still to be visited; position
    // ends as the lowest index removed, where the new items go.
    for (int i = GetMenuItemCount(file) - 1; i >= 0; i--) {
        UINT id = GetMenuItemID(file, i);
        if (id >= IDM_RECENT_FILES && id <= IDM_RECENT_FILES + 9) {
            DeleteMenu(file, (UINT)i, MF_BYPOSITION);
            position = i;
        }
    }
    if (position < 0)
        position = GetMenuItemCount(file);
    if (list.empty())
        InsertMenuA(file, (UINT)position, MF_BYPOSITION | MF_STRING | MF_GRAYED, IDM_RECENT_FILES, "Recent Files");
    else
        appendRecentFileItems(owner, file, position);
}

void showRecentFilesPopup(HWND frame)
{
    HMENU popup = CreatePopupMenu();
    if (!popup) {
        showMessage("Couldn't create menu.");
        return;
    }
    appendRecentFileItems(frame, popup, 0);
    DWORD at = GetMessagePos();
    // The casts to short keep coordinates negative on a monitor left of or above the primary one.
    TrackPopupMenu(popup, TPM_LEFTBUTTON, (short)LOWORD(at), (short)HIWORD(at), 0, frame, nullptr);
    DestroyMenu(popup);
}
