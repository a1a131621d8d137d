/*
 * Builds the popup of a picture field and carries out its commands on the field's DlgItem. The
 * popup only sends the chosen id to the window as WM_COMMAND; runPictureCommand then picks the
 * action. Paste and delete change the field here, then repaint it and mark its sheet modified,
 * while reading a file or using the library hands the sheet and field to other code. Whether a
 * field holds a picture is judged throughout by picture.bytes being non-null.
 */
#include "windows/tools/picturefieldmenu.h"

#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/strutil.h"
#include "windows/tools/picturelibrary.h"
#include "windows/tools/picturesearchdialog.h"

namespace {

constexpr int kSavePictureHelp = 191;

// Null when the item, its dialog or the dialog's sheet is missing.
Sheet* sheetOf(const DlgItem* item) { return item && item->dialog ? item->dialog->sheet : nullptr; }

void redrawAndMark(DlgItem* item)
{
    // An item without a window has nothing to repaint, but its sheet is still marked.
    if (item->window)
        InvalidateRect(item->window, nullptr, TRUE);
    markSheetModified(sheetOf(item), 1);
}

void pasteIntoItem(HWND window, DlgItem* item)
{
    // Pasted into a local first, so a failed paste leaves the field's present picture alone.
    PictureData picture{};
    if (!pastePicture(window, &picture)) {
        freePicture(&picture);
        showMessage("Unable to get image from clipboard");
        return;
    }
    if (item->picture.bytes)
        freePicture(&item->picture);
    // The field takes over the bytes here, so the local must not be freed afterwards.
    item->picture = picture;
    redrawAndMark(item);
}

void deletePicture(DlgItem* item)
{
    // Returning early also keeps a sheet from being marked modified when there was nothing to
    // delete.
    if (!item->picture.bytes)
        return;
    freePicture(&item->picture);
    // Clears the pointer just freed, so that later tests of bytes see an empty field.
    item->picture = PictureData{};
    redrawAndMark(item);
}

const char* extensionOf(int kind)
{
    switch (kind) {
    case PICTURE_JPEG: return "jpg";
    case PICTURE_GIF: return "gif";
    case PICTURE_PNG: return "png";
    default: return "bmp";
    }
}

// These numbers count from 1 and must match both the order of the types in IDS_SAVE_PICTURE_FILES
// and the switch at the end of chosenFormat.
int filterIndexOf(int kind)
{
    switch (kind) {
    case PICTURE_JPEG: return 2;
    case PICTURE_PNG: return 3;
    case PICTURE_GIF: return 4;
    default: return 1;
    }
}

// The format to write: the name's last extension when it names one, else the filter.
int chosenFormat(const char* path, DWORD filterIndex)
{
    const char* dot = strrchr(path, '.');
    const char* slash = strrchr(path, '\\');
    // A dot before the last backslash belongs to a folder: "C:\a.b\hero" has no extension and goes
    // by the filter. So does an unknown one, as "hero.tiff" with filter 3 gives PNG, whereas
    // "hero.jpeg" gives JPEG whatever the filter.
    if (dot && (!slash || dot > slash)) {
        const char* ext = dot + 1;
        if (lstrcmpiA(ext, "jpg") == 0 || lstrcmpiA(ext, "jpeg") == 0)
            return PICTURE_JPEG;
        if (lstrcmpiA(ext, "bmp") == 0)
            return PICTURE_BMP;
        if (lstrcmpiA(ext, "png") == 0)
            return PICTURE_PNG;
        if (lstrcmpiA(ext, "gif") == 0)
            return PICTURE_GIF;
    }
    switch (filterIndex) {
    case 2: return PICTURE_JPEG;
    case 3: return PICTURE_PNG;
    case 4: return PICTURE_GIF;
    default: return PICTURE_BMP;
    }
}

}   // namespace

// Returns the loaded menu, not the popup inside it, because destroying the outer menu destroys the
// submenu too.
HMENU makePicturePopup(const DlgItem* item)
{
    HMENU menu = LoadMenuA(appInstance(), "PicturePopup");
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (!popup)
        return menu;
    bool offered = IsClipboardFormatAvailable(CF_BITMAP) || IsClipboardFormatAvailable(CF_DIB);
    EnableMenuItem(popup, IDM_PICTURE_PASTE, MF_BYCOMMAND | (offered ? MF_ENABLED : MF_GRAYED));
    bool held = item && item->picture.bytes;
    for (UINT id : {IDM_PICTURE_COPY, IDM_PICTURE_DELETE, IDM_PICTURE_SAVE_AS})
        EnableMenuItem(popup, id, MF_BYCOMMAND | (held ? MF_ENABLED : MF_GRAYED));
    return menu;
}

void showPicturePopup(HWND window, POINT at, DlgItem* item)
{
    HMENU menu = makePicturePopup(item);
    if (!menu)
        return;
    // TrackPopupMenu expects screen coordinates.
    ClientToScreen(window, &at);
    // TPM_RETURNCMD makes the call return the chosen id instead of posting a command; 0 means the
    // menu was dismissed.
    UINT id = (UINT)TrackPopupMenu(GetSubMenu(menu, 0), TPM_LEFTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, window, nullptr);
    DestroyMenu(menu);
    if (id)
        SendMessageA(window, WM_COMMAND, id, 0);
}

// Expects a non-null item. True means the id belongs to the menu, even when the action did nothing
// or failed.
bool runPictureCommand(HWND window, DlgItem* item, UINT id)
{
    switch (id) {
    case IDM_PICTURE_PASTE: pasteIntoItem(window, item); return true;
    case IDM_PICTURE_READ: readPictureFileDlg(sheetOf(item), window, item); return true;
    case IDM_PICTURE_COPY:
        if (item->picture.bytes)
            copyPictureToClipboard(window, &item->picture);
        return true;
    case IDM_PICTURE_DELETE: deletePicture(item); return true;
    case IDM_PICTURE_SAVE_AS: savePictureAsDlg(sheetOf(item), window, item); return true;
    case IDM_PICTURE_FROM_LIBRARY: searchPictureLibrary(sheetOf(item), window, item); return true;
    default: return false;
    }
}

void readPictureFileDlg(Sheet* sheet, HWND window, DlgItem* item)
{
    char* filter = nullptr;
    if (!loadFilterString(IDS_PICTURE_FILES, &filter))
        return;
    std::string title;
    loadStringInto(IDS_READ_PICTURE_FILE, title);
    char path[MAX_PATH] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    DWORD code = 0;
    BOOL chosen = showOpenFileDialog(&ofn, &code);
    // The dialog reads the filter through ofn, so it is freed only once the dialog has closed.
    free(filter);
    if (chosen)
        replaceItemPicture(sheet, item, path);
    else if (code)
        showMessage("Can't open picture file (%d).", (int)code);
}

void savePictureAsDlg(Sheet* sheet, HWND, DlgItem* item)
{
    if (!item->picture.bytes)
        return;
    const char* ext = extensionOf(item->picture.kind);
    char drive[_MAX_DRIVE] = "", dir[_MAX_DIR] = "", name[_MAX_FNAME] = "", oldExt[_MAX_EXT] = "";
    // Only the extension of the sheet's path is replaced: for a PNG picture, "C:\chars\hero.abc"
    // suggests "C:\chars\hero.png".
    _splitpath(sheet ? sheet->path : "", drive, dir, name, oldExt);
    char path[MAX_PATH];
    snprintf(path, 256, "%s%s%s.%s", drive, dir, name, ext);
    char fileTitle[MAX_PATH];
    snprintf(fileTitle, sizeof fileTitle, "%s.%s", name, ext);
    char* filter = nullptr;
    if (!loadFilterString(IDS_SAVE_PICTURE_FILES, &filter))
        return;
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = appState.frameWindow;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = (DWORD)filterIndexOf(item->picture.kind);
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = sizeof fileTitle;
    ofn.lpstrTitle = "Save Picture As";
    ofn.lpstrDefExt = ext;
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_SHOWHELP;
    int savedHelp = appState.currentHelpContext;
    // Set only while the dialog is up, for its Help button, and put back before either outcome is
    // handled.
    appState.currentHelpContext = kSavePictureHelp;
    DWORD code = 0;
    BOOL chosen = showSaveFileDialog(&ofn, &code);
    appState.currentHelpContext = savedHelp;
    free(filter);
    if (!chosen) {
        if (code)
            showMessage("Can't open picture file (%d).", (int)code);
        return;
    }
    char error[128] = "";
    // The dialog has by now stored the type the user picked in nFilterIndex, so this is no longer
    // necessarily the one set above. The format may differ from the picture's own kind.
    if (!writePictureFile(path, &item->picture, chosenFormat(path, ofn.nFilterIndex), error, sizeof error))
        showMessageBox(GetActiveWindow(), "Error", MB_ICONEXCLAMATION, "Unable to save picture to '%s'.\r\n\r\n%s",
                       path, error);
}
