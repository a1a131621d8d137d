/*
 * Finds and replaces text in the element tree of a macro data sheet, going round it in document
 * order. findNext and replaceAllIn compile the regular expression once, then step a DocumentWalk
 * from element to element and test cells with findMatch; replaceAllIn passes matching cells on to
 * replaceMatches. Columns number the cells: 0 is a name or an element's only text, n is argument n
 * - 1 of a macro call. The walk leads from the last element back to the first, so the loops end on
 * meeting a given element again or on passing the first one too often.
 */
#include "model/mdssearch.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "lang/regex.h"
#include "lang/textmatch.h"
#include "model/macrodatasheet.h"
#include "model/mdselements.h"
#include "model/ownedtext.h"

MdsSearch mdsSearch;

namespace {

// A null subject counts as empty text, as an option's name or value may be a null pointer. Whether
// `compiled` is null also decides between plain and regular expression matching.
bool matches(const std::string& text, const char* subject, bool ignoreCase, Regex* compiled)
{
    int position = 0, length = 0;
    return matchText(text.c_str(), subject ? subject : "", &position, &length, ignoreCase, compiled != nullptr,
                     compiled, nullptr);
}

// The replaced text into `out`; the count of replacements (0 for none or a bad pattern).
int replaceIn(const std::string& subject, const std::string& text, const std::string& replacement, bool ignoreCase,
              bool regularExpression, Regex* compiled, std::string& out)
{
    int count = 0;
    if (!::replaceText(subject.c_str(), text.c_str(), replacement.c_str(), ignoreCase, regularExpression, out, &count,
                       compiled))
        return 0;
    return count;
}

}   // namespace

MdsElement* nextInDocument(MacroDataSheet& dataSheet, MdsElement* element)
{
    if (!element)
        return dataSheet.elements.empty() ? nullptr : dataSheet.elements.front();
    if (element->isFolder()) {
        auto* folder = static_cast<MdsFolder*>(element);
        if (!folder->children.empty())
            return folder->children.front();
    }
    // With no child to enter, the next sibling is wanted, climbing one folder whenever the element
    // is the last of its list. In a tree A(a1, a2), B the step from a2 finds nothing behind it,
    // climbs to A and returns B. An element missing from its parent's list is treated like a last
    // one.
    for (MdsElement* at = element; at;) {
        MdsFolder* parent = at->parent;
        const std::vector<MdsElement*>& siblings = parent ? parent->children : dataSheet.elements;
        for (size_t i = 0; i < siblings.size(); i++)
            if (siblings[i] == at) {
                if (i + 1 < siblings.size())
                    return siblings[i + 1];
                break;
            }
        at = parent;
    }
    return dataSheet.elements.empty() ? nullptr : dataSheet.elements.front();
}

namespace {

// A place in document order that steps on in constant time: the element's position
// among its siblings and those of the folders above it. nextInDocument looks each
// element up among its siblings again, which in a folder of thousands of rows costs
// far more than matching the row.
class DocumentWalk {
public:
    DocumentWalk(MacroDataSheet& dataSheet, MdsElement* element) : dataSheet_(dataSheet) { moveTo(element); }
    MdsElement* element() const { return at_; }
    // To nextInDocument(element()).
    void next();

private:
    // Points at the live list of siblings instead of copying it, so texts may change during a
    // walk, while moving elements about invalidates the path.
    struct Level {
        const std::vector<MdsElement*>* siblings;
        size_t index;
    };
    void moveTo(MdsElement* element);
    bool stillInPlace() const;

    MacroDataSheet& dataSheet_;
    MdsElement* at_ = nullptr;
    std::vector<Level> path_;   // the top level first; empty off the tree
};

void DocumentWalk::moveTo(MdsElement* element)
{
    at_ = element;
    path_.clear();
    for (MdsElement* e = element; e; e = e->parent) {
        const std::vector<MdsElement*>& siblings = e->parent ? e->parent->children : dataSheet_.elements;
        auto found = std::find(siblings.begin(), siblings.end(), e);
        if (found == siblings.end()) {
            // An element missing from the list it should be in leaves the path empty while at_
            // still names it; next() then falls back on nextInDocument.
            path_.clear();
            return;
        }
        path_.push_back({&siblings, (size_t)(found - siblings.begin())});
    }
    // Collected from the element upwards, so it is turned round to make back() the deepest level,
    // the one next() advances first.
    std::reverse(path_.begin(), path_.end());
}

// Whether the tree has not moved under the path (it is not meant to during a walk).
bool DocumentWalk::stillInPlace() const
{
    // Follows the path down through the live lists, ending at the element it leads to, which must
    // be at_. The cost grows with the depth of nesting, not with the number of siblings.
    MdsElement* above = nullptr;
    for (const Level& level : path_) {
        const std::vector<MdsElement*>& siblings = above ? static_cast<MdsFolder*>(above)->children
                                                         : dataSheet_.elements;
        // The stored list pointer is only compared here, not followed, so a list that no longer
        // exists is noticed without being read.
        if (level.siblings != &siblings || level.index >= siblings.size())
            return false;
        above = siblings[level.index];
    }
    return above == at_;
}

void DocumentWalk::next()
{
    if (path_.empty() || !stillInPlace()) {
        // Off the tree (or moved): nextInDocument knows where such an element leads.
        moveTo(nextInDocument(dataSheet_, at_));
        return;
    }
    if (at_->isFolder()) {
        const std::vector<MdsElement*>& children = static_cast<MdsFolder*>(at_)->children;
        if (!children.empty()) {
            path_.push_back({&children, 0});
            at_ = children.front();
            return;
        }
    }
    // Advances the deepest level that still has a sibling and drops the exhausted ones. With
    // indexes 0 and 1 in a folder of two, the inner level is popped and the outer index becomes 1.
    while (!path_.empty()) {
        Level& level = path_.back();
        if (level.index + 1 < level.siblings->size()) {
            at_ = (*level.siblings)[++level.index];
            return;
        }
        path_.pop_back();
    }
    if (dataSheet_.elements.empty()) {
        at_ = nullptr;
        return;
    }
    path_.push_back({&dataSheet_.elements, 0});
    at_ = dataSheet_.elements.front();
}

}   // namespace

bool findMatch(MdsElement* element, const std::string& text, int column, bool exact, int& found, bool ignoreCase,
               Regex* compiled)
{
    switch (element->kind) {
    case kMdsCategory:
    case kMdsSublist:
        // A folder has a single cell, so the column asked for does not matter.
        found = 0;
        return matches(text, static_cast<MdsFolder*>(element)->name.c_str(), ignoreCase, compiled);
    case kMdsMacroCall: {
        auto* call = static_cast<MdsMacroCall*>(element);
        if (exact) {
            if (column <= 0) {
                found = 0;
                return matches(text, call->name.c_str(), ignoreCase, compiled);
            }
            // A column beyond the arguments is simply no match: with two arguments, columns 1 and
            // 2 are tested and 3 gives false.
            found = column;
            return (size_t)column <= call->arguments.size() &&
                   matches(text, call->arguments[(size_t)column - 1].c_str(), ignoreCase, compiled);
        }
        if (column < 1 && matches(text, call->name.c_str(), ignoreCase, compiled)) {
            found = 0;
            return true;
        }
        // Argument i is column i + 1. A search from column 3 starts at arguments[2], and a hit
        // there reports 3 again; from column 0 the name has just been tested, so the arguments
        // start at the first.
        for (size_t i = column < 1 ? 0 : (size_t)column - 1; i < call->arguments.size(); i++)
            if (matches(text, call->arguments[i].c_str(), ignoreCase, compiled)) {
                found = (int)i + 1;
                return true;
            }
        return false;
    }
    case kMdsTextLine:
    case kMdsComment:
        found = 0;
        return matches(text, static_cast<MdsTextLine*>(element)->text.c_str(), ignoreCase, compiled);
    case kMdsOption: {
        auto* option = static_cast<MdsOption*>(element);
        found = 0;
        int position = 0, length = 0;
        // The word Option counts as part of the row and is compared as plain text without regard
        // to case, whatever the search's settings. replaceMatches works on the name and value
        // alone, so a match on this word by itself replaces nothing.
        return matchText(text.c_str(), "Option", &position, &length, true, false, nullptr, nullptr) ||
               matches(text, option->option.name, ignoreCase, compiled) ||
               matches(text, option->option.value, ignoreCase, compiled);
    }
    default: return false;
    }
}

int replaceMatches(MacroDataSheet& dataSheet, MdsElement* element, const std::string& text,
                   const std::string& replacement, int column, bool ignoreCase, bool regularExpression, Regex* compiled)
{
    std::string out;
    switch (element->kind) {
    case kMdsCategory:
    case kMdsSublist: {
        auto* folder = static_cast<MdsFolder*>(element);
        int count = replaceIn(folder->name, text, replacement, ignoreCase, regularExpression, compiled, out);
        // A result that would leave the name empty is dropped and reported as no replacement;
        // arguments and lines have no such limit.
        if (count == 0 || out.empty())
            return 0;
        folder->name = out;
        return count;
    }
    case kMdsMacroCall: {
        auto* call = static_cast<MdsMacroCall*>(element);
        if (column >= 1) {
            if ((size_t)column > call->arguments.size())
                return 0;
            std::string& argument = call->arguments[(size_t)column - 1];
            int count = replaceIn(argument, text, replacement, ignoreCase, regularExpression, compiled, out);
            if (count)
                argument = out;
            return count;
        }
        int count = replaceIn(call->name, text, replacement, ignoreCase, regularExpression, compiled, out);
        if (count == 0 || out.empty())
            return 0;
        // The name is cut to the length a macro name may have, then linked again because the
        // existing link was made for the old name.
        call->name = out.substr(0, (size_t)kMdsMacroNameLength);
        call->linkMacro(&dataSheet);
        return count;
    }
    case kMdsTextLine:
    case kMdsComment: {
        auto* line = static_cast<MdsTextLine*>(element);
        int count = replaceIn(line->text, text, replacement, ignoreCase, regularExpression, compiled, out);
        if (count)
            line->text = out;
        return count;
    }
    case kMdsOption: {
        auto* option = static_cast<MdsOption*>(element);
        int total = 0;
        // Name and value are replaced separately and their counts added: one hit in the name and
        // two in the value return 3.
        for (char** slot : {&option->option.name, &option->option.value}) {
            int count = replaceIn(*slot ? *slot : "", text, replacement, ignoreCase, regularExpression, compiled, out);
            if (count) {
                setOwnedText(*slot, out);
                total += count;
            }
        }
        if (total)
            option->refreshDisplayText();
        return total;
    }
    default: return 0;
    }
}

MdsElement* findNext(MacroDataSheet& dataSheet, MdsSearch& search, MdsElement* start, int column, bool included,
                     MdsElement* stop, int stopColumn, bool& error)
{
    error = false;
    if (dataSheet.elements.empty())
        return nullptr;
    Regex regex;
    Regex* compiled = nullptr;
    if (search.regularExpression) {
        if (!regex.compile(search.findText.c_str())) {
            error = true;
            return nullptr;
        }
        compiled = &regex;
    }
    if (!start)
        start = stop = dataSheet.elements.front();
    int found = 0;
    if (search.macroMode) {
        search.foundColumn = 0;
        int k = search.startColumn;
        DocumentWalk walk(dataSheet, start);
        if (!included)
            walk.next();
        std::string name;
        for (int passes = 0;; walk.next()) {
            MdsElement* at = walk.element();
            if (at == dataSheet.elements.front() && ++passes > 2)
                return nullptr;
            // The macro's name is compared without regard to case even in a case-sensitive search;
            // ignoreCase applies to the cell's text only.
            if (at->getMacroName(name) && lstrcmpiA(name.c_str(), search.macroName.c_str()) == 0 &&
                findMatch(at, search.findText, k, true, found, search.ignoreCase, compiled)) {
                search.foundColumn = k;
                return at;
            }
            if (at == stop)
                return nullptr;
        }
    }
    // A macro call has several cells, so it is visited first even when the start is not included:
    // the columns after the given one are still to be searched.
    bool beginAtStart = included || start->isMacroCall();
    DocumentWalk walk(dataSheet, start);
    if (!beginAtStart)
        walk.next();
    // From column 2 of a call, an included start tests column 2 again, while one not included goes
    // on at column 3.
    int from = start->isMacroCall() ? (included ? column : column + 1) : 0;
    // A stop no longer in the document would never come round: two passes at most.
    int passes = 0;
    for (bool first = true;; first = false, walk.next()) {
        MdsElement* at = walk.element();
        // When the start is also the stop, its first visit must not end the search; only coming
        // round to it again does.
        if (at == stop && !(first && beginAtStart))
            break;
        if (at == dataSheet.elements.front() && ++passes > 2)
            return nullptr;
        if (findMatch(at, search.findText, first ? from : 0, false, found, search.ignoreCase, compiled)) {
            search.foundColumn = found;
            return at;
        }
    }
    // Back at the stop: what lies before its stop column is still unsearched.
    if (stopColumn <= 1 || !stop->isMacroCall())
        return nullptr;
    // The test reports the first matching argument, which counts only if it lies before the stop
    // column: with stopColumn 3, a match in column 1 or 2 is taken and one in 3 is not.
    if (findMatch(stop, search.findText, 1, false, found, search.ignoreCase, compiled) && found > 0 &&
        found < stopColumn) {
        search.foundColumn = found;
        return stop;
    }
    return nullptr;
}

namespace {

// The columns of the element a search visits, in order.
int lastColumn(const MdsElement* element)
{
    // The highest column, not the number of cells: a call with three arguments has columns 0 to 3,
    // any other element just 0.
    return element->isMacroCall() ? (int)static_cast<const MdsMacroCall*>(element)->arguments.size() : 0;
}

}   // namespace

int replaceAllIn(MacroDataSheet& dataSheet, const MdsSearch& search, MdsElement* start, int column, bool& error,
                 void (*changed)(void* context, MdsElement* element), void* context)
{
    error = false;
    if (dataSheet.elements.empty())
        return 0;
    Regex regex;
    Regex* compiled = nullptr;
    if (search.regularExpression) {
        if (!regex.compile(search.findText.c_str())) {
            error = true;
            return 0;
        }
        compiled = &regex;
    }
    if (!start) {
        start = dataSheet.elements.front();
        column = 0;
    }
    int total = 0;
    // Replaces in the columns from `from` to `to` of one element and reports it once through
    // `changed`, however many cells were altered. A range whose end lies before its start does
    // nothing.
    auto visit = [&](MdsElement* element, int from, int to) {
        if (search.macroMode) {
            std::string name;
            if (!element->getMacroName(name) || lstrcmpiA(name.c_str(), search.macroName.c_str()) != 0)
                return;
            // Macro mode overrides the range given, leaving the start column alone.
            from = to = search.startColumn;
        }
        int count = 0;
        for (int c = from; c <= to; c++) {
            int found = 0;
            if (!findMatch(element, search.findText, c, true, found, search.ignoreCase, compiled))
                continue;
            // Can add 0 although the cell matched, as when the result would empty a name; the
            // element is then not reported unless another cell changed.
            count += replaceMatches(dataSheet, element, search.findText, search.replaceText, c, search.ignoreCase,
                                    search.regularExpression, compiled);
        }
        if (count) {
            total += count;
            // Called in the middle of the walk, which steps on from this element afterwards, so
            // the callback must not free it.
            changed(context, element);
        }
    };
    // The start is visited in two parts. For column 3 of a call with five arguments, columns 3 to
    // 5 come now and 1 and 2 after the round.
    visit(start, start->isMacroCall() ? column : 0, lastColumn(start));
    // A start no longer in the document would never come round: one pass at most.
    DocumentWalk walk(dataSheet, start);
    int passes = 0;
    for (walk.next(); walk.element() != start; walk.next()) {
        MdsElement* at = walk.element();
        if (at == dataSheet.elements.front() && ++passes > 1)
            break;
        visit(at, 0, lastColumn(at));
    }
    // In macro mode the first visit already handled the single start column; another would replace
    // in the same cell twice.
    if (start->isMacroCall() && column > 1 && !search.macroMode)
        visit(start, 1, column - 1);
    return total;
}
