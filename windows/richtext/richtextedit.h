// What the details window and the text file window share: their rich-edit control
// (child id 100) with the edit font, search and replace, Go to Line, the line mode of
// the clipboard, deleting and scrolling lines, the text page setup and reading an RTF
// file into the control. The windows hand their commands to richTextCommands after
// their own; these functions take the window and find the control in it.
//
// A change made here is told to the window as the control tells it: WM_COMMAND with
// EN_CHANGE from control 100, so each window marks itself changed its own way.
#pragma once
#include <windows.h>

#include <span>
#include <string>

#include "model/textproperties.h"
#include "windows/frame/commandtable.h"

inline constexpr int kRichEditId = 100;

HWND richEditOf(HWND window);

// The search of every rich-text window: one text, replacement and flags for the whole
// program (FR_WHOLEWORD, FR_MATCHCASE). A window that opens forgets the last search.
struct RichTextSearch {
    std::string text;
    std::string replacement;
    DWORD flags = 0;
};
extern RichTextSearch richTextSearch;
void forgetRichTextSearch();

// The edit font from the "TextEditFont" settings; the font of that record for `dc`, or
// null when it cannot be made.
TextProperties readEditFont();
HFONT createEditFont(HDC dc, const TextProperties& font);

// Creates the control filling `window` with `extraStyles`, the font set, a limit of
// 1,000,000 characters, a tab stop every 16 dialog units and change notifications.
// With `plainText` the control holds plain text only (pasting brings no formatting).
// When it cannot be created: the message that says so, WM_CLOSE posted to `window`,
// and null.
HWND createRichEdit(HWND window, DWORD extraStyles, HFONT font, bool plainText = false);

// The control's text length in characters (paragraph ends count one).
LONG richTextLength(HWND edit);
// The control's text between two positions as the control gives it.
std::string richTextRange(HWND edit, LONG from, LONG to);

// Looks from the end of the selection to the end of the text, then from the start up to
// the selection; a match is selected. False when there is none (or the text is empty):
// the selection stays.
bool findRichText(HWND edit, const std::string& text, DWORD flags);

// Replaces matches from the selection's start to the end and then from the start of
// the text up to there: each match present before is replaced once and inserted text is
// never searched again. With `all` false it stops after one and selects the next match.
// Returns how many were replaced; a replacement tells the window of the change.
int replaceRichText(HWND window, const std::string& text, const std::string& replacement, DWORD flags, bool all);

// Puts the caret at the start of line `line` counted from 1: past the last line at the
// end of the text, 0 at the start of the caret's line.
void goToRichTextLine(HWND edit, unsigned long line);

// The text page setup of the "TextFileFormat" settings, and writing it back.
PageInfo readTextPageSetup();
void writeTextPageSetup(const PageInfo& page);

// The clipboard format of a copied line ("KTXLineMode").
UINT lineModeClipboardFormat();
// Copies the selection; without one, the caret's line with CR LF as CF_TEXT and in the
// line mode.
void copyRichText(HWND window);
// A copied line goes in whole below the caret's line, the caret in the same column of
// it; anything else is the control's own paste.
void pasteRichText(HWND window);
// Inserts the line-mode text below the caret's line (false when `text` is empty).
void insertLineBelow(HWND window, const std::string& line);

// Read Details: the RTF file named by the command's argument, else chosen in the open
// dialog, replaces the control's content.
void readRtfFileInto(HWND window, LPARAM arguments);

// The commands every rich-text window has, for the windows' own dispatch after theirs.
std::span<const Command> richTextCommands();
