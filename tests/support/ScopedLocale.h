#pragma once

#include <clocale>
#include <initializer_list>
#include <string>

namespace qv::test {

// One category of the C library's locale set to the first of `names` that is installed, for
// the life of the object, then as it was before.
class ScopedLocale {
public:
    ScopedLocale(int category, std::initializer_list<std::string> names) : category_(category) {
        const char* previous = std::setlocale(category, nullptr);
        saved_ = previous != nullptr ? previous : "C";
        for (const std::string& name : names) {
            if (std::setlocale(category, name.c_str()) != nullptr) {
                name_ = name;
                break;
            }
        }
    }
    ~ScopedLocale() { std::setlocale(category_, saved_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    bool installed() const { return !name_.empty(); }
    const std::string& name() const { return name_; }  // empty when none was installed

private:
    int category_;
    std::string saved_;
    std::string name_;
};

// LC_NUMERIC in a locale that writes numbers with a decimal comma, where one is installed.
inline ScopedLocale decimalCommaNumbers() {
    return ScopedLocale(LC_NUMERIC, {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"});
}

// LC_TIME in a UTF-8 locale of the language (such as "de_DE"), where it is installed.
inline ScopedLocale timeLocale(const std::string& language) {
    return ScopedLocale(LC_TIME, {language + ".UTF-8", language + ".utf8"});
}

}  // namespace qv::test
