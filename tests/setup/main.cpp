// Main of the installer's tests: setup links none of the application, so neither do
// they; message boxes are answered by PlatformBoxAnswer where a test expects them.
#include <gtest/gtest.h>

#include "support/heapcheck.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    installHeapValidation();
    return RUN_ALL_TESTS();
}
