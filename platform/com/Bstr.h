#pragma once

// BSTR over UTF-8 text: a length-prefixed, NUL-terminated byte string. A null BSTR is the
// empty text. The memory comes from malloc, so a BSTR made by one module may be freed by
// another.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::com {

using BSTR = char*;

// A copy of the NUL-terminated text; nullptr for a null text.
BSTR SysAllocString(const char* text);
// A copy of `length` bytes (which may hold NULs); text may be nullptr for zeroed bytes.
BSTR SysAllocStringLen(const char* text, std::uint32_t length);
void SysFreeString(BSTR text);
// The length in bytes of the UTF-8 text, 0 for a null BSTR.
std::uint32_t SysStringLen(BSTR text);

BSTR allocBstr(std::string_view text);
std::string bstrText(BSTR text);

// Owns one BSTR: pass out() to a get_ slot, read text().
class Bstr {
public:
    Bstr() = default;
    ~Bstr() { SysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR* out() {
        SysFreeString(value_);
        value_ = nullptr;
        return &value_;
    }
    BSTR get() const { return value_; }
    std::string text() const { return bstrText(value_); }

private:
    BSTR value_ = nullptr;
};

}  // namespace qv::com
