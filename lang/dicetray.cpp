/*
 * Appends dice in call order, and answers questions about the whole tray by one pass over that
 * list, which leaves the dice unchanged.
 */
#include "lang/dicetray.h"

void DiceTray::addDie(int sides, int offset, int value, int kind)
{
    auto die = std::make_unique<RolledDie>();
    die->sides = sides;
    die->offset = offset;
    die->value = value;
    die->kind = (uint8_t)kind;
    dice_.push_back(std::move(die));
}

bool DiceTray::uniformDice(int& sides, int& offset, int& kind) const
{
    const RolledDie* first = nullptr;
    sides = offset = kind = 0;
    for (const auto& die : dice_) {
        // Separators carry sides -1, so they can neither become the reference die nor break
        // uniformity.
        if (die->sides <= 0)
            continue;
        if (!first) {
            first = die.get();
            sides = die->sides;
            offset = die->offset;
            kind = die->kind;
        } else if (die->sides != first->sides || die->offset != first->offset) {
            // `kind` keeps the first die's value even here; kinds are not compared.
            sides = offset = 0;
            return false;
        }
    }
    return true;
}

int DiceTray::bodyTotal(bool* anyDie) const
{
    int total = 0;
    bool any = false;
    for (const auto& die : dice_) {
        if (die->sides != 6 || die->offset != 0)
            continue;
        any = true;
        // Dice showing 1, 3, 6 and 6 give 0 + 1 + 2 + 2 = 5.
        if (die->value == 6)
            total += 2;
        else if (die->value >= 2 && die->value <= 5)
            total += 1;
    }
    if (anyDie)
        *anyDie = any;
    return total;
}
