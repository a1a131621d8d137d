// Main of every test program: it runs on a desktop of its own, the layers are wired as
// the program wires them, dialogs are answered through the seam, never left to block,
// random numbers start from a fixed seed, and in the heap-checked run the heaps are
// validated after each test.
#include <gtest/gtest.h>

#include "services/random.h"
#include "support/dialogseam.h"
#include "support/heapcheck.h"
#include "support/testdesktop.h"
#include "windows/frame/wiring.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    useOwnTestDesktop();
    wireProgram();
    installDialogObserver();
    installHeapValidation();
    seedRandom(12345);
    return RUN_ALL_TESTS();
}
