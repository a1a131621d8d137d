/*
 * Finds and sets the picture library directory, and lets the user pick a picture file for a sheet
 * field in the system's open-file dialog. The directory is a global string: it is refreshed from
 * the settings before the dialog opens, and the folder picker changes both the string and the
 * setting. While the dialog is up, its hook follows the selection and feeds a preview in the added
 * panel. The chosen path then goes to the replacement routine, which touches the field only after
 * the new picture has been read.
 */
#include "windows/tools/picturelibrary.h"

#include <commdlg.h>
#include <dlgs.h>

#include <cstdlib>

#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/settings.h"
#include "services/strutil.h"
#include "services/windowutil.h"
#include "windows/frame/folderchooser.h"
#include "windows/tools/picturepreview.h"

std::string pictureLibraryDirectory;

namespace {

constexpr int kPathCapacity = MAX_PATH;
constexpr int kBrowseLibraryHelp = 230;

void showFileDialogError(DWORD code)
{
    // Code 0 means that the user cancelled, which needs no message.
    if (code)
        showMessage("Can't open picture file (%d).", (int)code);
}

// The hook of Browse Picture Library's panel; the preview is kept at DWLP_USER.
UINT_PTR CALLBACK browseLibraryHook(HWND panel, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_NOTIFY: {
        const OFNOTIFYA* note = reinterpret_cast<const OFNOTIFYA*>(lParam);
        // With an Explorer-style dialog the hook gets the window of the added panel; the file
        // dialog itself, which answers the CDM_ messages, is its parent.
        HWND dialog = GetParent(panel);
        switch (note->hdr.code) {
        case CDN_INITDONE:
            centerOverFrame(dialog);
            SetWindowLongPtrA(panel, DWLP_USER, (LONG_PTR) new PicturePreview(GetDlgItem(panel, IDC_PICLIB_PREVIEW)));
            break;
        case CDN_SELCHANGE: {
            auto* preview = reinterpret_cast<PicturePreview*>(GetWindowLongPtrA(panel, DWLP_USER));
            // The preview may not exist yet, or may be gone. A result of zero or less means that
            // the dialog has no path to give, and the picture shown is then left as it is.
            char path[kPathCapacity] = "";
            if (preview && SendMessageA(dialog, CDM_GETFILEPATH, sizeof path, (LPARAM)path) > 0 && path[0])
                preview->readPictureFile(path);
            break;
        }
        case CDN_HELP: callWinHelp(dialog, appState.mainHelpFile.c_str(), HELP_CONTEXT, kBrowseLibraryHelp); break;
        default: break;
        }
        return 0;
    }
    case WM_DESTROY:
        // The control deletes the preview as it is destroyed.
        SetWindowLongPtrA(panel, DWLP_USER, 0);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_PICLIB_SET_DIRECTORY && HIWORD(wParam) == BN_CLICKED) {
            // The folder now open in the dialog is where the picker starts; the same buffer
            // receives the choice.
            char folder[kPathCapacity] = "";
            SendMessageA(GetParent(panel), CDM_GETFOLDERPATH, sizeof folder, (LPARAM)folder);
            browseForLibraryDirectory(panel, folder);
            return 1;
        }
        return 0;
    default: return 0;
    }
}

}   // namespace

void refreshPictureLibraryDirectory()
{
    // The present directory serves as the default, so a missing setting does not undo a choice
    // made earlier in the run.
    std::string fallback = pictureLibraryDirectory;
    if (fallback.empty())
        fallback = joinPath(sourceDirectory, "Pictures");
    char buffer[setting::pictureDirectory.size];
    HKEY key = openSettingsKey();
    readSettingString(key, setting::pictureDirectory.section, setting::pictureDirectory.name, fallback.c_str(), buffer,
                      sizeof buffer);
    closeSettingsKey(key);
    pictureLibraryDirectory = buffer;
}

int browseForLibraryDirectory(HWND owner, char* folder)
{
    if (!browseForFolder(owner, "Select the Picture Library Directory.", folder))
        return 0;
    std::string chosen(folder);
    // Cuts the path to 259 characters, so that it fits a MAX_PATH buffer together with its
    // terminating null.
    if (chosen.size() > kPathCapacity - 1)
        chosen.resize(kPathCapacity - 1);
    pictureLibraryDirectory = chosen;
    HKEY key = openSettingsKey();
    writeSettingString(key, setting::pictureDirectory.section, setting::pictureDirectory.name, chosen.c_str());
    closeSettingsKey(key);
    return 1;
}

int replaceItemPicture(Sheet* sheet, DlgItem* item, const char* path)
{
    // The file is read into a local picture first, so that a failed read leaves the field's own
    // picture untouched.
    PictureData picture{};
    if (!readPictureFile(path, &picture)) {
        freePicture(&picture);
        showMessageBox(nullptr, "Error", MB_ICONEXCLAMATION, "Cannot read image file '%s'", path);
        return 0;
    }
    // The old bytes must be freed before the assignment overwrites the pointer to them. After it
    // the field owns the new bytes, which is why the local picture is not freed on this path.
    if (item->picture.bytes)
        freePicture(&item->picture);
    item->picture = picture;
    // A field without a window has nothing to redraw, but the sheet is still marked as modified.
    if (item->window)
        InvalidateRect(item->window, nullptr, TRUE);
    markSheetModified(sheet, 1);
    return 1;
}

void browsePictureLibrary(Sheet* sheet, HWND owner, DlgItem* item)
{
    refreshPictureLibraryDirectory();
    char* filter = nullptr;
    if (!loadFilterString(IDS_PICTURE_FILES, &filter))
        return;
    char path[kPathCapacity] = "";
    char title[kPathCapacity] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = appInstance();
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = pictureLibraryDirectory.c_str();
    ofn.lpstrTitle = "Browse Picture Library";
    // The template and hook flags make the dialog use lpTemplateName, looked up in hInstance, and
    // lpfnHook. The two MUSTEXIST flags keep it from returning a typed name that does not exist.
    ofn.Flags = OFN_EXPLORER | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                OFN_SHOWHELP | OFN_HIDEREADONLY;
    ofn.lpTemplateName = "PictureLibrary";
    ofn.lpfnHook = browseLibraryHook;
    DWORD code = 0;
    BOOL chosen;
    // When a hook function is set it takes the place of the system dialog and supplies both the
    // result and the error code.
    if (fileDialogHook) {
        chosen = fileDialogHook(&ofn, false, &code);
    } else {
        chosen = GetOpenFileNameA(&ofn);
        if (!chosen)
            code = CommDlgExtendedError();
    }
    // Freed only now, because the dialog reads the filter through ofn, and before the result is
    // tested, so that both paths release it.
    free(filter);
    if (!chosen) {
        showFileDialogError(code);
        return;
    }
    if (item)
        replaceItemPicture(sheet, item, path);
}
