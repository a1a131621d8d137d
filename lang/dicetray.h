// The dice of the last roll, kept so that the die roller can draw them.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

enum DieKind : uint8_t {
    dieNumbered = 0,
    dieCard = 1,
};

// One die of a tray. A die with sides S and offset o shows the values o + 1 to o + S.
struct RolledDie {
    int32_t sides;   // -1 marks a separator between result groups
    int32_t offset;
    int32_t value;    // what the die shows
    uint8_t kind;     // DieKind
    int32_t x = -1;   // layout position, -1 until laid out
    int32_t y = -1;
    int32_t width = 0;   // measured size
    int32_t height = 0;
};

// An ordered list of rolled dice; the tray owns them.
class DiceTray {
public:
    // Appends a new die.
    void addDie(int sides, int offset, int value, int kind);
    // Appends the mark between two result groups.
    void addSeparator() { addDie(-1, 0, 0, dieNumbered); }
    // Deletes every die.
    void clear() { dice_.clear(); }

    size_t size() const { return dice_.size(); }
    const RolledDie& at(size_t i) const { return *dice_[i]; }
    RolledDie& at(size_t i) { return *dice_[i]; }

private:
    std::vector<std::unique_ptr<RolledDie>> dice_;
};
