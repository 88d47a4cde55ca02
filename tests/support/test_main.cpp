// The main of every test program: the host settings cleared, then GoogleTest.
#include <gtest/gtest.h>

#include "tests/support/clean_environment.h"

int main(int argc, char** argv) {
    ClearHostSettings();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
