/*
 * Evaluates die specifications such as 3d6+2 or 4*2d10 and renders dice and cards as text. The
 * text is walked once, left to right: rollDieSpec strips the spaces, evaluate applies the
 * operators, and parseDieTerm reads the leading number and picks a kind of term by the character
 * after it. The parsers return a pointer to the first unread character, or null once a message box
 * has told the user what is wrong, so callers just pass the failure up. Rolled dice also go to the
 * optional tray, and one shared budget limits the work of nested calls.
 */
#include "lang/dicespec.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <vector>

#include "services/messages.h"
#include "services/random.h"

// Decides how the zero face of a three-sided f die is written by formatDieValue: a blank when
// true, the digit 0 when false.
bool dieRollerDrawDice = true;

namespace {

const char titleIllegal[] = "Illegal Die Specification";
const char titleTooMany[] = "Too Many Dice";
const char messageFraction[] = "Fractions in die specifications can only be used for dice: for example, 1/2d6.";
const char messageStressFormat[] = "Stress die must be in format: sN=V[+*]M.";

// Dice and repetitions spent by the evaluation under way: a specification such as
// 32767*32767d6 would otherwise exhaust memory or never end.
struct Budget {
    // Number of EvaluationScope objects alive; the counters below are reset only when it rises
    // from 0.
    int depth = 0;
    long dice = 0;
    long repeats = 0;
};
Budget budget;

// Starts a fresh budget for an outermost call; nested calls share it.
class EvaluationScope {
public:
    // Both rollDieSpec and parseDieTerm open a scope, so a term parsed on its own gets a new
    // budget, while terms inside a specification keep drawing on the same one.
    EvaluationScope()
    {
        if (budget.depth++ == 0) {
            budget.dice = 0;
            budget.repeats = 0;
        }
    }
    ~EvaluationScope() { budget.depth--; }
    EvaluationScope(const EvaluationScope&) = delete;
    EvaluationScope& operator=(const EvaluationScope&) = delete;
};

void showDieMessage(const char* title, const char* text)
{
    showMessageBox(GetActiveWindow(), title, MB_ICONEXCLAMATION, "%s", text);
}

bool spendDice(long count)
{
    // Comparing with what is left, instead of adding first, keeps the sum from overflowing. A
    // refused count spends nothing.
    if (count > dicePerRollLimit - budget.dice) {
        showMessageBox(GetActiveWindow(), titleTooMany, MB_ICONEXCLAMATION,
                       "More than %d dice may not be rolled in one specification.", dicePerRollLimit);
        return false;
    }
    budget.dice += count;
    return true;
}

bool spendRepeat()
{
    // Passes of nested repeats add up: 3*2*d6 spends 3 for the outer level and 3 times 2 for the
    // inner one, 9 in all.
    if (budget.repeats >= repeatsPerRollLimit) {
        showMessageBox(GetActiveWindow(), titleTooMany, MB_ICONEXCLAMATION,
                       "A die specification may not be repeated more than %d times.", repeatsPerRollLimit);
        return false;
    }
    budget.repeats++;
    return true;
}

int clampToInt(int64_t v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return (int)v;
}

// One die: a value from offset + 1 to offset + sides.
int rollOne(int sides, int offset)
{
    // A zero or negative count must not reach the unsigned cast below, where a negative one would
    // become a huge range.
    if (sides < 1)
        sides = 1;
    return (int)randomBelow((uint32_t)sides) + offset + 1;
}

bool isDieLetter(char c) { return c == 'd' || c == 'D'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Divides the sides by the fraction, rounding up: 1/2d5 gives (5 + 2 - 1) / 2 = 3 sides. A
// fraction of 0, which is also what a missing one leaves, keeps the sides as they are.
int applyFraction(int sides, int fraction) { return fraction > 0 ? (sides + fraction - 1) / fraction : sides; }

// Reads "/F" where the caller found a slash; the die letter must follow the number.
const char* parseFraction(const char* p, int& fraction)
{
    p = parseDieNumber(p + 1, fraction);
    if (!p)
        return nullptr;
    if (!isDieLetter(*p)) {
        showDieMessage(titleIllegal, messageFraction);
        return nullptr;
    }
    return p;
}

// T:N[/F]dS -- the highest T of N dice.
const char* parseKeepTerm(const char* p, int keep, int& value, DiceTray* tray)
{
    int count, fraction = 0, sides, offset;
    p = parseDieNumber(p, count);
    if (!p)
        return nullptr;
    if (*p == '/' && !(p = parseFraction(p, fraction)))
        return nullptr;
    // Needed for the form without a fraction; after a fraction, parseFraction has already made
    // sure of the letter.
    if (!isDieLetter(*p)) {
        showDieMessage(titleIllegal, "Die size missing after dice to total and dice to roll.");
        return nullptr;
    }
    p = parseDieSize(p + 1, sides, offset);
    if (!p)
        return nullptr;
    if (count > keepDiceLimit) {
        showDieMessage(titleTooMany, "More than 1000 dice may not be rolled.");
        return nullptr;
    }
    if (count < keep) {
        showDieMessage(titleIllegal, "Number of dice to total is greater than dice rolled.");
        return nullptr;
    }
    // Spent after the checks on count, so a rejected term costs no budget, and before rollDice
    // allocates anything.
    if (!spendDice(count))
        return nullptr;
    value = rollDice(keep, count, applyFraction(sides, fraction), offset, tray);
    return p;
}

// N[/F]dS[!V[!W] | ~V] -- a sum, or a count of dice at a target or above thresholds.
const char* parsePlainDice(const char* p, int count, int& value, DiceTray* tray)
{
    int fraction = 0, sides, offset;
    // A missing number reads as 0, so d6 and 0d6 both roll one die.
    if (count == 0)
        count = 1;
    if (*p == '/' && !(p = parseFraction(p, fraction)))
        return nullptr;
    // Here p stands on the die letter, either from the start or because parseFraction stopped
    // there.
    p = parseDieSize(p + 1, sides, offset);
    if (!p)
        return nullptr;
    char mode = 0;
    int first = 0, second = 0;
    bool hasSecond = false;
    if (*p == '!' || *p == '~') {
        mode = *p;
        p = parseDieNumber(p + 1, first);
        if (!p)
            return nullptr;
        // Only ! takes a second threshold. With 5d6!4!6 a die showing 4 or 5 counts once and a 6
        // counts twice.
        if (mode == '!' && *p == '!') {
            hasSecond = true;
            p = parseDieNumber(p + 1, second);
            if (!p)
                return nullptr;
        }
    }
    sides = applyFraction(sides, fraction);
    if (!spendDice(count))
        return nullptr;
    int64_t total = 0;
    for (int i = 0; i < count; i++) {
        int die = rollOne(sides, offset);
        if (tray)
            tray->addDie(sides, offset, die, dieNumbered);
        if (mode == 0)
            total += die;
        else if (mode == '~')
            total += die == first;
        else
            total += (die >= first) + (hasSecond && die >= second);
    }
    value = clampToInt(total);
    return p;
}

// NsS[=V op M] -- stress dice that explode (+) or multiply (*) while they show V.
const char* parseStressDice(const char* p, int count, int& value, DiceTray* tray)
{
    int sides, offset, trigger, amount;
    char op;
    if (count == 0)
        count = 1;
    p = parseDieSize(p + 1, sides, offset);
    if (!p)
        return nullptr;
    if (*p == '=') {
        p = parseDieNumber(p + 1, trigger);
        if (!p)
            return nullptr;
        // The end of the text must be caught before the operator is consumed, or p would step past
        // the terminating zero.
        if (*p == '\0') {
            showDieMessage(titleIllegal, messageStressFormat);
            return nullptr;
        }
        op = *p++;
        p = parseDieNumber(p, amount);
        // Without an explicit rule, s0 (faces 0 to 9) doubles on a 1, and another size adds its
        // number of sides on its top number: s6 explodes on a 6 and adds 6.
        if (!p)
            return nullptr;
    } else if (sides == 10 && offset == -1) {
        trigger = 1;
        op = '*';
        amount = 2;
    } else {
        trigger = sides;
        op = '+';
        amount = sides;
    }
    if (op != '+' && op != '*') {
        showDieMessage(titleIllegal, "Stres operation must be + or *. Stress die must be in format: sN=V[+*]M.");
        return nullptr;
    }
    int64_t total = 0;
    for (int i = 0; i < count; i++) {
        int64_t multiplier = 1;
        int64_t added = 0;
        for (;;) {
            // Charged for each throw rather than up front, since the number of rerolls is unknown;
            // this also puts a bound on the endless loop.
            if (!spendDice(1))
                return nullptr;
            int die = rollOne(sides, offset);
            if (tray)
                tray->addDie(sides, offset, die, dieNumbered);
            // Once the multiplier has grown past 1, a 0 counts as 10: s0 throwing 1, 1, 0 scores 4
            // times 10 = 40, while a 0 on the first throw scores 0.
            int shown = die;
            if (op == '*' && die == 0 && multiplier > 1)
                shown = 10;
            // The first throw that misses the trigger ends this die. For s6, throws of 6, 6, 3
            // give 12 + 3 = 15.
            if (shown != trigger) {
                total += op == '+' ? added + shown : multiplier * shown;
                break;
            }
            if (op == '+')
                added += amount;
            else
                multiplier = std::clamp<int64_t>(multiplier * amount, INT_MIN, INT_MAX);
        }
        // Clamping after each die, like the clamp on the multiplier, keeps the 64-bit arithmetic
        // far from overflow however long the run.
        total = std::clamp<int64_t>(total, INT_MIN, INT_MAX);
    }
    value = clampToInt(total);
    return p;
}

// spec -> term { op term | ';' term | ('u'|'p') size [';'] term } [ '*' spec ]
bool evaluate(const char* p, std::string& result, DiceTray* tray)
{
    // Holds the running result. Operators have no precedence: 2+3x4 is (2 + 3) x 4 = 20. A missing
    // operand reads as 0, because parseDieTerm accepts a term without digits.
    int value;
    p = parseDieTerm(p, value, tray);
    if (!p)
        return false;
    for (;;) {
        char c = *p;
        char op = c;
        switch (c) {
        case '>':
        case '<':
            p++;
            if (*p == '=') {
                // Two-character operators are folded into one letter so that the switch below can
                // tell them apart.
                op = c == '>' ? 'G' : 'L';   // >= and <=
                p++;
            } else if (c == '<' && *p == '>') {
                op = '#';
                p++;
            }
            break;
        case '+':
        case '-':
        case 'x':
        case 'X':
        case '=':
        case '#': p++; break;
        case ';':
            result += std::to_string(value) + "; ";
            if (tray)
                tray->addSeparator();
            p = parseDieTerm(p + 1, value, tray);
            if (!p)
                return false;
            continue;
        // The value so far is the number of passes and the whole remaining text is the repeated
        // part, parsed and rolled anew each time; hence the return after the loop. 2+1*d6
        // therefore rolls d6 three times, giving something like 4,1,6. A count of 0 or less adds
        // nothing and leaves the rest unread.
        case '*': {
            p++;
            for (int i = 0; i < value; i++) {
                if (!spendRepeat())
                    return false;
                std::string one;
                bool ok = evaluate(p, one, tray);
                // A pass that failed still hands over the text it had gathered before the error.
                if (ok || !one.empty()) {
                    if (i > 0)
                        result += ',';
                    result += one;
                }
                if (!ok)
                    return false;
            }
            return true;
        }
        case 'u':
        case 'U':
        case 'p':
        case 'P': {
            int sides, offset;
            p = parseDieSize(p + 1, sides, offset);
            if (!p)
                return false;
            // The running value is the number to draw, so 2+1u6 lists three different numbers from
            // 1 to 6.
            listDistinctDice(c == 'p' || c == 'P' ? dieCard : dieNumbered, sides, value, offset, tray, result);
            // Returning here keeps the default case from printing value, which is still the number
            // drawn and not a result.
            if (*p == '\0')
                return true;
            result += "; ";
            if (tray)
                tray->addSeparator();
            // The semicolon is optional after a list: 3u6;d4 and 3u6d4 are read alike.
            if (*p == ';')
                p++;
            p = parseDieTerm(p, value, tray);
            if (!p)
                return false;
            continue;
        }
        // The end of the text lands here, and so does any character that is no operator; whatever
        // follows it is left unread.
        default: result += std::to_string(value); return true;
        }
        int operand;
        p = parseDieTerm(p, operand, tray);
        if (!p)
            return false;
        // Widened so that the sum, difference or product of two ints is exact before it is
        // clamped. Comparisons yield 1 or 0, which later operators use as a number.
        int64_t a = value, b = operand;
        switch (op) {
        case '+': value = clampToInt(a + b); break;
        case '-': value = clampToInt(a - b); break;
        case 'x':
        case 'X': value = clampToInt(a * b); break;
        case '>': value = a > b; break;
        case 'G': value = a >= b; break;
        case '<': value = a < b; break;
        case 'L': value = a <= b; break;
        case '=': value = a == b; break;
        default: value = a != b; break;   // '#' and "<>"
        }
    }
}

}   // namespace

// Returns false on an error, with result keeping what was finished before it: d6;40000 can leave
// "4; ". A null or empty spec evaluates to "0".
bool rollDieSpec(const char* spec, std::string& result, DiceTray* tray)
{
    EvaluationScope scope;
    result.clear();
    std::string text;
    for (const char* s = spec ? spec : ""; *s; s++) {
        if (*s != ' ')
            text += *s;
    }
    return evaluate(text.c_str(), result, tray);
}

const char* parseDieTerm(const char* p, int& value, DiceTray* tray)
{
    EvaluationScope scope;
    int n;
    p = parseDieNumber(p, n);
    if (!p)
        return nullptr;
    switch (*p) {
    case ':': return parseKeepTerm(p + 1, n, value, tray);
    case 'd':
    case 'D':
    case '/': return parsePlainDice(p, n, value, tray);
    case 'c':
    case 'C': {
        int sides, offset, sum = 0;
        p = parseDieSize(p + 1, sides, offset);
        if (!p)
            return nullptr;
        // The draw reports problems itself and leaves sum at 0 when it is refused, so parsing goes
        // on with that value.
        drawDistinctDice(dieNumbered, sides, n == 0 ? 1 : n, offset, &sum, tray, nullptr);
        value = sum;
        return p;
    }
    case 's':
    case 'S': return parseStressDice(p, n, value, tray);
    default: value = n; return p;
    }
}

// Without a digit it gives 0 and returns p unmoved, which is how callers recognise an omitted
// number.
const char* parseDieNumber(const char* p, int& value)
{
    value = 0;
    while (isDigit(*p)) {
        value = value * 10 + (*p++ - '0');
        // Testing after each digit stops a long number well before int could overflow.
        if (value > dieNumberLimit) {
            showDieMessage("Number Too Large", "Die values cannot be greater than 32767.");
            return nullptr;
        }
    }
    return p;
}

// Gives the number of faces and the shift that rollOne adds. No size at all means 6 sides; d0 is 0
// to 9, d00 is 0 to 99, d06 is 0 to 5, and f is -1 to 1.
const char* parseDieSize(const char* p, int& sides, int& offset)
{
    offset = 0;
    sides = 6;
    if (*p == '0') {
        int zeros = 0;
        while (*p == '0') {
            zeros++;
            p++;
        }
        offset = -1;
        if (isDigit(*p)) {
            p = parseDieNumber(p, sides);
            if (!p)
                return nullptr;
            if (sides == 1)
                sides = 2;
            return p;
        }
        // Each further zero multiplies by ten: too many would overflow to no sides at all.
        sides = 10;
        for (int i = 1; i < zeros; i++) {
            sides *= 10;
            if (sides > dieNumberLimit) {
                showDieMessage("Number Too Large", "Die values cannot be greater than 32767.");
                return nullptr;
            }
        }
        return p;
    }
    if (isDigit(*p)) {
        p = parseDieNumber(p, sides);
        if (!p)
            return nullptr;
        // A one-sided die becomes a two-sided one showing 0 or 1.
        if (sides == 1) {
            sides = 2;
            offset = -1;
        }
        return p;
    }
    if (*p == 'f' || *p == 'F') {
        sides = 3;
        offset = -2;
        return p + 1;
    }
    return p;
}

// Draws without replacement. When a check or the budget refuses, sum and result stay untouched.
void drawDistinctDice(int kind, int sides, int count, int offset, int* sum, DiceTray* tray, std::string* result)
{
    if (sides > distinctRangeLimit) {
        showMessageBox(GetActiveWindow(), "Range Too Large", MB_ICONEXCLAMATION,
                       "The choose specification %dc%d is illegal. The limit on the range is 1000.", count, sides);
        return;
    }
    // This check also guarantees that the pool cannot run empty during the draw.
    if (count > sides) {
        showMessageBox(GetActiveWindow(), "Inconsistent Values", MB_ICONEXCLAMATION,
                       "The choose specification %dc%d is illegal. The number to choose is greater than the range.",
                       count, sides);
        return;
    }
    if (count <= 0 || !spendDice(count))
        return;
    std::vector<int> pool;
    pool.reserve((size_t)sides);
    for (int i = 1; i <= sides; i++)
        pool.push_back(i);
    // The draw adds to what sum already holds, so the caller must initialise it.
    int64_t total = sum ? *sum : 0;
    for (int i = 0; i < count; i++) {
        size_t at = randomBelow((uint32_t)pool.size());
        int value = pool[at] + offset;
        pool.erase(pool.begin() + (long)at);
        if (tray)
            tray->addDie(sides, offset, value, kind);
        total += value;
        if (result) {
            if (i > 0)
                *result += ',';
            *result += formatDieValue(sides, offset, value, kind == dieCard);
        }
    }
    if (sum)
        *sum = clampToInt(total);
}

void listDistinctDice(int kind, int sides, int count, int offset, DiceTray* tray, std::string& result)
{
    drawDistinctDice(kind, sides, count, offset, nullptr, tray, &result);
}

std::string formatDieValue(int sides, int offset, int value, bool card)
{
    if (!card) {
        // The value -1, 0 or 1 plus one is the index into the three-character text.
        if (sides == 3 && offset == -2 && value >= -1 && value <= 1)
            return std::string(1, (dieRollerDrawDice ? "- +" : "-0+")[value + 1]);
        return std::to_string(value);
    }
    int deck = std::min(sides, 54);
    if (deck < 1)
        return std::to_string(value);
    // Cards past the deck wrap round into it (card 108 of a 54-card range is the 54th).
    int c = value - offset;
    // The second remainder brings numbers below 1 into range too: 0 in a 54-card deck becomes (-1
    // + 54) % 54 + 1 = 54.
    if (c < 1 || c > deck)
        c = ((c - 1) % deck + deck) % deck + 1;
    static const char* const ranks[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    // Cards left over after four equal suits are jokers: 54 gives 13 per suit and 2 jokers.
    int jokers = deck % 4;
    int perSuit = (deck - jokers) / 4;
    // Short suits drop the low ranks: with 32 cards each suit has 8, so card 1 uses ranks[5] and
    // is 7S. With fewer than 4 cards perSuit is 0, and this test then also prevents a division by
    // zero.
    if (c <= 4 * perSuit)
        return std::string(ranks[13 - perSuit + (c - 1) % perSuit]) + "SCHD"[(c - 1) / perSuit];
    if (jokers < 2)
        return "J";
    return "J" + std::to_string(c - 4 * perSuit);
}

int rollDice(int keep, int n, int sides, int offset, DiceTray* tray)
{
    if (n < 1 || sides < 1)
        return 0;
    if (keep > n)
        keep = n;
    std::vector<int> dice;
    try {
        dice.reserve((size_t)n);
        for (int i = 0; i < n; i++)
            dice.push_back(rollOne(sides, offset));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // High to low; equal dice keep the order they were rolled in.
    std::stable_sort(dice.begin(), dice.end(), [](int a, int b) { return a > b; });
    // Only the first keep dice of the sorted list count: 3:4d6 rolling 2, 6, 4, 5 gives 6 + 5 + 4
    // = 15.
    int64_t total = 0;
    for (int i = 0; i < keep; i++)
        total += dice[(size_t)i];
    // The tray receives the dropped dice as well, in sorted order, so the counted ones come first.
    if (tray) {
        for (int die : dice)
            tray->addDie(sides, offset, die, dieNumbered);
    }
    return clampToInt(total);
}
