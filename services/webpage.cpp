/*
 * Looks up a page text in the string table and hands it to the shell, either as a web address or
 * as a file path. Both routes leave their outcome in one result variable, so a single check at the
 * end reports failure.
 */
#include "services/webpage.h"

#include <shellapi.h>

#include <cstring>
#include <string>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/paths.h"

void openWebPage(HWND window, UINT id)
{
    char text[256] = "";
    if (LoadStringA(appInstance(), id, text, sizeof text) <= 0 || !text[0]) {
        showMessageBox(window, "Online Support Not Available", MB_OK | MB_ICONEXCLAMATION,
                       "Online support was not installed in this version of the application.");
        return;
    }
    INT_PTR result = 0;
    if (strncmp(text, "http://", 7) == 0) {
        result = (INT_PTR)ShellExecuteA(window, "open", text, nullptr, nullptr, SW_SHOWNORMAL);
    } else {
        // A page of our own: handed to the program registered for its type, never run.
        std::string path = joinPath(sourceDirectory, text);
        char program[MAX_PATH] = "";
        result = (INT_PTR)FindExecutableA(path.c_str(), nullptr, program);
        // These shell functions return more than 32 for success. When no program is found the open
        // is skipped, and the error value falls through to the message below.
        if (result > 32)
            result = (INT_PTR)ShellExecuteA(window, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    if (result <= 32)
        showMessageId(MB_OK | MB_ICONHAND, IDS_WEB_PAGE_NOT_FOUND);
}

void openOnlineSupport(HWND window) { openWebPage(window, IDS_ONLINE_SUPPORT_PAGE); }
