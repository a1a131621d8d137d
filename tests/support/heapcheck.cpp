#include "support/heapcheck.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <vector>

bool processHeapsValid()
{
    std::vector<HANDLE> heaps;
    DWORD count = GetProcessHeaps(0, nullptr);
    do {   // a heap made between the two calls needs a larger array
        heaps.resize(count + 8);
        count = GetProcessHeaps((DWORD)heaps.size(), heaps.data());
    } while (count > heaps.size());
    heaps.resize(count);
    bool valid = true;
    for (HANDLE heap : heaps)
        if (!HeapValidate(heap, 0, nullptr))
            valid = false;
    return valid;
}

namespace {

class HeapValidation : public testing::EmptyTestEventListener {
    // Damage stays in the heap, so only the first test that shows it is failed.
    bool damaged = false;

    // Runs before the result printer's OnTestEnd (gtest calls OnTestEnd in reverse order),
    // so the failure is shown and counted under the test that caused it.
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (damaged || processHeapsValid())
            return;
        damaged = true;
        ADD_FAILURE() << "a heap block was written past its end or after it was freed";
    }
};

}   // namespace

void installHeapValidation()
{
    if (getenv("RW_VALIDATE_HEAPS"))
        testing::UnitTest::GetInstance()->listeners().Append(new HeapValidation);
}
