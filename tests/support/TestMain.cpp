#include <gtest/gtest.h>

#include <clocale>

#include "tests/support/ThreadsAtExit.h"

int main(int argc, char** argv) {
    qv::test::waitAtExitForDetachedThreads();
    // The regional text follows the user's locale; tests run under the C locale unless they
    // set another one themselves.
    std::setlocale(LC_ALL, "");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
