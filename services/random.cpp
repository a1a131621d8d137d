#include "services/random.h"

namespace {
// xorshift128+: fast and plenty for dice and names.
uint64_t state[2] = {0x9E3779B97F4A7C15ull, 0xD1B54A32D192ED03ull};

uint64_t next64()
{
    uint64_t s1 = state[0];
    const uint64_t s0 = state[1];
    state[0] = s0;
    s1 ^= s1 << 23;
    state[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
    return state[1] + s0;
}

uint64_t splitmix(uint64_t& x)
{
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}   // namespace

void seedRandom(uint32_t seed)
{
    uint64_t x = seed;
    state[0] = splitmix(x);
    state[1] = splitmix(x);
}

uint32_t randomNumber() { return (uint32_t)(next64() >> 33); }

uint32_t randomBelow(uint32_t n)
{
    if (n <= 1)
        return 0;
    // Reject the top sliver so every result is equally likely.
    uint64_t limit = (0x100000000ull / n) * n;
    uint64_t r;
    do {
        r = next64() >> 32;
    } while (r >= limit);
    return (uint32_t)(r % n);
}
