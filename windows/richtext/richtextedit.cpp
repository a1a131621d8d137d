/*
 * Puts a rich edit control into a text window and carries out the window's commands by sending it
 * messages. The commands in the table get only the window and find the control through richEditOf.
 * After commands such as cut, paste and replace, tellChanged sends the window the notification a
 * typed change would. The search text and options are shared by the dialogs and Search Again,
 * while font and page margins are kept in the settings. Copying without a selection puts the
 * caret's line on the clipboard under a format of its own, and pasteRichText looks for that format
 * first to insert a whole line.
 */
#include "windows/richtext/richtextedit.h"

#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/fontdialog.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/settings.h"
#include "services/webpage.h"
#include "windows/frame/commandnames.h"
#include "windows/frame/startup.h"
#include "windows/printing/textfont.h"
#include "windows/printing/textpagesetupdialog.h"

// One search for all windows: storeFindDialog fills it from the dialog, Search Again and the next
// dialog start from it, and forgetRichTextSearch empties it except for the replacement.
RichTextSearch richTextSearch;

namespace {

constexpr LONG kTextLimit = 1000000;
constexpr int kFindHelp = 224;
constexpr int kReplaceHelp = 223;
constexpr int kReadDetailsHelp = 270;
constexpr int kTextHelpContext = 222;

// Tells the window of a change the way the control does.
void tellChanged(HWND window)
{
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kRichEditId, EN_CHANGE), (LPARAM)richEditOf(window));
}

// The return value of EM_GETSEL has only 16 bits for each end, too few for texts up to kTextLimit.
// Equal ends mean a caret without a selection.
CHARRANGE selectionOf(HWND edit)
{
    CHARRANGE range{};
    SendMessageA(edit, EM_EXGETSEL, 0, (LPARAM)&range);
    return range;
}

void selectRange(HWND edit, LONG from, LONG to)
{
    CHARRANGE range{from, to};
    SendMessageA(edit, EM_EXSETSEL, 0, (LPARAM)&range);
}

// The first match from `from` that starts before `to` (-1: the end of the text), so
// that a match across `to` is found too; cpMin -1 for none.
CHARRANGE findBetween(HWND edit, const std::string& text, DWORD flags, LONG from, LONG to)
{
    CHARRANGE none{-1, -1};
    if (text.empty() || (to >= 0 && from >= to))
        return none;
    FINDTEXTEXA find{};
    find.chrg.cpMin = from;
    // A match may start just before the limit and end beyond it, so the end is moved by the text's
    // length less one: with `to` 10 and three letters it is 12, which still lets a match at 9 be
    // found. It does not pass the end of the text.
    find.chrg.cpMax = to < 0 ? -1 : std::min(to + (LONG)text.size() - 1, richTextLength(edit));
    find.lpstrText = text.c_str();
    // FR_DOWN has to be given, as the RichEdit20A control searches backwards without it.
    LRESULT at = SendMessageA(edit, EM_FINDTEXTEX, FR_DOWN | (flags & (FR_WHOLEWORD | FR_MATCHCASE)), (LPARAM)&find);
    if (at < 0 || (to >= 0 && find.chrgText.cpMin >= to))
        return none;
    return find.chrgText;
}

void showNotFound(HWND owner, const char* format, const std::string& text)
{
    showMessageBox(owner, "Text Not Found", MB_ICONINFORMATION, format, text.c_str());
}

// The Search and the Search and Replace dialogs: one procedure, the control it searches
// as its parameter.
struct FindDialogData {
    HWND window;
    bool replace;
};

void storeFindDialog(HWND dlg, bool replace)
{
    char text[256] = "";
    GetDlgItemTextA(dlg, IDC_FINDTEXT_TEXT, text, sizeof text);
    richTextSearch.text = text;
    // Read for the replace dialog only, so that a plain search keeps the remembered replacement.
    if (replace) {
        GetDlgItemTextA(dlg, IDC_FINDTEXT_REPLACEMENT, text, sizeof text);
        richTextSearch.replacement = text;
    }
    richTextSearch.flags = (IsDlgButtonChecked(dlg, IDC_FINDTEXT_MATCH_CASE) == BST_CHECKED ? FR_MATCHCASE : 0) |
                           (IsDlgButtonChecked(dlg, IDC_FINDTEXT_WHOLE_WORD) == BST_CHECKED ? FR_WHOLEWORD : 0);
}

INT_PTR CALLBACK findDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* data = reinterpret_cast<FindDialogData*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        data = reinterpret_cast<FindDialogData*>(lParam);
        SetDlgItemTextA(dlg, IDC_FINDTEXT_TEXT, richTextSearch.text.c_str());
        if (data->replace)
            SetDlgItemTextA(dlg, IDC_FINDTEXT_REPLACEMENT, richTextSearch.replacement.c_str());
        CheckDlgButton(dlg, IDC_FINDTEXT_MATCH_CASE, richTextSearch.flags & FR_MATCHCASE ? BST_CHECKED : 0);
        CheckDlgButton(dlg, IDC_FINDTEXT_WHOLE_WORD, richTextSearch.flags & FR_WHOLEWORD ? BST_CHECKED : 0);
        SendDlgItemMessageA(dlg, IDC_FINDTEXT_TEXT, EM_SETSEL, 0, -1);
        keepDialogBesideOwner(dlg, appState.frameWindow, appState.frameWindow);
        SetFocus(GetDlgItem(dlg, IDC_FINDTEXT_TEXT));
        // FALSE tells the dialog manager that the focus has been set here; with TRUE it would move
        // it to the control it picked itself.
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            storeFindDialog(dlg, data->replace);
            if (!findRichText(richEditOf(data->window), richTextSearch.text, richTextSearch.flags))
                showNotFound(dlg, "The text \"%s\" could not be found.", richTextSearch.text);
            return TRUE;
        case IDC_FINDTEXT_REPLACE:
        case IDC_FINDTEXT_REPLACE_ALL: {
            if (!data->replace)
                break;
            storeFindDialog(dlg, true);
            bool all = LOWORD(wParam) == IDC_FINDTEXT_REPLACE_ALL;
            int count = replaceRichText(data->window, richTextSearch.text, richTextSearch.replacement,
                                        richTextSearch.flags, all);
            HWND owner = GetActiveWindow();
            // Replace All reports how many it made or that it found nothing. A single replacement
            // that worked stays silent: replaceRichText has selected the next match, if there is
            // one.
            if (all && count > 0)
                showMessageBox(owner, "Replacement Complete", MB_ICONEXCLAMATION, "%d replacement(s) were made.",
                               count);
            else if (all)
                showMessageBox(owner, "Text Not Found", 0, "The text \"%s\" was not found.",
                               richTextSearch.text.c_str());
            else if (count == 0)
                showNotFound(owner, "The text \"%s\" could not be found.", richTextSearch.text);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        }
        break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

void runFindDialog(HWND window, bool replace)
{
    FindDialogData data{window, replace};
    int saved = appState.currentHelpContext;
    appState.currentHelpContext = replace ? kReplaceHelp : kFindHelp;
    runModalDialog(window, replace ? "FindReplaceText" : "FindText", findDialogProc, (LPARAM)&data);
    appState.currentHelpContext = saved;
}

INT_PTR CALLBACK goToLineProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        // Here the dialog's parameter is the control itself. Its lines count from 0 and the field
        // from 1, so a caret on line index 4 is shown as 5.
        HWND edit = reinterpret_cast<HWND>(lParam);
        LONG line = (LONG)SendMessageA(edit, EM_EXLINEFROMCHAR, 0, selectionOf(edit).cpMin);
        SetDlgItemInt(dlg, IDC_GOTOLINE_NUMBER, (UINT)(line + 1), FALSE);
        SendDlgItemMessageA(dlg, IDC_GOTOLINE_NUMBER, EM_SETSEL, 0, -1);
        SetFocus(GetDlgItem(dlg, IDC_GOTOLINE_NUMBER));
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // What is not a number reads as 0: the caret's own line.
            UINT line = GetDlgItemInt(dlg, IDC_GOTOLINE_NUMBER, nullptr, FALSE);
            goToRichTextLine(reinterpret_cast<HWND>(GetWindowLongPtrA(dlg, DWLP_USER)), line);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

// The caret's line, as the control counts lines.
LONG caretLine(HWND edit) { return (LONG)SendMessageA(edit, EM_EXLINEFROMCHAR, 0, selectionOf(edit).cpMin); }

std::string lineText(HWND edit, LONG line)
{
    LONG start = (LONG)SendMessageA(edit, EM_LINEINDEX, line, 0);
    LONG next = (LONG)SendMessageA(edit, EM_LINEINDEX, line + 1, 0);
    // EM_LINEINDEX gives -1 after the last line, whose text then runs to the end. The range takes
    // in the line break, which is cut off below so that callers can add their own.
    std::string text = richTextRange(edit, start, next < 0 ? richTextLength(edit) : next);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

void undoText(HWND window) { SendMessageA(richEditOf(window), EM_UNDO, 0, 0); }
void cutText(HWND window)
{
    SendMessageA(richEditOf(window), WM_CUT, 0, 0);
    tellChanged(window);
}
void clearText(HWND window)
{
    SendMessageA(richEditOf(window), EM_REPLACESEL, TRUE, (LPARAM) "");
    tellChanged(window);
}
void selectAllText(HWND window) { SendMessageA(richEditOf(window), EM_SETSEL, 0, -1); }
void searchText(HWND window) { runFindDialog(window, false); }
void replaceText(HWND window) { runFindDialog(window, true); }

void searchAgain(HWND window)
{
    // With nothing to repeat, as after forgetRichTextSearch, this becomes an ordinary search.
    if (richTextSearch.text.empty()) {
        runFindDialog(window, false);
        return;
    }
    if (!findRichText(richEditOf(window), richTextSearch.text, richTextSearch.flags))
        showNotFound(window, "The text \"%s\" was not found.", richTextSearch.text);
}

void goToLine(HWND window) { runModalDialog(window, "GOTOLINE", goToLineProc, (LPARAM)richEditOf(window)); }

void deleteLine(HWND window)
{
    HWND edit = richEditOf(window);
    CHARRANGE range = selectionOf(edit);
    // With a selection just that text goes. A bare caret stands for its whole line, from its start
    // to the start of the next, so the break goes too; the last line is removed up to the text's
    // end.
    if (range.cpMin == range.cpMax) {
        LONG line = caretLine(edit);
        LONG start = (LONG)SendMessageA(edit, EM_LINEINDEX, line, 0);
        LONG next = (LONG)SendMessageA(edit, EM_LINEINDEX, line + 1, 0);
        selectRange(edit, start, next < 0 ? richTextLength(edit) : next);
    }
    SendMessageA(edit, EM_REPLACESEL, TRUE, (LPARAM) "");
    tellChanged(window);
}

void scrollUp(HWND window) { SendMessageA(richEditOf(window), EM_LINESCROLL, 0, -1); }
void scrollDown(HWND window) { SendMessageA(richEditOf(window), EM_LINESCROLL, 0, 1); }

void pageSetup(HWND window)
{
    PageInfo page = readTextPageSetup();
    if (textPageSetup(&page, window))
        writeTextPageSetup(page);
}

// The font dialog over the edit font; a chosen font becomes the control's and the
// setting. Other open windows keep theirs until they open again.
void chooseEditFont(HWND window)
{
    HWND edit = richEditOf(window);
    // Starts from the saved font, not from the one the control shows, which can differ in a window
    // opened before the last change.
    TextProperties font = readEditFont();
    HDC dc = GetDC(edit);
    LOGFONTA logFont = textLogFont(&font, GetDeviceCaps(dc, LOGPIXELSY), false);
    CHOOSEFONTA choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = window;
    choice.lpLogFont = &logFont;
    choice.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    BOOL chosen = showFontDialog(&choice);
    HFONT made = nullptr;
    if (chosen) {
        lstrcpynA(font.faceName, logFont.lfFaceName, sizeof font.faceName);
        font.style = (short)((logFont.lfWeight > FW_NORMAL ? TEXT_BOLD : 0) | (logFont.lfItalic ? TEXT_ITALIC : 0) |
                             (logFont.lfUnderline ? TEXT_UNDERLINE : 0) | (logFont.lfStrikeOut ? TEXT_STRIKEOUT : 0));
        font.charSet = logFont.lfCharSet;
        font.pitchAndFamily = logFont.lfPitchAndFamily;
        // Tenths of a point to twentieths: 12 points come as 120 and are stored as 240.
        font.fontSize = (short)(choice.iPointSize * 2);
        made = createEditFont(dc, font);
    }
    ReleaseDC(edit, dc);
    // Null after Cancel and also when the font could not be made, so the settings are written only
    // for a font that the control can be given.
    if (!made)
        return;
    HKEY key = openSettingsKey();
    writeSetting(key, setting::faceName, font.faceName);
    writeSetting(key, setting::charStyle, font.style);
    writeSetting(key, setting::charset, font.charSet);
    writeSetting(key, setting::pointSize, font.fontSize);
    writeSetting(key, setting::pitchAndFamily, font.pitchAndFamily);
    closeSettingsKey(key);
    // The control does not own its font. The old handle is fetched before WM_SETFONT and deleted
    // only after it, when the control no longer uses it.
    HFONT old = (HFONT)SendMessageA(edit, WM_GETFONT, 0, 0);
    SendMessageA(edit, WM_SETFONT, (WPARAM)made, TRUE);
    if (old)
        DeleteObject(old);
    InvalidateRect(edit, nullptr, TRUE);
}

void textHelp(HWND window) { callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, kTextHelpContext); }
void textOnlineSupport(HWND window) { openOnlineSupport(window); }

const Command kRichTextCommands[] = {
    {IDM_PAGE_SETUP, pageSetup, nullptr, nullptr},
    {IDM_UNDO, undoText, nullptr, nullptr},
    {IDM_CUT, cutText, nullptr, nullptr},
    {IDM_COPY, copyRichText, nullptr, nullptr},
    {IDM_PASTE, pasteRichText, nullptr, nullptr},
    {IDM_CLEAR, clearText, nullptr, nullptr},
    {IDM_SELECT_ALL, selectAllText, nullptr, nullptr},
    {IDM_SEARCH, searchText, nullptr, nullptr},
    {IDM_SEARCH_AGAIN, searchAgain, nullptr, nullptr},
    {IDM_GOTO_LINE, goToLine, nullptr, nullptr},
    {IDM_TEXT_FONT, chooseEditFont, nullptr, nullptr},
    {IDM_HELP, textHelp, nullptr, nullptr},
    {IDM_ONLINE_SUPPORT, textOnlineSupport, nullptr, nullptr},
    {IDM_SEARCH_REPLACE, replaceText, nullptr, nullptr},
    {IDM_DELETE_LINE, deleteLine, nullptr, nullptr},
    {IDM_SCROLL_UP, scrollUp, nullptr, nullptr},
    {IDM_SCROLL_DOWN, scrollDown, nullptr, nullptr},
};

struct FileSource {
    HANDLE file;
};

// Called by the control again and again until a block of 0 bytes marks the end of the file. A
// nonzero result stops the reading and reaches readRtfFileInto in the stream's dwError.
DWORD CALLBACK readFileStreamed(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given)
{
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<FileSource*>(cookie)->file, buffer, (DWORD)wanted, &got, nullptr))
        return 1;
    *given = (LONG)got;
    return 0;
}

bool chooseRtfFile(HWND window, std::string& path)
{
    // The nulls are appended as characters because a literal with embedded nulls would be cut at
    // the first one. The null that c_str adds after the last makes the double null that ends the
    // list.
    std::string filter = std::string("RTF Files") + '\0' + "*.rtf" + '\0' + "Text Files" + '\0' + "*.txt" + '\0' +
                         "All Files" + '\0' + "*.*" + '\0';
    char file[MAX_PATH] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = "Read Details";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_SHOWHELP;
    int saved = appState.currentHelpContext;
    appState.currentHelpContext = kReadDetailsHelp;
    DWORD error = 0;
    BOOL chosen = showOpenFileDialog(&ofn, &error);
    appState.currentHelpContext = saved;
    if (!chosen) {
        if (error)
            showMessage("Can't get file name (error %ld)", (long)error);
        return false;
    }
    path = file;
    return true;
}

}   // namespace

HWND richEditOf(HWND window) { return GetDlgItem(window, kRichEditId); }

void forgetRichTextSearch()
{
    // The replacement is kept. With the text empty, Search Again opens the dialog the next time.
    richTextSearch.text.clear();
    richTextSearch.flags = 0;
}

TextProperties readEditFont()
{
    TextProperties font{};
    HKEY key = openSettingsKey();
    readSetting(key, setting::faceName, font.faceName);
    font.style = (short)readSetting(key, setting::charStyle);
    font.charSet = (unsigned char)readSetting(key, setting::charset);
    font.fontSize = (short)readSetting(key, setting::pointSize);
    font.pitchAndFamily = (unsigned char)readSetting(key, setting::pitchAndFamily);
    closeSettingsKey(key);
    return font;
}

HFONT createEditFont(HDC dc, const TextProperties& font) { return createTextFont(dc, &font, false); }

HWND createRichEdit(HWND window, DWORD extraStyles, HFONT font, bool plainText)
{
    RECT client;
    GetClientRect(window, &client);
    HWND edit = CreateWindowExA(0, richEdit20Available() ? "RichEdit20A" : "richedit", "",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_NOHIDESEL |
                                    ES_WANTRETURN | extraStyles,
                                0, 0, client.right, client.bottom, window, (HMENU)(INT_PTR)kRichEditId, appInstance(),
                                nullptr);
    if (!edit) {
        showMessageBox(window, "Unable to Create Window", MB_ICONEXCLAMATION,
                       "This text editing window cannot be successfully created. The Rich Edit control, "
                       "RICHED20.DLL, cannot be found.\r\n\r\nThe RICHED20.DLL should be installed in the "
                       "Windows directory.");
        // Posted, so the window closes only after this function has returned null and control is
        // back in the message loop.
        PostMessageA(window, WM_CLOSE, 0, 0);
        return nullptr;
    }
    // The mode can change only while the control has neither text nor undo steps, which
    // setting the font makes.
    if (plainText)
        SendMessageA(edit, EM_SETTEXTMODE, TM_PLAINTEXT, 0);
    if (font)
        SendMessageA(edit, WM_SETFONT, (WPARAM)font, FALSE);
    SendMessageA(edit, EM_EXLIMITTEXT, 0, kTextLimit);
    // A single value sets stops at equal distances, in quarters of the average character width: 16
    // puts one after every 4 characters.
    int tabStop = 16;
    SendMessageA(edit, EM_SETTABSTOPS, 1, (LPARAM)&tabStop);
    // A rich edit control sends no EN_CHANGE until its event mask asks for it. Asking last keeps
    // the setup above from being reported as a change.
    SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_CHANGE);
    return edit;
}

LONG richTextLength(HWND edit)
{
    // GTL_DEFAULT counts a line break as one character, like the control's own positions, so the
    // result can serve as the position of the text's end.
    GETTEXTLENGTHEX how{GTL_DEFAULT, CP_ACP};
    return (LONG)SendMessageA(edit, EM_GETTEXTLENGTHEX, (WPARAM)&how, 0);
}

std::string richTextRange(HWND edit, LONG from, LONG to)
{
    if (to <= from)
        return std::string();
    // Leaves two bytes for each character, as some ANSI code pages need, and one for the closing
    // null: 5 characters get 11 bytes. The string is then cut to the length the control returns.
    std::string text((size_t)(to - from) * 2 + 1, '\0');
    TEXTRANGEA range{{from, to}, text.data()};
    text.resize((size_t)SendMessageA(edit, EM_GETTEXTRANGE, 0, (LPARAM)&range));
    return text;
}

bool findRichText(HWND edit, const std::string& text, DWORD flags)
{
    // Searches from the end of the selection to the end of the text, then wraps round from the
    // beginning to the selection's start. A match starting inside the present selection is passed
    // over, which is what moves a repeated search on.
    CHARRANGE selection = selectionOf(edit);
    CHARRANGE match = findBetween(edit, text, flags, selection.cpMax, -1);
    if (match.cpMin < 0)
        match = findBetween(edit, text, flags, 0, selection.cpMin);
    if (match.cpMin < 0)
        return false;
    selectRange(edit, match.cpMin, match.cpMax);
    return true;
}

int replaceRichText(HWND window, const std::string& text, const std::string& replacement, DWORD flags, bool all)
{
    HWND edit = richEditOf(window);
    if (text.empty())
        return 0;
    LONG begin = selectionOf(edit).cpMin;
    // The control counts a line break as one character where the replacement has two.
    LONG inserted = 0;
    int count = 0;
    bool stopped = false;
    LONG at = begin;
    // Keeps the selection from being drawn for every match. It has to be shown again at the end,
    // so the code between must not return early.
    SendMessageA(edit, EM_HIDESELECTION, TRUE, 0);
    // The first pass runs from the selection's start to the end, the second from the beginning to
    // that start. Edits of the first pass lie at or after `begin`, so the position still holds for
    // the second.
    struct Pass {
        LONG from, to;   // to -1: the end of the text
    } passes[] = {{begin, -1}, {0, begin}};
    for (Pass& pass : passes) {
        at = pass.from;
        LONG to = pass.to;
        while (!stopped) {
            CHARRANGE match = findBetween(edit, text, flags, at, to);
            if (match.cpMin < 0)
                break;
            selectRange(edit, match.cpMin, match.cpMax);
            // The growth is measured in the control rather than taken from the replacement's size.
            // Replacing 3 characters at 10 by 5 gives a growth of 2, so `inserted` is 5 and the
            // search goes on at 15, behind the new text; a replacement that contains the search
            // text therefore causes no endless loop.
            LONG before = richTextLength(edit);
            SendMessageA(edit, EM_REPLACESEL, TRUE, (LPARAM)replacement.c_str());
            LONG grown = richTextLength(edit) - before;
            inserted = (match.cpMax - match.cpMin) + grown;
            at = match.cpMin + inserted;
            // The end of the second pass moves with the text before it: a limit of 40 becomes 42
            // after a growth of 2.
            if (to >= 0)
                to += grown;
            count++;
            if (!all)
                stopped = true;
        }
        if (stopped)
            break;
    }
    if (stopped) {
        // A single replacement ends with the next match selected. As the next call starts at the
        // selection's start, that match is the one it replaces; with none left, the caret stays
        // behind the new text.
        selectRange(edit, at, at);
        findRichText(edit, text, flags);
    }
    SendMessageA(edit, EM_HIDESELECTION, FALSE, 0);
    if (count > 0)
        tellChanged(window);
    return count;
}

void goToRichTextLine(HWND edit, unsigned long line)
{
    LONG start = (LONG)SendMessageA(edit, EM_LINEINDEX, (WPARAM)((LONG)line - 1), 0);
    if (start < 0 || line > (unsigned long)SendMessageA(edit, EM_GETLINECOUNT, 0, 0))
        start = richTextLength(edit);
    selectRange(edit, start, start);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

PageInfo readTextPageSetup()
{
    PageInfo page{};
    HKEY key = openSettingsKey();
    page.leftMargin = (short)readSetting(key, setting::textLeftMargin);
    page.rightMargin = (short)readSetting(key, setting::textRightMargin);
    page.topMargin = (short)readSetting(key, setting::textTopMargin);
    page.bottomMargin = (short)readSetting(key, setting::textBottomMargin);
    page.showFooters = (int)readSetting(key, setting::showFooters);
    closeSettingsKey(key);
    return page;
}

void writeTextPageSetup(const PageInfo& page)
{
    // Writes the same five settings that readTextPageSetup reads; a field added to one must be
    // added to the other.
    HKEY key = openSettingsKey();
    writeSetting(key, setting::textLeftMargin, page.leftMargin);
    writeSetting(key, setting::textRightMargin, page.rightMargin);
    writeSetting(key, setting::textTopMargin, page.topMargin);
    writeSetting(key, setting::textBottomMargin, page.bottomMargin);
    writeSetting(key, setting::showFooters, page.showFooters);
    closeSettingsKey(key);
}

// Windows returns the same number for the same name, so the format can be registered on each use.
UINT lineModeClipboardFormat() { return RegisterClipboardFormatA("KTXLineMode"); }

void copyRichText(HWND window)
{
    HWND edit = richEditOf(window);
    CHARRANGE range = selectionOf(edit);
    if (range.cpMin != range.cpMax) {
        SendMessageA(edit, WM_COPY, 0, 0);
        return;
    }
    std::string line = lineText(edit, caretLine(edit)) + "\r\n";
    // The zeroed bytes beyond the line end the text with a null, which CF_TEXT requires.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, line.size() + 4);
    if (!block) {
        showOutOfMemory();
        return;
    }
    char* text = static_cast<char*>(GlobalLock(block));
    if (!text) {
        GlobalFree(block);
        showMessage("Unable to lock memory.");
        return;
    }
    memcpy(text, line.data(), line.size());
    GlobalUnlock(block);
    // Each clipboard format needs a block of its own. If this second one cannot be allocated, the
    // line is still copied as CF_TEXT, only without its line mode.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, line.size() + 4);
    if (char* copied = copy ? static_cast<char*>(GlobalLock(copy)) : nullptr) {
        memcpy(copied, line.data(), line.size());
        GlobalUnlock(copy);
    }
    if (!OpenClipboard(appState.frameWindow)) {
        GlobalFree(block);
        if (copy)
            GlobalFree(copy);
        return;
    }
    EmptyClipboard();
    // After a successful SetClipboardData the system owns the block; it may be freed here only
    // when the call fails.
    if (copy && !SetClipboardData(lineModeClipboardFormat(), copy))
        GlobalFree(copy);
    if (!SetClipboardData(CF_TEXT, block))
        GlobalFree(block);
    CloseClipboard();
}

void insertLineBelow(HWND window, const std::string& data)
{
    HWND edit = richEditOf(window);
    std::string line = data;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    CHARRANGE range = selectionOf(edit);
    LONG lineNo = (LONG)SendMessageA(edit, EM_EXLINEFROMCHAR, 0, range.cpMax);
    LONG column = range.cpMax - (LONG)SendMessageA(edit, EM_LINEINDEX, lineNo, 0);
    LONG next = (LONG)SendMessageA(edit, EM_LINEINDEX, lineNo + 1, 0);
    if (next < 0) {
        // The caret's line is the last: the copied line goes after a new break at the end.
        LONG end = richTextLength(edit);
        selectRange(edit, end, end);
        SendMessageA(edit, EM_REPLACESEL, TRUE, (LPARAM)("\r\n" + line).c_str());
    } else {
        selectRange(edit, next, next);
        SendMessageA(edit, EM_REPLACESEL, TRUE, (LPARAM)(line + "\r\n").c_str());
    }
    LONG start = (LONG)SendMessageA(edit, EM_LINEINDEX, lineNo + 1, 0);
    // The caret keeps the column it had before the insertion, or goes to the new line's end when
    // that is shorter: column 12 with a line of 5 characters becomes 5.
    LONG at = start + std::min<LONG>(column, (LONG)line.size());
    selectRange(edit, at, at);
}

void pasteRichText(HWND window)
{
    HWND edit = richEditOf(window);
    // The line format goes first: copyRichText puts the same line down as CF_TEXT too, and an
    // ordinary paste would insert it at the caret instead of below.
    if (!IsClipboardFormatAvailable(lineModeClipboardFormat())) {
        SendMessageA(edit, WM_PASTE, 0, 0);
        tellChanged(window);
        return;
    }
    if (!OpenClipboard(appState.frameWindow))
        return;
    HANDLE data = GetClipboardData(lineModeClipboardFormat());
    const char* text = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    if (!text) {
        CloseClipboard();
        showMessage("Couldn't get data from clipboard");
        return;
    }
    // The text ends at its null or, failing that, at the block's size. It is copied before the
    // clipboard is closed, because the block belongs to the clipboard and may not be used after
    // that.
    std::string line(text, strnlen(text, GlobalSize(data)));
    GlobalUnlock(data);
    CloseClipboard();
    insertLineBelow(window, line);
    tellChanged(window);
}

void readRtfFileInto(HWND window, LPARAM arguments)
{
    std::vector<std::string> given = commandArguments(arguments);
    // A path given with the command is used as it is; without one the user is asked, and Cancel
    // ends the command without a change.
    std::string path;
    if (!given.empty() && !given[0].empty())
        path = given[0];
    else if (!chooseRtfFile(window, path))
        return;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessageBox(window, "File Open Error", MB_ICONEXCLAMATION, "Unable to open file %s", path.c_str());
        return;
    }
    HWND edit = richEditOf(window);
    // A file larger than the usual limit is read whole, never cut.
    DWORD size = GetFileSize(file, nullptr);
    if (size != INVALID_FILE_SIZE && (LONG)size >= kTextLimit)
        SendMessageA(edit, EM_EXLIMITTEXT, 0, (LPARAM)size + 1);
    FileSource source{file};
    EDITSTREAM stream{(DWORD_PTR)&source, 0, readFileStreamed};
    // SF_RTF without SFF_SELECTION replaces the whole text. The message returns when the reading
    // is over, so only then can the file be closed and `source` go.
    SendMessageA(edit, EM_STREAMIN, SF_RTF, (LPARAM)&stream);
    CloseHandle(file);
    if (stream.dwError != 0)
        showMessageBox(window, "File Read Error", MB_ICONEXCLAMATION, "Error reading file %s", path.c_str());
    // Sent after a read error too, since part of the file may already be in the control.
    tellChanged(window);
}

std::span<const Command> richTextCommands() { return kRichTextCommands; }
