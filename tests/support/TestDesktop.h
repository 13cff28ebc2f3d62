#pragma once

// A headless desktop for tests: a question that the test did not answer, or a modal form
// without a script, fails the running test with the question's text instead of aborting;
// answers still queued when the desktop goes away fail it too.

#include <memory>

#include "platform/desktop/HeadlessDesktop.h"

namespace qv::test {

class TestDesktop : public desktop::HeadlessDesktop {
public:
    TestDesktop();
    ~TestDesktop() override;

    // Answers queued on purpose for a question that may not come: skip the check at the end.
    void allowUnusedAnswers() { allowUnused_ = true; }

private:
    bool allowUnused_ = false;
};

inline std::shared_ptr<TestDesktop> makeTestDesktop() {
    return std::make_shared<TestDesktop>();
}

}  // namespace qv::test
