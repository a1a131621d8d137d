// The program-wide map of open character sheets by sheet id: a sheet enters it when its
// file has been read and leaves it when it is freed. References from expressions to
// other open sheets go through it.
#pragma once

struct Sheet;

// Enters the sheet under its sheet id (replacing an earlier sheet of the same id).
void registerOpenSheet(Sheet* sheet);
// The open sheet of that id, or null.
Sheet* findOpenSheet(int sheetId);
// Removes the sheet's id from the map when it maps to this sheet.
void unregisterOpenSheet(Sheet* sheet);
