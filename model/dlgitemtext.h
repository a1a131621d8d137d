// The texts sheet dialog fields show, on screen and in print.
#pragma once
#include <string>

struct Sheet;
struct DlgItem;

// The display text of an edit-variable or formula field: through its display format
// (the token x replaced by the value text, then evaluated; on an error the plain value
// text), a text value of an edit-variable field without a format in quotes ('%s' when
// it holds a double quote, else "%s"), else the value's text.
std::string formatDlgItemValue(Sheet* sheet, DlgItem* item);
