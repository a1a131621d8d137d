/*
 * Tests a value for an item against the check expressions of the item and its options, and
 * searches for levels that pass or that give a wanted cost. prepareCheckFormula puts the value
 * into an expression, substituteOptionReferences fills in the option references, and the parser
 * evaluates it; a result of 0 refuses the value. validateItemValue adds the messages and dialogs
 * to checkItemValue, while the searches call it for one candidate after another. The outcome stays
 * on the item as ITEM2_CHECK_FAILED, so after a search the flag belongs to the last candidate
 * tried, not to the item's own level.
 */
#include "items/valuecheck.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "items/itemindex.h"
#include "items/itemlinks.h"
#include "items/itemvalue.h"
#include "items/numtext.h"
#include "items/optionrefs.h"
#include "items/optionvalue.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "model/charsheetfile.h"
#include "model/itemfind.h"
#include "resource.h"
#include "services/messages.h"
#include "services/settings.h"
#include "services/strutil.h"

namespace {

// The refusals the user accepted for one item, so that the same refusal is not asked
// again while that item is being worked on.
struct AcceptedMessages {
    // Used only for comparing pointers, never followed. Null also keeps confirmUnacceptableValue
    // from recording an acceptance.
    const Item* item = nullptr;
    std::vector<std::string> messages;
} accepted;

long preference(const IntSetting& s)
{
    HKEY key = openSettingsKey();
    long value = readSetting(key, s);
    closeSettingsKey(key);
    return value;
}

std::string intText(int n)
{
    char buffer[16];
    snprintf(buffer, sizeof buffer, "%d", n);
    return buffer;
}

void showCheckError(const char* expression)
{
    char error[256];
    getExprErrorText(error, sizeof error);
    showMessageId(MB_ICONWARNING, IDS_EXPRESSION_ERROR, error, expression ? expression : "");
}

// The result is 0 for an item without a level variable, so callers can subtract it without asking.
double adjustmentOf(const Item* item)
{
    double a = 0;
    if (item && item->levelVariable)
        getVariableAdjustment(item->levelVariable, &a);
    return a;
}

// A false result: integer 0 or real 0.
bool isFalse(const ExprValue& v)
{
    // A result of any other type is not false, so the value passes.
    return (v.type == EXPR_INTEGER && v.integer == 0) || (v.type == EXPR_REAL && v.real == 0.0);
}

std::string fileNamePart(const std::string& path)
{
    size_t at = path.find_last_of("\\/:");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// The check of one option; 1 passed, 0 failed (message filled), -1 error.
int checkOption(Sheet* sheet, Item* item, OptionLeaf* option, const char* value, std::string* message)
{
    // The text has the form "?!expression;message", where both the leading "?!" and the message
    // may be absent. In "x<=o;At most o", x is the value being checked and o the option's value,
    // in the message too.
    std::string check = option->checkExp;
    bool targeted = check.compare(0, 2, "?!") == 0;
    if (targeted)
        check.erase(0, 2);
    size_t semi = check.find(';');
    std::string expression = check.substr(0, semi);
    if (expression.size() > 127)
        expression.resize(127);
    Item* target = nullptr;
    // Only a "?!" expression of an option with an item reference gets a target; the others are
    // evaluated with none.
    if (targeted && option->itemRef)
        target = indexedItemWithVarName(listHoldingItem(item), option->itemRef);
    std::string formula;
    if (!prepareCheckFormula(sheet, item, formula, value, expression.c_str()))
        return -1;
    std::string optionValue;
    if (!resolveOptionValue(item, option->kind, option->itemRef, option->value, &optionValue, nullptr, nullptr,
                            nullptr)) {
        showMessage("Error getting option value for checkexp");
        return 0;
    }
    if (optionValue.size() > 511)
        optionValue.resize(511);
    // This comes after prepareCheckFormula, so an x, d or c inside the option's value is not taken
    // for one of the tokens replaced there.
    replaceTokenInString(formula, "o", optionValue.c_str());
    if (!substituteOptionReferences(sheet, item, formula, target, 1, 1)) {
        showMessage("Bad check expression in option %s of item %s", option->name ? option->name : "",
                    item->name ? item->name : "");
        // References that cannot be substituted let the value pass once the user has been told,
        // whereas a formula that does not parse is an error.
        return 1;
    }
    ExprValue result{};
    if (parseItemExp(sheetSymbolTable(sheet), item, target, formula.c_str(), &result) != 0) {
        showCheckError(formula.c_str());
        return -1;
    }
    bool failed = isFalse(result);
    freeValue(result);
    if (!failed)
        return 1;
    item->flags2 |= ITEM2_CHECK_FAILED;
    if (message) {
        // Without a ';' the message comes out empty, and validateItemValue then looks for another
        // text.
        std::string text = semi == std::string::npos ? "" : check.substr(semi + 1);
        std::string shown = optionEditDlg(option) == 1 ? fileNamePart(optionValue) : optionValue;
        replaceTokenInString(text, "o", shown.c_str());
        *message = text;
    }
    return 0;
}

}   // namespace

// Replaces the tokens of a check expression: &x by the level variable's adjustment, x by the
// value, d by the item's default value and c by the cost at that value. Returns 0, after showing
// the error, when the cost formula cannot be evaluated.
int prepareCheckFormula(Sheet* sheet, Item* item, std::string& out, const char* value, const char* formula)
{
    out = formula ? formula : "";
    const char* v = value ? value : "";
    double a = adjustmentOf(item);
    bool hasVariable = item && item->levelVariable;
    // The longer token has to go first, before the replacement of x can touch the x in it.
    if (hasVariable)
        replaceTokenInString(out, "&x", numberText(a).c_str());
    // The brackets keep a value that is itself an expression together: 2+1 in "x*3" gives (2+1)*3
    // = 9, not 2+1*3 = 5.
    std::string bracketed = std::string("(") + v + ")";
    replaceTokenInString(out, "x", bracketed.c_str());
    if (item && item->defaultValue)
        replaceTokenInString(out, "d", (std::string("(") + item->defaultValue + ")").c_str());
    const char* costFormula = item ? getCostFormula(item) : nullptr;
    if (costFormula && *costFormula) {
        std::string cost = costFormula;
        if (hasVariable) {
            replaceTokenInString(cost, "&x", numberText(a).c_str());
            // The value less the adjustment: value 5 with adjustment 2 becomes "((5)-2)".
            if (a != 0)
                replaceTokenInString(cost, "~x", (std::string("((") + v + ")-" + plainNumberText(a) + ")").c_str());
        }
        replaceTokenInString(cost, "x", bracketed.c_str());
        ExprValue result{};
        // The cost is worked out even when the expression holds no c, so a broken cost formula
        // makes such a check fail with an error as well.
        if (parseItemExp(sheetSymbolTable(sheet ? sheet : item->sheet), item, nullptr, cost.c_str(), &result) != 0) {
            showCheckError(cost.c_str());
            return 0;
        }
        // Large enough for any double in %f form, which can take a little over 300 characters.
        char text[400];
        if (result.type == EXPR_INTEGER)
            snprintf(text, sizeof text, "%d", (int)result.integer);
        else
            snprintf(text, sizeof text, "%f", valueAsDouble(result));
        freeValue(result);
        replaceTokenInString(out, "c", text);
    }
    return 1;
}

// Returns 1 when the value passes, 0 when it is refused and -1 when an expression cannot be
// evaluated. The message is filled only by an option that refuses; a refusal by the item's own
// expression leaves it empty.
int checkItemValue(Sheet* sheet, Item* item, const char* value, std::string* message)
{
    if (!item)
        return 1;
    item->flags2 &= ~ITEM2_CHECK_FAILED;
    // An item without an expression of its own passes here, before the checks of its options are
    // looked at. The failed flag is already cleared by then.
    if (!item->checkExp || !*item->checkExp || !value)
        return 1;
    if (message)
        message->clear();
    if (!*value)
        value = "0";
    if (!sheet)
        sheet = item->sheet;
    std::string formula;
    if (!prepareCheckFormula(sheet, item, formula, value, item->checkExp))
        return -1;
    ExprValue result{};
    if (!substituteOptionReferences(sheet, item, formula, nullptr, 1, 1) ||
        parseItemExp(sheetSymbolTable(sheet), item, nullptr, formula.c_str(), &result) != 0) {
        showCheckError(item->checkExp);
        return -1;
    }
    bool failed = isFalse(result);
    freeValue(result);
    if (failed) {
        item->flags2 |= ITEM2_CHECK_FAILED;
        return 0;
    }
    // The item's own options come first, then those of its ancestors for as long as each ancestor
    // passes its options on. The first one without ITEM_INHERITOPTS ends the walk, even if one
    // above it has the flag.
    for (Item* holder = item; holder; holder = holder->parent) {
        if (holder != item && !(holder->flags1 & ITEM_INHERITOPTS))
            break;
        for (OptionLeaf* option = holder->options; option; option = option->next) {
            if (holder != item && (option->flags & OPT_NOINHERIT))
                continue;
            if (!option->checkExp || !*option->checkExp)
                continue;
            // The first refusal or error ends the check, so the message comes from a single
            // option.
            int r = checkOption(sheet, item, option, value, message);
            if (r <= 0)
                return r;
        }
    }
    return 1;
}

// A lookup array or ITEM2_NOVIOLATION makes the check strict whatever the user's setting says.
bool isValueCheckStrict(const Item* item)
{
    if (item && ((item->lookupArray && *item->lookupArray) || (item->flags2 & ITEM2_NOVIOLATION)))
        return true;
    return preference(setting::disallowIfNotSatisfied) != 0;
}

void forgetAcceptedMessages()
{
    accepted.item = nullptr;
    accepted.messages.clear();
}

// Returns the button pressed, or IDOK without asking while a sheet is being read or when the same
// text was already accepted for this item. In a strict check OK is the only button, so IDOK does
// not mean the value was accepted; the caller has to test strict itself.
int confirmUnacceptableValue(HWND owner, Item* item, const char* message, bool strict)
{
    if (sheetBeingRead)
        return IDOK;
    std::string text = message ? message : "";
    if (strict || (item && (item->flags2 & ITEM2_NOVIOLATION))) {
        accepted.item = nullptr;
    } else {
        if (accepted.item != item) {
            // Acceptances hold for one item at a time; moving to another item and back asks again.
            accepted.messages.clear();
            accepted.item = item;
        }
        for (const std::string& m : accepted.messages)
            if (m == text)
                return IDOK;
    }
    int button = runMessageDlg(owner, text.c_str(), "Unacceptable Value",
                               MB_ICONINFORMATION | (strict ? MB_OK : MB_OKCANCEL));
    if (button == IDOK && accepted.item)
        accepted.messages.push_back(text);
    return button;
}

// A message starting with '$' is an expression whose result is shown, with the value and the
// item's option references put in; other messages are returned as they are. When the expression
// cannot be prepared or evaluated, the raw text comes back with its '$'.
std::string expandCheckMessage(Sheet* sheet, Item* item, const char* message, const char* value)
{
    std::string text = message ? message : "";
    if (text.empty() || text[0] != '$')
        return text;
    std::string expression = text.substr(1);
    if (value) {
        if (item) {
            std::string prepared;
            if (!prepareCheckFormula(sheet, item, prepared, value, expression.c_str()))
                return text;
            expression = prepared;
        } else {
            // Without an item there is no adjustment, default or cost to put in, so x is the only
            // token replaced.
            replaceTokenInString(expression, "x", value);
        }
    }
    if (item && !substituteOptionReferences(sheet, item, expression, nullptr, 1, 1))
        return text;
    ExprValue result{};
    if (parseItemExp(sheetSymbolTable(sheet ? sheet : (item ? item->sheet : nullptr)), item, nullptr,
                     expression.c_str(), &result) != 0) {
        showExpressionError(expression.c_str());
        return text;
    }
    std::string shown = valueText(result);
    freeValue(result);
    return shown;
}

// The item's own message wins over those of its options. Among the options the first with
// OPT_USEMSG and a ';' in its expression is used, and inherited options are not searched. Returns
// true even if the text found is empty.
bool findOptionCheckMessage(Item* item, const char* value, std::string& out)
{
    out.clear();
    if (!item)
        return false;
    const char* message = nullptr;
    std::string fromOption;
    if (item->checkMsg && *item->checkMsg) {
        message = item->checkMsg;
    } else {
        for (OptionLeaf* option = item->options; option; option = option->next) {
            if (!(option->flags & OPT_USEMSG) || !option->checkExp)
                continue;
            const char* semi = strchr(option->checkExp, ';');
            if (!semi)
                continue;
            fromOption = semi + 1;
            message = fromOption.c_str();
            break;
        }
    }
    if (!message)
        return false;
    out = expandCheckMessage(item->sheet, item, message, value);
    return true;
}

// Returns 1 when the value may be used, which includes a refused value the user accepted with OK.
// In that case failed is still set to 1, so a caller can tell it from a value that passed.
int validateItemValue(Sheet* sheet, SheetList* list, Item* item, const char* value, int* failed)
{
    if (failed)
        *failed = 0;
    std::string message;
    // An error in an expression (-1) is handled like a refusal. A null item passes here, so the
    // code below can rely on having one.
    if (checkItemValue(sheet, item, value, &message) > 0)
        return 1;
    if (failed)
        *failed = 1;
    bool noDialog = preference(setting::noBadValueDlg) != 0;
    bool strict = isValueCheckStrict(item);
    int button = IDCANCEL;
    if (noDialog) {
        MessageBeep(MB_ICONWARNING);
    } else {
        const char* chosen = nullptr;
        std::string usemsg;
        // The text is taken from the first source that has one: the refusing option, the item, the
        // list's default, the first option with OPT_USEMSG, and at last the stock text from the
        // resources.
        SheetList* holder = list ? list : listHoldingItem(item);
        if (!message.empty())
            chosen = message.c_str();
        else if (item->checkMsg && *item->checkMsg)
            chosen = item->checkMsg;
        else if (holder && holder->defCheckMsg && *holder->defCheckMsg)
            chosen = holder->defCheckMsg;
        else
            for (OptionLeaf* option = item->options; option; option = option->next) {
                const char* semi = (option->flags & OPT_USEMSG) && option->checkExp ? strchr(option->checkExp, ';')
                                                                                    : nullptr;
                if (semi) {
                    // The copy is declared outside the loop because chosen points into it until
                    // the message has been expanded.
                    usemsg = semi + 1;
                    chosen = usemsg.c_str();
                    break;
                }
            }
        std::string text;
        if (chosen) {
            text = expandCheckMessage(sheet, item, chosen, value);
        } else {
            char format[256];
            LoadStringA(GetModuleHandleA(nullptr), IDS_VALUE_NOT_ALLOWED, format, sizeof format);
            char buffer[512];
            snprintf(buffer, sizeof buffer, format, item->name ? item->name : "", value ? value : "");
            text = buffer;
        }
        button = confirmUnacceptableValue(GetActiveWindow(), item, text.c_str(), strict);
    }
    // With the dialogs turned off nobody can accept the value, so it is refused even when the
    // check is not strict.
    if (noDialog || strict || button != IDOK) {
        // The check above left the flag of the refused value on the item; checking the stored
        // value again makes the flag fit what the item keeps.
        recheckItemValue(item);
        redrawListItem(item);
        return 0;
    }
    return 1;
}

void recheckItemValue(Item* item)
{
    if (!item)
        return;
    if (item->kind == ITEM_SUBLIST) {
        // A sublist is checked by its cost, since that takes the place of a level for it here.
        std::string cost = numberText(item->cost);
        checkItemValue(item->sheet, item, cost.c_str(), nullptr);
    } else {
        checkItemValue(item->sheet, item, item->level ? item->level : "", nullptr);
    }
}

// Gives the next level in steps of step that passes the check: from 3 in steps of 2, with 9 the
// first to pass, it tries 5 and 7 and returns 9. If none passes within the attempts, or an
// expression fails, it returns level + step although that was not accepted.
int stepItemLevel(Sheet* sheet, Item* item, int level, int step)
{
    int candidate = level + step;
    if (!item || !item->checkExp || !*item->checkExp)
        return candidate;
    int n = sheet && sheet->maxAttempts ? sheet->maxAttempts : 50;
    for (int k = 1; k <= n; k++) {
        int r = checkItemValue(sheet, item, intText(level + k * step).c_str(), nullptr);
        if (r > 0)
            return level + k * step;
        if (r < 0)
            break;
    }
    return candidate;
}

// Searches upward from the item's level through all n steps before trying any level below it, so
// the result need not be the nearest: from 5, with only 4 and 20 passing and n at least 15, it
// finds 20. When no level passes, level receives the starting one; on an error the search stops
// and level is not set.
int findAcceptableLevel(Sheet* sheet, Item* item, int* level)
{
    int s = (int)item->levelValue;
    int n = sheet && sheet->maxAttempts ? sheet->maxAttempts : 200;
    auto tryLevel = [&](int candidate) {
        int r = checkItemValue(sheet, item, intText(candidate).c_str(), nullptr);
        if (r > 0) {
            item->flags1 |= ITEM_LEVEL_FOUND;
            *level = candidate;
        }
        return r;
    };
    for (int k = 0; k <= n; k++) {
        int r = tryLevel(s + k);
        if (r != 0)
            return r > 0 ? 1 : 0;
    }
    for (int k = 1; k <= n; k++) {
        int r = tryLevel(s - k);
        if (r != 0)
            return r > 0 ? 1 : 0;
    }
    *level = s;
    return 0;
}

// Stores the level as the item's text and runs setItemValue with the cost variable's callback
// taken off, so that a cost change made by the call does not trigger it.
void setItemLevel(Variable* costVariable, Item* item, int level)
{
    VariableCallback callback = nullptr;
    void* data = nullptr;
    if (costVariable) {
        getVariableCallback(costVariable, &callback, &data);
        setVariableCallback(costVariable, nullptr, nullptr);
    }
    std::string text = intText(level);
    char* copy = _strdup(text.c_str());
    // The old text is freed only once the copy exists, so running out of memory leaves the item
    // with its former level.
    if (!copy) {
        showOutOfMemory();
    } else {
        free(item->level);
        item->level = copy;
        // The earlier state of the flag is kept, so a call made while the flag is already set does
        // not clear it for the outer one.
        DWORD saved = item->flags1 & ITEM_SETTING_VALUE;
        item->flags1 |= ITEM_SETTING_VALUE;
        setItemValue(item->sheet, item->list, item, text.c_str(), 1, 0);
        item->flags1 = (item->flags1 & ~ITEM_SETTING_VALUE) | saved;
    }
    // The item may have been given another cost variable meanwhile; the callback goes
    // back on the one it was taken from only while that is still the item's.
    if (costVariable && item->costVariable == costVariable)
        setVariableCallback(costVariable, callback, data);
    redrawListItem(item);
}

// Moves the item to a level that passes its check. Returns 1 when that worked or when there is no
// check expression, in which case the level stays as it is, and 0 when no level was found.
int adjustLevelToCheck(Variable* costVariable, Item* item)
{
    if (!item || !item->checkExp || !*item->checkExp)
        return 1;
    // Even a search that fails can change the flag, and the item is redrawn only if it did.
    DWORD before = item->flags2 & ITEM2_CHECK_FAILED;
    int level = 0;
    if (!findAcceptableLevel(item->sheet, item, &level)) {
        if ((item->flags2 & ITEM2_CHECK_FAILED) != before)
            redrawListItem(item);
        return 0;
    }
    setItemLevel(costVariable, item, level);
    return 1;
}

int costAtLevel(Sheet* sheet, Item* item, int level, double* cost)
{
    const char* formula = item ? getCostFormula(item) : nullptr;
    if (!formula || !*formula)
        return 0;
    std::string text = formula;
    if (text.size() > 255)
        text.resize(255);
    // The formula gets the level without its adjustment, cut to a whole number: level 5 with
    // adjustment 2 is costed as x = 3.
    replaceTokenInString(text, "x", intText((int)(level - adjustmentOf(item))).c_str());
    ExprValue result{};
    if (parseItemExp(sheetSymbolTable(sheet ? sheet : item->sheet), item, nullptr, text.c_str(), &result) != 0) {
        showMessage("Can't parse formula!");
        return 0;
    }
    if (cost)
        *cost = valueAsDouble(result);
    freeValue(result);
    return 1;
}

// Looks for the level at which the item's cost formula gives the item's cost, and returns 1 with
// the level in out. It steps by 1 from the current level, first the way that should bring the cost
// nearer if cost rises with level, then the other way. On 0, out still holds the current level.
int findLevelForCost(Item* item, std::string& out)
{
    Sheet* sheet = item->sheet;
    int n = sheet && sheet->maxAttempts ? sheet->maxAttempts : 200;
    double a = adjustmentOf(item);
    double start = valueAsDouble(item->levelResult);
    out = numberText(start);
    const char* costFormula = getCostFormula(item);
    std::string formula = costFormula ? costFormula : "";
    if (formula.size() > 511)
        formula.resize(511);
    // A formula that does not depend on the level gives nothing to search for, so the current
    // level stands.
    if (!findToken(formula.c_str(), "&x") && !findToken(formula.c_str(), "~x") && !findToken(formula.c_str(), "x"))
        return 1;
    SymbolTable* table = itemSymbolTable(item);
    auto costAt = [&](double v, double* c) {
        std::string text = formula;
        replaceTokenInString(text, "&x", intText((int)a).c_str());
        replaceTokenInString(text, "~x", plainNumberText(v - a).c_str());
        replaceTokenInString(text, "x", plainNumberText(v).c_str());
        ExprValue result{};
        if (parseItemExp(table, item, nullptr, text.c_str(), &result) != 0) {
            showMessage("Can't parse formula!");
            return false;
        }
        *c = valueAsDouble(result);
        freeValue(result);
        return true;
    };
    auto passes = [&](double v) { return checkItemValue(sheet, item, plainNumberText(v).c_str(), nullptr) != 0; };
    double target = item->cost;
    double startCost = 0;
    if (!costAt(start, &startCost))
        return 0;
    int direction = startCost > target ? -1 : 1;
    double low = startCost, high = startCost;
    bool acceptable = passes(start);
    if (startCost == target && acceptable)
        return 1;
    auto found = [&](double v) {
        out = numberText(v);
        return 1;
    };
    for (int pass = 1; pass <= 2; pass++) {
        double v = start;
        double previous = startCost;
        int d = pass == 1 ? direction : -direction;
        for (int step = 1; step <= n; step++) {
            v += d;
            double c = 0;
            if (!costAt(v, &c))
                return 0;
            if (passes(v)) {
                if (c == target)
                    return found(v);
                // The target has been passed. With cost 2*x, level 3 and target 9, level 4 costs 8
                // and level 5 costs 10, so the message will offer 8 and 10. When searching
                // downward low is the greater of the two, being the cost the search came from.
                if ((d < 0 && c < target) || (d > 0 && c > target)) {
                    if (pass == 1) {
                        low = previous;
                        high = c;
                    }
                    break;
                }
                previous = c;
            } else {
                // A refused level is stepped over, and its cost is neither matched nor offered as
                // a neighbour.
                acceptable = false;
            }
        }
    }
    // As a last try the target itself is used as the level. For the formula "x" this finds 5000
    // from level 10, which 200 steps would not reach.
    double c = 0;
    if (!costAt(target, &c))
        return 0;
    if (c == target && passes(target))
        return found(target);
    // Equal bounds mean the first pass never crossed the target. If levels were refused as well,
    // there is no cost to suggest and the search ends without a message.
    if (low == high && !acceptable)
        return 0;
    showMessageBox(GetActiveWindow(), "Can't Adjust Level", MB_ICONWARNING,
                   "Can't find level for %s at cost %s. Try %s or %s.", item->name ? item->name : "",
                   numberText(target).c_str(), numberText(low).c_str(), numberText(high).c_str());
    return 0;
}

int makeUniqueVariableName(SymbolTable* table, const char* name, char* out, int size)
{
    // A name of at most size - 2 characters leaves room for one digit and the closing zero.
    if (!name || !out || size <= 0 || (int)strlen(name) >= size - 1)
        return 0;
    copyBounded(out, name, size);
    Variable* v = table ? findVariable(table, name) : nullptr;
    // A placeholder does not count as taken for the plain name, but for the numbered names below
    // any variable does.
    if (!v || (v->flags & VAR_PLACEHOLDER))
        return 1;
    char candidate[160];
    // Numbers are tried from 0, so a taken "Str" becomes "Str0", then "Str1". If this fails,
    // because the numbers run out or the name gets too long, out is left holding the plain name
    // that is in use.
    for (int i = 0; i <= 31999; i++) {
        snprintf(candidate, sizeof candidate, "%s%d", name, i);
        if ((int)strlen(candidate) >= size)
            return 0;
        if (!findVariable(table, candidate)) {
            copyBounded(out, candidate, size);
            return 1;
        }
    }
    return 0;
}
