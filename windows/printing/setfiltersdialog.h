// The Set Copy/Print Filters dialog: the copy filter and print template a sheet keeps.
#pragma once
#include <windows.h>

struct Sheet;

// Offers the filters and print templates of the sheet's game system, starting from the
// sheet's own names (or the first of each list). OK stores both names in the sheet and
// marks it modified; true then. Cancel leaves the sheet as it was.
bool chooseFilters(HWND owner, Sheet* sheet);
