// Main of every test program: dialogs are answered through the seam, never left to
// block, and random numbers start from a fixed seed.
#include <gtest/gtest.h>

#include "model/services/random.h"
#include "support/dialogseam.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    installDialogObserver();
    seedRandom(12345);
    return RUN_ALL_TESTS();
}
