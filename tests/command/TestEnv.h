#pragma once

// Helpers of the command tests: environment variables set for one test, and a private
// temporary folder removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/XmlCheck.h"

namespace qv::test {

// Sets (or, with nullopt, unsets) a variable and restores the old value on destruction.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    std::string name_;
    std::optional<std::string> old_;
};

// A fresh folder under the temporary folder, gone when the test ends (its XML files read back
// by the parser first).
class TempFolder {
public:
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    OutputFolder folder_{"qvcmd"};
    std::filesystem::path path_{folder_.path()};
};

}  // namespace qv::test
