/*
 * Runs the block and subroutine commands of a filter by moving the read position in the filter
 * text. A loop saves the position after its opening line and goes back to it for each pass, while
 * skipBlock reads past a block that is not to run. Body lines go to runFilterLine, which leads
 * back here for nested blocks, so each command has to consume its own closing line. Subroutines
 * are jumps: @sub records a position, @call saves where to return and jumps, @endsub jumps back.
 * The current item, option and scopes are shared through filterRun.
 */
#include "windows/printing/filterblocks.h"

#include <cstring>
#include <map>
#include <vector>

#include "items/attrlookup.h"
#include "items/itemcompare.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemfind.h"
#include "model/keywords.h"
#include "model/sheet.h"
#include "script/debughooks.h"
#include "script/scriptrun.h"
#include "services/messages.h"
#include "services/stackguard.h"
#include "services/strutil.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/filterrun.h"
#include "windows/printing/sheetlookup.h"

namespace {

// Separators and a list name taken from a variable are cut to these lengths without a message. An
// argument over kMaxArgument ends the run with an error instead.
constexpr size_t kMaxSeparator = 127;
constexpr size_t kMaxOptionsSeparator = 63;
constexpr size_t kMaxListVariable = 32;
constexpr size_t kMaxArgument = 9999;

struct FilterSub {
    std::string name;
    std::vector<std::string> parameters;
    // The position just after the @sub line, where a call continues reading.
    FilterPosition body;
    // The statement counter at the definition, handed to the debugger when a call opens a frame.
    int statement = 0;
};

struct FilterCallFrame {
    // Points into filterSubs. Map entries stay in place when others are added, and a defined name
    // is refused a second time, so the pointer holds until clearFilterSubs.
    const FilterSub* sub;
    FilterPosition returnTo;
    bool debuggerFrame;
};

// Keyed by the lowered name, so "@sub Total" and "@call TOTAL" meet at "total". A name enters only
// once its @endsub has been found.
std::map<std::string, FilterSub> filterSubs;
std::vector<FilterCallFrame> callStack;

std::string lowered(std::string text)
{
    for (char& c : text)
        c = (char)tolower((unsigned char)c);
    return text;
}

std::string trimmed(std::string text)
{
    trimString(text);
    return text;
}

bool sameWord(const std::string& a, const char* b) { return compareKeywordNames(a.c_str(), b) == 0; }

bool isCommandLine(const std::string& line)
{
    size_t p = line.find_first_not_of(" \t");
    return p != std::string::npos && line[p] == '@';
}

// Whether the line begins, after blanks, with the text (any case): the loose test by
// which foreach and options find their ends.
bool beginsWith(const std::string& line, const char* prefix)
{
    // Only the line is folded to lower case, so the prefix has to be given in lower case. Since
    // only the start is compared, "@endfor" also accepts "@EndForEach".
    const char* p = line.c_str();
    while (*p == ' ' || *p == '\t')
        p++;
    // Every pass of a loop asks this of a line, so it compares without the locale.
    for (; *prefix; p++, prefix++)
        if ((*p >= 'A' && *p <= 'Z' ? *p + 32 : *p) != *prefix)
            return false;
    return true;
}

// The rest of a command line after its word, blanks skipped, line end dropped.
std::string argumentsAfterWord(const std::string& line)
{
    // For "  @elseif (x > 1)" the '@' is at 2, the word ends before the blank, and "(x > 1)" is
    // returned. A line without '@' gives an empty string.
    size_t p = line.find('@');
    p = p == std::string::npos ? line.size() : p + 1;
    while (p < line.size() && (isalnum((unsigned char)line[p]) || line[p] == '_'))
        p++;
    std::string rest = line.substr(p);
    size_t end = rest.find_first_of("\r\n");
    if (end != std::string::npos)
        rest.resize(end);
    return trimmed(rest);
}

void traceLine() { traceScriptLine(filterRun.sourceName.c_str(), filterRun.statementCounter); }

// Runs a block's body lines up to the line `closing` accepts: 1 there, 0 when a line
// fails or the text ends first (after the message `missing`).
template <typename Closing>
int runBody(Closing closing, const char* missing)
{
    std::string line;
    for (;;) {
        // A negative result is a failed read and ends the run with no message from here; zero is
        // the end of the text, which means the closing line is missing.
        int got = readFilterLine(line);
        if (got < 0)
            return 0;
        if (got == 0) {
            reportFilterError("%s", missing);
            return 0;
        }
        // The closing test comes before runFilterLine, so the closing line is consumed here and
        // not run as a command. Closing lines of nested blocks do not reach this test, because the
        // nested command has already read them.
        if (closing(line)) {
            traceLine();
            return 1;
        }
        if (!runFilterLine(line))
            return 0;
    }
}

// Matches a closing word to the word that opened the block. Any opening word not tested here falls
// through to endoptions, so a new block command needs a branch here as well as a place in
// isBlockCommand.
bool isClosing(const std::string& opening, const std::string& word)
{
    if (sameWord(opening, "if"))
        return sameWord(word, "end") || sameWord(word, "endif");
    if (sameWord(opening, "for"))
        return sameWord(word, "endfor");
    if (sameWord(opening, "foreach"))
        return sameWord(word, "endfor") || sameWord(word, "endforeach");
    if (sameWord(opening, "while"))
        return sameWord(word, "endwhile");
    return sameWord(word, "endoptions");
}

// The loop of while and for: runs the body from `start` while the condition holds.
int runLoop(const std::string& condition, const std::string& step, const char* badCondition, const char* closing,
            const char* missing, const char* opening)
{
    // start is the first line of the body, end the line after the closing command. end is saved
    // only after a completed pass, which tells a finished loop from one whose body has not run
    // yet.
    FilterPosition start, end;
    saveFilterPosition(start);
    for (;;) {
        // Tested before each pass, so the user can stop a loop whose condition stays true.
        if (filterCancelled())
            return 0;
        bool truth = false;
        if (!evaluateFilterCondition(condition, &truth)) {
            reportFilterError("%s", badCondition);
            return 0;
        }
        if (!truth) {
            if (end.set) {
                restoreFilterPosition(end);
                return 1;
            }
            // The condition was false at the first test, so the reader still stands at the start
            // of the body and the block has to be read past.
            return skipBlock(opening);
        }
        restoreFilterPosition(start);
        if (!runBody([&](const std::string& line) { return sameWord(filterCommandWord(line), closing); }, missing))
            return 0;
        // Saved before the step and the next test. With i = 0; i < 2; i = i + 1 the body runs for
        // 0 and 1, the step makes i 2, the test fails and reading goes on from end.
        saveFilterPosition(end);
        if (!step.empty() && !runFilterAssign(step))
            return 0;
    }
}

// The item walk of foreach: each item runs the body, then its children.
int walkItems(Item* first, const std::string& separator, const FilterPosition& start)
{
    // The item, the lookup and the table's item context are saved per level of the recursion, so
    // after a sublist's children the outer walk has its own state back.
    Item* previousItem = filterRun.currentItem;
    Item* previousLookup = nullptr;
    OptionLeaf* previousOption = nullptr;
    SymbolTable* table = filterRun.sheet ? filterRun.sheet->symbols : nullptr;
    Item* previousContext = table ? table->itemContext : nullptr;
    int ok = 1;
    for (Item* item = first; item && ok; item = item->next) {
        filterRun.currentItem = item;
        // Only the first call asks for the previous lookup. Asking again for a later item would
        // replace the saved values with an item of this same walk.
        if (item == first)
            setLookupItem(item, nullptr, &previousLookup, &previousOption);
        else
            setLookupItem(item, nullptr);
        if (table)
            table->itemContext = item;
        restoreFilterPosition(start);
        int before = currentOutputLength();
        ok = runBody([](const std::string& line) { return beginsWith(line, "@endfor"); }, "Never found @endforeach");
        if (!ok)
            break;
        // The index runs on through nested sublists because the recursion shares it. With a total
        // of 3 the separator may follow index 0 and 1 but not 2. An item whose body printed
        // nothing gets none.
        if (filterRun.itemIndex < filterRun.itemTotal - 1 && currentOutputLength() > before &&
            !outputTranslated(separator.data(), separator.size()))
            ok = 0;
        filterRun.itemIndex++;
        // Children follow the sublist's own body. Their walk starts from the same position and
        // also ends just past the closing line, so the caller finds the reader in the same place
        // either way.
        if (ok && item->kind == ITEM_SUBLIST && item->firstChild)
            ok = walkItems(item->firstChild, separator, start);
    }
    // Reached after a failure too, since the loop is left by break and not by return.
    filterRun.currentItem = previousItem;
    if (first)
        setLookupItem(previousLookup, previousOption);
    if (table)
        table->itemContext = previousContext;
    return ok;
}

// The options `options` prints, in order: the item's own, then those each ancestor
// passes on while inherited options print.
void printableOptions(Item* item, std::vector<OptionLeaf*>& options)
{
    options.clear();
    for (Item* holder = item; holder; holder = holder->parent) {
        // The climb stops at the first ancestor that does not pass its options on, so nothing
        // above it is reached even if its flag is set. The item's own options need neither the
        // setting nor the flag.
        if (holder != item && (!filterRun.printInheritedOptions || !(holder->flags1 & ITEM_INHERITOPTS)))
            break;
        for (OptionLeaf* o = holder->options; o; o = o->next) {
            if ((o->flags & OPT_NOPRINT) || (o->value && strncmp(o->value, "?+0", 3) == 0))
                continue;
            // OPT_NOINHERIT hides an option only from the items below its holder; the holder
            // itself still prints it.
            if (holder != item && (o->flags & OPT_NOINHERIT))
                continue;
            options.push_back(o);
        }
    }
}

}   // namespace

bool isBlockCommand(const std::string& word)
{
    return sameWord(word, "for") || sameWord(word, "foreach") || sameWord(word, "if") || sameWord(word, "options") ||
           sameWord(word, "while");
}

int skipBlock(const std::string& word)
{
    if (!isBlockCommand(word))
        return 1;
    NestingScope nesting;
    // Each nested block costs one recursion, so the stack is checked once the nesting is deep and
    // the run ends with a message.
    if (nesting.deepEnoughToCheck() && stackSpaceLow()) {
        reportFilterError("Filter blocks or subroutine calls nested too deeply.");
        return 0;
    }
    // Taken before any line of the body is read, so the message points near the opening command
    // and not at the end of the text.
    int startLine = filterRun.lineNumber;
    std::string line;
    for (;;) {
        int got = readFilterLine(line);
        if (got < 0)
            return 0;
        if (got == 0) {
            showMessageBox(GetActiveWindow(), "Filter Processing Error", MB_OK | MB_ICONWARNING,
                           "Could not find closing command for @%s, starting around line %d.", word.c_str(), startLine);
            return 0;
        }
        if (!isCommandLine(line))
            continue;
        std::string inner = filterCommandWord(line);
        if (isClosing(word, inner))
            return 1;
        // An inner block is skipped whole, so its closing word cannot end the outer one: in an if
        // that holds another if, the first @endif belongs to the inner.
        if (isBlockCommand(inner) && !skipBlock(inner))
            return 0;
    }
}

int runIfCommand(const std::string& condition)
{
    bool running = false;
    if (!evaluateFilterCondition(condition, &running)) {
        reportFilterError("Bad if conditional in filter: %s", condition.c_str());
        return 0;
    }
    // taken remembers that some branch has already run, while running says whether the current one
    // does. Once taken is true no later elseif is evaluated and no later else runs.
    bool taken = running;
    std::string line;
    for (;;) {
        int got = readFilterLine(line);
        // The end of the text closes an open if without a message and counts as success; a failed
        // read gives 0.
        if (got <= 0)
            return got == 0;
        // Text lines of a branch that does not run are dropped. Command lines are still looked at,
        // because they may switch the branch or open a block that has to be skipped as a whole.
        if (!isCommandLine(line)) {
            if (running && !runFilterLine(line))
                return 0;
            continue;
        }
        std::string word = filterCommandWord(line);
        if (sameWord(word, "end") || sameWord(word, "endif")) {
            traceLine();
            return 1;
        }
        if (sameWord(word, "elseif")) {
            traceLine();
            if (running) {
                running = false;
            } else if (!taken) {
                std::string next = argumentsAfterWord(line);
                bool truth = false;
                if (!evaluateFilterCondition(next, &truth)) {
                    reportFilterError("Bad if conditional in elseif: %s", next.c_str());
                    return 0;
                }
                // With a false if, a true elseif and an else, this sets both flags; the else then
                // finds running true and turns it off, so just the middle branch prints.
                running = taken = truth;
            }
        } else if (sameWord(word, "else")) {
            traceLine();
            if (running)
                running = false;
            else if (!taken)
                running = taken = true;
        } else if (running) {
            if (!runFilterLine(line))
                return 0;
        } else if (!skipBlock(word)) {
            return 0;
        }
    }
}

int runWhileCommand(const std::string& condition)
{
    return runLoop(condition, "", "Bad while conditional in filter", "endwhile", "Missing endwhile", "while");
}

int runForCommand(const std::string& args)
{
    std::string text = args;
    size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos)
        text.resize(end);
    text = trimmed(text);
    if (text.empty()) {
        reportFilterError("Empty @for");
        return 0;
    }
    std::string original = text;
    if (text.front() == '(')
        text.erase(0, 1);
    if (!text.empty() && text.back() == ')')
        text.pop_back();
    // For "i = 0; i < 3; i = i + 1" the semicolons are at 5 and 12, which gives "i = 0", "i < 3"
    // and "i = i + 1" after trimming. The first and last part may be empty and are then not run.
    size_t first = text.find(';');
    size_t second = first == std::string::npos ? first : text.find(';', first + 1);
    if (second == std::string::npos) {
        reportFilterError("Missing semicolon in for: %s", original.c_str());
        return 0;
    }
    std::string initial = trimmed(text.substr(0, first));
    std::string condition = trimmed(text.substr(first + 1, second - first - 1));
    std::string step = trimmed(text.substr(second + 1));
    if (!initial.empty() && !runFilterAssign(initial))
        return 0;
    return runLoop(condition, step, "Bad for conditional in filter", "endfor", "Missing @endfor", "for");
}

int runForeachCommand(const std::string& args)
{
    size_t close = args.find(')');
    if (close == std::string::npos) {
        reportFilterError("List missing ')'");
        return 0;
    }
    size_t comma = args.find(',');
    std::string name, separator;
    // "Skills,; )" has its comma at 6 and the bracket at 9, so the name is "Skills" and the
    // separator "; ". The separator is not trimmed, since its blanks are printed. A comma after
    // the bracket does not count.
    if (comma != std::string::npos && comma < close) {
        name = args.substr(0, comma);
        separator = args.substr(comma + 1, close - comma - 1);
        if (separator.empty()) {
            reportFilterError("No delimiter found");
            return 0;
        }
        if (separator.size() > kMaxSeparator)
            separator.resize(kMaxSeparator);
    } else {
        name = args.substr(0, close);
    }
    name = trimmed(name);
    if (name.size() > 3 && name.front() == '%' && name.back() == '%') {
        std::string variable = name.substr(1, name.size() - 2);
        // A name between percent signs is looked up as a filter variable first and then among the
        // sheet's symbols. Unless a string variable is found, the name stays as written, signs
        // included.
        Variable* v = findFilterVariable(variable.c_str());
        if (!v && filterRun.sheet)
            v = findVariable(filterRun.sheet->symbols, variable.c_str());
        if (v && v->kind == VAR_SCALAR && v->value.type == EXPR_STRING && v->value.text) {
            name = v->value.text;
            if (name.size() > kMaxListVariable)
                name.resize(kMaxListVariable);
        }
    }
    Sheet* sheet = filterRun.sheet;
    Item* items = nullptr;
    // A leading '*' names a data list, anything else a list window of the sheet. In blank sheet
    // mode a list window is not looked up, so items stays null and the body is skipped below.
    if (!name.empty() && name[0] == '*') {
        Category* category = findSheetCategory(sheet, name.c_str() + 1);
        if (!category) {
            reportFilterError("Can't find data list %s", name.c_str() + 1);
            return 0;
        }
        items = category->items;
    } else if (!blankSheetMode()) {
        SheetList* list = findSheetList(sheet, name.c_str());
        if (!list) {
            reportFilterError("Can't find list window %s", name.c_str());
            return 0;
        }
        items = list->items;
    }
    // Only the outermost foreach pushes the item lookup; inner ones use it with their own items.
    // The error returns all come before this point and none follow, so push and pop stay paired.
    bool outermost = filterRun.foreachDepth == 0;
    if (outermost && sheet)
        pushItemLookup(sheet, sheet->symbols);
    FilterPosition start;
    saveFilterPosition(start);
    int ok;
    if (!items) {
        ok = skipBlock("foreach");
        if (ok)
            traceLine();
    } else {
        // A nested foreach counts its own items from 0, so the outer index and total have to come
        // back afterwards or the outer separators would go wrong.
        int savedIndex = filterRun.itemIndex, savedTotal = filterRun.itemTotal;
        filterRun.itemIndex = 0;
        filterRun.itemTotal = countMatchingItems(items, nullptr, nullptr, 0, 0);
        filterRun.foreachDepth++;
        ok = walkItems(items, separator, start);
        filterRun.foreachDepth--;
        filterRun.itemIndex = savedIndex;
        filterRun.itemTotal = savedTotal;
    }
    if (outermost && sheet)
        popItemLookup();
    return ok;
}

int runOptionsCommand(const std::string& rest)
{
    Item* item = filterRun.currentItem;
    if (!item) {
        reportFilterError("Cannot use @options outside @foreach");
        return 0;
    }
    if (filterRun.inOptions) {
        reportFilterError("Cannot nest @options");
        return 0;
    }
    std::string separator;
    // For "(, )" the bracket closes at 3 and the text from 1 is the separator ", ". The opening
    // bracket may be missing, the closing one may not.
    if (!rest.empty() && rest[0] != '\r' && rest[0] != '\n') {
        size_t close = rest.find(')');
        if (close == std::string::npos) {
            reportFilterError("@options missing ')'");
            return 0;
        }
        size_t open = rest[0] == '(' ? 1 : 0;
        separator = rest.substr(open, close - open);
        if (separator.size() > kMaxOptionsSeparator)
            separator.resize(kMaxOptionsSeparator);
    }
    // Options blocks never nest, so one list serves every item.
    static std::vector<OptionLeaf*> options;
    options.clear();
    if (!blankSheetMode())
        printableOptions(item, options);
    // Blank sheet mode also ends here, because no options were collected for it.
    if (options.empty())
        return skipBlock("options");
    FilterPosition start;
    saveFilterPosition(start);
    // From here on there is no early return: a failure only ends the loop, so inOptions, the
    // current option and the text context are put back in either case.
    OptionLeaf* previous = filterRun.currentOption;
    filterRun.inOptions = true;
    int ok = 1;
    for (size_t i = 0; i < options.size() && ok; i++) {
        filterRun.currentOption = options[i];
        setLookupItem(item, options[i]);
        setItemTextContext(options[i], filterRun.useAliases);
        restoreFilterPosition(start);
        int before = currentOutputLength();
        // Running off the end is a filter error like any other block's.
        ok = runBody([](const std::string& line) { return beginsWith(line, "@endoptions"); },
                     "Never found @endoptions");
        // Written between options only, and not after one whose body printed nothing.
        if (ok && i + 1 < options.size() && currentOutputLength() > before &&
            !outputTranslated(separator.data(), separator.size()))
            ok = 0;
    }
    filterRun.inOptions = false;
    filterRun.currentOption = previous;
    setItemTextContext(previous, filterRun.useAliases);
    setLookupItem(item, nullptr);
    return ok;
}

int runSubCommand(const std::string& args)
{
    std::string text = trimmed(args);
    size_t open = text.find('(');
    // Without a bracket, open is npos and the whole text is the name.
    std::string name = trimmed(text.substr(0, open));
    if (name.empty()) {
        reportFilterError("Empty subroutine name found.");
        return 0;
    }
    // A subroutine may not take the name of a filter command.
    if (isFilterCommandName(name)) {
        reportFilterError("The name %s cannot be used for a subroutine.", name.c_str());
        return 0;
    }
    if (filterSubs.count(lowered(name))) {
        reportFilterError("Filter Subroutine %s is already defined.", name.c_str());
        return 0;
    }
    FilterSub sub;
    sub.name = name;
    if (open != std::string::npos) {
        size_t close = text.find(')', open);
        if (close == std::string::npos) {
            reportFilterError("Missing ')' in @sub definition for %s", name.c_str());
            return 0;
        }
        std::string list = text.substr(open + 1, close - open - 1);
        if (!trimmed(list).empty()) {
            for (size_t start = 0;;) {
                size_t comma = list.find(',', start);
                // For "a, b" the comma at 1 gives "a", the search goes on from 2, and the rest
                // without a comma gives "b". Empty brackets are no error and mean no parameters,
                // but an empty name between commas is refused.
                std::string parameter = trimmed(
                    list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                if (parameter.empty()) {
                    reportFilterError("Empty argument names not allowed in @sub definition: %s", text.c_str());
                    return 0;
                }
                for (const std::string& p : sub.parameters)
                    if (sameWord(p, parameter.c_str())) {
                        reportFilterError("Duplicate argument name %s on subroutine %s", parameter.c_str(),
                                          name.c_str());
                        return 0;
                    }
                sub.parameters.push_back(parameter);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        }
    }
    // Saved before the body is read past. Defining a subroutine prints nothing; its lines run only
    // when a call comes back to this position.
    saveFilterPosition(sub.body);
    sub.statement = filterRun.statementCounter;
    std::string line;
    for (;;) {
        int got = readFilterLine(line);
        if (got < 0)
            return 0;
        if (got == 0) {
            reportFilterError("Missing endsub for %s", name.c_str());
            return 0;
        }
        std::string word = filterCommandWord(line);
        if (sameWord(word, "endsub"))
            break;
        // Definitions cannot nest, so a second @sub shows that the @endsub of this one is missing.
        if (sameWord(word, "sub")) {
            reportFilterError("@sub found before @endsub in %s. Probably missing @endsub for %s.", name.c_str(),
                              name.c_str());
            return 0;
        }
    }
    filterSubs[lowered(name)] = sub;
    return 1;
}

int runCallCommand(const std::string& args)
{
    std::string text = trimmed(args);
    size_t open = text.find('(');
    std::string name = trimmed(text.substr(0, open));
    // The lookup happens when the call runs, so the reader has to have passed the definition
    // first.
    auto found = filterSubs.find(lowered(name));
    if (found == filterSubs.end()) {
        reportFilterError("Filter subroutine %s is not defined.", name.c_str());
        return 0;
    }
    const FilterSub& sub = found->second;
    // Every open call is compared, not just the last, so A calling B calling A is refused as well
    // as A calling itself.
    for (const FilterCallFrame& frame : callStack)
        if (frame.sub == &sub) {
            reportFilterError("Subroutine %s called recursively.", sub.name.c_str());
            return 0;
        }
    Sheet* sheet = filterRun.sheet;
    SymbolTable* table = sheet ? sheet->symbols : nullptr;
    SymbolTable* scope = newSymbolTable();
    if (!scope) {
        showOutOfMemory();
        return 0;
    }
    scope->owner = sheet;
    // Frees the new table on each error return below, until the call is certain to go ahead.
    struct ScopeGuard {
        SymbolTable* scope;
        ~ScopeGuard() { freeSymbolTable(scope); }
    } guard{scope};

    if (open != std::string::npos) {
        size_t count = 0;
        const char* p = text.c_str() + open + 1;
        bool done = false;
        while (!done) {
            std::string argument;
            int depth = 0;
            char quote = 0;
            for (;; p++) {
                if (!*p) {
                    showMessage("Missing ) in subroutine call.");
                    return 0;
                }
                // Commas and brackets inside quotes or inner brackets belong to the argument:
                // (max(1, 2), "a,b") gives max(1, 2) and "a,b". Inside quotes nothing but the same
                // quote mark is looked at.
                if (quote) {
                    if (*p == quote)
                        quote = 0;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p == '(') {
                    depth++;
                } else if (*p == ')' && depth > 0) {
                    depth--;
                } else if ((*p == ',' || *p == ')') && depth == 0) {
                    done = *p == ')';
                    p++;
                    break;
                }
                argument += *p;
            }
            argument = trimmed(argument);
            // Tells "()" from an empty argument: nothing was read and the list is already closed,
            // so the call passes no arguments.
            if (argument.empty() && done && count == 0)
                break;
            count++;
            if (argument.size() > kMaxArgument) {
                reportScriptError("Argument %d is too long.", (int)count);
                return 0;
            }
            if (count > sub.parameters.size()) {
                reportFilterError("Too many parameters found for %s.", sub.name.c_str());
                return 0;
            }
            // Evaluated with the sheet's symbols, and with the current item when there is one. The
            // new scope is not pushed until all arguments are done.
            ExprValue value{};
            int r = filterRun.currentItem
                        ? parseItemExp(table, filterRun.currentItem, nullptr, argument.c_str(), &value)
                        : parseExp(table, argument.c_str(), &value);
            if (r != 0) {
                reportFilterError("Error in argument expression: %s", argument.c_str());
                return 0;
            }
            const std::string& parameter = sub.parameters[count - 1];
            // The parameter is first defined as "0" and then given the evaluated value. The value
            // is released here on both paths, after it has been set or when the definition fails.
            Variable* v = defineVariable(scope, parameter.c_str(), "0", nullptr, nullptr, nullptr);
            if (!v) {
                freeValue(value);
                if (lastExprError == -2)
                    reportFilterError("Subroutine parameter %s already defined.", parameter.c_str());
                else
                    reportFilterError("Unable to define %s for subroutine %s", parameter.c_str(), sub.name.c_str());
                return 0;
            }
            int set = setVariableValue(scope, v, value);
            freeValue(value);
            if (set != 0) {
                reportFilterError("Unable to define %s for subroutine %s", parameter.c_str(), sub.name.c_str());
                return 0;
            }
        }
        if (count < sub.parameters.size()) {
            reportFilterError("Incorrect number of parameters in call to %s.", sub.name.c_str());
            return 0;
        }
    }
    FilterCallFrame frame{&sub, {}, false};
    // The reader stands after the @call line, which is where @endsub has to return.
    saveFilterPosition(frame.returnTo);
    // The caller's scope has to be read before the push, since afterwards the top of the stack is
    // the new scope.
    SymbolTable* caller = filterRun.scopes.empty() ? nullptr : filterRun.scopes.back();
    // The table now goes to the scope stack, so the guard has to let go of it.
    guard.scope = nullptr;
    pushFilterScope(scope);
    frame.debuggerFrame = pushDebugFrame(sub.name.c_str(), filterRun.sourceName.c_str(), sub.statement, caller, scope,
                                         sheet, sheet) != 0;
    callStack.push_back(frame);
    // Only moves the reader. The body is then run line by line by whichever loop was running the
    // @call line, until runEndsubCommand moves it back.
    restoreFilterPosition(sub.body);
    return 1;
}

int runEndsubCommand(const std::string& name)
{
    if (callStack.empty()) {
        reportFilterError("@endsub encountered outside subroutine definition.");
        return 0;
    }
    // The frame is copied because it leaves the stack before its fields are used. Frame, scope and
    // debugger frame are taken down before the name is checked, so a wrong name does not leave the
    // call open.
    FilterCallFrame frame = callStack.back();
    callStack.pop_back();
    popFilterScope();
    // With the scope already popped, the top of the stack is the caller's again, which is what the
    // debugger is given.
    if (frame.debuggerFrame)
        popDebugFrame(filterRun.scopes.empty() ? nullptr : filterRun.scopes.back());
    // The name on @endsub is optional and is checked only when given.
    if (!name.empty() && !sameWord(name, frame.sub->name.c_str())) {
        reportFilterError("The name on @endsub (%s) does not match the current subroutine (%s)", name.c_str(),
                          frame.sub->name.c_str());
        return 0;
    }
    restoreFilterPosition(frame.returnTo);
    return 1;
}

void clearFilterSubs()
{
    // Open calls go first because their frames point into filterSubs. They can remain when a run
    // ends inside a subroutine.
    while (!callStack.empty()) {
        if (callStack.back().debuggerFrame)
            popDebugFrame(nullptr);
        callStack.pop_back();
    }
    filterSubs.clear();
}
