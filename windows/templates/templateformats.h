// The format commands of the print template editor: line width, frame, fill and rule,
// colours, text style, alignment, size and font, Copy and Paste Formats. Each works on
// copies of a style and text properties taken from the selection (the common formats of
// several objects, the template's defaults with none), changes them and hands only what
// it changed to every selected object, or to the defaults when nothing is selected.
#pragma once
#include <windows.h>

#include "model/printtemplate.h"

// The style and text properties a format command starts from; owns its text arrays.
struct FormatWork {
    DrawStyle style{};
    TextProperties text{};
    FormatWork() = default;
    FormatWork(const FormatWork&) = delete;
    FormatWork& operator=(const FormatWork&) = delete;
    ~FormatWork() { freeTextProperties(&text); }
};

// The formats the selected objects share: the first selected object's (its own text
// properties when it is a text, else the defaults'), every field where a further
// selected object differs put back to the template's default. False after
// "Insufficient memory.".
bool getCommonFormats(PrintTemplate* tmpl, FormatWork* work);
// The work copies for the current selection: none, one or several objects.
bool buildFormatWork(PrintTemplate* tmpl, FormatWork* work);

// A command that changes only text properties (never touching other kinds of object).
bool isTextFormatCommand(UINT command);
// Copies from the work copies into the target what the command changes; text fields only
// for Text and Text Box kinds. False with "Unhandled object oriented command." for a
// command that is no format command.
bool applyFormatCommand(UINT command, int kind, const DrawStyle& workStyle, const TextProperties& workText,
                        DrawStyle* targetStyle, TextProperties* targetText);

// The pen width in twips of a line-width command (0 for none), and the command that
// shows a width (the Other item for widths off the menu).
int lineWidthTwips(UINT command);
UINT lineWidthCommand(int twips);
// The font size in twips of a size command (0 for none), and the command of a size.
int fontSizeTwips(UINT command);
UINT fontSizeCommand(int twips);

// The colour dialog on the colour with the template's 16 custom colours (which it
// keeps); true when one was chosen.
bool chooseTemplateColor(HWND owner, PrintTemplate* tmpl, COLORREF* color);

// Carries out a format command in the editor window: commits an open text edit, asks
// what the command asks (colour, font, Text Properties, text link) and applies it.
void runFormatCommand(HWND window, UINT command);
// Whether the command's menu item is checked for the current selection.
bool formatCommandChecked(HWND window, UINT command);

// The command table's entries for each format command.
template <UINT Command>
void formatCommand(HWND window)
{
    runFormatCommand(window, Command);
}
template <UINT Command>
bool formatChecked(HWND window)
{
    return formatCommandChecked(window, Command);
}
