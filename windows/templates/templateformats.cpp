/*
 * Carries out the format commands on the current selection and tells the menu which of them to
 * check. A command first gathers the selection's common formats into a FormatWork, then changes
 * that copy, asking the user where needed, and finally copies the fields it concerns into the
 * selected objects, or into the template's defaults when nothing is selected. Because the change
 * is made once on the shared copy, a toggle gives the selected objects the same new state instead
 * of flipping each one. The two width tables translate between menu commands and twips in both
 * directions, for applying as well as for check marks.
 */
#include "windows/templates/templateformats.h"

#include <commdlg.h>

#include <cstring>

#include "resources/resource.h"
#include "services/messages.h"
#include "windows/frame/preferencesdialog.h"
#include "windows/printing/textpropertiesdialog.h"
#include "windows/templates/templateeditor.h"
#include "windows/templates/templatelinkdialog.h"
#include "windows/templates/templateobjectdialogs.h"
#include "windows/templates/templateregions.h"

namespace {

// The two cell counts are eight-bit fields inside the style flags, so Cell Lines can be copied
// with the same masking as the single flag bits.
constexpr DWORD kCellBits = (0xFFu << kStyleHorizontalCellsShift) | (0xFFu << kStyleVerticalCellsShift);

struct Width {
    UINT command;
    int twips;
};
// Twips are twentieths of a point: 20 is 1 point and the hairline's 5 a quarter point. An entry
// must not be 0, since lineWidthTwips returns 0 for a command that is not in the table.
constexpr Width kLineWidths[] = {
    {IDM_PT_HAIRLINE, 5}, {IDM_PT_LINE_1, 20}, {IDM_PT_LINE_2, 40},
    {IDM_PT_LINE_3, 60},  {IDM_PT_LINE_4, 80}, {IDM_PT_LINE_8, 160},
};
// Also twips, so 12 points is 240. The same rule holds: 0 is kept for "no size command".
constexpr Width kFontSizes[] = {
    {IDM_PT_SIZE_6, 120},  {IDM_PT_SIZE_8, 160},  {IDM_PT_SIZE_9, 180},  {IDM_PT_SIZE_10, 200}, {IDM_PT_SIZE_12, 240},
    {IDM_PT_SIZE_14, 280}, {IDM_PT_SIZE_16, 320}, {IDM_PT_SIZE_20, 400}, {IDM_PT_SIZE_24, 480}, {IDM_PT_SIZE_28, 560},
};

bool isTextObject(int kind) { return kind == TOBJ_TEXT || kind == TOBJ_TEXTBOX; }

// The counts are compared first, so the loop stays inside both arrays, and two empty lists are
// equal without their pointers being read.
bool sameTabs(const TextProperties& a, const TextProperties& b)
{
    if (a.tabCount != b.tabCount)
        return false;
    for (int i = 0; i < a.tabCount; i++)
        if (a.tabs[i].position != b.tabs[i].position || a.tabs[i].kind != b.tabs[i].kind)
            return false;
    return true;
}

// Where the object's style differs from the work copy, the work copy takes the default.
void resetDifferingStyle(const DrawStyle& object, const DrawStyle& defaults, DrawStyle* work)
{
    // Each flag is judged by itself, so objects that differ in their frame can still share their
    // fill. A field once reset stays at the default: with widths 20, 40, 20 and default 5, the
    // second object resets it to 5, and the third differs from 5 and sets 5 again.
    for (DWORD bit : {(DWORD)STYLE_FRAMED, (DWORD)STYLE_FILLED, (DWORD)STYLE_RULED})
        if ((object.flags & bit) != (work->flags & bit))
            work->flags = (work->flags & ~bit) | (defaults.flags & bit);
    if (horizontalCells(object) != horizontalCells(*work))
        setHorizontalCells(work, horizontalCells(defaults));
    if (verticalCells(object) != verticalCells(*work))
        setVerticalCells(work, verticalCells(defaults));
    // Width in twips and width in pixels describe one pen, so a difference in either resets both
    // and they stay a pair.
    if (object.penWidth != work->penWidth || object.penPixels != work->penPixels) {
        work->penWidth = defaults.penWidth;
        work->penPixels = defaults.penPixels;
    }
    if (object.lineColor != work->lineColor)
        work->lineColor = defaults.lineColor;
    if (object.fillColor != work->fillColor)
        work->fillColor = defaults.fillColor;
}

bool resetDifferingText(const TextProperties& object, const TextProperties& defaults, TextProperties* work)
{
    if (object.style != work->style)
        work->style = defaults.style;
    // Face names are compared without regard to case, so "Arial" and "ARIAL" count as the same
    // font.
    if (lstrcmpiA(object.faceName, work->faceName) != 0)
        memcpy(work->faceName, defaults.faceName, sizeof work->faceName);
    if (object.pitchAndFamily != work->pitchAndFamily)
        work->pitchAndFamily = defaults.pitchAndFamily;
    if (object.textColor != work->textColor)
        work->textColor = defaults.textColor;
    if (object.firstIndent != work->firstIndent)
        work->firstIndent = defaults.firstIndent;
    if (object.lineHeight != work->lineHeight)
        work->lineHeight = defaults.lineHeight;
    if (object.alignment != work->alignment)
        work->alignment = defaults.alignment;
    if (object.columns != work->columns)
        work->columns = defaults.columns;
    if (object.columnSpacing != work->columnSpacing)
        work->columnSpacing = defaults.columnSpacing;
    if (object.defaultTab != work->defaultTab)
        work->defaultTab = defaults.defaultTab;
    if (!sameTabs(object, *work)) {
        // The work copy owns its tab array, so the old one is freed and replaced by a fresh copy,
        // never by the defaults' pointer, which would be freed twice. The count is raised after
        // the allocation succeeds; on failure the record is left with no tabs and can still be
        // freed.
        free(work->tabs);
        work->tabs = nullptr;
        work->tabCount = 0;
        if (defaults.tabCount > 0 && defaults.tabs) {
            work->tabs = (TabStop*)malloc(sizeof(TabStop) * defaults.tabCount);
            if (!work->tabs) {
                showMessageId(MB_ICONEXCLAMATION, IDS_NO_MEMORY);
                return false;
            }
            memcpy(work->tabs, defaults.tabs, sizeof(TabStop) * defaults.tabCount);
            work->tabCount = defaults.tabCount;
        }
    }
    return true;
}

// Multiplies before dividing and drops the fraction: at 96 pixels per inch 40 twips give 3840 /
// 1440 = 2 pixels, and a 5 twip hairline gives 0.
short penPixelsFor(PrintTemplate* tmpl, int twips) { return (short)(twips * tmpl->pixelsPerInchX / 1440); }

// Changes the work copies as the command asks; false when the user cancelled.
bool changeWork(HWND window, PrintTemplate* tmpl, UINT command, FormatWork* work)
{
    // The table commands are dealt with before the switch; a result of 0 means the command is not
    // a fixed line width.
    if (int twips = lineWidthTwips(command)) {
        work->style.penWidth = (short)twips;
        work->style.penPixels = penPixelsFor(tmpl, twips);
        return true;
    }
    if (int twips = fontSizeTwips(command)) {
        work->text.fontSize = (short)twips;
        return true;
    }
    switch (command) {
    case IDM_PT_PASTE_FORMATS:
        work->style = tmpl->defaultStyle;
        return copyTextProperties(&work->text, &tmpl->defaultTextProps);
    // The toggles flip the common value. Where the selected objects disagree that value is the
    // template's default, so the result is the opposite of the default for all of them.
    case IDM_PT_FRAMED: work->style.flags ^= STYLE_FRAMED; return true;
    case IDM_PT_FILLED: work->style.flags ^= STYLE_FILLED; return true;
    case IDM_PT_RULED: work->style.flags ^= STYLE_RULED; return true;
    case IDM_PT_LINE_COLOR: return chooseTemplateColor(window, tmpl, &work->style.lineColor);
    case IDM_PT_FILL_COLOR: return chooseTemplateColor(window, tmpl, &work->style.fillColor);
    case IDM_PT_PLAIN: work->text.style = 0; return true;
    case IDM_PT_BOLD: work->text.style ^= TEXT_BOLD; return true;
    case IDM_PT_ITALIC: work->text.style ^= TEXT_ITALIC; return true;
    case IDM_PT_UNDERLINE: work->text.style ^= TEXT_UNDERLINE; return true;
    // Alignment codes are 0 left, 1 right, 2 centre and 3 justified, so they do not follow the
    // order of these commands; formatCommandChecked relies on the same codes.
    case IDM_PT_ALIGN_TEXT_LEFT: work->text.alignment = 0; return true;
    case IDM_PT_ALIGN_TEXT_CENTER: work->text.alignment = 2; return true;
    case IDM_PT_ALIGN_TEXT_RIGHT: work->text.alignment = 1; return true;
    case IDM_PT_JUSTIFIED: work->text.alignment = 3; return true;
    case IDM_PT_FONT: return chooseTextFont(window, &work->text);
    case IDM_PT_TEXT_PROPERTIES: return editTextProperties(window, &work->text);
    case IDM_PT_LINE_OTHER: {
        double points = work->style.penWidth / 20.0;
        if (!askOtherSize(window, "LineThicknessDlg", points, 0.01, 32.0, &points))
            return false;
        // Adding 0.5 rounds to the nearest twip: 0.33 points is 6.6 twips and becomes 7. The pixel
        // width is then derived from the rounded value, as for the fixed widths.
        int twips = (int)(points * 20 + 0.5);
        work->style.penWidth = (short)twips;
        work->style.penPixels = penPixelsFor(tmpl, twips);
        return true;
    }
    case IDM_PT_SIZE_OTHER: {
        double points = work->text.fontSize / 20.0;
        if (!askOtherSize(window, "FontSizeDlg", points, 3.0, 127.0, &points))
            return false;
        work->text.fontSize = (short)(points * 20 + 0.5);
        return true;
    }
    case IDM_PT_CELL_LINES: return runCellLinesDialog(window, &work->style.flags) == IDOK;
    case IDM_PT_FONT_FACE: return runFontFaceDialog(window, &work->text) == IDOK;
    // Leaves the work copy as it is; a command unknown here is reported later by
    // applyFormatCommand.
    default: return true;
    }
}

void applyToObject(HWND window, PrintTemplate* tmpl, TemplateObject* object, UINT command, const FormatWork& work)
{
    tmpl->flags |= TEMPLATE_MODIFIED;
    // Invalidated while the object still has its old formats, since a thinner line or smaller font
    // may cover less of the screen afterwards. The extent is brought up to date once the new
    // formats are in place.
    invalidateObj(window, tmpl, object);
    applyFormatCommand(command, object->kind, work.style, work.text, &object->style, &object->textProps);
    updateObjectExtent(window, tmpl, object);
    // The ruler is a window of its own, so repainting the object does not refresh it.
    if ((object->state & OBJECT_OWNS_RULER) && tmpl->rulerWindow)
        InvalidateRect(tmpl->rulerWindow, nullptr, TRUE);
}

}   // namespace

bool getCommonFormats(PrintTemplate* tmpl, FormatWork* work)
{
    TemplatePage* page = tmpl->currentPage;
    bool first = true;
    // The conditional yields a copy of the page's pointer list, empty without a page; the pointers
    // still lead to the real objects.
    for (TemplateObject* object : page ? page->objects : std::vector<TemplateObject*>{}) {
        if (!(object->state & OBJECT_SELECTED))
            continue;
        bool text = isTextObject(object->kind);
        if (first) {
            first = false;
            work->style = object->style;
            // A first object that is no text has no text formats to offer, so the defaults stand
            // in. Later texts that differ then fall back to those same defaults.
            if (!copyTextProperties(&work->text, text ? &object->textProps : &tmpl->defaultTextProps))
                return false;
            continue;
        }
        resetDifferingStyle(object->style, tmpl->defaultStyle, &work->style);
        if (text && !resetDifferingText(object->textProps, tmpl->defaultTextProps, &work->text))
            return false;
    }
    // Still true when no selected object was met, so commands start from the defaults.
    if (first) {
        work->style = tmpl->defaultStyle;
        return copyTextProperties(&work->text, &tmpl->defaultTextProps);
    }
    return true;
}

bool buildFormatWork(PrintTemplate* tmpl, FormatWork* work)
{
    // One object or none is the common case of getCommonFormats as well.
    return getCommonFormats(tmpl, work);
}

bool isTextFormatCommand(UINT command)
{
    // The range test depends on the numbering in resource.h: an identifier placed between these
    // two counts as a text command, and one outside, like the font face, must be named here.
    return (command >= IDM_PT_PLAIN && command <= IDM_PT_SIZE_OTHER) || command == IDM_PT_FONT_FACE;
}

// Copies field by field so that formats the command does not concern survive in a mixed selection:
// making two texts bold leaves their different sizes alone. A text command on another kind of
// object changes nothing and still returns true; false is kept for unknown commands.
bool applyFormatCommand(UINT command, int kind, const DrawStyle& workStyle, const TextProperties& workText,
                        DrawStyle* targetStyle, TextProperties* targetText)
{
    bool text = isTextObject(kind);
    if (lineWidthTwips(command) || command == IDM_PT_LINE_OTHER) {
        targetStyle->penWidth = workStyle.penWidth;
        targetStyle->penPixels = workStyle.penPixels;
        return true;
    }
    if (fontSizeTwips(command) || command == IDM_PT_SIZE_OTHER) {
        if (text)
            targetText->fontSize = workText.fontSize;
        return true;
    }
    // Clears the masked bits in the target, then takes them from the work copy. With Filled as the
    // mask, a target's frame and rule bits stay as they were.
    auto copyBit = [&](DWORD bits) { targetStyle->flags = (targetStyle->flags & ~bits) | (workStyle.flags & bits); };
    auto copyStyleBit = [&](short bit) {
        if (text)
            targetText->style = (short)((targetText->style & ~bit) | (workText.style & bit));
    };
    switch (command) {
    case IDM_PT_PASTE_FORMATS:
        *targetStyle = workStyle;
        if (text)
            copyTextProperties(targetText, &workText);
        return true;
    case IDM_PT_FRAMED: copyBit(STYLE_FRAMED); return true;
    case IDM_PT_FILLED: copyBit(STYLE_FILLED); return true;
    case IDM_PT_RULED: copyBit(STYLE_RULED); return true;
    case IDM_PT_LINE_COLOR: targetStyle->lineColor = workStyle.lineColor; return true;
    case IDM_PT_FILL_COLOR: targetStyle->fillColor = workStyle.fillColor; return true;
    case IDM_PT_CELL_LINES: copyBit(kCellBits); return true;
    // Takes the whole style word, so bold, italic and underline go together, whereas the three
    // toggles below copy a single bit.
    case IDM_PT_PLAIN:
        if (text)
            targetText->style = workText.style;
        return true;
    case IDM_PT_BOLD: copyStyleBit(TEXT_BOLD); return true;
    case IDM_PT_ITALIC: copyStyleBit(TEXT_ITALIC); return true;
    case IDM_PT_UNDERLINE: copyStyleBit(TEXT_UNDERLINE); return true;
    case IDM_PT_ALIGN_TEXT_LEFT:
    case IDM_PT_ALIGN_TEXT_CENTER:
    case IDM_PT_ALIGN_TEXT_RIGHT:
    case IDM_PT_JUSTIFIED:
        if (text)
            targetText->alignment = workText.alignment;
        return true;
    // Takes what describes the font itself; alignment, indents, columns and tabs stay the object's
    // own.
    case IDM_PT_FONT:
        if (text) {
            targetText->style = workText.style;
            memcpy(targetText->faceName, workText.faceName, sizeof targetText->faceName);
            targetText->fontSize = workText.fontSize;
            targetText->pitchAndFamily = workText.pitchAndFamily;
            targetText->textColor = workText.textColor;
            targetText->charSet = workText.charSet;
        }
        return true;
    // Takes the complete record, so after this command the selected texts share fields the user
    // did not touch as well.
    case IDM_PT_TEXT_PROPERTIES:
        if (text)
            copyTextProperties(targetText, &workText);
        return true;
    case IDM_PT_FONT_FACE:
        if (text) {
            memcpy(targetText->faceName, workText.faceName, sizeof targetText->faceName);
            targetText->pitchAndFamily = workText.pitchAndFamily;
            targetText->charSet = workText.charSet;
        }
        return true;
    default: showMessage("Unhandled object oriented command."); return false;
    }
}

int lineWidthTwips(UINT command)
{
    for (const Width& w : kLineWidths)
        if (w.command == command)
            return w.twips;
    return 0;
}

// Needs an exact match: 40 twips gives the 2 point item, while 30 is not in the table and gives
// the Other item.
UINT lineWidthCommand(int twips)
{
    for (const Width& w : kLineWidths)
        if (w.twips == twips)
            return w.command;
    return IDM_PT_LINE_OTHER;
}

int fontSizeTwips(UINT command)
{
    for (const Width& w : kFontSizes)
        if (w.command == command)
            return w.twips;
    return 0;
}

// Exact as well: 220 twips, 11 points, has no item of its own and gives Other.
UINT fontSizeCommand(int twips)
{
    for (const Width& w : kFontSizes)
        if (w.twips == twips)
            return w.command;
    return IDM_PT_SIZE_OTHER;
}

bool chooseTemplateColor(HWND owner, PrintTemplate* tmpl, COLORREF* color)
{
    CHOOSECOLORA choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = owner;
    choice.rgbResult = *color;
    // The dialog gets the template's own array, so custom colours the user defines are written
    // straight into the template.
    choice.lpCustColors = tmpl->customColors;
    choice.Flags = CC_RGBINIT;
    // A hook, when set, is called in place of the system dialog and gets the same structure; a
    // false result leaves the caller's colour untouched.
    BOOL chosen = colorDialogHook ? colorDialogHook(&choice) : ChooseColorA(&choice);
    if (!chosen)
        return false;
    *color = choice.rgbResult;
    return true;
}

void runFormatCommand(HWND window, UINT command)
{
    PrintTemplate* tmpl = editorTemplate(window);
    if (!tmpl || !tmpl->currentPage)
        return;
    // Owns its tab array, which the destructor frees on each of the returns below.
    FormatWork work;
    if (!buildFormatWork(tmpl, &work))
        return;
    endTextEdit(window);
    TemplatePage* page = tmpl->currentPage;
    int index = 0;
    TemplateObject* first = firstSelectedObject(tmpl, &index);
    // Copy Formats and Link are finished here because applyFormatCommand has no case for them and
    // would report them as unhandled.
    if (command == IDM_PT_COPY_FORMATS) {
        if (page->selectedCount == 1 && first) {
            tmpl->defaultStyle = first->style;
            // Copying from a line or a frame replaces the default style but keeps the default text
            // properties.
            if (isTextObject(first->kind))
                copyTextProperties(&tmpl->defaultTextProps, &first->textProps);
        }
        return;
    }
    if (command == IDM_PT_LINK) {
        // Links belong to Text Box objects; a plain Text is left out, although most text commands
        // treat the two alike.
        if (page->selectedCount == 1 && first && first->kind == TOBJ_TEXTBOX)
            editTextLink(window, tmpl, first);
        return;
    }
    // A cancelled dialog ends the command before any object or default has been changed.
    if (!changeWork(window, tmpl, command, &work))
        return;
    bool textOnly = isTextFormatCommand(command);
    // The defaults are handed over as a TOBJ_TEXT target so that text fields are accepted along
    // with the style.
    if (page->selectedCount == 0) {
        // New objects take the defaults; changing them changes nothing stored.
        applyFormatCommand(command, TOBJ_TEXT, work.style, work.text, &tmpl->defaultStyle, &tmpl->defaultTextProps);
        return;
    }
    for (TemplateObject* object : page->objects) {
        // Other kinds of object are skipped for text commands, which also spares them the repaint
        // and the new extent in applyToObject.
        if (!(object->state & OBJECT_SELECTED) || (textOnly && !isTextObject(object->kind)))
            continue;
        applyToObject(window, tmpl, object, command, work);
    }
}

// Judges by the same common formats a command would start from, so where the selected objects
// disagree the mark follows the template's default.
bool formatCommandChecked(HWND window, UINT command)
{
    PrintTemplate* tmpl = editorTemplate(window);
    if (!tmpl)
        return false;
    FormatWork work;
    if (!buildFormatWork(tmpl, &work))
        return false;
    const TextProperties& t = work.text;
    switch (command) {
    case IDM_PT_PLAIN: return t.style == 0;
    case IDM_PT_BOLD: return (t.style & TEXT_BOLD) != 0;
    case IDM_PT_ITALIC: return (t.style & TEXT_ITALIC) != 0;
    case IDM_PT_UNDERLINE: return (t.style & TEXT_UNDERLINE) != 0;
    case IDM_PT_ALIGN_TEXT_LEFT: return t.alignment == 0;
    case IDM_PT_ALIGN_TEXT_RIGHT: return t.alignment == 1;
    case IDM_PT_ALIGN_TEXT_CENTER: return t.alignment == 2;
    case IDM_PT_JUSTIFIED: return t.alignment == 3;
    case IDM_PT_FRAMED: return (work.style.flags & STYLE_FRAMED) != 0;
    case IDM_PT_FILLED: return (work.style.flags & STYLE_FILLED) != 0;
    case IDM_PT_RULED: return (work.style.flags & STYLE_RULED) != 0;
    default: break;
    }
    // Maps the current width back to its command, so one line item at a time matches: 20 twips
    // checks the 1 point item, 30 checks Other.
    if (lineWidthTwips(command) || command == IDM_PT_LINE_OTHER)
        return lineWidthCommand(work.style.penWidth) == command;
    if (fontSizeTwips(command) || command == IDM_PT_SIZE_OTHER)
        return fontSizeCommand(t.fontSize) == command;
    // Commands without a state to show, such as the colours and the dialogs, end up here.
    return false;
}
