// Copying a sheet to the clipboard through a filter: as plain text, as rich text when
// the output holds formatting-command lines, or under the clipboard format the filter
// names ("HTML Format" and "Rich Text Format" get a plain-text companion). Every block
// put on the clipboard belongs to it afterwards.
#pragma once
#include <windows.h>

struct Sheet;
struct PrintFilter;

// Runs the sheet through the filter (`path`, or the one filterCharsheet chooses) and
// puts the output on the clipboard; the current directory is kept. 1, also when there
// was no output (the user cancelled, or was told why the filter failed); 0 when the
// clipboard could not be opened.
int copyThroughFilter(HWND owner, Sheet* sheet, const char* path);
// Puts the filter's output on the clipboard as the filter asks, taking the block over
// (put on the clipboard or freed). 1, or 0 after "Can't open clipboard".
int copyFilterOutput(HWND owner, PrintFilter* filter, HGLOBAL output);
// The HTML text in the "HTML Format" clipboard form: its header of byte offsets, the
// body's content marked as the fragment, bytes above 127 as UTF-8 (the text taken as
// Latin-1). A new block, or null after its message when the text has no <body> ...
// </body> or memory fails.
HGLOBAL htmlClipboardData(HGLOBAL html);
// The plain text of an RTF text in a new block; null when it does not read or holds no
// text.
HGLOBAL rtfToPlainText(HGLOBAL rtf);
