/*
 * Builds and reads strings laid out as a 4-byte length, the text and a NUL; callers hold a pointer
 * to the text, so the length lies just before it and freeing steps back to the start of the block.
 */
#include "platform/com/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace qv::com {

namespace {
constexpr std::size_t PrefixSize = sizeof(std::uint32_t);
}

BSTR SysAllocString(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const std::size_t length = std::strlen(text);
    // The prefix holds 32 bits; a longer text is refused, since the cast below would cut its
    // length.
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        return nullptr;
    }
    return SysAllocStringLen(text, static_cast<std::uint32_t>(length));
}

BSTR SysAllocStringLen(const char* text, std::uint32_t length) {
    auto* block = static_cast<char*>(std::malloc(PrefixSize + std::size_t{length} + 1));
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(block, &length, PrefixSize);
    char* chars = block + PrefixSize;
    if (text != nullptr) {
        std::memcpy(chars, text, length);
    } else {
        std::memset(chars, 0, length);
    }
    chars[length] = '\0';
    return chars;
}

void SysFreeString(BSTR text) {
    if (text != nullptr) {
        std::free(text - PrefixSize);
    }
}

std::uint32_t SysStringLen(BSTR text) {
    if (text == nullptr) {
        return 0;
    }
    std::uint32_t length = 0;
    std::memcpy(&length, text - PrefixSize, PrefixSize);
    return length;
}

BSTR allocBstr(std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        return nullptr;
    }
    // An empty view still gives a non-null BSTR of length 0, so null here means failure.
    return SysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()));
}

std::string bstrText(BSTR text) {
    // Taking the length from the prefix keeps NULs inside the text.
    return text == nullptr ? std::string() : std::string(text, SysStringLen(text));
}

}  // namespace qv::com
