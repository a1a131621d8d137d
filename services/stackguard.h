// How much of the calling thread's stack is left. Recursion driven by outside input
// (nested statements of a script, say) asks before going a level deeper, so that a hostile
// file gets an error instead of overflowing the stack.
#pragma once
#include <cstddef>

// Whether fewer than `reserve` bytes of the calling thread's stack are left below the
// caller's frame.
bool stackSpaceLow(size_t reserve = 128 * 1024);

// Counts the levels of one recursion while in scope. The stack is asked only every
// sixteenth level, so that the shallow nesting of ordinary input costs nothing.
class NestingScope {
public:
    NestingScope() { ++depth(); }
    ~NestingScope() { --depth(); }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
    bool deepEnoughToCheck() const { return (depth() & 15) == 0; }

private:
    // One count for every recursion that uses it, all on the user-interface thread where
    // scripts run: what matters is how deep the stack is.
    static int& depth()
    {
        static int levels = 0;
        return levels;
    }
};
