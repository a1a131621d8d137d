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

// An ordered list of rolled dice; the tray owns them. The die roller draws a tray (see
// windows/tools/dicedisplay.h) and lays it out once after each change.
class DiceTray {
public:
    DiceTray() = default;
    virtual ~DiceTray() = default;
    DiceTray(const DiceTray&) = delete;
    DiceTray& operator=(const DiceTray&) = delete;

    // Appends a new die.
    void addDie(int sides, int offset, int value, int kind);
    // Appends the mark between two result groups.
    void addSeparator() { addDie(-1, 0, 0, dieNumbered); }
    // Deletes every die; the tray must be laid out again.
    void clear()
    {
        dice_.clear();
        laidOut_ = false;
    }

    // Whether the dice (separators aside) are all alike: the sides, offset and kind of
    // the first die with sides; true when no other die differs from it in sides or
    // offset, else false with sides and offset 0. An empty tray gives 0, 0, 0 and true.
    bool uniformDice(int& sides, int& offset, int& kind) const;
    // The BODY total of the plain six-sided dice (6 sides, offset 0): a 1 counts 0, a 2
    // to 5 counts 1, a 6 counts 2. *anyDie (when given) tells whether there was one.
    int bodyTotal(bool* anyDie) const;

    // Whether the dice have their positions for the present drawing area.
    bool laidOut() const { return laidOut_; }
    void setLaidOut(bool on) { laidOut_ = on; }

    size_t size() const { return dice_.size(); }
    const RolledDie& at(size_t i) const { return *dice_[i]; }
    RolledDie& at(size_t i) { return *dice_[i]; }

private:
    std::vector<std::unique_ptr<RolledDie>> dice_;
    bool laidOut_ = false;
};
