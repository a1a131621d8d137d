// Finding a text in a macro data sheet's elements in document order (a folder before its
// children, the first element after the last), cell by cell, and replacing it: the
// engine of the tabbed editor's Search Again and Find dialog. Every test is matchText
// and every replacement replaceText (lang/textmatch.h); a regular expression is compiled
// once per search.
#pragma once
#include <string>

class MacroDataSheet;
class MdsElement;
class Regex;

// What was last searched for: one for the program, so that a Find in one editor window
// sets what Search Again does in another.
struct MdsSearch {
    std::string findText;
    std::string replaceText;
    bool macroMode = false;   // only calls of macroName, only the start column
    bool ignoreCase = false;
    bool regularExpression = false;
    std::string macroName;
    int startColumn = 0;   // where the next search starts
    int foundColumn = 0;   // of the last match
};
extern MdsSearch mdsSearch;

// The element after `element` in document order, the first one after the last; null
// in an empty document.
MdsElement* nextInDocument(MacroDataSheet& dataSheet, MdsElement* element);

// Whether the element holds the text: exact tests only the column (a macro call's name
// at 0, argument column - 1 above), else the column and the later ones. `found` is the
// matching column. `compiled` is the search's regular expression, or null for plain text.
bool findMatch(MdsElement* element, const std::string& text, int column, bool exact, int& found, bool ignoreCase,
               Regex* compiled);

// Replaces every match in the element's text at the column (a folder's name, a macro
// call's name at 0 or argument column - 1, a line's text, an option's name and value);
// the number of replacements, 0 when the expression does not compile. A name is never
// made empty. `compiled` is the search's regular expression when it has one compiled.
int replaceMatches(MacroDataSheet& dataSheet, MdsElement* element, const std::string& text,
                   const std::string& replacement, int column, bool ignoreCase, bool regularExpression,
                   Regex* compiled = nullptr);

// The next element after the start (or from it, when `included`) holding the search's
// text, walking on until the stop element comes round again; its column goes to
// search.foundColumn. In macro mode only calls of search.macroName are tested, at
// search.startColumn alone. Null when none holds it; `error` tells that the regular
// expression did not compile (it was reported).
MdsElement* findNext(MacroDataSheet& dataSheet, MdsSearch& search, MdsElement* start, int column, bool included,
                     MdsElement* stop, int stopColumn, bool& error);

// Replace All: one pass in document order from the start element's column round to the
// cells before it, each matching cell replaced once, so a replacement that matches again
// is never visited twice; a start no longer in the document ends the pass after one
// round. `changed` is called for each element replaced in. The total number of
// replacements; `error` as for findNext.
template <class Changed>
int replaceAll(MacroDataSheet& dataSheet, const MdsSearch& search, MdsElement* start, int column, bool& error,
               Changed changed);
int replaceAllIn(MacroDataSheet& dataSheet, const MdsSearch& search, MdsElement* start, int column, bool& error,
                 void (*changed)(void* context, MdsElement* element), void* context);

template <class Changed>
int replaceAll(MacroDataSheet& dataSheet, const MdsSearch& search, MdsElement* start, int column, bool& error,
               Changed changed)
{
    return replaceAllIn(
        dataSheet, search, start, column, error,
        [](void* context, MdsElement* element) { (*static_cast<Changed*>(context))(element); }, &changed);
}
