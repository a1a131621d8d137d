// The program's own heap allocations that are still live: every malloc, calloc,
// realloc, strdup and operator new of the fuzz driver and the code it links, counted
// through link-time wrappers (the driver is linked with --wrap for each). The platform's
// allocations are not counted, so a read that leaves this higher each time it runs has
// leaked.
#pragma once
#include <cstddef>
#include <cstdio>

struct LiveAllocations {
    size_t count;
    size_t bytes;
};
LiveAllocations liveAllocations();

// The number the next allocation will take; allocations are numbered in order.
unsigned long long allocationMark();
// Writes the live blocks allocated since the mark (number, size, first bytes), at most
// `limit` of them, one a line.
void describeLiveSince(unsigned long long mark, FILE* out, int limit);
