/*
 * Edits a sheet's details, rich text stored as RTF in sheet->details, in an MDI child holding a
 * rich edit control and a format bar. openDetailsWindow creates the window and streams the stored
 * text in; typing and format commands then mark both the window's DetailsState and the sheet as
 * changed, and keepDetailsText streams the text back into the sheet. Until that happens the
 * control is ahead of the sheet, so commands that read the details from the sheet must keep the
 * text first. The bar mirrors the selection's format and is refreshed after changes to the format
 * or the selection.
 */
#include "windows/sheets/detailswindow.h"

#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/fontdialog.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/webpage.h"
#include "windows/frame/buttonbar.h"
#include "windows/frame/commandtable.h"
#include "windows/frame/frame.h"
#include "windows/frame/recentfiles.h"
#include "windows/frame/startup.h"
#include "windows/frame/statusbar.h"
#include "windows/frame/tipswindow.h"
#include "windows/frame/windowmenu.h"
#include "windows/lists/listformat.h"
#include "windows/lists/listwindow.h"
#include "windows/printing/printers.h"
#include "windows/printing/printrun.h"
#include "windows/richtext/richtextedit.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/paragraphdialog.h"
#include "windows/sheets/sheetcommands.h"
#include "windows/sheets/sheetdialogcontrols.h"

namespace {

constexpr int kDetailsHelpContext = 226;
constexpr int kDetailsTipContext = 111;
// The control takes this many characters unless the stored text is longer.
constexpr int kDetailsLimit = 1000000;
// Rich edit formats measure heights and indents in twips, so 12 points are 240.
constexpr int kTwipsPerPoint = 20;
constexpr LONG kIndentStep = 360;   // a quarter inch

// What the window keeps beside its control, in its user data.
struct DetailsState {
    bool loading = true;    // the stored text is being put in: its changes are not the user's
    bool changed = false;   // typed into since the text was last kept in the sheet
    bool keep = true;       // false when the stored text could not be read: nothing to keep
    HWND bar = nullptr;     // the format bar, with its entries (the bar changes them)
    ButtonBarEntry entries[16]{};
    HWND fontBox = nullptr, sizeBox = nullptr;
    // What the bar shows, so that only a change is drawn again.
    DWORD shownEffects = ~0u;
    // Like the all-ones values beside it, -1 matches no real format, so the first refreshFormatBar
    // draws these parts whatever the selection holds.
    LONG shownHeight = -1;
    std::string shownFace;
    WORD shownAlignment = 0xFFFF, shownNumbering = 0xFFFF;
};

DetailsState* detailsState(HWND window);

// The pattern for each window's bar; createDetails copies it into the window's state, because the
// bar changes its entries. The count 16 also stands in DetailsState and in the createButtonBar
// call, so adding an entry means changing all three. Each IDM_ entry needs its command in
// kDetailsCommands to do anything here.
const ButtonBarEntry kFormatBar[16] = {
    {IDC_FORMAT_FONT_BOX, 150, kBarComboBox, "Font", 0, CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_SORT, {}, 0, 0, nullptr},
    {IDC_FORMAT_SIZE_BOX, 40, kBarComboBox, "Point Size", 0, CBS_DROPDOWN | CBS_AUTOHSCROLL, {}, 0, 0, nullptr},
    {IDM_TEXT_BOLD, 0, kToggleButton, "Bold", 0, kAlwaysEnabled, {}, 0, 0, nullptr},
    {IDM_TEXT_ITALIC, 1, kToggleButton, "Italic", 0, kAlwaysEnabled, {}, 0, 0, nullptr},
    {IDM_TEXT_UNDERLINE, 2, kToggleButton, "Underline", 0, kAlwaysEnabled, {}, 0, 0, nullptr},
    {kBarGap, 0, 0, nullptr, 0, 0, {}, 0, 0, nullptr},
    {IDM_TEXT_LEFT, 7, kLatchButton, "Align Left", 1, kAlwaysEnabled, {}, 0, 0, nullptr},
    {IDM_TEXT_CENTER, 8, kLatchButton, "Center", 1, kAlwaysEnabled, {}, 0, 0, nullptr},
    {IDM_TEXT_RIGHT, 9, kLatchButton, "Align Right", 1, kAlwaysEnabled, {}, 0, 0, nullptr},
    {kBarGap, 0, 0, nullptr, 0, 0, {}, 0, 0, nullptr},
    {IDM_BULLETS, 4, kToggleButton, "Bullets", 0, kAlwaysEnabled, {}, 0, 0, nullptr},
    {kBarGap, 0, 0, nullptr, 0, 0, {}, 0, 0, nullptr},
    {IDM_EXDENT, 5, kPushButton, "Exdent", 0, 0, {}, 0, 0, nullptr},
    {IDM_INDENT, 6, kPushButton, "Indent", 0, 0, {}, 0, 0, nullptr},
    {IDM_FIRST_LINE_INDENT, 11, kPushButton, "First Line Indent", 0, kAlwaysEnabled, {}, 0, 0, nullptr},
    {IDM_FIRST_LINE_EXDENT, 12, kPushButton, "First Line Exdent", 0, kAlwaysEnabled, {}, 0, 0, nullptr},
};
const int kPointSizes[] = {6, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 30, 32, 36, 48, 72};

// The enumeration reports a family once for each character set it supports, so a name already in
// the box is passed over. A nonzero result makes the enumeration go on.
int CALLBACK addFontFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM box)
{
    if (SendMessageA((HWND)box, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)font->lfFaceName) == CB_ERR)
        SendMessageA((HWND)box, CB_ADDSTRING, 0, (LPARAM)font->lfFaceName);
    return 1;
}

// A size goes in twice: as text for the user and as item data, from which formatBoxChanged takes
// the number without parsing the text.
void fillFormatBoxes(DetailsState* state, HWND edit)
{
    char text[16];
    for (int size : kPointSizes) {
        snprintf(text, sizeof text, "%d", size);
        LRESULT at = SendMessageA(state->sizeBox, CB_ADDSTRING, 0, (LPARAM)text);
        SendMessageA(state->sizeBox, CB_SETITEMDATA, at, size);
    }
    HDC dc = GetDC(edit);
    LOGFONTA all{};
    // DEFAULT_CHARSET with an empty face name asks for the families of every character set.
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExA(dc, &all, addFontFamily, (LPARAM)state->fontBox, 0);
    ReleaseDC(edit, dc);
}

// The bar and the control below it over the client area.
void layOutDetails(HWND window, int width, int height)
{
    DetailsState* state = detailsState(window);
    // Without a bar the control gets the whole client area. With one, a client area lower than the
    // bar gives the control a height of 0 instead of a negative one.
    int top = state && state->bar ? kButtonBarHeight : 0;
    if (top)
        MoveWindow(state->bar, 0, 0, width, top, TRUE);
    MoveWindow(GetDlgItem(window, IDC_DETAILS_EDIT), 0, top, width, std::max(0, height - top), TRUE);
}

DetailsState* detailsState(HWND window) { return (DetailsState*)GetWindowLongPtrA(window, GWLP_USERDATA); }

HWND detailsEdit(HWND window) { return GetDlgItem(window, IDC_DETAILS_EDIT); }

void refreshFormatBar(HWND window);
void focusFontBox(HWND window);

// The property holding the control's own window procedure.
constexpr const char* kOldEditProc = "RunewrightDetailsEditProc";

// The reader hands out the stored RTF from where it stopped.
struct StreamSource {
    const char* text;
    size_t length;
    size_t position;
};

// The control calls this again and again until it is given 0 bytes. A text of 10,000 bytes asked
// for in pieces of 4,096 goes out as 4,096, 4,096, 1,808 and then 0. The return value 0 means no
// error; the end of the text shows only in the count.
DWORD CALLBACK readStreamed(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given)
{
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    size_t count = std::min((size_t)wanted, source->length - source->position);
    memcpy(buffer, source->text + source->position, count);
    source->position += count;
    *given = (LONG)count;
    return 0;
}

// An exception must not travel through the control's own code, so running out of memory becomes a
// nonzero result. That stops the streaming and reaches writeDetails as dwError.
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
    // No block at all means empty details and counts as read; a block that exists but cannot be
    // locked is an error.
    if (!text)
        return details == nullptr;
    // strlen needs the ending zero that writeDetails puts after the text. With 1,500,000 bytes of
    // RTF the limit below becomes 1,500,001; with 20,000 it stays at 1,000,000.
    StreamSource source{text, strlen(text), 0};
    // A text longer than the usual limit is taken whole, never cut and then kept cut.
    LONG limit = (LONG)std::max<size_t>(kDetailsLimit, source.length + 1);
    SendMessageA(edit, EM_EXLIMITTEXT, 0, limit);
    EDITSTREAM stream{(DWORD_PTR)&source, 0, readStreamed};
    SendMessageA(edit, EM_STREAMIN, SF_RTF, (LPARAM)&stream);
    GlobalUnlock(details);
    // A length that has reached the limit means the control may have stopped taking text, so it
    // counts as a failure even when dwError is 0.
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
    // The extra byte, zeroed by GMEM_ZEROINIT, ends the text for the strlen in readDetails.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, rtf.size() + 1);
    char* text = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!text) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    memcpy(text, rtf.data(), rtf.size());
    GlobalUnlock(block);
    // The caller owns the block; keepDetailsText hands it on to the sheet.
    return block;
}

// Remembers the window's place in the coordinates of the MDI client area, the ones
// openDetailsWindow needs to put it back. A window reaching beyond the left or top edge changes
// nothing, so the last place wholly inside those edges stays. A mere move leaves the stored size
// alone.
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

// SCF_DEFAULT sets the character format for text that names none of its own, whereas
// EM_SETPARAFORMAT works on the paragraph at the caret. That is enough here because the control is
// still empty and has just one.
void setDefaultFormats(HWND edit)
{
    CHARFORMAT2A chars{};
    chars.cbSize = sizeof chars;
    // Every effect named, so that none comes from the control's own starting font.
    chars.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_COLOR;
    chars.dwEffects = CFE_AUTOCOLOR;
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

LRESULT CALLBACK detailsEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam);

// The state and the sheet are attached before the control is created, since its creation already
// sends messages to this window. The text is not read here: openDetailsWindow does that once the
// window exists, and state->loading stays true until it has finished.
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
    forgetRichTextSearch();
    // The details carry their own fonts: the control starts in the default format below
    // rather than in the edit font of text files.
    HWND edit = createRichEdit(window, ES_AUTOVSCROLL, nullptr);
    if (!edit) {
        // There is no text to keep without a control, so destroyDetails has to leave the stored
        // details as they are.
        state->keep = false;
    } else {
        // Lines wrap at the window's width.
        SendMessageA(edit, EM_SETTARGETDEVICE, 0, 0);
        memcpy(state->entries, kFormatBar, sizeof state->entries);
        state->bar = createButtonBar(window, "textbtn", state->entries, 16);
        if (state->bar) {
            state->fontBox = (HWND)SendMessageA(state->bar, kMsgBarGetCombo, IDC_FORMAT_FONT_BOX, 0);
            state->sizeBox = (HWND)SendMessageA(state->bar, kMsgBarGetCombo, IDC_FORMAT_SIZE_BOX, 0);
            fillFormatBoxes(state, edit);
        }
        RECT client;
        GetClientRect(window, &client);
        layOutDetails(window, client.right, client.bottom);
        setDefaultFormats(edit);
        // Asked for only after the default formats are set. EN_CHANGE then arrives in
        // detailsCommand as WM_COMMAND, and selection changes arrive in detailsWndProc as
        // WM_NOTIFY.
        SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
        // detailsEditProc looks up the former procedure in this property to pass messages on to
        // it.
        SetPropA(edit, kOldEditProc, (HANDLE)SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)detailsEditProc));
    }
    // The window was created with an empty title; sending itself the retitle message keeps the
    // caption's wording in one place.
    SendMessageA(window, kMsgRetitleSheetWindow, 0, 0);
    return 0;
}

// The text is kept first, because keepDetailsText finds the control through sheet->detailsWindow
// and the state through the window, and both links are cut below.
void destroyDetails(HWND window, Sheet* sheet)
{
    DetailsState* state = detailsState(window);
    // A sheet being freed closes its windows before it frees its fields, so the text
    // still has somewhere to go.
    if (state && state->keep)
        keepDetailsText(sheet);
    sheet->detailsWindow = nullptr;
    sheet->flags &= ~static_cast<DWORD>(SHEET_RTOPEN);
    // Both links go before the control does, so that a message its destruction sends here takes
    // the default path and finds no state that is about to be deleted.
    setWindowSheet(window, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    if (HWND edit = detailsEdit(window))
        DestroyWindow(edit);
    delete state;
}

// The word around `at` (letters, digits and apostrophes); an empty range at `at` when
// the caret stands between two non-word characters.
CHARRANGE wordAt(HWND edit, LONG at)
{
    LONG line = (LONG)SendMessageA(edit, EM_EXLINEFROMCHAR, 0, at);
    LONG start = (LONG)SendMessageA(edit, EM_LINEINDEX, line, 0);
    LONG length = (LONG)SendMessageA(edit, EM_LINELENGTH, start, 0);
    // One character more than the line, for the zero that EM_GETTEXTRANGE writes at the end. Its
    // result is the number of characters copied, to which the string is then cut.
    std::string text(length + 1, '\0');
    TEXTRANGEA range{{start, start + length}, text.data()};
    text.resize((size_t)SendMessageA(edit, EM_GETTEXTRANGE, 0, (LPARAM)&range));
    auto isWord = [&](LONG i) {
        return i >= 0 && i < (LONG)text.size() && (IsCharAlphaNumericA(text[i]) || text[i] == '\'');
    };
    // Offsets here count from the start of the line. In a line "Bob's axe" with the caret after
    // "Bo", both start at 2; from goes back to 0 and to goes on to 5, the space, so the range
    // covers "Bob's".
    LONG from = at - start, to = at - start;
    while (isWord(from - 1))
        from--;
    while (isWord(to))
        to++;
    return CHARRANGE{start + from, start + to};
}

// List and dialog commands have no meaning here.
const UINT kGreyedInDetails[] = {1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1110,
                                 1111, 1112, 1115, 1116, 1117, 1118, 1119, 1294, 1413, 1416};

// Marks the text as changed: formatting does not always come with a change notification.
void setModified(HWND window)
{
    // The EN_CHANGE branch of detailsCommand sets the same two marks, so an edit that is reported
    // both ways merely sets them twice.
    DetailsState* state = detailsState(window);
    Sheet* sheet = getWindowSheet(window);
    if (!state || state->loading || !sheet)
        return;
    state->changed = true;
    markSheetModified(sheet, 1);
}

// cbSize has to be filled in before the message, as it tells the control which version of the
// structure it gets. With nothing selected the answer is the format at the caret.
CHARFORMAT2A selectionCharFormat(HWND window)
{
    CHARFORMAT2A format{};
    format.cbSize = sizeof format;
    SendMessageA(detailsEdit(window), EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&format);
    return format;
}

// With several paragraphs selected, the values are those of the first one.
PARAFORMAT2 selectionParaFormat(HWND window)
{
    PARAFORMAT2 format{};
    format.cbSize = sizeof format;
    SendMessageA(detailsEdit(window), EM_GETPARAFORMAT, 0, (LPARAM)&format);
    return format;
}

// Applies `format` to the selection, or to the whole word at the caret when nothing is
// selected. The word is selected for it and the caret put back rather than left to
// SCF_WORD: Wine's control splits the word's runs for SCF_WORD without laying them out
// again, and the next selection change then measures runs that have no glyphs and
// crashes.
void applyCharFormat(HWND window, CHARFORMAT2A& format)
{
    format.cbSize = sizeof format;
    HWND edit = detailsEdit(window);
    CHARRANGE caret{};
    SendMessageA(edit, EM_EXGETSEL, 0, (LPARAM)&caret);
    // A caret between two spaces gives an empty range equal to the caret. The selection is then
    // not moved, and the format applies to what is typed there next.
    CHARRANGE word = caret.cpMin == caret.cpMax ? wordAt(edit, caret.cpMin) : caret;
    if (word.cpMin != caret.cpMin || word.cpMax != caret.cpMax)
        SendMessageA(edit, EM_EXSETSEL, 0, (LPARAM)&word);
    SendMessageA(edit, EM_SETCHARFORMAT, SCF_SELECTION, (LPARAM)&format);
    // The caret goes back before refreshFormatBar reads the selection, so the bar shows the format
    // at the caret and not that of the whole word.
    if (word.cpMin != caret.cpMin || word.cpMax != caret.cpMax)
        SendMessageA(edit, EM_EXSETSEL, 0, (LPARAM)&caret);
    setModified(window);
    refreshFormatBar(window);
}

// Sets the effects of `mask` to those of `effects`.
void applyEffects(HWND window, DWORD mask, DWORD effects)
{
    CHARFORMAT2A format{};
    format.dwMask = mask;
    format.dwEffects = effects;
    applyCharFormat(window, format);
}

// The exclusive or flips one effect, and the mask keeps the other bits passed along from having
// any effect. On bold italic text the effects are 1 + 2 = 3; toggling bold gives 3 ^ 1 = 2 with a
// mask of bold alone, so bold goes off and italic is not touched.
void toggleEffect(HWND window, DWORD mask, DWORD effect)
{
    applyEffects(window, mask, selectionCharFormat(window).dwEffects ^ effect);
}

// No word has to be selected as in applyCharFormat, since a paragraph format takes in the whole
// paragraph around the caret. Only the attributes named in dwMask change.
void applyParaFormat(HWND window, PARAFORMAT2& format)
{
    format.cbSize = sizeof format;
    SendMessageA(detailsEdit(window), EM_SETPARAFORMAT, 0, (LPARAM)&format);
    setModified(window);
    refreshFormatBar(window);
}

void setAlignment(HWND window, WORD alignment)
{
    PARAFORMAT2 format{};
    format.dwMask = PFM_ALIGNMENT;
    format.wAlignment = alignment;
    applyParaFormat(window, format);
}

// The mask names these effects and none of them is set, which switches them off. Face, size and
// colour are not in the mask and stay as they are.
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
    // Only a selection that has bullets loses them; one with some other numbering gets bullets
    // instead.
    format.wNumbering = selectionParaFormat(window).wNumbering == PFN_BULLET ? 0 : PFN_BULLET;
    applyParaFormat(window, format);
}

// Indents the selected paragraphs by `twips` more than they are now.
void shiftIndent(HWND window, LONG twips)
{
    PARAFORMAT2 format{};
    // PFM_OFFSETINDENT makes dxStartIndent a change to each paragraph's present indent, so
    // paragraphs indented differently keep their distance from one another.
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
    // dxOffset is the position of the later lines relative to the first. In an unindented
    // paragraph 0 becomes -360 and the start indent 360: the first line stands at 360 and the
    // others stay at 0. From an offset of 720 the new one is 360 and the start indent is not
    // changed.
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

// The first line stays where it is and the later lines move right, so an offset of 0 becomes 360
// and the first line hangs out a quarter inch.
void firstLineExdent(HWND window)
{
    PARAFORMAT2 format{};
    format.dwMask = PFM_OFFSET;
    format.dxOffset = selectionParaFormat(window).dxOffset + kIndentStep;
    applyParaFormat(window, format);
}

// The dialog starts from the selection's format and edits it in place; leaving it other than with
// OK applies nothing.
void paragraphDialog(HWND window)
{
    ParagraphData data;
    data.format = selectionParaFormat(window);
    data.english = appPreferences.measure == 1;
    if (runParagraphDialog(window, data) == IDOK)
        applyParaFormat(window, data.format);
}

// The font dialog over the selection's character format, with the printer's fonts too
// when there is a default printer.
void fontDialog(HWND window)
{
    CHARFORMAT2A current = selectionCharFormat(window);
    HDC screen = GetDC(window);
    LOGFONTA font{};
    // There are 1440 twips to the inch, and a negative lfHeight asks for the height of the
    // characters without internal leading. At 96 dots per inch, 12 points give 96 * 240 / 1440 =
    // 16, hence -16.
    font.lfHeight = -MulDiv(GetDeviceCaps(screen, LOGPIXELSY), current.yHeight, 1440);
    ReleaseDC(window, screen);
    lstrcpynA(font.lfFaceName, current.szFaceName, LF_FACESIZE);
    font.lfWeight = (current.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (current.dwEffects & CFE_ITALIC) ? 1 : 0;
    font.lfUnderline = (current.dwEffects & CFE_UNDERLINE) ? 1 : 0;
    font.lfCharSet = current.bCharSet;
    font.lfPitchAndFamily = current.bPitchAndFamily;
    char reason[256] = "";
    HDC printer = createPrinterDC(false, reason, sizeof reason);
    CHOOSEFONTA choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = window;
    choice.hDC = printer;
    choice.lpLogFont = &font;
    // iPointSize counts tenths of a point, each worth two twips: 240 twips go in as 120, and
    // doubling the chosen value below brings it back to twips.
    choice.iPointSize = current.yHeight / 2;
    choice.Flags = CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | (printer ? CF_BOTH : CF_SCREENFONTS);
    BOOL chosen = showFontDialog(&choice);
    // An error of 0 means the user cancelled, which needs no message.
    DWORD error = chosen ? 0 : CommDlgExtendedError();
    // The dialog used this device context as choice.hDC, so it can go only after the dialog has
    // closed, on success and on failure alike.
    if (printer)
        DeleteDC(printer);
    if (!chosen) {
        if (error)
            showMessage("Can't select font (error %ld)", (long)error);
        return;
    }
    CHARFORMAT2A format{};
    format.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR;
    lstrcpynA(format.szFaceName, font.lfFaceName, LF_FACESIZE);
    format.yHeight = choice.iPointSize * 2;
    format.bCharSet = font.lfCharSet;
    format.bPitchAndFamily = font.lfPitchAndFamily;
    // A weight above FW_NORMAL (400) counts as bold, so a face of weight 500 comes out bold as
    // well.
    format.dwEffects = CFE_AUTOCOLOR | (font.lfWeight > FW_NORMAL ? CFE_BOLD : 0) | (font.lfItalic ? CFE_ITALIC : 0) |
                       (font.lfUnderline ? CFE_UNDERLINE : 0);
    applyCharFormat(window, format);
}

// The queries built on this ask the control anew each time and do not use what the bar last
// showed, so they also work when there is no bar.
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
void readDetailsCommand(HWND window) { readRtfFileInto(window, 0); }
void printDetails(HWND window)
{
    // printCharsheet works from the sheet, so the text in the control has to be kept there before
    // it runs.
    Sheet* sheet = getWindowSheet(window);
    keepDetailsText(sheet);
    printCharsheet(window, sheet, IDM_PRINT_DETAILS);
}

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
    {IDM_PARAGRAPH, paragraphDialog, nullptr, nullptr},
    {IDM_TEXT_FONT, focusFontBox, nullptr, nullptr},
    {IDM_READ_DETAILS, readDetailsCommand, nullptr, nullptr},
    {IDM_PRINT_DETAILS, printDetails, nullptr, nullptr},
    {IDM_TEXT_FONT_DIALOG, fontDialog, nullptr, nullptr},
};

constexpr std::span<const UnavailableCommand> kDetailsUnavailable{};

// The order decides the outcome, since a later step overrides an earlier one for the same item:
// first the state common to all sheet windows, then this window's commands, then the items that
// always work here, and last the ones greyed here.
void initDetailsMenu(HWND window, Sheet* sheet, HMENU menu)
{
    updateSheetMenu(menu, sheet, window);
    updateMenuCommands(menu, kDetailsCommands, window);
    updateRecentFilesMenu(window, menu);
    // Copy without a selection copies the caret's line.
    for (UINT id : {IDM_UNDO, IDM_CLEAR, IDM_COPY, IDM_CUT, IDM_SELECT_ALL, IDM_SEARCH, IDM_SEARCH_AGAIN,
                    IDM_SEARCH_REPLACE, IDM_READ_DETAILS})
        EnableMenuItem(menu, id, MF_BYCOMMAND | MF_ENABLED);
    EnableMenuItem(menu, IDM_PASTE, MF_BYCOMMAND | (IsClipboardFormatAvailable(CF_TEXT) ? MF_ENABLED : MF_GRAYED));
    for (UINT id : kGreyedInDetails)
        EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
    // The List Format menu a list window filled has no list here.
    fillListFormatMenu(frameResources.listFormats, 0, nullptr);
    greyUnavailableCommands(menu, kDetailsUnavailable);
    refreshFormatBar(window);
}

// Draws the bar's buttons and boxes as the selection's format is, where that changed.
void refreshFormatBar(HWND window)
{
    DetailsState* state = detailsState(window);
    if (!state || !state->bar)
        return;
    CHARFORMAT2A chars = selectionCharFormat(window);
    DWORD effects = chars.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE);
    if (effects != state->shownEffects) {
        SendMessageA(state->bar, kMsgBarSetButton, IDM_TEXT_ITALIC, (effects & CFE_ITALIC) != 0);
        SendMessageA(state->bar, kMsgBarSetButton, IDM_TEXT_BOLD, (effects & CFE_BOLD) != 0);
        SendMessageA(state->bar, kMsgBarSetButton, IDM_TEXT_UNDERLINE, (effects & CFE_UNDERLINE) != 0);
        state->shownEffects = effects;
    }
    if (chars.yHeight != state->shownHeight) {
        char text[16];
        // Rounded to whole points: 210 twips are 10.5 points and show as 11.
        snprintf(text, sizeof text, "%d", (int)(chars.yHeight / 20.0 + 0.5));
        SetWindowTextA(state->sizeBox, text);
        state->shownHeight = chars.yHeight;
    }
    // The box is written only when the face differs from the last one shown, so a refresh with the
    // same face leaves a name being typed in the box alone.
    if (lstrcmpiA(chars.szFaceName, state->shownFace.c_str()) != 0) {
        SetWindowTextA(state->fontBox, chars.szFaceName);
        state->shownFace = chars.szFaceName;
    }
    PARAFORMAT2 para = selectionParaFormat(window);
    if (para.wAlignment != state->shownAlignment) {
        // Whatever is neither right nor centred shows as left, justified text included.
        UINT pressed = para.wAlignment == PFA_RIGHT    ? IDM_TEXT_RIGHT
                       : para.wAlignment == PFA_CENTER ? IDM_TEXT_CENTER
                                                       : IDM_TEXT_LEFT;
        SendMessageA(state->bar, kMsgBarSetButton, pressed, 1);
        state->shownAlignment = para.wAlignment;
    }
    if (para.wNumbering != state->shownNumbering) {
        SendMessageA(state->bar, kMsgBarSetButton, IDM_BULLETS, para.wNumbering == PFN_BULLET);
        state->shownNumbering = para.wNumbering;
    }
}

void applyFace(HWND window, const char* face)
{
    CHARFORMAT2A format{};
    format.dwMask = CFM_FACE;
    // Copies at most 31 characters and the ending zero, which is all szFaceName holds.
    lstrcpynA(format.szFaceName, face, LF_FACESIZE);
    applyCharFormat(window, format);
    refreshFormatBar(window);
}

void applySize(HWND window, int points)
{
    CHARFORMAT2A format{};
    format.dwMask = CFM_SIZE;
    // A size of 14 points becomes 280 twips.
    format.yHeight = points * kTwipsPerPoint;
    applyCharFormat(window, format);
    refreshFormatBar(window);
}

// A choice in one of the bar's boxes.
void formatBoxChanged(HWND window, UINT id, UINT code)
{
    // Called for each notification from either box. CBN_SELCHANGE comes with each step through the
    // list and CBN_CLOSEUP when the list closes; the others, such as those for typing, are left
    // alone, because typed text counts only once formatBoxCommitted gets it.
    DetailsState* state = detailsState(window);
    if (code != CBN_SELCHANGE && code != CBN_CLOSEUP)
        return;
    HWND box = id == IDC_FORMAT_SIZE_BOX ? state->sizeBox : state->fontBox;
    LRESULT at = SendMessageA(box, CB_GETCURSEL, 0, 0);
    // An index below 0 means no list entry is selected, as when the list closes over text typed by
    // hand; the format then stays.
    if (at >= 0) {
        if (id == IDC_FORMAT_SIZE_BOX) {
            applySize(window, (int)SendMessageA(box, CB_GETITEMDATA, at, 0));
        } else {
            // CB_GETLBTEXT copies without a limit. The names in the box were added from
            // lfFaceName, which holds at most 31 characters and a zero, so they fit.
            char face[LF_FACESIZE * 2] = "";
            SendMessageA(box, CB_GETLBTEXT, at, (LPARAM)face);
            applyFace(window, face);
        }
    }
    // While a font is picked with the list still open, the focus stays in the box so that the user
    // can go on through the names. A size, or a closed list, returns it to the text.
    if (id == IDC_FORMAT_SIZE_BOX || code == CBN_CLOSEUP)
        SetFocus(detailsEdit(window));
}

// Enter in a box's edit: a size of 0 or less (or no number) puts the current size back.
void formatBoxCommitted(HWND window, UINT id)
{
    DetailsState* state = detailsState(window);
    if (!state)
        return;
    char text[128] = "";
    if (id == IDC_FORMAT_SIZE_BOX) {
        GetWindowTextA(state->sizeBox, text, sizeof text);
        // atoi takes the leading digits and gives 0 without any: "12pt" counts as 12 and "abc" as
        // no number.
        int points = atoi(text);
        if (points <= 0) {
            snprintf(text, sizeof text, "%d", (int)(selectionCharFormat(window).yHeight / kTwipsPerPoint));
            SetWindowTextA(state->sizeBox, text);
        } else {
            applySize(window, points);
        }
    } else if (id == IDC_FORMAT_FONT_BOX) {
        GetWindowTextA(state->fontBox, text, sizeof text);
        applyFace(window, text);
    }
    SetFocus(detailsEdit(window));
}

void focusFontBox(HWND window)
{
    if (DetailsState* state = detailsState(window); state && state->fontBox)
        SetFocus(state->fontBox);
}

// A right-button release in the control opens the Tools menu there.
LRESULT CALLBACK detailsEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto old = reinterpret_cast<WNDPROC>(GetPropA(edit, kOldEditProc));
    if (msg == WM_RBUTTONUP) {
        // The casts to short keep the sign, so a release left of or above the control gives a
        // negative coordinate: 0xFFFE is -2.
        POINT at{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        placeCaretForToolsMenu(edit, at);
        // The menu belongs to no window and must be destroyed here. Its owner is the parent of the
        // control, so a chosen command arrives in detailsCommand like one from the menu bar.
        if (HMENU menu = makeDetailsToolsMenu()) {
            ClientToScreen(edit, &at);
            TrackPopupMenu(GetSubMenu(menu, 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, GetParent(edit),
                           nullptr);
            DestroyMenu(menu);
        }
        return 0;
    }
    // WM_NCDESTROY is the control's last message and the time to give back its procedure and drop
    // the property. old was read above, so this message still reaches the former procedure.
    if (msg == WM_NCDESTROY && old) {
        SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)old);
        RemovePropA(edit, kOldEditProc);
    }
    return old ? CallWindowProcA(old, edit, msg, wParam, lParam) : DefWindowProcA(edit, msg, wParam, lParam);
}

const UINT kKeepFirst[] = {IDM_PRINT_FILTER, IDM_PRINT_PREVIEW_FILTER, IDM_PRINT_TEMPLATE, IDM_PRINT_PREVIEW_TEMPLATE,
                           IDM_CONVERT,      IDM_FILTER_COPY};

// The handlers are tried in a fixed order: notifications from the controls, this window's own
// table, the unavailable commands, the rich text commands and at last those common to sheet
// windows. An id in an earlier table therefore never reaches a later one.
LRESULT detailsCommand(HWND window, Sheet* sheet, WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    // lParam is the control's handle in a notification and 0 for a menu item or an accelerator.
    if (id == IDC_DETAILS_EDIT && lParam) {
        DetailsState* state = detailsState(window);
        if (HIWORD(wParam) == EN_CHANGE && state && !state->loading) {
            state->changed = true;
            markSheetModified(sheet, 1);
            refreshFormatBar(window);
        }
        return 0;
    }
    if ((id == IDC_FORMAT_SIZE_BOX || id == IDC_FORMAT_FONT_BOX) && lParam) {
        formatBoxChanged(window, id, HIWORD(wParam));
        return 0;
    }
    // Read Details sent with the file to read as its argument.
    if (id == IDM_READ_DETAILS && lParam) {
        // Has to come before the table lookup, since readDetailsCommand passes 0 in place of the
        // argument.
        readRtfFileInto(window, lParam);
        return 0;
    }
    if (findCommand(kDetailsCommands, id)) {
        runCommand(kDetailsCommands, window, id);
        return 0;
    }
    if (reportUnavailableCommand(kDetailsUnavailable, id))
        return 0;
    if (runCommand(richTextCommands(), window, id))
        return 0;
    // Printing, previewing, converting and copying read the details from the sheet.
    if (std::find(std::begin(kKeepFirst), std::end(kKeepFirst), id) != std::end(kKeepFirst))
        keepDetailsText(sheet);
    return charsheetProcCommand(sheet, window, WM_COMMAND, wParam, lParam);
}

// WM_MDIACTIVATE goes both to the window losing the activation and to the one gaining it; only the
// latter finds its own handle in activating. The losing window puts the frame's menu and
// accelerators back.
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
    // The sheet pointer sits in the same extra bytes as in the other sheet windows. DetailsState
    // hangs on GWLP_USERDATA, which is separate from them.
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
    // A sheet has one details window at most, since sheet->detailsWindow and the stored text serve
    // a single control; an open one is brought forward.
    if (sheet->detailsWindow) {
        showMdiChild(sheet->detailsWindow);
        return;
    }
    MDICREATESTRUCTA mcs = {};
    mcs.szClass = kDetailsClassName;
    mcs.szTitle = "";
    mcs.hOwner = appInstance();
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    // Without a stored width, both place and size are left to the system.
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
    // createDetails has run by the time WM_MDICREATE returns, so the state is there, and the
    // control too unless it could not be created.
    DetailsState* state = detailsState(details);
    HWND edit = detailsEdit(details);
    if (!state || !edit)
        return;
    if (!readDetails(edit, sheet->details)) {
        std::string title = std::string(sheet->name) + ": Information";
        showMessageBox(GetActiveWindow(), "Read Error", MB_ICONEXCLAMATION, "An error occurred reading %s",
                       title.c_str());
        SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
        // With keep off, destroyDetails does not call keepDetailsText, so nothing from a control
        // holding partial text, its selection included, replaces what the sheet has stored.
        state->keep = false;
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)details, 0);
        return;
    }
    refreshFormatBar(details);
    CHARRANGE range{sheet->detailsSelection[0], sheet->detailsSelection[1]};
    SendMessageA(edit, EM_EXSETSEL, 0, (LPARAM)&range);
    // Changes count as the user's only from here on. Were this set earlier, the notifications from
    // streaming the text in would mark a sheet as changed merely because its details were opened.
    state->loading = false;
    InvalidateRect(details, nullptr, TRUE);
}

// A click inside the selection keeps it, so that Cut and Copy act on it; elsewhere the caret moves
// to the click. With 5 to 9 selected, clicks at 5 to 8 keep the selection, while 4 or 9 move the
// caret.
void placeCaretForToolsMenu(HWND edit, POINT at)
{
    SetFocus(edit);
    // A rich edit control takes a pointer to a POINTL here, unlike a plain edit control, which
    // takes packed coordinates.
    POINTL point{at.x, at.y};
    LONG clicked = (LONG)SendMessageA(edit, EM_CHARFROMPOS, 0, (LPARAM)&point);
    CHARRANGE selection{};
    SendMessageA(edit, EM_EXGETSEL, 0, (LPARAM)&selection);
    if (clicked < selection.cpMin || clicked >= selection.cpMax) {
        CHARRANGE caret{clicked, clicked};
        SendMessageA(edit, EM_EXSETSEL, 0, (LPARAM)&caret);
    }
}

// Null when the menu cannot be loaded. Otherwise the caller owns the menu and has to destroy it.
HMENU makeDetailsToolsMenu()
{
    HMENU menu = LoadMenuA(appInstance(), "RichedTools");
    if (!menu)
        return nullptr;
    HMENU tools = GetSubMenu(menu, 0);
    EnableMenuItem(tools, IDM_PASTE, MF_BYCOMMAND | (IsClipboardFormatAvailable(CF_TEXT) ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(tools, IDM_PARAGRAPH, MF_BYCOMMAND | (richEdit20Available() ? MF_ENABLED : MF_GRAYED));
    return menu;
}

// The selection is stored on each call, the text only when it changed since the last one, so
// calling this before any command that needs the details costs little. Without an open window the
// sheet's copy is already current and nothing happens.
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
    // Even an empty control streams out an RTF header, so the length is asked first and an empty
    // text is stored as no block, the form readDetails takes for empty details.
    GETTEXTLENGTHEX how{GTL_DEFAULT, CP_ACP};
    if (SendMessageA(edit, EM_GETTEXTLENGTHEX, (WPARAM)&how, 0) == 0) {
        if (sheet->details)
            GlobalFree(sheet->details);
        sheet->details = nullptr;
    } else if (HGLOBAL block = writeDetails(edit)) {
        // The old block is freed only after the new one is complete, so a failed write leaves the
        // stored text in place.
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
    // Messages sent before WM_CREATE, such as WM_NCCREATE, find no sheet yet, and those after
    // WM_DESTROY find none any more.
    if (!sheet)
        return DefMDIChildProcA(window, msg, wParam, lParam);
    switch (msg) {
    case WM_DESTROY: destroyDetails(window, sheet); return 0;
    case WM_MOVE:
        // A minimised window moves to the place of its icon, which must not replace the remembered
        // position.
        if (!IsIconic(window))
            storeWindowRect(window, sheet, false);
        break;
    case WM_SIZE:
        layOutDetails(window, LOWORD(lParam), HIWORD(lParam));
        // Only the restored size is stored, so a maximised or minimised window does not come back
        // with that size at the next opening.
        if (wParam == SIZE_RESTORED)
            storeWindowRect(window, sheet, true);
        break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = info->ptMinTrackSize.y = 100;
        return 0;
    }
    // Typing belongs in the control, so the window passes the focus on whenever it gets it.
    case WM_SETFOCUS: SetFocus(detailsEdit(window)); return 0;
    case WM_COMMAND: return detailsCommand(window, sheet, wParam, lParam);
    case WM_INITMENU: initDetailsMenu(window, sheet, (HMENU)wParam); return 0;
    case kMsgFindUnavailableCommand: return (LRESULT)findSheetUnavailableCommand(kDetailsUnavailable, (UINT)wParam);
    case WM_MENUSELECT: showStatusHelp(IDS_STATUS_DEFAULT); break;
    case WM_NOTIFY:
        // The control sends this for a changed selection, which may have another format to show in
        // the bar.
        if (reinterpret_cast<NMHDR*>(lParam)->idFrom == IDC_DETAILS_EDIT) {
            refreshFormatBar(window);
            return 0;
        }
        break;
    case kMsgBarComboCommitted: formatBoxCommitted(window, (UINT)wParam); return 0;
    case WM_MDIACTIVATE: activateDetails(window, (HWND)lParam); return 0;
    case kMsgRetitleSheetWindow: {
        std::string caption = std::string("Details: ") + sheet->name;
        SetWindowTextA(window, caption.c_str());
        return 0;
    }
    default:
        // The message number is known only at run time and cannot be a case label. The test for 0
        // keeps WM_NULL from matching while no number is set.
        if (appState.commdlgHelpMessage && msg == appState.commdlgHelpMessage) {
            callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, (ULONG_PTR)appState.currentHelpContext);
            return 0;
        }
        break;
    }
    return DefMDIChildProcA(window, msg, wParam, lParam);
}
