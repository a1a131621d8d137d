// Makes one heap fault on purpose, so that the heap-checked run proves Wine's report of
// it is recognised as a failure: "double" frees a block twice, "overrun" writes past a
// block's end and validates the heaps as the test programs do after each test.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/heapcheck.h"

int main(int argc, char** argv)
{
    const char* fault = argc > 1 ? argv[1] : "";
    // Through volatile, so the compiler neither warns of the fault nor removes it.
    char* volatile block = static_cast<char*>(malloc(40));
    volatile size_t end = 40;
    if (strcmp(fault, "double") == 0) {
        free(block);
        free(block);
    } else if (strcmp(fault, "overrun") == 0) {
        block[end] = 'x';
        printf("heaps valid after the overrun: %s\n", processHeapsValid() ? "yes" : "no");
    } else {
        fprintf(stderr, "usage: heapfault double|overrun\n");
        return 2;
    }
    return 0;
}
