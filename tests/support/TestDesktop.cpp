/*
 * Turns desktop failures into gtest failures as they occur, and checks for leftover answers on
 * destruction unless the test allowed them.
 */
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

namespace qv::test {

TestDesktop::TestDesktop() {
    setFailureHandler(
        [](const std::string& what) { ADD_FAILURE() << "headless desktop: " << what; });
}

TestDesktop::~TestDesktop() {
    if (!allowUnused_ && pendingAnswers()) {
        ADD_FAILURE() << "headless desktop: answers were queued that nobody asked for";
    }
}

}  // namespace qv::test
