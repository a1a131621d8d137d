/*
 * Carries an item's adjustment texts over to the variables and category bonuses of its sheet, and
 * takes them back again. applyAdjustmentText chooses the part of the text to run, nextTerm cuts it
 * into terms and applyTerm carries each one out; a term naming a list and a pattern goes on to
 * addCategoryBonus, which stores the amount on the list and passes it to the items already there.
 * Adds that did not fully succeed leave a record in partialAdjustments, which the matching undo
 * consumes. That record is found by item address, text and x, so it has to be dropped when an item
 * goes away without an undo.
 */
#include "items/adjust.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "items/catpattern.h"
#include "items/itemcost.h"
#include "items/itemlinks.h"
#include "items/itemvalue.h"
#include "items/numtext.h"
#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "resource.h"
#include "services/messages.h"
#include "services/strutil.h"

namespace {

// A text whose add stopped part-way: which of its terms were applied, so that undoing
// it inverts those alone. Kept until the text is undone for the item.
struct PartialAdjustment {
    // The sheet and item pointers serve as keys and are compared, never followed, so a record can
    // outlive what they point to until it is forgotten.
    const Sheet* sheet;
    const Item* item;
    std::string text;
    int x;
    // One entry for each term that was tried, in text order. It is shorter than the list of terms
    // when the add was abandoned early.
    std::vector<char> applied;
};
std::vector<PartialAdjustment> partialAdjustments;

const char* itemName(const Item* item) { return item && item->name ? item->name : ""; }

// The colon belongs to a name so that "Skills:Combat" is read as one. The cast is needed because
// isalnum is undefined for negative char values.
bool isNameChar(char c) { return isalnum((unsigned char)c) || c == '_' || c == ':'; }

// One parsed term.
struct Term {
    std::string name;
    std::string expression;   // operator first
};

// Abandon means that the user has already been told and the rest of the text must not run; End is
// the normal finish.
enum class Parse { Term, End, Abandon };

// Reads the next term of a part from `p` (moved past it). `endChars` end a term.
Parse nextTerm(const char*& p, const char* end, const char* endChars, Item* item, Term& term)
{
    // Separators are skipped together with white space, so "a+1;;b+2" holds two terms and the
    // empty one between them takes no index.
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || strchr(endChars, *p)))
        p++;
    if (p >= end)
        return Parse::End;
    term.name.clear();
    term.expression.clear();
    // Quotes allow characters that isNameChar refuses, such as spaces or a ';' inside the name.
    if (*p == '"') {
        const char* close = (const char*)memchr(p + 1, '"', end - p - 1);
        if (!close) {
            showMessage("Missing \" in adjustment");
            return Parse::Abandon;
        }
        term.name.assign(p + 1, close - p - 1);
        p = close + 1;
    } else {
        const char* start = p;
        while (p < end && isNameChar(*p))
            p++;
        term.name.assign(start, p - start);
    }
    while (p < end && (*p == ' ' || *p == '\t'))
        p++;
    // Reached when the part ends right after the name. A name followed by ';' passes with an empty
    // expression instead, which applyTerm then rejects for want of an operator.
    if (p >= end) {
        showMessageBox(GetActiveWindow(), "Empty Adjustment", MB_ICONWARNING, "Empty adjustments for %s.",
                       itemName(item));
        return Parse::Abandon;
    }
    const char* start = p;
    while (p < end && !strchr(endChars, *p))
        p++;
    term.expression.assign(start, p - start);
    return Parse::Term;
}

enum class Applied { Yes, Skipped, Abandon };

// Skipped lets the following terms run, while Abandon stops the text. Both have shown their
// message by then.
Applied applyTerm(Sheet* sheet, SymbolTable* table, Item* item, const Term& term, bool adding, bool inverted, int x)
{
    std::string expression = term.expression;
    char number[16];
    snprintf(number, sizeof number, "%d", x);
    replaceTokenInString(expression, "x", number);
    replaceTokenInString(expression, "$adding$", adding ? "1" : "0");
    char op = expression.empty() ? 0 : expression[0];
    const char* rhs = expression.c_str() + (op ? 1 : 0);
    while (*rhs == ' ' || *rhs == '\t')
        rhs++;
    const char* name = term.name.c_str();
    Variable* v = table ? findVariable(table, name) : nullptr;
    switch (op) {
    case '*':
    case '/': {
        char applied = op;
        if (inverted)
            applied = op == '*' ? '/' : '*';
        // A variable created here starts at 1, so the factor alone decides its value.
        if (!v)
            v = table ? defineVariable(table, name, "1", nullptr, nullptr, nullptr) : nullptr;
        bool ok = v != nullptr;
        if (ok) {
            // The parentheses keep the operand whole: a value of 10 with the term "*1+2" becomes
            // "10*(1+2)", and undoing a '*' term divides by the same bracketed text.
            std::string live = valueText(v->value) + applied + "(" + rhs + ")";
            ok = setVariableExpression(table, v, live.c_str()) == 0;
        }
        if (!ok) {
            showMessageId(MB_ICONWARNING, IDS_CANT_DEFINE_VARIABLE, name);
            return Applied::Skipped;
        }
        return Applied::Yes;
    }
    case '+':
    case '-': {
        ExprValue result{};
        if (parseItemExp(table, item, item, rhs, &result) != 0) {
            showMessageId(MB_ICONWARNING, IDS_ADJ_EXPRESSION_ERROR, expression.c_str());
            return Applied::Abandon;
        }
        double amount = valueAsDouble(result);
        freeValue(result);
        // The two sign changes are independent: the term "-3" adds -3, and undoing it negates
        // twice and adds 3.
        if (op == '-')
            amount = -amount;
        if (inverted)
            amount = -amount;
        // An existing variable wins even when its name holds a colon; only an unknown name with a
        // colon is taken for a category bonus. The amount is added to the old adjustment, so what
        // other items contributed is kept.
        if (v) {
            double old = 0;
            getVariableAdjustment(v, &old);
            setVariableAdjustment(table, v, old + amount);
            return Applied::Yes;
        }
        if (strchr(name, ':')) {
            addCategoryBonus(sheet, name, amount);
            return Applied::Yes;
        }
        v = table ? defineVariable(table, name, "0", nullptr, nullptr, nullptr) : nullptr;
        if (!v) {
            showMessageId(MB_ICONWARNING, IDS_CANT_DEFINE_VARIABLE, name);
            return Applied::Skipped;
        }
        setVariableAdjustment(table, v, amount);
        return Applied::Yes;
    }
    case '=': {
        // Undoing does not bring back the expression that was replaced, as nothing here keeps it.
        // A variable that does not exist is not created just to be zeroed.
        if (inverted) {
            if (v)
                setVariableValue(table, v, makeIntegerValue(0));
            return Applied::Yes;
        }
        bool ok;
        if (v)
            ok = setVariableExpression(table, v, rhs) == 0;
        else
            ok = table && defineVariable(table, name, rhs, nullptr, nullptr, nullptr) != nullptr;
        if (!ok) {
            showMessageId(MB_ICONWARNING, IDS_CANT_DEFINE_VARIABLE, name);
            return Applied::Skipped;
        }
        return Applied::Yes;
    }
    default: showMessageId(MB_ICONWARNING, IDS_ADJ_LIST_ERROR, itemName(item)); return Applied::Abandon;
    }
}

// Returns the oldest match, so when the same text was partly applied twice, each undo uses up one
// record.
std::vector<PartialAdjustment>::iterator findPartial(const Item* item, const char* text, int x)
{
    for (auto it = partialAdjustments.begin(); it != partialAdjustments.end(); ++it)
        if (it->item == item && it->x == x && it->text == text)
            return it;
    return partialAdjustments.end();
}

}   // namespace

int applyAdjustmentText(Sheet* sheet, Item* item, int adding, const char* text, int x)
{
    if (!text)
        return 0;
    if (!sheet && item)
        sheet = item->sheet;
    SymbolTable* table = sheetSymbolTable(sheet);
    const char* bang = strchr(text, '!');
    const char* textEnd = text + strlen(text);
    const char* start = text;
    const char* end = bang ? bang : textEnd;
    // While adding, the part already ends before the first '!'. The removal part may hold further
    // ones, and there they separate terms just as ';' does.
    const char* endChars = ";";
    bool inverted = false;
    const std::vector<char>* onlyThese = nullptr;
    PartialAdjustment remembered;
    if (!adding) {
        auto partial = findPartial(item, text, x);
        if (partial != partialAdjustments.end()) {
            // Moved into a local before the erase, because onlyThese points into it for the rest
            // of the call. With a removal part the record is dropped unused, since that part runs
            // in full.
            remembered = std::move(*partial);
            partialAdjustments.erase(partial);
            if (!bang)
                onlyThese = &remembered.applied;
        }
        if (bang) {
            start = bang + 1;
            end = textEnd;
            endChars = ";!";
        } else {
            inverted = true;
        }
    }
    std::vector<char> applied;
    bool complete = true;
    const char* p = start;
    Term term;
    for (size_t index = 0;; index++) {
        Parse parse = nextTerm(p, end, endChars, item, term);
        if (parse == Parse::End)
            break;
        if (parse == Parse::Abandon) {
            complete = false;
            break;
        }
        // If "a+2;b*3;c+1" could not define b, the record is 1, 0, 1 and the undo inverts a and c
        // alone. Terms beyond the end of the record were never tried. The index also counts the
        // terms passed over here, which keeps both lists in step.
        if (onlyThese && (index >= onlyThese->size() || !(*onlyThese)[index]))
            continue;
        Applied result = applyTerm(sheet, table, item, term, adding != 0, inverted, x);
        applied.push_back(result == Applied::Yes);
        if (result == Applied::Abandon) {
            complete = false;
            break;
        }
        if (result == Applied::Skipped)
            complete = false;
    }
    // Only adds are recorded; an undo that fails part-way leaves nothing behind.
    if (adding && !complete) {
        try {
            partialAdjustments.push_back(PartialAdjustment{sheet, item, text, x, std::move(applied)});
        } catch (const std::bad_alloc&) {
            showOutOfMemory();
        }
    }
    return 0;
}

void forgetPartialAdjustments(const Item* item)
{
    // erase returns the element that moved into the gap, so the iterator must advance only when
    // nothing was erased.
    for (auto it = partialAdjustments.begin(); it != partialAdjustments.end();)
        it = it->item == item ? partialAdjustments.erase(it) : it + 1;
}

void forgetSheetPartialAdjustments(const Sheet* sheet)
{
    for (auto it = partialAdjustments.begin(); it != partialAdjustments.end();)
        it = it->sheet == sheet ? partialAdjustments.erase(it) : it + 1;
}

CategoryBonus* findCategoryBonus(SheetList* list, const char* name)
{
    if (!list || !name)
        return nullptr;
    for (CategoryBonus* node = list->bonuses; node; node = node->next)
        if (lstrcmpiA(node->name.c_str(), name) == 0)
            return node;
    return nullptr;
}

void addCategoryBonus(Sheet* sheet, const char* bonusName, double amount)
{
    const char* colon = bonusName ? strchr(bonusName, ':') : nullptr;
    // The first colon divides the name, so "Skills:Combat" gives the list prefix "Skills" and the
    // pattern "Combat". A name without a list part is refused with a message, whereas a list that
    // is not on the sheet is passed over silently.
    if (!colon || colon == bonusName) {
        showMessage("%s is bad category bonus", bonusName ? bonusName : "");
        return;
    }
    std::string listName(bonusName, colon - bonusName);
    const char* pattern = colon + 1;
    SheetList* list = findListByPrefix(sheet, listName.c_str());
    if (!list)
        return;
    CategoryBonus* node = findCategoryBonus(list, pattern);
    if (!node) {
        node = new (std::nothrow) CategoryBonus(pattern);
        if (!node) {
            showMessage("Can't allocate memory for %s", bonusName);
            return;
        }
        node->next = list->bonuses;
        list->bonuses = node;
    }
    node->value += amount;
    // Items on the list get only the new amount, since they already carry the earlier ones. If a
    // bonus of 2 grows by 3, they gain 3, while an item added later gets the full 5 from
    // applyListBonuses.
    applyBonusToItems(sheet, list->items, pattern, amount);
}

void applyBonusToItems(Sheet* sheet, Item* first, const char* pattern, double amount)
{
    for (Item* item = first; item; item = item->next) {
        if (item->kind == ITEM_SUBLIST)
            applyBonusToItems(sheet, item->firstChild, pattern, amount);
        else if (item->levelVariable)
            applyBonusToItem(sheet, item, pattern, amount);
    }
}

bool applyBonusToItem(Sheet* sheet, Item* item, const char* pattern, double amount)
{
    if (!item || !pattern)
        return false;
    bool matched = (item->varName && lstrcmpiA(item->varName, pattern) == 0) ||
                   (item->name && lstrcmpiA(item->name, pattern) == 0) ||
                   (item->original && lstrcmpiA(item->original, pattern) == 0);
    // Categories are consulted only when none of the three names equals the whole pattern.
    if (!matched && item->cat)
        matched = itemMatchesCategories(item, pattern);
    // A match without a value variable changes nothing but is still reported as a match.
    if (matched && item->levelVariable) {
        if (!sheet)
            sheet = item->sheet;
        double old = 0;
        getVariableAdjustment(item->levelVariable, &old);
        setVariableAdjustment(sheetSymbolTable(sheet), item->levelVariable, old + amount);
        computeItemTotalCost(item);
        updateItemTotals(item);
    }
    return matched;
}

// Removal subtracts the values the bonuses have now, not those from when the item was added. This
// balances because addCategoryBonus passes each later change on to the items already on the list.
void applyListBonuses(Sheet* sheet, SheetList* list, Item* item, int adding)
{
    if (!list)
        return;
    for (CategoryBonus* node = list->bonuses; node; node = node->next)
        applyBonusToItem(sheet, item, node->name.c_str(), adding ? node->value : -node->value);
}

double sumCategoryBonuses(Sheet* sheet, const char* listName, const char* categories)
{
    SheetList* list = findListByPrefix(sheet, listName ? listName : "");
    if (!list)
        return 0;
    double sum = 0;
    // Here the bonus names act as patterns against the given category text alone; unlike
    // applyBonusToItem, no item names are compared.
    for (CategoryBonus* node = list->bonuses; node; node = node->next)
        if (matchCategoryPattern(categories, node->name.c_str()))
            sum += node->value;
    return sum;
}
