// Damaged inputs for the fuzz run: each is a seed file changed by a few random edits.
// The same (seed, index) always gives the same bytes, so any input a run reports can be
// made again from its two numbers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A small, fast generator whose sequence is fixed by its start value (splitmix64).
class FuzzRandom {
public:
    explicit FuzzRandom(uint64_t start) : state_(start) {}
    uint64_t next();
    // A number in [0, n); 0 when n is 0.
    size_t below(size_t n) { return n ? (size_t)(next() % n) : 0; }
    bool chance(int percent) { return below(100) < (size_t)percent; }

private:
    uint64_t state_;
};

// The mutated input number `index` of the run with `seed`, from the seed files (at
// least one). One to four edits, each one of: bit flips, bytes set to edge values,
// inserted runs (random bytes, bytes of the input, or words the readers treat
// specially), deleted runs, a splice with another seed file, a run repeated many times
// (up to a few hundred kilobytes) and a cut at a random place.
std::string mutateInput(const std::vector<std::string>& seeds, uint64_t seed, uint64_t index);
