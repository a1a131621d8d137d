// The read-only "@name" values that expressions and filters ask about the running
// program and a sheet: the date, the sheet's level, file, game system, type, notes and
// details, and flags of the work under way.
#pragma once
#include "lang/exprvalue.h"

struct Sheet;

// 1 with the value when `name` (any case, without '@') is a system variable and its
// value could be made, else 0 with the value untouched. A text value points into one
// buffer of this module that the next call replaces.
int getSystemVariable(Sheet* sheet, const char* name, ExprValue* value);

// getSystemVariable as text (a text unchanged, another value as formatValue writes it,
// at most 511 characters) into the buffer, cut to size - 1; without a buffer the text
// goes to the running filter's output through its translation (-1 when that failed).
int getSystemVariableText(Sheet* sheet, const char* name, char* buffer, int size);

// The date by the user's short-date pattern (the profile's "intl" "sShortDate", "m/d/yy"
// when missing; read again after the settings change): runs of d and m give the day and
// month ("%d" for one letter, "%02d" for more), runs of y the year (below 1900 counts
// from 1900) as four digits for three letters or more, else its last two. A part that
// does not fit is left out; the result is always terminated.
void formatShortDate(char* buffer, int size, int month, int day, int year);

// The number of the print-template page being built, which `pagenumber` gives.
void setSystemPageNumber(int page);
