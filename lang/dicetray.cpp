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
