/*
 * Keeps decoded pictures in one linked list, paints them behind dialogs and lets the user pick
 * their files. loadSkinPicture normalizes the path, searches the list and reads the file only when
 * no entry matches; every successful call adds one reference. releaseSkinPicture takes one off and
 * frees the record at zero. The list has no lock, so callers on several threads would have to
 * serialize their calls.
 */
#include "model/skinpicture.h"

#include <commdlg.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/valuetext.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"

SkinPicture* skinPictures = nullptr;

namespace {

constexpr size_t longestPath = 259;

std::string backslashed(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

void freeSkin(SkinPicture* skin)
{
    free(skin->fileName);
    freePicture(&skin->picture);
    free(skin);
}

}   // namespace

SkinPicture* loadSkinPicture(Sheet* sheet, const char* path)
{
    if (!path)
        return nullptr;
    std::string name;
    if (path[0] == '$') {
        ExprValue value{};
        if (parseExp(sheet ? sheet->symbols : nullptr, path + 1, &value) != 0) {
            showExpressionError(path + 1);
            return nullptr;
        }
        formatValueString(value, name);
        freeValue(value);
    } else {
        name = path;
    }
    if (name.size() > longestPath)
        name.resize(longestPath);
    // The path is cut and its slashes turned before the search, because the stored fileName went
    // through the same steps; otherwise "a/b.png" would miss the entry "a\b.png" and be loaded
    // twice.
    name = backslashed(name);

    // link points at the pointer that leads to a record, not at the record. When nothing matches
    // it rests on the null at the list's end, so storing through it appends, for an empty list
    // too.
    SkinPicture** link = &skinPictures;
    for (; *link; link = &(*link)->next)
        if (_stricmp((*link)->fileName, name.c_str()) == 0)
            break;
    if (!*link) {
        std::string file;
        findOnSearchPath(sheet ? sheet->gameSystem : nullptr, name.c_str(), file);
        PictureData picture{};
        // Decoded here, once, so that no paint of any holder decodes it again.
        if (!readPictureFile(file.c_str(), &picture) || !decodePicture(&picture)) {
            freePicture(&picture);
            return nullptr;
        }
        // Zeroed memory gives a null next and a refCount of 0, which the shared increment below
        // raises to 1 for the first holder.
        auto* skin = static_cast<SkinPicture*>(calloc(1, sizeof(SkinPicture)));
        char* copy = skin ? _strdup(name.c_str()) : nullptr;
        if (!copy) {
            free(skin);
            freePicture(&picture);
            return nullptr;
        }
        skin->fileName = copy;
        // The record takes over the picture's data with this plain copy, so the local must not be
        // freed from here on.
        skin->picture = picture;
        *link = skin;
    }
    (*link)->refCount++;
    return *link;
}

void releaseSkinPicture(SkinPicture* skin)
{
    if (!skin)
        return;
    if (--skin->refCount > 0)
        return;
    for (SkinPicture** link = &skinPictures; *link; link = &(*link)->next) {
        if (*link == skin) {
            *link = skin->next;
            freeSkin(skin);
            return;
        }
    }
}

void freeAllSkinPictures()
{
    while (SkinPicture* skin = skinPictures) {
        skinPictures = skin->next;
        freeSkin(skin);
    }
}

void drawSkinPicture(HDC dc, SkinPicture* skin, int clientWidth, int clientHeight, DWORD dialogFlags)
{
    if (!skin)
        return;
    PictureData* picture = &skin->picture;
    // A bitmap height may be negative, which marks rows stored top-down; only its size matters
    // here.
    int width = picture->width, height = picture->height < 0 ? -picture->height : picture->height;
    // A zero width or height would also keep the tiling loops from ever advancing.
    if (width <= 0 || height <= 0)
        return;
    if (dialogFlags & DIALOG_NOTILESKIN) {
        int targetWidth = (dialogFlags & DIALOG_STRSKINHORZ) ? clientWidth : width;
        int targetHeight = (dialogFlags & DIALOG_STRSKINVERT) ? clientHeight : height;
        drawPicture(dc, picture, 0, 0, targetWidth, targetHeight, true, false, false);
        return;
    }
    // Tiles start at multiples of the picture's size: 100 wide on a 250 wide area gives x = 0, 100
    // and 200, the last reaching past the edge.
    for (int y = 0; y < clientHeight; y += height)
        for (int x = 0; x < clientWidth; x += width)
            drawPicture(dc, picture, x, y, width, height, false, false, false);
}

void chooseSkinFile(HWND dialog, int controlId)
{
    char text[longestPath + 1] = "";
    GetDlgItemTextA(dialog, controlId, text, sizeof text);
    std::string current = backslashed(text);
    std::string file(MAX_PATH * 2, '\0');
    // A '$' expression is not a file name, so the dialog then opens with an empty name.
    if (!current.empty() && current[0] != '$')
        lstrcpynA(file.data(), (sourceDirectory + "\\" + current).c_str(), (int)file.size());
    std::string filter =
        "Picture Files|*.bmp;*.jpg;*.gif;*.jpeg;*.png|JPEG Files|*.jpg;*.jpeg|PNG Files|*.png|"
        "All Files|*.*|";
    // The dialog wants pairs of strings ended by an extra zero. The last '|' becomes one zero and
    // the string's own terminator is the second.
    for (char& c : filter)
        if (c == '|')
            c = '\0';
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = (DWORD)file.size();
    ofn.lpstrInitialDir = sourceDirectory.c_str();
    ofn.lpstrTitle = "Select Skin File";
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    DWORD error = 0;
    if (!showOpenFileDialog(&ofn, &error)) {
        if (error)
            showMessage("Can't open picture file (%d).", (int)error);
        return;
    }
    std::string chosen = file.c_str();
    // The backslash belongs to the prefix so that a sibling such as "C:\Src2" does not pass for a
    // folder inside "C:\Src".
    std::string prefix = sourceDirectory + "\\";
    if (chosen.size() <= prefix.size() || _strnicmp(chosen.c_str(), prefix.c_str(), prefix.size()) != 0) {
        showMessageBox(dialog, "File Not Allowed", MB_ICONINFORMATION,
                       "You must specify a file that is in the %s directory, or one of its subdirectories.",
                       sourceDirectory.c_str());
        return;
    }
    SetDlgItemTextA(dialog, controlId, chosen.c_str() + prefix.size());
}
