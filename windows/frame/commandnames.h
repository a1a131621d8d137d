// Menu commands by name, and the argument strings a command sent by name carries to the
// window that runs it. Scripts and shortcut entries name the frame's commands this way
// and send them to the frame as a menu would, with their arguments in the lParam of
// WM_COMMAND.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The command id of a command name ("FileOpen", "ToolsAdd1"): the first row of the
// command-name table whose name equals the whole name without regard to case, or -1.
int findCommandByName(const char* name);

// The argument block of a command sent by name, passed in the lParam of its WM_COMMAND.
// It lives only while that message is being sent: a receiver copies what it keeps.
struct StringListHandle {
    static constexpr DWORD kMagic = 0xAB239845;

    DWORD magic = kMagic;                                // first, so a receiver can test it
    const std::vector<std::string>* strings = nullptr;   // the arguments; null: none

    explicit StringListHandle(const std::vector<std::string>* list);
    ~StringListHandle();
    StringListHandle(const StringListHandle&) = delete;
    StringListHandle& operator=(const StringListHandle&) = delete;

    // The handle in a message parameter: only a handle this program made and still holds
    // (not a plain menu command's 0, a control window's handle, an atom, or a block
    // another program made to look like a handle); null for anything else.
    static const StringListHandle* fromParam(LPARAM param);
    // The n-th argument, or null when n is past the end or the handle holds no list.
    const char* getString(size_t n) const;
};

// The arguments of a WM_COMMAND's lParam: those of its StringListHandle, or none.
std::vector<std::string> commandArguments(LPARAM param);

// Sends the frame window the command, with a StringListHandle on the arguments when
// `arguments` is not null and lParam 0 when it is; the command has run when this
// returns. False when there is no frame window to send it to.
bool sendFrameCommand(int id, const std::vector<std::string>* arguments);
