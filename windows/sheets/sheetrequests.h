// The requests that scripts post to the frame window to open or create a character
// sheet. A script run cannot show a new sheet while it runs: it posts the request and
// ends, and the frame carries the request out once the run has returned to the message
// loop (checkScriptCancel leaves these messages queued meanwhile).
#pragma once
#include <windows.h>

#include <string>

struct OpenSheetRequest {
    std::string path;       // full path of the sheet
    std::string script;     // script to run on it, or empty
    std::string argument;   // the script's argument, or empty
};

struct CreateSheetRequest {
    std::string path;   // full path of the template
};

// Posts a new request to the frame window (messages kMsgOpenSheetRequest and
// kMsgCreateSheetRequest); false when it cannot be made or posted (nothing is left
// behind then).
bool postOpenSheetRequest(const char* path, const char* script, const char* argument);
bool postCreateSheetRequest(const char* path);

// The frame's handling: opens the sheet ("The character sheet %s could not be opened."
// when the file is gone; opening reports its other failures) and runs the request's
// script on it; or creates a sheet from the
// template under the source directory ("A character sheet cannot be created based on
// the template %s." for one elsewhere), which
// runs its character-generation script when the template asks for it. Both delete the
// request.
void runOpenSheetRequest(HWND frame, OpenSheetRequest* request);
void runCreateSheetRequest(HWND frame, CreateSheetRequest* request);
