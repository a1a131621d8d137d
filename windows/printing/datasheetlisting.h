// The data sheet listing (print command IDM_PRINT_DATASHEET): a header naming the data
// sheet, then one paragraph per item of its first list with the attributes it has, a
// sublist's name as a line of its own before its items. The print run lays the text
// out as one flow across pages under the sheet's page layout.
#pragma once
#include <string>

struct Sheet;
struct Item;

// Appends the whole listing of the sheet.
void appendDataSheetListing(const Sheet* sheet, std::string& out);
// Appends one entry (a sublist with everything below it).
void appendDataSheetEntry(const Item* item, std::string& out);
// Appends "; <label>: <text>" when the text is not empty.
void appendLabeled(std::string& out, const char* label, const char* text);
