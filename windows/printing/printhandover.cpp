#include "windows/printing/printhandover.h"

#include <shellapi.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "services/fileservices.h"
#include "services/messages.h"
#include "services/random.h"
#include "windows/printing/filterfile.h"

bool makeTempName(const char* folder, char* buffer, int size, const char* extension)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        snprintf(buffer, (size_t)size, "%s\\qv%u%s", folder, (unsigned)randomBelow(1000000), extension);
        if (GetFileAttributesA(buffer) == INVALID_FILE_ATTRIBUTES)
            return true;
    }
    return false;
}

bool isHandOverExtension(const char* extension)
{
    size_t length = strlen(extension);
    if (length < 2 || length > 9 || extension[0] != '.')
        return false;
    for (size_t i = 1; i < length; i++)
        if (!isalnum((unsigned char)extension[i]))
            return false;
    return !isRunnableExtension(extension);
}

int printThroughApplication(HWND owner, const char* verb, const PrintFilter* filter, const char* text)
{
    if (!filter || !*filter->extension)
        return 0;
    // Filters come with other people's game systems: their output must not run as a
    // program, nor be written outside the temporary folder.
    if (!isHandOverExtension(filter->extension)) {
        showMessageBox(owner, "Unable to Print", MB_OK | MB_ICONWARNING,
                       "The filter's extension %s cannot be handed to another program: it must be a point and 1 to "
                       "8 letters or digits, and not the extension of a program or script.",
                       filter->extension);
        return 1;
    }
    char folder[MAX_PATH] = "";
    makeTempFolder(folder, sizeof folder);
    char path[MAX_PATH];
    if (!makeTempName(folder, path, sizeof path, filter->extension)) {
        showMessage("Unable to create temporary file to print file through external application");
        return 1;
    }
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessage("Unable to create temporary file %s to print/view file.", path);
        return 1;
    }
    char program[MAX_PATH] = "";
    bool handedOver = false;
    if ((INT_PTR)FindExecutableA(path, folder, program) > 32 && *program) {
        DWORD written = 0;
        size_t length = text ? strlen(text) : 0;
        bool complete = WriteFile(file, text ? text : "", (DWORD)length, &written, nullptr) && written == length;
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        INT_PTR answer = complete ? (INT_PTR)ShellExecuteA(owner, verb, path, nullptr, folder, SW_HIDE) : 0;
        if (answer > 32) {
            addFileToDeleteLater(path);
            handedOver = true;
        } else if (answer == SE_ERR_NOASSOC) {
            showMessageBox(owner, "Unable to Print", MB_OK | MB_ICONWARNING,
                           "The application that handles %s files is not configured for printing files through "
                           "the Windows DDE printing mechanism.\r\n\r\nYou can save the file as a %s file with File "
                           "| Save As (select the appropriate type in Save as type), and then print that "
                           "file.\r\n\r\nApplication: %s",
                           filter->extension, filter->extension, program);
        } else {
            showMessageBox(owner, "Unable to Print", MB_OK | MB_ICONWARNING,
                           "Unable to print through the specified application \r\n(%s, error %d)", program,
                           (int)answer);
        }
    }
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!handedOver)
        DeleteFileA(path);
    return 1;
}
