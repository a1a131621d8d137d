// The program's one random-number generator. Start-up seeds it from the clock; tests
// seed it with a fixed value.
#pragma once
#include <cstdint>

void seedRandom(uint32_t seed);
// A number from 0 to 0x7FFFFFFF.
uint32_t randomNumber();
// A number from 0 to n - 1 without modulo bias; 0 when n <= 1.
uint32_t randomBelow(uint32_t n);
