/*
 * Looks up texts by id and shows them; the arguments of showStringMessage must fit the printf
 * conversions in the loaded string.
 */
#include "setup/setupmessages.h"

#include <cstdarg>
#include <cstdio>

#include "resources/setupres.h"

std::string loadSetupString(UINT id)
{
    char text[256] = "";
    LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
    return text;
}

int showStringMessage(HWND owner, UINT flags, UINT id, ...)
{
    std::string format = loadSetupString(id);
    char text[512];
    va_list args;
    va_start(args, id);
    vsnprintf(text, sizeof text, format.c_str(), args);
    va_end(args);
    // MB_ICONEXCLAMATION contains the bit of MB_ICONHAND, so the whole icon field is compared.
    bool error = (flags & MB_ICONMASK) == MB_ICONHAND;
    std::string caption = loadSetupString(error ? IDS_SETUP_CAPTION_ERROR : IDS_SETUP_CAPTION_NOTE);
    return MessageBoxA(owner, text, caption.c_str(), flags);
}
