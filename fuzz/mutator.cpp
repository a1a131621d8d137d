/*
 * Turns seed files into damaged inputs, starting from one picked at random and putting it through
 * a short chain of random edits. The edit helpers change the string in place and draw each choice
 * from the one FuzzRandom passed down to them, so the order of the draws is part of what makes an
 * input repeatable. Adding, dropping or moving a draw changes the bytes that a known pair of
 * numbers produces. The string may become empty on the way, and each helper copes with that.
 */
#include "fuzz/mutator.h"

#include <algorithm>
#include <cstring>

// The state moves by a fixed odd step, so it passes through all 2^64 values before it repeats. The
// mixing works on a copy and never feeds back into the state.
uint64_t FuzzRandom::next()
{
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

namespace {

// Words that open, close or escape something in one of the file kinds: the edits that
// reach deepest are the ones that break a structure rather than a letter.
const char* const kSpecialWords[] = {
    "\"",
    "'",
    "\"\"",
    "end",
    "end\n",
    "{",
    "}",
    "(",
    ")",
    "[",
    "]",
    ";",
    ",",
    "=",
    "\n",
    "\r\n",
    "\\",
    "#",
    "$$",
    "$(",
    "$$include ",
    "$$define X ",
    "$$macro m(a){{",
    "}}",
    "$$if 1\n",
    "$$endif\n",
    "$$repeat 3\n",
    "$$endrep\n",
    "\t",
    " ",
    "-",
    "--2147483648",
    "4294967296",
    "99999999999999999999",
    "0x",
    "1e999",
    "-1",
    "0",
    "%s%n%d",
    "[Configuration]\n",
    "GameSystem=",
    "SearchPath=",
    "[Extensions]\n",
    "list ",
    "item ",
    "cat ",
    "dialog ",
    "define ",
    "var ",
    "array ",
    "func ",
    "sub ",
    "while (1)\n",
    "endwhile\n",
    "if (",
    "endif\n",
    "pageinfo ",
    "options ",
    "dynopt ",
    "idata ",
    "sublist ",
    "memlist ",
    "defile ",
    "datafile ",
    "info ",
    "\xff",
    "\x00",
    "\x1a",
};

const unsigned char kEdgeBytes[] = {0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff, '"', '\n', '\r', ' ', '0', '9', '{', '}'};

// Callers pass the bytes left after their start position as the limit, so a run taken from the
// input never reaches past its end.
size_t runLength(FuzzRandom& rng, size_t limit)
{
    // Mostly short runs, now and then a long one.
    size_t n = rng.chance(80) ? 1 + rng.below(16) : 1 + rng.below(1024);
    return std::min(n, limit);
}

// Positions are drawn independently, so two flips can hit the same bit and cancel out.
void flipBits(std::string& s, FuzzRandom& rng)
{
    if (s.empty())
        return;
    for (size_t k = 1 + rng.below(8); k > 0; k--)
        s[rng.below(s.size())] ^= (char)(1u << rng.below(8));
}

void setEdgeBytes(std::string& s, FuzzRandom& rng)
{
    if (s.empty())
        return;
    for (size_t k = 1 + rng.below(4); k > 0; k--)
        s[rng.below(s.size())] = (char)kEdgeBytes[rng.below(sizeof kEdgeBytes)];
}

void insertRun(std::string& s, FuzzRandom& rng)
{
    // The extra one lets the run land behind the last byte as well, and gives an empty string the
    // valid position 0.
    size_t at = rng.below(s.size() + 1);
    std::string run;
    switch (rng.below(3)) {
    case 0:
        for (size_t n = runLength(rng, 4096); n > 0; n--)
            run += (char)rng.below(256);
        break;
    case 1:
        if (!s.empty()) {
            size_t from = rng.below(s.size());
            run = s.substr(from, runLength(rng, s.size() - from));
        }
        break;
    default: {
        const char* word = kSpecialWords[rng.below(sizeof kSpecialWords / sizeof *kSpecialWords)];
        run.assign(word, *word ? strlen(word) : 1);   // the empty word stands for one zero byte
        break;
    }
    }
    s.insert(at, run);
}

void deleteRun(std::string& s, FuzzRandom& rng)
{
    if (s.empty())
        return;
    size_t at = rng.below(s.size());
    s.erase(at, runLength(rng, s.size() - at));
}

// Keeps a head of the input and adds a tail of a seed: "abcdef" kept to 2 and "uvwxyz" taken from
// 4 give "abyz". Either piece may be empty.
void splice(std::string& s, const std::vector<std::string>& seeds, FuzzRandom& rng)
{
    const std::string& other = seeds[rng.below(seeds.size())];
    size_t keep = rng.below(s.size() + 1);
    size_t from = rng.below(other.size() + 1);
    s = s.substr(0, keep) + other.substr(from);
}

void repeatRun(std::string& s, FuzzRandom& rng)
{
    if (s.empty())
        return;
    size_t at = rng.below(s.size());
    std::string run = s.substr(at, 1 + rng.below(std::min<size_t>(64, s.size() - at)));
    size_t times = rng.chance(70) ? 2 + rng.below(300) : 1000 + rng.below(20000);
    std::string many;
    many.reserve(run.size() * times);
    // The cap is tested before each copy is added, so with runs of at most 64 bytes the inserted
    // text stays below 400064 bytes.
    for (size_t k = 0; k < times && many.size() < 400000; k++)
        many += run;
    s.insert(at, many);
}

void truncate(std::string& s, FuzzRandom& rng) { s.resize(rng.below(s.size() + 1)); }

}   // namespace

std::string mutateInput(const std::vector<std::string>& seeds, uint64_t seed, uint64_t index)
{
    // Each input gets a generator of its own, so number 5000 can be made without making those
    // before it. The added one keeps index 0 from dropping out of the start value.
    FuzzRandom rng(seed * 0x100000001B3ull ^ (index + 1) * 0xC2B2AE3D27D4EB4Full);
    std::string s = seeds[rng.below(seeds.size())];
    for (size_t edits = 1 + rng.below(4); edits > 0; edits--) {
        switch (rng.below(10)) {
        case 0:
        case 1: flipBits(s, rng); break;
        case 2: setEdgeBytes(s, rng); break;
        case 3:
        case 4: insertRun(s, rng); break;
        case 5:
        case 6: deleteRun(s, rng); break;
        case 7: splice(s, seeds, rng); break;
        case 8: repeatRun(s, rng); break;
        default: truncate(s, rng); break;
        }
    }
    return s;
}
