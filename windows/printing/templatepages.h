// The printable copy of a print template for one sheet: the pages to print are chosen
// (Normal always, Optional and Continuation by their conditions), each output page gets
// the objects of its background pages under its own, and every text box is filled
// through the filter engine and laid out on the device; text that does not fit goes on
// in the linked box of the same page (nextId) or in continuation boxes of the same tag
// on Continuation pages added for it. The copy is freed with freePrintPages
// (model/printtemplate.h).
#pragma once
#include <windows.h>

#include <vector>

#include "model/printtemplate.h"

struct Sheet;

// The printable copy of the template for the sheet, text measured on `dc`; null after
// the failure was shown (nothing is left behind). The copy takes the template's macro
// preprocessor state while it lives.
PrintTemplate* buildPrintPages(HWND owner, HDC dc, PrintTemplate* tmpl, Sheet* sheet);
// Fills the copy's pages; 1, or 0 after the failure was shown ("No pages were produced
// for printing." when nothing was chosen).
int expandPrintPages(HWND owner, HDC dc, PrintTemplate* tmpl, Sheet* sheet, PrintTemplate* copy);

// The page's chain of background pages, nearest first, stopping at a page already in
// the chain; false after "No such page: %s" for a name that matches no page.
bool collectBackgroundPages(PrintTemplate* tmpl, TemplatePage* page, std::vector<TemplatePage*>* chain);
// Draws the objects of the page's background pages, deepest first, that meet `update`
// (every one when null).
void drawBackgroundPages(PrintTemplate* tmpl, TemplatePage* page, HDC dc, Sheet* sheet, const RECT* update);

// Lays the text out in the object's area (measuring only); true when text remains.
bool layoutTextObject(HDC dc, TemplateObject* object, const char* text, bool continuing);
