#include "tests/support/ThreadsAtExit.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

namespace qv::test {

namespace {

int threadsOfThisProcess() {
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error)) {
        ++count;
    }
    return error ? 1 : count;
}

void waitForTheOtherThreads() {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (threadsOfThisProcess() > 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
}

}  // namespace

void waitAtExitForDetachedThreads() {
    // Handlers run in the reverse order of registration, static destructors included, so
    // this one runs after every destructor of a static made later.
    std::atexit(waitForTheOtherThreads);
}

}  // namespace qv::test
