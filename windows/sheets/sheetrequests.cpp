/*
 * Passes work to the frame window through its message queue. The post functions copy the caller's
 * strings into a heap object and post its address as the message's lParam, so the caller's buffers
 * may go as soon as they return. The run functions take the object over, check its path, do the
 * work and delete it. Ownership changes hands only when the post succeeds.
 */
#include "windows/sheets/sheetrequests.h"

#include <memory>
#include <new>

#include "model/filekinds.h"
#include "model/sheet.h"
#include "script/scriptmenus.h"
#include "script/scriptrun.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/paths.h"
#include "windows/frame/openfile.h"

namespace {

// Takes ownership of the request whatever happens. A null request is a failed allocation and gives
// false.
template <typename Request>
bool postRequest(UINT message, Request* request)
{
    if (!request)
        return false;
    if (!appState.frameWindow || !PostMessageA(appState.frameWindow, message, 0, reinterpret_cast<LPARAM>(request))) {
        // No message carries the address now, so nobody else could free the request.
        delete request;
        return false;
    }
    return true;
}

}   // namespace

bool postOpenSheetRequest(const char* path, const char* script, const char* argument)
{
    auto* request = new (std::nothrow) OpenSheetRequest;
    if (request) {
        try {
            request->path = path ? path : "";
            request->script = script ? script : "";
            request->argument = argument ? argument : "";
        } catch (...) {
            // Copying a string can throw even though the object itself was allocated; postRequest
            // is not reached then, so the half-filled request is freed here.
            delete request;
            return false;
        }
    }
    return postRequest(kMsgOpenSheetRequest, request);
}

bool postCreateSheetRequest(const char* path)
{
    auto* request = new (std::nothrow) CreateSheetRequest;
    if (request) {
        try {
            request->path = path ? path : "";
        } catch (...) {
            delete request;
            return false;
        }
    }
    return postRequest(kMsgCreateSheetRequest, request);
}

void runOpenSheetRequest(HWND frame, OpenSheetRequest* request)
{
    // Owned before the null check, so each return below deletes the request.
    std::unique_ptr<OpenSheetRequest> owned(request);
    if (!request) {
        showMessageBox(frame, "Cannot Open Character Sheet", MB_OK | MB_ICONEXCLAMATION,
                       "A script made an invalid request to open a character sheet.");
        return;
    }
    // Opening reports its own failures; a file gone since the script looked is ours.
    if (GetFileAttributesA(request->path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        showMessageBox(frame, "Unable to Open Character Sheet", MB_OK | MB_ICONEXCLAMATION,
                       "The character sheet %s could not be opened.", request->path.c_str());
        return;
    }
    HWND window = nullptr;
    if (!activateOrOpenFile(frame, request->path.c_str(), &window))
        return;
    if (request->script.empty())
        return;
    // The script needs the sheet, not its window, so the sheet is looked up by path after opening.
    Sheet* sheet = findOpenSheet(request->path.c_str());
    if (!sheet)
        return;
    // With an argument the script runs as a menu entry would, the argument its entry's script.
    if (!request->argument.empty())
        runScriptMenuItem(sheet, request->script.c_str(), "opencharsheet", request->argument.c_str());
    else
        runCharsheetScript(sheet, request->script.c_str(), 0);
}

void runCreateSheetRequest(HWND frame, CreateSheetRequest* request)
{
    std::unique_ptr<CreateSheetRequest> owned(request);
    if (!request)
        return;
    // The window is made from a template under the source directory, named relative to
    // it; it reports its own failures.
    std::string path = request->path;
    const std::string& root = sourceDirectory;
    // Root "C:\Src" accepts "c:\src\a\b" and passes on "a\b". The separator test rejects
    // "C:\Srcs\b", and the length test ensures there is a character to look at.
    if (root.empty() || path.size() <= root.size() || _strnicmp(path.c_str(), root.c_str(), root.size()) != 0 ||
        (path[root.size()] != '\\' && path[root.size()] != '/')) {
        showMessage("A character sheet cannot be created based on the template %s.", request->path.c_str());
        return;
    }
    createSheetFromTemplate(frame, path.substr(root.size() + 1), KIND_CHARSHEET, false);
}
