#include "services/stackguard.h"

#include <windows.h>

namespace {

using StackLimitsFunction = void(WINAPI*)(PULONG_PTR low, PULONG_PTR high);

// Asked of the system, since the call is not in the headers of the Windows versions the
// program is built for; it reads the thread's own record and costs next to nothing.
StackLimitsFunction stackLimitsFunction()
{
    static const StackLimitsFunction function = reinterpret_cast<StackLimitsFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetCurrentThreadStackLimits")));
    return function;
}

}   // namespace

bool stackSpaceLow(size_t reserve)
{
    char here = 0;
    ULONG_PTR low = 0, high = 0;
    if (StackLimitsFunction limits = stackLimitsFunction()) {
        limits(&low, &high);
    } else {
        MEMORY_BASIC_INFORMATION info{};
        if (!VirtualQuery(&here, &info, sizeof info))
            return false;
        low = reinterpret_cast<ULONG_PTR>(info.AllocationBase);
    }
    return reinterpret_cast<ULONG_PTR>(&here) - low < reserve;
}
