// Heap validation for the heap-checked test run. Wine marks block tails and fills freed
// blocks, but looks at them only when a heap is validated, and freeing a block fills it
// afresh; so an overrun or a write into a freed block is seen only if the heap is
// validated while the damage is still there.
#pragma once

// True when every heap of the process validates; Wine reports each bad block as an
// err:heap line on stderr.
bool processHeapsValid();

// With RW_VALIDATE_HEAPS set, validates the heaps after each test and fails the first
// test after which one is damaged.
void installHeapValidation();
