// The main of the test programs without a GL context: GoogleTest's, with the program's
// random seed fixed first.
#include <gtest/gtest.h>

#include "support/TestRandomSeed.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Orvix::Test::FixTestRandomSeed();
    return RUN_ALL_TESTS();
}
