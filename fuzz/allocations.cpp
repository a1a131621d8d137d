/*
 * Records the live heap blocks in a hash table, fed by wrappers that the linker puts in place of
 * malloc and its kin. Each wrapper calls the real function by its __real_ name and enters or
 * removes the block. One spin lock guards the table, the totals and the numbering, for the reports
 * too. To see what a stretch of code leaves behind, take allocationMark before it and pass the
 * mark to describeLiveSince afterwards.
 */
#include "fuzz/allocations.h"

#include <windows.h>

#include <cstring>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);
char* __real_strdup(const char* text);
char* __real__strdup(const char* text);
}

namespace {

// The live blocks by address. Its own memory comes from a private heap, which the
// wrappers do not see; a spin lock, since the runtime allocates before any
// constructor of ours has run.
struct Node {
    void* block;
    size_t size;
    unsigned long long number;
    Node* next;
};
const size_t kBuckets = 1 << 18;
Node** buckets = nullptr;
HANDLE tableHeap = nullptr;
LONG lock = 0;
LiveAllocations live{0, 0};
unsigned long long nextNumber = 0;

struct Guard {
    Guard()
    {
        // The exchange returns the old value, so 0 means the lock is now ours. It is not
        // reentrant: allocating through a wrapper while holding it would spin forever.
        while (InterlockedExchange(&lock, 1))
            Sleep(0);
    }
    ~Guard() { InterlockedExchange(&lock, 0); }
};

// Drops the low three bits, which alignment leaves zero, and scatters the rest: 0x1000 goes to
// bucket 221696.
size_t bucketOf(void* block) { return ((size_t)block >> 3) * 2654435761u % kBuckets; }

// Makes the table on first use. Call it with the lock held.
bool ready()
{
    if (!buckets) {
        tableHeap = HeapCreate(0, 0, 0);
        if (!tableHeap)
            return false;
        buckets = static_cast<Node**>(HeapAlloc(tableHeap, HEAP_ZERO_MEMORY, kBuckets * sizeof(Node*)));
    }
    return buckets != nullptr;
}

void remember(void* block, size_t size)
{
    if (!block)
        return;
    Guard g;
    if (!ready())
        return;
    auto* node = static_cast<Node*>(HeapAlloc(tableHeap, 0, sizeof(Node)));
    if (!node)
        return;
    // New blocks go to the head of their chain.
    size_t b = bucketOf(block);
    *node = {block, size, nextNumber++, buckets[b]};
    buckets[b] = node;
    live.count++;
    live.bytes += size;
}

// Blocks the runtime allocated for itself (and gave the program to free) were never
// remembered, and are let go without a count.
void forget(void* block)
{
    if (!block)
        return;
    Guard g;
    if (!buckets)
        return;
    // Walks the links rather than the nodes, so the first node of a chain is unlinked like any
    // other.
    for (Node** at = &buckets[bucketOf(block)]; *at; at = &(*at)->next) {
        if ((*at)->block == block) {
            Node* node = *at;
            *at = node->next;
            live.count--;
            live.bytes -= node->size;
            HeapFree(tableHeap, 0, node);
            return;
        }
    }
}

}   // namespace

LiveAllocations liveAllocations()
{
    Guard g;
    return live;
}

unsigned long long allocationMark()
{
    Guard g;
    return nextNumber;
}

void describeLiveSince(unsigned long long mark, FILE* out, int limit)
{
    // Collected first: printing allocates.
    struct Seen {
        unsigned long long number;
        size_t size;
        unsigned char head[24];
    } seen[64];
    int n = 0;
    {
        // Released before the printing below, whose allocations would need the lock. Blocks come
        // in bucket order, not by number.
        Guard g;
        for (size_t b = 0; buckets && b < kBuckets && n < limit && n < 64; b++)
            for (Node* node = buckets[b]; node && n < limit && n < 64; node = node->next)
                if (node->number >= mark) {
                    seen[n] = {node->number, node->size, {}};
                    // Safe to read under the lock, as __wrap_free must take it before releasing a
                    // block.
                    memcpy(seen[n].head, node->block, node->size < 24 ? node->size : 24);
                    n++;
                }
    }
    for (int i = 0; i < n; i++) {
        fprintf(out, "  block %llu, %u bytes:", seen[i].number, (unsigned)seen[i].size);
        size_t shown = seen[i].size < 24 ? seen[i].size : 24;
        for (size_t k = 0; k < shown; k++)
            fprintf(out, " %02x", seen[i].head[k]);
        fprintf(out, "  \"");
        for (size_t k = 0; k < shown; k++)
            fputc(seen[i].head[k] >= 32 && seen[i].head[k] < 127 ? seen[i].head[k] : '.', out);
        fprintf(out, "\"\n");
    }
}

extern "C" {

void* __wrap_malloc(size_t size)
{
    void* block = __real_malloc(size);
    remember(block, size);
    return block;
}

void* __wrap_calloc(size_t count, size_t size)
{
    void* block = __real_calloc(count, size);
    remember(block, count * size);
    return block;
}

void* __wrap_realloc(void* block, size_t size)
{
    void* moved = __real_realloc(block, size);
    // A failed realloc leaves the old block valid, so it stays recorded. A success gets a new
    // number even at the same address.
    if (moved || size == 0)
        forget(block);
    remember(moved, size);
    return moved;
}

void __wrap_free(void* block)
{
    // Forgotten first: once freed, the address may be handed to another thread and recorded anew.
    forget(block);
    __real_free(block);
}

char* __wrap_strdup(const char* text)
{
    char* copy = __real_strdup(text);
    // Counts the terminating zero: "abc" is 4 bytes.
    remember(copy, copy ? strlen(copy) + 1 : 0);
    return copy;
}

char* __wrap__strdup(const char* text)
{
    char* copy = __real__strdup(text);
    remember(copy, copy ? strlen(copy) + 1 : 0);
    return copy;
}

}   // extern "C"
