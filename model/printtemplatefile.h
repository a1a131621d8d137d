// The print template file (*.prt): a stream of items, each a 16-bit code and its
// operand, little-endian. Reading builds a PrintTemplate (model/printtemplate.h);
// the header reader lets file identification list templates by game system; writing
// gives back the same stream; saving goes through a temporary file and the program's
// safe replace.
//
// The file is outside input: every count, index, length and kind is checked before it
// is used, and a refused file yields no template and one message.
#pragma once
#include <windows.h>

#include <string>

#include "model/printtemplate.h"

struct FileInfo;

constexpr long kPrintTemplateMagic = 0x56239921;
constexpr int kPrintTemplateVersion = 3;
constexpr int kPrintTemplateProgramVersion = 80;
// Limits of what a file may announce: polygon sides, tab stops, gaps, pages.
constexpr int kMaxPolygonSides = 1000;
constexpr int kMaxTemplatePages = 1000;

// Reads the template from the open file's current position to its end. `title` names
// the file in messages. Null after one message: "File %s not print template", "Bad
// version (%d) on file %s", the program-version message, "Unrecognized pcode (%d) in
// file %s", "Error reading print template %s (pcode %d)" (after a more precise one
// where there is one), "Missing end of object". A list cut short by the end of the
// template keeps the objects read and shows "Found truncated item list". The caller
// sets title and path.
PrintTemplate* readPrintTemplate(HANDLE file, const char* title);
// readPrintTemplate of bytes in memory.
PrintTemplate* readPrintTemplateBytes(const unsigned char* bytes, size_t size, const char* title);

// Whether the open file (read from its start) is a print template: codes 0, 1, 2, 49
// and 50 seen before any other code; a wrong magic number or a version above 3 is not.
// Fills the game-system buffer and a new FileInfo when asked. Shows nothing.
bool readPrintTemplateHeader(HANDLE file, char* gameSystem, int capacity, FileInfo** info);

// The file's bytes for the template; the pages in order, then the current page set
// back. Laid-out text objects are never written.
std::string printTemplateBytes(PrintTemplate* tmpl);
// Writes them to the open file: 0, or -1 after "Error writing print template %s".
int writePrintTemplate(PrintTemplate* tmpl, HANDLE file);

// Save (and Save As when `askName` or the template is untitled): writes a temporary
// file beside the target and replaces the target with it, keeping the old file when
// that fails. 1 saved (path, title stored; modified and untitled cleared), 0 not
// saved (the template unchanged and still marked modified).
int savePrintTemplate(HWND owner, PrintTemplate* tmpl, bool askName);

// Reads the template at `path` (title its file name part) and sets title and path.
PrintTemplate* loadPrintTemplateFile(const char* path);
