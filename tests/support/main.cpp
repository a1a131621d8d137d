// Main of every test program: the layers are wired as the program wires them, dialogs are answered through the seam,
// never left to block, and random numbers start from a fixed seed.
#include <gtest/gtest.h>

#include "app/wiring.h"
#include "services/random.h"
#include "support/dialogseam.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wireProgram();
    installDialogObserver();
    seedRandom(12345);
    return RUN_ALL_TESTS();
}
