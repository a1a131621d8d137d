#include "windows/sheets/detailswindow.h"

#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/webpage.h"
#include "windows/frame/commandtable.h"
#include "windows/frame/frame.h"
#include "windows/frame/recentfiles.h"
#include "windows/frame/startup.h"
#include "windows/frame/statusbar.h"
#include "windows/frame/tipswindow.h"
#include "windows/frame/windowmenu.h"
#include "windows/lists/listformat.h"
#include "windows/lists/listwindow.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/sheetcommands.h"
#include "windows/sheets/sheetdialogcontrols.h"

namespace {

constexpr int kDetailsHelpContext = 226;
constexpr int kDetailsTipContext = 111;
// The control takes this many characters unless the stored text is longer.
constexpr int kDetailsLimit = 1000000;
constexpr int kTwipsPerPoint = 20;
constexpr LONG kIndentStep = 360;   // a quarter inch

// What the window keeps beside its control, in its user data.
struct DetailsState {
    bool loading = true;    // the stored text is being put in: its changes are not the user's
    bool changed = false;   // typed into since the text was last kept in the sheet
    bool keep = true;       // false when the stored text could not be read: nothing to keep
};

DetailsState* detailsState(HWND window) { return (DetailsState*)GetWindowLongPtrA(window, GWLP_USERDATA); }

HWND detailsEdit(HWND window) { return GetDlgItem(window, IDC_DETAILS_EDIT); }

// The reader hands out the stored RTF from where it stopped.
struct StreamSource {
    const char* text;
    size_t length;
    size_t position;
};

DWORD CALLBACK readStreamed(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given)
{
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    size_t count = std::min((size_t)wanted, source->length - source->position);
    memcpy(buffer, source->text + source->position, count);
    source->position += count;
    *given = (LONG)count;
    return 0;
}

DWORD CALLBACK writeStreamed(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* taken)
{
    auto* out = reinterpret_cast<std::string*>(cookie);
    try {
        out->append(reinterpret_cast<const char*>(buffer), (size_t)count);
    } catch (const std::bad_alloc&) {
        *taken = 0;
        return 1;
    }
    *taken = count;
    return 0;
}

// Puts the sheet's details into the control, replacing what it holds; false when the
// control reports an error or could not take the whole text.
bool readDetails(HWND edit, HGLOBAL details)
{
    const char* text = details ? static_cast<const char*>(GlobalLock(details)) : nullptr;
    if (!text)
        return details == nullptr;
    StreamSource source{text, strlen(text), 0};
    // A text longer than the usual limit is taken whole, never cut and then kept cut.
    LONG limit = (LONG)std::max<size_t>(kDetailsLimit, source.length + 1);
    SendMessageA(edit, EM_EXLIMITTEXT, 0, limit);
    EDITSTREAM stream{(DWORD_PTR)&source, 0, readStreamed};
    SendMessageA(edit, EM_STREAMIN, SF_RTF, (LPARAM)&stream);
    GlobalUnlock(details);
    GETTEXTLENGTHEX how{GTL_DEFAULT, CP_ACP};
    LONG length = (LONG)SendMessageA(edit, EM_GETTEXTLENGTHEX, (WPARAM)&how, 0);
    return stream.dwError == 0 && length < limit;
}

// The control's content as RTF in a new zero-ended movable block; none on failure.
HGLOBAL writeDetails(HWND edit)
{
    std::string rtf;
    EDITSTREAM stream{(DWORD_PTR)&rtf, 0, writeStreamed};
    SendMessageA(edit, EM_STREAMOUT, SF_RTF, (LPARAM)&stream);
    if (stream.dwError != 0)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, rtf.size() + 1);
    char* text = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!text) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    memcpy(text, rtf.data(), rtf.size());
    GlobalUnlock(block);
    return block;
}

void storeWindowRect(HWND window, Sheet* sheet, bool withSize)
{
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), (POINT*)&r, 2);
    if (r.left < 0 || r.top < 0)
        return;
    sheet->detailsRect[0] = (short)r.left;
    sheet->detailsRect[1] = (short)r.top;
    if (withSize) {
        sheet->detailsRect[2] = (short)(r.right - r.left);
        sheet->detailsRect[3] = (short)(r.bottom - r.top);
    }
}

void setDefaultFormats(HWND edit)
{
    CHARFORMAT2A chars{};
    chars.cbSize = sizeof chars;
    chars.dwMask = CFM_FACE | CFM_SIZE;
    chars.yHeight = 12 * kTwipsPerPoint;
    lstrcpynA(chars.szFaceName, "Times New Roman", LF_FACESIZE);
    SendMessageA(edit, EM_SETCHARFORMAT, SCF_DEFAULT, (LPARAM)&chars);
    PARAFORMAT2 para{};
    para.cbSize = sizeof para;
    para.dwMask = PFM_ALIGNMENT | PFM_TABSTOPS;
    para.wAlignment = PFA_LEFT;
    para.cTabCount = 0;
    SendMessageA(edit, EM_SETPARAFORMAT, 0, (LPARAM)&para);
}

LRESULT createDetails(HWND window, LPARAM lParam)
{
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* mdi = reinterpret_cast<MDICREATESTRUCTA*>(create->lpCreateParams);
    auto* sheet = reinterpret_cast<Sheet*>(mdi->lParam);
    auto* state = new DetailsState;
    SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)state);
    setWindowSheet(window, sheet);
    sheet->detailsWindow = window;
    sheet->flags |= SHEET_RTOPEN;
    HWND edit = CreateWindowExA(0, richEdit20Available() ? "RichEdit20A" : "richedit", "",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_NOHIDESEL |
                                    ES_WANTRETURN | ES_AUTOVSCROLL,
                                0, 0, 0, 0, window, (HMENU)(INT_PTR)IDC_DETAILS_EDIT, appInstance(), nullptr);
    if (!edit) {
        state->keep = false;
        showMessageBox(window, "Unable to Create Window", MB_ICONEXCLAMATION,
                       "This text editing window cannot be successfully created. The Rich Edit control, "
                       "RICHED20.DLL, cannot be found.\r\n\r\nThe RICHED20.DLL should be installed in the "
                       "Windows directory.");
        PostMessageA(window, WM_CLOSE, 0, 0);
    } else {
        SendMessageA(edit, EM_EXLIMITTEXT, 0, kDetailsLimit);
        // Lines wrap at the window's width.
        SendMessageA(edit, EM_SETTARGETDEVICE, 0, 0);
        setDefaultFormats(edit);
        SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_CHANGE);
    }
    SendMessageA(window, kMsgRetitleSheetWindow, 0, 0);
    return 0;
}

void destroyDetails(HWND window, Sheet* sheet)
{
    DetailsState* state = detailsState(window);
    // A sheet being freed closes its windows before it frees its fields, so the text
    // still has somewhere to go.
    if (state && state->keep)
        keepDetailsText(sheet);
    sheet->detailsWindow = nullptr;
    sheet->flags &= ~static_cast<DWORD>(SHEET_RTOPEN);
    setWindowSheet(window, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    delete state;
}

bool hasSelection(HWND window)
{
    CHARRANGE range{};
    SendMessageA(detailsEdit(window), EM_EXGETSEL, 0, (LPARAM)&range);
    return range.cpMin != range.cpMax;
}

// List and dialog commands have no meaning here.
const UINT kGreyedInDetails[] = {1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1110,
                                 1111, 1112, 1115, 1116, 1117, 1118, 1119, 1093, 1294, 1413};

// Marks the text as changed: formatting does not always come with a change notification.
void setModified(HWND window)
{
    DetailsState* state = detailsState(window);
    Sheet* sheet = getWindowSheet(window);
    if (!state || state->loading || !sheet)
        return;
    state->changed = true;
    markSheetModified(sheet, 1);
}

CHARFORMAT2A selectionCharFormat(HWND window)
{
    CHARFORMAT2A format{};
    format.cbSize = sizeof format;
    SendMessageA(detailsEdit(window), EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&format);
    return format;
}

PARAFORMAT2 selectionParaFormat(HWND window)
{
    PARAFORMAT2 format{};
    format.cbSize = sizeof format;
    SendMessageA(detailsEdit(window), EM_GETPARAFORMAT, 0, (LPARAM)&format);
    return format;
}

// Sets the effects of `mask` to those of `effects`, on the whole word at the caret when
// nothing is selected.
void applyEffects(HWND window, DWORD mask, DWORD effects)
{
    CHARFORMAT2A format{};
    format.cbSize = sizeof format;
    format.dwMask = mask;
    format.dwEffects = effects;
    WPARAM where = hasSelection(window) ? SCF_SELECTION : SCF_SELECTION | SCF_WORD;
    SendMessageA(detailsEdit(window), EM_SETCHARFORMAT, where, (LPARAM)&format);
    setModified(window);
}

void toggleEffect(HWND window, DWORD mask, DWORD effect)
{
    applyEffects(window, mask, selectionCharFormat(window).dwEffects ^ effect);
}

void applyParaFormat(HWND window, PARAFORMAT2& format)
{
    format.cbSize = sizeof format;
    SendMessageA(detailsEdit(window), EM_SETPARAFORMAT, 0, (LPARAM)&format);
    setModified(window);
}

void setAlignment(HWND window, WORD alignment)
{
    PARAFORMAT2 format{};
    format.dwMask = PFM_ALIGNMENT;
    format.wAlignment = alignment;
    applyParaFormat(window, format);
}

void plainText(HWND window)
{
    applyEffects(window, CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED, 0);
}
void boldText(HWND window) { toggleEffect(window, CFM_BOLD, CFE_BOLD); }
void italicText(HWND window) { toggleEffect(window, CFM_ITALIC, CFE_ITALIC); }
void underlineText(HWND window) { toggleEffect(window, CFM_UNDERLINE, CFE_UNDERLINE); }
void alignLeft(HWND window) { setAlignment(window, PFA_LEFT); }
void alignCenter(HWND window) { setAlignment(window, PFA_CENTER); }
void alignRight(HWND window) { setAlignment(window, PFA_RIGHT); }

void toggleBullets(HWND window)
{
    PARAFORMAT2 format{};
    format.dwMask = PFM_NUMBERING;
    format.wNumbering = selectionParaFormat(window).wNumbering == PFN_BULLET ? 0 : PFN_BULLET;
    applyParaFormat(window, format);
}

// Indents the selected paragraphs by `twips` more than they are now.
void shiftIndent(HWND window, LONG twips)
{
    PARAFORMAT2 format{};
    format.dwMask = PFM_OFFSETINDENT;
    format.dxStartIndent = twips;
    applyParaFormat(window, format);
}
void indentText(HWND window) { shiftIndent(window, kIndentStep); }
void exdentText(HWND window) { shiftIndent(window, -kIndentStep); }

// The lines after the first move kIndentStep to the left; once they would start left of
// the margin, the first line moves right instead to keep them in place.
void firstLineIndent(HWND window)
{
    PARAFORMAT2 current = selectionParaFormat(window);
    PARAFORMAT2 format{};
    format.dwMask = PFM_OFFSET;
    format.dxOffset = current.dxOffset - kIndentStep;
    if (format.dxOffset < 0) {
        format.dwMask |= PFM_STARTINDENT;
        format.dxStartIndent = -format.dxOffset;
    }
    applyParaFormat(window, format);
}

void firstLineExdent(HWND window)
{
    PARAFORMAT2 format{};
    format.dwMask = PFM_OFFSET;
    format.dxOffset = selectionParaFormat(window).dxOffset + kIndentStep;
    applyParaFormat(window, format);
}

DWORD shownEffects(HWND window) { return selectionCharFormat(window).dwEffects; }
bool isPlain(HWND window) { return !(shownEffects(window) & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE)); }
bool isBold(HWND window) { return shownEffects(window) & CFE_BOLD; }
bool isItalic(HWND window) { return shownEffects(window) & CFE_ITALIC; }
bool isUnderlined(HWND window) { return shownEffects(window) & CFE_UNDERLINE; }
WORD shownAlignment(HWND window) { return selectionParaFormat(window).wAlignment; }
bool isLeft(HWND window) { return shownAlignment(window) == PFA_LEFT; }
bool isCentered(HWND window) { return shownAlignment(window) == PFA_CENTER; }
bool isRight(HWND window) { return shownAlignment(window) == PFA_RIGHT; }
bool isBulleted(HWND window) { return selectionParaFormat(window).wNumbering == PFN_BULLET; }

void selectAllDetails(HWND window) { SendMessageA(detailsEdit(window), EM_SETSEL, 0, -1); }
void detailsHelp(HWND window) { callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, kDetailsHelpContext); }
void detailsOnlineSupport(HWND window) { openOnlineSupport(window); }
void keepDetailsCommand(HWND window) { keepDetailsText(getWindowSheet(window)); }

// The commands of the details window itself, before those of every sheet window.
const Command kDetailsCommands[] = {
    {IDM_SELECT_ALL, selectAllDetails, nullptr, nullptr},
    {IDM_HELP, detailsHelp, nullptr, nullptr},
    {IDM_HELP_GAME_SYSTEM, detailsHelp, nullptr, nullptr},
    {IDM_ONLINE_SUPPORT, detailsOnlineSupport, nullptr, nullptr},
    {IDM_KEEP_DETAILS, keepDetailsCommand, nullptr, nullptr},
    {IDM_TEXT_PLAIN, plainText, nullptr, isPlain},
    {IDM_TEXT_BOLD, boldText, nullptr, isBold},
    {IDM_TEXT_ITALIC, italicText, nullptr, isItalic},
    {IDM_TEXT_UNDERLINE, underlineText, nullptr, isUnderlined},
    {IDM_TEXT_LEFT, alignLeft, nullptr, isLeft},
    {IDM_TEXT_CENTER, alignCenter, nullptr, isCentered},
    {IDM_TEXT_RIGHT, alignRight, nullptr, isRight},
    {IDM_BULLETS, toggleBullets, nullptr, isBulleted},
    {IDM_INDENT, indentText, nullptr, nullptr},
    {IDM_EXDENT, exdentText, nullptr, nullptr},
    {IDM_FIRST_LINE_INDENT, firstLineIndent, nullptr, nullptr},
    {IDM_FIRST_LINE_EXDENT, firstLineExdent, nullptr, nullptr},
};

// What the details window offers beside the sheet's commands that is not built yet.
const UnavailableCommand kDetailsUnavailable[] = {
    {IDM_WINDOW_INFORMATION, "Window Information"},
    {IDM_READ_DETAILS, "Read Details"},
    {IDM_DELETE_LINE, "Delete Line"},
    {IDM_PRINT_DETAILS, "Print Details"},
    {IDM_SEARCH, "Search"},
    {IDM_SEARCH_AGAIN, "Search Again"},
    {IDM_SEARCH_REPLACE, "Search and Replace"},
    {IDM_GOTO_LINE, "Go to Line"},
    {IDM_PARAGRAPH, "Paragraph"},
    {IDM_TEXT_FONT, "Font"},
    {IDM_TEXT_FONT_DIALOG, "Font"},
};

void initDetailsMenu(HWND window, Sheet* sheet, HMENU menu)
{
    updateSheetMenu(menu, sheet, window);
    updateMenuCommands(menu, kDetailsCommands, window);
    updateRecentFilesMenu(window, menu);
    for (UINT id : {IDM_UNDO, IDM_CLEAR, IDM_SELECT_ALL})
        EnableMenuItem(menu, id, MF_BYCOMMAND | MF_ENABLED);
    UINT selection = hasSelection(window) ? MF_ENABLED : MF_GRAYED;
    EnableMenuItem(menu, IDM_CUT, MF_BYCOMMAND | selection);
    EnableMenuItem(menu, IDM_COPY, MF_BYCOMMAND | selection);
    EnableMenuItem(menu, IDM_PASTE, MF_BYCOMMAND | (IsClipboardFormatAvailable(CF_TEXT) ? MF_ENABLED : MF_GRAYED));
    for (UINT id : kGreyedInDetails)
        EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
    // The List Format menu a list window filled has no list here.
    fillListFormatMenu(frameResources.listFormats, 0, nullptr);
    greyUnavailableCommands(menu, kDetailsUnavailable);
}

LRESULT detailsCommand(HWND window, Sheet* sheet, WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    if (id == IDC_DETAILS_EDIT && lParam) {
        DetailsState* state = detailsState(window);
        if (HIWORD(wParam) == EN_CHANGE && state && !state->loading) {
            state->changed = true;
            markSheetModified(sheet, 1);
        }
        return 0;
    }
    if (findCommand(kDetailsCommands, id)) {
        runCommand(kDetailsCommands, window, id);
        return 0;
    }
    if (reportUnavailableCommand(kDetailsUnavailable, id))
        return 0;
    return charsheetProcCommand(sheet, window, WM_COMMAND, wParam, lParam);
}

void activateDetails(HWND window, HWND activating)
{
    if (activating == window) {
        installDetailsMenu(getWindowSheet(window));
        if (frameResources.detailsAccel)
            appState.currentAccelerators = frameResources.detailsAccel;
        setStatusHelpId(IDS_STATUS_DEFAULT);
        setTipContext(IDT_TIP_NOTES, kDetailsTipContext);
        SetFocus(detailsEdit(window));
    } else {
        restoreFrameMenu(activating);
        resetStatusContext();
        appState.gameSystemAccelerators = nullptr;
        if (frameResources.frameAccel)
            appState.currentAccelerators = frameResources.frameAccel;
    }
    if (appState.frameWindow)
        DrawMenuBar(appState.frameWindow);
}

}   // namespace

std::span<const Command> detailsWindowCommands() { return kDetailsCommands; }

std::span<const UnavailableCommand> detailsWindowUnavailableCommands() { return kDetailsUnavailable; }

bool registerDetailsWindowClass()
{
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = detailsWndProc;
    wc.cbWndExtra = kSheetWindowExtraBytes;
    wc.hInstance = appInstance();
    wc.hIcon = LoadIconA(appInstance(), MAKEINTRESOURCEA(IDI_APP));
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kDetailsClassName;
    return RegisterClassA(&wc) != 0;
}

void openDetailsWindow(HWND window)
{
    Sheet* sheet = getWindowSheet(window);
    if (!sheet || !appState.mdiClient)
        return;
    if (sheet->detailsWindow) {
        showMdiChild(sheet->detailsWindow);
        return;
    }
    MDICREATESTRUCTA mcs = {};
    mcs.szClass = kDetailsClassName;
    mcs.szTitle = "";
    mcs.hOwner = appInstance();
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    if (sheet->detailsRect[2] > 0) {
        mcs.cx = sheet->detailsRect[2];
        mcs.cy = sheet->detailsRect[3];
        placeNewWindow(sheet, sheet->detailsRect[0], sheet->detailsRect[1], mcs.cx, mcs.cy, &mcs);
    }
    mcs.style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW;
    mcs.lParam = (LPARAM)sheet;
    HWND details = (HWND)SendMessageA(appState.mdiClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    if (!details)
        return;
    DetailsState* state = detailsState(details);
    HWND edit = detailsEdit(details);
    if (!state || !edit)
        return;
    if (!readDetails(edit, sheet->details)) {
        std::string title = std::string(sheet->name) + ": Information";
        showMessageBox(GetActiveWindow(), "Read Error", MB_ICONEXCLAMATION, "An error occurred reading %s",
                       title.c_str());
        SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
        state->keep = false;
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)details, 0);
        return;
    }
    CHARRANGE range{sheet->detailsSelection[0], sheet->detailsSelection[1]};
    SendMessageA(edit, EM_EXSETSEL, 0, (LPARAM)&range);
    state->loading = false;
    InvalidateRect(details, nullptr, TRUE);
}

void keepDetailsText(Sheet* sheet)
{
    if (!sheet || !sheet->detailsWindow)
        return;
    HWND edit = detailsEdit(sheet->detailsWindow);
    DetailsState* state = detailsState(sheet->detailsWindow);
    if (!edit || !state)
        return;
    CHARRANGE range{};
    SendMessageA(edit, EM_EXGETSEL, 0, (LPARAM)&range);
    sheet->detailsSelection[0] = range.cpMin;
    sheet->detailsSelection[1] = range.cpMax;
    if (!state->changed)
        return;
    GETTEXTLENGTHEX how{GTL_DEFAULT, CP_ACP};
    if (SendMessageA(edit, EM_GETTEXTLENGTHEX, (WPARAM)&how, 0) == 0) {
        if (sheet->details)
            GlobalFree(sheet->details);
        sheet->details = nullptr;
    } else if (HGLOBAL block = writeDetails(edit)) {
        if (sheet->details)
            GlobalFree(sheet->details);
        sheet->details = block;
    } else {
        showMessageBox(sheet->detailsWindow, "Can't Save Text", MB_ICONEXCLAMATION, "Unable to keep text.");
    }
    state->changed = false;
}

LRESULT CALLBACK detailsWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE)
        return createDetails(window, lParam);
    Sheet* sheet = getWindowSheet(window);
    if (!sheet)
        return DefMDIChildProcA(window, msg, wParam, lParam);
    switch (msg) {
    case WM_DESTROY: destroyDetails(window, sheet); return 0;
    case WM_MOVE:
        if (!IsIconic(window))
            storeWindowRect(window, sheet, false);
        break;
    case WM_SIZE:
        MoveWindow(detailsEdit(window), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        if (wParam == SIZE_RESTORED)
            storeWindowRect(window, sheet, true);
        break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = info->ptMinTrackSize.y = 100;
        return 0;
    }
    case WM_SETFOCUS: SetFocus(detailsEdit(window)); return 0;
    case WM_COMMAND: return detailsCommand(window, sheet, wParam, lParam);
    case WM_INITMENU: initDetailsMenu(window, sheet, (HMENU)wParam); return 0;
    case kMsgFindUnavailableCommand: return (LRESULT)findSheetUnavailableCommand(kDetailsUnavailable, (UINT)wParam);
    case WM_MENUSELECT: showStatusHelp(IDS_STATUS_DEFAULT); break;
    case WM_MDIACTIVATE: activateDetails(window, (HWND)lParam); return 0;
    case kMsgRetitleSheetWindow: {
        std::string caption = std::string("Details: ") + sheet->name;
        SetWindowTextA(window, caption.c_str());
        return 0;
    }
    default:
        if (appState.commdlgHelpMessage && msg == appState.commdlgHelpMessage) {
            callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, (ULONG_PTR)appState.currentHelpContext);
            return 0;
        }
        break;
    }
    return DefMDIChildProcA(window, msg, wParam, lParam);
}
