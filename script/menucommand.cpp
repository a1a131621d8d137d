/*
 * Parses a command name with its optional argument strings, looks the name up through one hook,
 * then passes the id and arguments to the main window through another.
 */
#include "script/menucommand.h"

#include <string>
#include <vector>

#include "script/dispatcher.h"
#include "script/hooks.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"

// menucommand -> name ( ';' | ':' argument { ',' argument } ';' )
const char* executeMenuCommand(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                               int capacity)
{
    char found = 0;
    pos = scanToTerminator(pos, buffer, capacity, ";:,", &found);
    if (!pos)
        return nullptr;
    // The ',' is a terminator only so that it can be refused here; arguments must follow a ':'.
    if (found == ',') {
        reportScriptError("Expected menu command.");
        return nullptr;
    }
    // Copied because readArgumentList reuses buffer, while the name is still needed for the last
    // message.
    std::string name = buffer;
    int id = scriptHooks.findCommandByName ? scriptHooks.findCommandByName(name.c_str()) : -1;
    if (id < 0) {
        reportScriptError("Unknown menu command: %s.", name.c_str());
        return nullptr;
    }
    std::vector<std::string> arguments;
    if (found == ':') {
        pos = readArgumentList(table, source, destination, pos, buffer, capacity, arguments);
        if (!pos)
            return nullptr;
    }
    // The command receives a null pointer when the script gave no ':'.
    if (!scriptHooks.sendFrameCommand || !scriptHooks.sendFrameCommand(id, found == ':' ? &arguments : nullptr)) {
        reportScriptError("The menu command %s cannot run without the program's main window.", name.c_str());
        return nullptr;
    }
    return pos;
}
