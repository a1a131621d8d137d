#include "model/datasheetload.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "services/appstate.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "model/charsheetfile.h"
#include "model/datafileentry.h"
#include "model/datasheetfile.h"
#include "model/dynoptions.h"
#include "model/itemcopy.h"
#include "model/itemdata.h"
#include "model/itemfind.h"
#include "model/keywordindex.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/strutil.h"
#include "services/windowutil.h"
#include "model/searchpath.h"
#include "resource.h"
#include "services/picture.h"

namespace {

// Names reported as not found in this run (compared without regard to case).
std::vector<std::string>& notFoundNames()
{
    static std::vector<std::string> names;
    return names;
}

bool fileNamesEqual(const char* a, const char* b) { return lstrcmpiA(a ? a : "", b ? b : "") == 0; }

}  // namespace

// Records --------------------------------------------------------------------------------

int addLoadedDataSheet(const char* gameSystemName, const char* path, int dataSheetId, const char* help, int level)
{
    GameSystem* gs = findGameSystem(gameSystemName, &gameSystems);
    if (!gs)
        return 0;
    const char* fileName = findFileName(path);
    if (!fileName) {
        showMessage("'%s' is a bad data sheet name", path ? path : "");
        return 0;
    }
    DataFileEntry* entry = newDataFileEntry(fileName);
    if (!entry) {
        showMessage("%s", "Can't allocate memory for open data sheet structure");
        return 0;
    }
    if (help && *help)
        copyBounded(entry->help, help, sizeof entry->help);
    entry->dataSheetId = dataSheetId;
    entry->level = level;
    DataFileEntry** tail = &gs->dataSheets;
    while (*tail)
        tail = &(*tail)->next;
    *tail = entry;
    return 1;
}

DataFileEntry* findGameSystemDataSheet(GameSystem* gs, const char* name)
{
    const char* fileName = findFileName(name);
    if (!fileName) {
        showMessage("%s is a bad data sheet name", name ? name : "");
        return nullptr;
    }
    for (DataFileEntry* e = gs ? gs->dataSheets : nullptr; e; e = e->next)
        if (fileNamesEqual(e->fileName, fileName))
            return e;
    return nullptr;
}

DataFileEntry* findLoadedDataSheet(const char* name, GameSystem** gameSystem)
{
    for (GameSystem* gs = gameSystems; gs; gs = gs->next) {
        DataFileEntry* e = findGameSystemDataSheet(gs, name);
        if (e) {
            if (gameSystem)
                *gameSystem = gs;
            return e;
        }
    }
    return nullptr;
}

DataFileEntry* findLoadedDataSheetById(GameSystem* gs, int dataSheetId)
{
    for (DataFileEntry* e = gs ? gs->dataSheets : nullptr; e; e = e->next)
        if (e->dataSheetId == dataSheetId)
            return e;
    return nullptr;
}

int removeLoadedDataSheet(GameSystem* gs, const char* name)
{
    const char* fileName = findFileName(name);
    if (!gs || !fileName)
        return 0;
    for (DataFileEntry** link = &gs->dataSheets; *link; link = &(*link)->next)
        if (fileNamesEqual((*link)->fileName, fileName)) {
            DataFileEntry* e = *link;
            *link = e->next;
            free(e);
            return 1;
        }
    return 0;
}

int recordDataFileName(Sheet* sheet, const char* fileName)
{
    DataFileEntry** tail = &sheet->dataFiles;
    for (; *tail; tail = &(*tail)->next)
        if (fileNamesEqual((*tail)->fileName, fileName))
            return 1;
    DataFileEntry* entry = newDataFileEntry(fileName);
    if (!entry)
        return 0;
    *tail = entry;
    return 1;
}

void clearNotFoundDataSheets() { notFoundNames().clear(); }

int loadDataSheetByName(Sheet* sheet, GameSystem* gs, const char* name, int record)
{
    const char* fileName = findFileName(name);
    if (!fileName)
        fileName = name ? name : "";
    if (sheet && fileNamesEqual(sheet->name, fileName))
        return 1;
    if (record && sheet && !recordDataFileName(sheet, fileName))
        return 0;
    if (gs) {
        for (DataFileEntry* e = gs->dataSheets; e; e = e->next)
            if (fileNamesEqual(e->fileName, fileName))
                return 1;
    }
    char path[260];
    if (!findOnSearchPathBuf(gs, name, path, sizeof path)) {
        for (const std::string& n : notFoundNames())
            if (fileNamesEqual(n.c_str(), name))
                return 0;
        notFoundNames().push_back(name ? name : "");
        showMessageBox(frameWindow, "Data Sheet Not Found", MB_OK | MB_ICONEXCLAMATION,
                       "The data sheet file %s cannot be found. It should be located in the directory where the "
                       "application was installed.",
                       name ? name : "");
        return 0;
    }
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessageId(MB_ICONEXCLAMATION, IDS_CANT_OPEN_CHARSHEET, path);
        return 0;
    }
    auto* context = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    if (!context) {
        CloseHandle(file);
        showOutOfMemory();
        return 0;
    }
    context->io.handle = file;
    context->kind = FILE_DATASHEET;
    copyBounded(context->name, findFileName(path), sizeof context->name);
    copyBounded(context->path, path, sizeof context->path);
    int id = 0, level = 0;
    int result = readDataSheetFile(context, &gameSystems, &id, 1, 1, &level);
    if (result)
        result = addLoadedDataSheet(context->gameSystemName, path, id, context->help, level);
    freeDefineValueList(context->defines);
    context->defines = nullptr;
    freeSheetContents(context);
    free(context);
    CloseHandle(file);
    return result;
}

int loadListedDataSheet(Sheet* sheet, GameSystem* gs, const char* name) { return loadDataSheetByName(sheet, gs, name, 1); }

// Unloading ------------------------------------------------------------------------------

namespace {

// Takes the data sheet's items out of the category's chain and keyword index and frees
// them. The index is cleaned in one pass per keyword, so that unloading a small data
// sheet beside a large one costs what the small one holds.
void removeItemsOf(Category* category, int dataSheetId)
{
    std::vector<Item*> gone;
    unlinkDataSheetItems(category, dataSheetId, gone);
    if (gone.empty())
        return;
    if (category->keywordIndex)
        category->keywordIndex->removeItems(gone);
    for (Item* item : gone)
        freeItem(item, 1);
}

void removeOptionDefsOf(OptionDef** head, int dataSheetId)
{
    for (OptionDef** link = head; *link;) {
        OptionDef* def = *link;
        if (isOptionFolder(def)) {
            removeOptionDefsOf(&def->children, dataSheetId);
        } else if (def->leaf.dataSheetId == dataSheetId) {
            *link = def->next;
            def->next = nullptr;
            freeOptionDef(def);
            continue;
        }
        link = &def->next;
    }
}

}  // namespace

void unloadDataSheetData(GameSystem* gs, int dataSheetId)
{
    if (!gs)
        return;
    for (Category* c = gs->categories; c; c = c->next) {
        removeItemsOf(c, dataSheetId);
        if (c->itemData)
            c->itemData->removeDataSheet(dataSheetId);
    }
    removeOptionDefsOf(&gs->optionDefs, dataSheetId);
    // Later defines may rest on earlier ones: deleting them last to first leaves no
    // placeholder behind.
    std::vector<DefineValue*> gone;
    for (DefineValue** link = &gs->defines; *link;) {
        DefineValue* d = *link;
        if (d->dataSheetId == dataSheetId) {
            *link = d->next;
            gone.push_back(d);
        } else {
            link = &d->next;
        }
    }
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        if ((*it)->variable && gs->symbols)
            deleteVariable(gs->symbols, (*it)->variable);
        freeDefineValue(*it);
    }
    if (gs->dynamicOptions)
        gs->dynamicOptions->removeDataSheet(dataSheetId);
}

// Defines ----------------------------------------------------------------------------------

namespace {

// The part of a define's name up to its first "[" or "(", at most 255 characters.
std::string baseName(const char* name)
{
    std::string s(name ? name : "");
    size_t cut = s.find_first_of("[(");
    if (cut != std::string::npos)
        s.resize(cut);
    if (s.size() > 255)
        s.resize(255);
    return s;
}

}  // namespace

DefineValue* defineSheetValue(Sheet* sheet, const DefineValue* define)
{
    std::string base = baseName(define->name);
    for (DefineValue* d = sheet->defines; d; d = d->next)
        if (lstrcmpiA(baseName(d->name).c_str(), base.c_str()) == 0)
            return d;
    DefineValue* copy = newDefineValue(define->kind, define->name, define->value, define->dataSheetId);
    if (!copy) {
        showOutOfMemory();
        return nullptr;
    }
    copy->flags = define->flags;
    switch (copy->kind) {
    case DEFINE_VAR:
        copy->variable = defineVariable(sheet->symbols, copy->name, copy->value, nullptr, nullptr, nullptr);
        break;
    case DEFINE_FUNC:
        copy->variable = defineFunction(sheet->symbols, copy->name, copy->value);
        break;
    case DEFINE_ARRAY:
        copy->variable = defineArray(sheet->symbols, copy->name, copy->value);
        break;
    default:
        showInternalError("Fileio", 1986);
        freeDefineValue(copy);
        return nullptr;
    }
    DefineValue** tail = &sheet->defines;
    while (*tail)
        tail = &(*tail)->next;
    *tail = copy;
    return copy;
}

int defineGameSystemValues(Sheet* sheet, const DefineValue* first)
{
    for (const DefineValue* d = first; d; d = d->next) {
        DefineValue* made = defineSheetValue(sheet, d);
        if (!made)
            return 0;
        if (!made->variable) {
            char error[256];
            getExprErrorText(error, sizeof error);
            showMessage("Error defining data sheet value in character sheet: '%s': '%s': %s", error, d->name,
                        d->value ? d->value : "");
        }
    }
    return 1;
}

namespace {

struct OpenSheetDefines {
    const char* gameSystemName;
    const DefineValue* first;
    bool failed;
};

BOOL CALLBACK defineInChild(HWND window, LPARAM param)
{
    auto* work = reinterpret_cast<OpenSheetDefines*>(param);
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    if (strcmp(className, "MdiCharsheetChild") != 0)
        return TRUE;
    auto* sheet = reinterpret_cast<Sheet*>(GetWindowLongA(window, 30));
    if (!sheet || sheet->tag != liveSheetTag || lstrcmpiA(sheet->gameSystemName, work->gameSystemName) != 0)
        return TRUE;
    if (!defineGameSystemValues(sheet, work->first)) {
        work->failed = true;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

void defineValuesInOpenSheets(const char* gameSystemName, const DefineValue* first)
{
    if (!first || !frameWindow)
        return;
    HWND client = FindWindowExA(frameWindow, nullptr, "MDICLIENT", nullptr);
    if (!client)
        return;
    OpenSheetDefines work{gameSystemName ? gameSystemName : "", first, false};
    EnumChildWindows(client, defineInChild, reinterpret_cast<LPARAM>(&work));
}

// The progress window ----------------------------------------------------------------------

namespace {

// What the window's centred place follows: the frame's rectangle (none without a
// frame) and the full-screen size, which follows the work area. The work area is asked
// for, not the full-screen size: under Wine that costs a microsecond, the full-screen
// size up to a millisecond.
struct CentringBasis {
    RECT frame{};
    RECT workArea{};
    bool operator==(const CentringBasis& o) const
    {
        return EqualRect(&frame, &o.frame) && EqualRect(&workArea, &o.workArea);
    }
};

// What the window shows besides its controls, and what it was last given. Under Wine
// every call that changes a window costs about a millisecond, a data sheet read makes
// several, and one character sheet may read many data sheets: texts and positions
// that would not change are not set again.
struct LogoWindow {
    PictureData* picture = nullptr;
    HPALETTE palette = nullptr;
    // The texts of controls 102 and 103: what this read wants shown, and what the
    // control holds (unknown until first set).
    std::string wanted[2], held[2];
    bool heldKnown[2] = {false, false};
    // Shown by the read that holds the window: texts then go to the controls at once.
    bool shownByRead = false;
    // A hide has been posted and not yet handled.
    bool hidePending = false;
    // The frame (or screen) and window rectangles when last centred.
    bool centred = false;
    CentringBasis centredOver;
    RECT centredAt{};
};

HWND keptDialog = nullptr;

// Posted by a read that ends to its window, which hides when it is still kept by then.
constexpr UINT WM_DATASHEET_HIDE = WM_USER + 2;

void hideNow(HWND dialog)
{
    // Shown without activation, the window is hidden without ShowWindow's activation
    // work too (a fifth of a millisecond a read under Wine); were it active after all,
    // ShowWindow passes activation on.
    if (GetActiveWindow() == dialog)
        ShowWindow(dialog, SW_HIDE);
    else
        SetWindowPos(dialog, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

LogoWindow* logoWindow(HWND dialog) { return reinterpret_cast<LogoWindow*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

int textSlot(int control) { return control == 102 ? 0 : control == 103 ? 1 : -1; }

CentringBasis centringBasis()
{
    CentringBasis b;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &b.workArea, 0);
    if (frameWindow)
        GetWindowRect(frameWindow, &b.frame);
    return b;
}

void centreAndNote(HWND dialog, LogoWindow* w)
{
    centerOverFrame(dialog);
    if (!w)
        return;
    w->centredOver = centringBasis();
    w->centred = GetWindowRect(dialog, &w->centredAt) != 0;
}

// Puts the wanted texts into the controls that do not hold them yet.
void applyTexts(HWND dialog, LogoWindow* w)
{
    for (int slot = 0; slot < 2; slot++)
        if (!w->heldKnown[slot] || w->held[slot] != w->wanted[slot]) {
            SetDlgItemTextA(dialog, slot == 0 ? 102 : 103, w->wanted[slot].c_str());
            w->held[slot] = w->wanted[slot];
            w->heldKnown[slot] = true;
        }
}

HPALETTE makePalette(HBITMAP image)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, image);
    RGBQUAD colours[256];
    UINT n = GetDIBColorTable(dc, 0, 256, colours);
    SelectObject(dc, old);
    DeleteDC(dc);
    if (!n)
        return nullptr;
    std::vector<BYTE> block(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = (WORD)n;
    for (UINT i = 0; i < n; i++)
        lp->palPalEntry[i] = {colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
    return CreatePalette(lp);
}

void paintLogo(HWND dialog, LogoWindow* w)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    HWND control = GetDlgItem(dialog, 104);
    if (w && w->picture && w->picture->image && control) {
        RECT r;
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        HPALETTE oldPalette = w->palette ? SelectPalette(dc, w->palette, FALSE) : nullptr;
        if (w->palette)
            RealizePalette(dc);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, w->picture->image);
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, 0, 0, w->picture->width,
                   w->picture->height, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        if (oldPalette)
            SelectPalette(dc, oldPalette, FALSE);
    }
    EndPaint(dialog, &ps);
}

}  // namespace

INT_PTR CALLBACK readDataSheetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    LogoWindow* w = logoWindow(dialog);
    switch (message) {
    case WM_INITDIALOG:
        w = new LogoWindow();
        SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(w));
        centreAndNote(dialog, w);
        return TRUE;
    case WM_DATASHEET_LOGO:
        if (w) {
            w->picture = reinterpret_cast<PictureData*>(lParam);
            if (w->palette)
                DeleteObject(w->palette);
            w->palette = nullptr;
            if (w->picture && w->picture->image && w->picture->bitDepth <= 8) {
                w->palette = makePalette(w->picture->image);
                if (w->palette) {
                    HDC dc = GetDC(dialog);
                    HPALETTE old = SelectPalette(dc, w->palette, FALSE);
                    RealizePalette(dc);
                    SelectPalette(dc, old, FALSE);
                    ReleaseDC(dialog, dc);
                }
            }
        }
        return TRUE;
    case WM_DATASHEET_HIDE:
        if (w) {
            w->hidePending = false;
            if (keptDialog == dialog && IsWindowVisible(dialog))
                hideNow(dialog);
        }
        return TRUE;
    case WM_PAINT:
        if (w && w->picture && w->picture->image) {
            paintLogo(dialog, w);
            return TRUE;
        }
        break;
    case WM_PALETTECHANGED:
        if ((HWND)wParam == dialog)
            return TRUE;
        [[fallthrough]];
    case WM_QUERYNEWPALETTE:
        if (w && w->palette) {
            HDC dc = GetDC(dialog);
            HPALETTE old = SelectPalette(dc, w->palette, FALSE);
            UINT changed = RealizePalette(dc);
            SelectPalette(dc, old, FALSE);
            ReleaseDC(dialog, dc);
            if (changed)
                InvalidateRect(dialog, nullptr, TRUE);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        if (w) {
            if (w->palette)
                DeleteObject(w->palette);
            delete w;
            SetWindowLongPtrA(dialog, DWLP_USER, 0);
        }
        break;
    }
    return defaultDlgProc(dialog, message, wParam, lParam);
}

HWND openDataSheetDialog()
{
    HWND dialog = keptDialog;
    keptDialog = nullptr;
    if (dialog && IsWindow(dialog) && GetWindow(dialog, GW_OWNER) == frameWindow) {
        // Centred again only when the frame, the screen or the window moved since.
        LogoWindow* w = logoWindow(dialog);
        RECT at;
        if (!w || !w->centred || !(w->centredOver == centringBasis()) || !GetWindowRect(dialog, &at) ||
            !EqualRect(&w->centredAt, &at))
            centreAndNote(dialog, w);
        if (w) {
            w->wanted[0].clear(), w->wanted[1].clear();
            // Still up from the read before, it shows this read's texts from the start.
            w->shownByRead = IsWindowVisible(dialog) != 0;
        }
        return dialog;
    }
    if (dialog && IsWindow(dialog))
        DestroyWindow(dialog);
    return CreateDialogParamA(appInstance(), "readDataSheetDlg", frameWindow, readDataSheetDlgProc, 0);
}

void closeDataSheetDialog(HWND dialog)
{
    if (!dialog)
        return;
    LogoWindow* w = logoWindow(dialog);
    if (keptDialog || !w || w->picture) {
        DestroyWindow(dialog);
        return;
    }
    // The texts stay until the next read shows the window with texts of its own. The
    // window is hidden once waiting messages are next handled: reads that follow one
    // another (start-up, a character sheet's data sheets) keep it up, as one progress
    // window, in place of hiding, showing and repainting it for each (three
    // milliseconds a read under Wine).
    w->shownByRead = false;
    if (IsWindowVisible(dialog) && !w->hidePending) {
        w->hidePending = PostMessageA(dialog, WM_DATASHEET_HIDE, 0, 0) != 0;
        if (!w->hidePending)
            hideNow(dialog);
    }
    keptDialog = dialog;
}

void setDataSheetDialogText(HWND dialog, int control, const char* text)
{
    LogoWindow* w = dialog ? logoWindow(dialog) : nullptr;
    int slot = textSlot(control);
    if (!w || slot < 0) {
        if (dialog)
            SetDlgItemTextA(dialog, control, text ? text : "");
        return;
    }
    w->wanted[slot] = text ? text : "";
    if (w->shownByRead)
        applyTexts(dialog, w);
}

void showDataSheetDialog(HWND dialog)
{
    if (!dialog)
        return;
    LogoWindow* w = logoWindow(dialog);
    if (w) {
        applyTexts(dialog, w);
        w->shownByRead = true;
    }
    // Still up from the read before, the window needs only its changed texts painted.
    if (!IsWindowVisible(dialog))
        ShowWindow(dialog, SW_SHOWNA);
    UpdateWindow(dialog);
}

void destroyKeptDataSheetDialog()
{
    if (keptDialog && IsWindow(keptDialog))
        DestroyWindow(keptDialog);
    keptDialog = nullptr;
}

void showDataSheetLogo(HWND dialog, const GameSystem* gs, const char* logoName, PictureData* logo, bool hasTitle,
                       bool hasCopyright)
{
    char path[260];
    if (!findOnSearchPathBuf(gs, logoName, path, sizeof path))
        return;
    // Bitmap files are read by the platform; other formats are not shown.
    auto image = (HBITMAP)LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (!image)
        return;
    freePicture(logo);
    // The layout measures the copyright text: the control must hold this read's.
    if (LogoWindow* w = logoWindow(dialog))
        applyTexts(dialog, w);
    DIBSECTION info{};
    GetObjectA(image, sizeof info, &info);
    logo->image = image;
    logo->decoded = 1;
    logo->width = info.dsBm.bmWidth;
    logo->height = info.dsBm.bmHeight;
    logo->bitDepth = info.dsBm.bmBitsPixel;
    SendMessageA(dialog, WM_DATASHEET_LOGO, 0, reinterpret_cast<LPARAM>(logo));

    RECT client, window;
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &window);
    int frameX = (window.right - window.left) - client.right;
    int frameY = (window.bottom - window.top) - client.bottom;
    int screenW = GetSystemMetrics(SM_CXFULLSCREEN), screenH = GetSystemMetrics(SM_CYFULLSCREEN);
    int width = logo->width, height = logo->height;
    if (width < client.right)
        width = client.right;
    if (width > screenW - frameX)
        width = screenW - frameX;

    HWND title = GetDlgItem(dialog, 103), copyright = GetDlgItem(dialog, 102);
    RECT titleRect{};
    if (title)
        GetWindowRect(title, &titleRect);
    int titleH = hasTitle ? titleRect.bottom - titleRect.top : 0;
    int copyrightH = 0;
    if (hasCopyright && copyright) {
        int length = GetWindowTextLengthA(copyright);
        std::string text((size_t)length + 1, '\0');
        GetWindowTextA(copyright, text.data(), length + 1);
        HDC dc = GetDC(copyright);
        HGDIOBJ old = SelectObject(dc, dialogFont ? (HGDIOBJ)dialogFont : GetStockObject(DEFAULT_GUI_FONT));
        RECT measure{0, 0, width - 7, 0};
        DrawTextA(dc, text.c_str(), -1, &measure, DT_CALCRECT | DT_WORDBREAK);
        SelectObject(dc, old);
        ReleaseDC(copyright, dc);
        copyrightH = measure.bottom;
    }
    int below = (hasTitle ? 8 + titleH : 0) + (hasCopyright ? (hasTitle ? 16 : 8) + copyrightH : 0);
    if (height + below + frameY > screenH && height > 0) {
        int fit = screenH - below - frameY;
        if (fit < 1)
            fit = 1;
        width = width * fit / height;
        height = fit;
    }
    if (width + frameX > screenW && width > 0) {
        int fit = screenW - frameX;
        height = height * fit / width;
        width = fit;
    }
    HWND picture = GetDlgItem(dialog, 104);
    if (picture)
        MoveWindow(picture, 0, 0, width, height, FALSE);
    int y = height;
    if (title) {
        ShowWindow(title, hasTitle ? SW_SHOWNA : SW_HIDE);
        if (hasTitle) {
            MoveWindow(title, 0, y + 8, width, titleH, FALSE);
            y += 8 + titleH;
        }
    }
    if (copyright) {
        ShowWindow(copyright, hasCopyright ? SW_SHOWNA : SW_HIDE);
        if (hasCopyright) {
            y += hasTitle ? 16 : 8;
            MoveWindow(copyright, 3, y, width - 7, copyrightH, FALSE);
            y += copyrightH;
        }
    }
    SetWindowPos(dialog, nullptr, 0, 0, width + frameX, y + frameY, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    centerOverFrame(dialog);
    if (picture)
        ShowWindow(picture, SW_SHOWNA);
    InvalidateRect(dialog, nullptr, TRUE);
    UpdateWindow(dialog);
}

void dispatchWaitingMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage((int)msg.wParam);
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool waitForCopyright(DWORD startTick, int delayMs)
{
    for (;;) {
        DWORD elapsed = GetTickCount() - startTick;
        if (delayMs <= 0 || elapsed >= (DWORD)delayMs)
            return false;
        DWORD remaining = (DWORD)delayMs - elapsed;
        if (!startupFinished) {
            Sleep(remaining);
            continue;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, remaining, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            switch (msg.message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_RBUTTONDOWN:
            case WM_RBUTTONUP:
                return true;
            case WM_QUIT:
                PostQuitMessage((int)msg.wParam);
                return false;
            default:
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    }
}
