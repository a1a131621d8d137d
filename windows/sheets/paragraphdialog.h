// The Paragraph dialog of the details window: alignment, bullets, keeping with the next
// paragraph, the three indents and the spacing of the selected paragraphs, the lengths
// in inches and points (English measure) or centimetres and millimetres.
#pragma once
#include <windows.h>

#include <richedit.h>

#include <string>

struct ParagraphData {
    PARAFORMAT2 format{};   // in: the selection's; out on OK: every attribute the dialog sets
    bool english = true;    // inches and points, else centimetres and millimetres
};

// IDOK with `data.format` holding alignment, line spacing rule, start indent, offset,
// right indent, space before and after, keep-with-next and numbering (its mask says
// so); IDCANCEL leaves it unchanged.
INT_PTR runParagraphDialog(HWND owner, ParagraphData& data);

// A length in twips as the dialog shows it in units of `twipsPerUnit` (1440 inches,
// 567 centimetres, 20 points, 57 millimetres), and a typed length read back: times the
// factor, plus 0.5, truncated.
std::string paragraphLengthText(LONG twips, int twipsPerUnit);
LONG paragraphLengthTwips(const char* text, int twipsPerUnit);
