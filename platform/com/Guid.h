#pragma once

// GUIDs in the registry form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}. Parsing accepts either
// case and nothing around the braces; printing gives upper case, as the registry shows them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::com {

struct Guid {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};

    friend constexpr bool operator==(const Guid&, const Guid&) = default;

    std::string toString() const;
};

using IID = Guid;
using CLSID = Guid;

namespace detail {
constexpr int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}
}  // namespace detail

// nullopt unless `text` is exactly one GUID in the registry form.
constexpr std::optional<Guid> parseGuid(std::string_view text) {
    constexpr std::string_view shape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    if (text.size() != shape.size()) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> bytes{};
    int nibble = 0;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] != 'X') {
            if (text[i] != shape[i]) {
                return std::nullopt;
            }
            continue;
        }
        const int digit = detail::hexDigit(text[i]);
        if (digit < 0) {
            return std::nullopt;
        }
        auto& byte = bytes[static_cast<std::size_t>(nibble / 2)];
        byte = static_cast<std::uint8_t>((byte << 4) | digit);
        ++nibble;
    }
    Guid g;
    g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
              (std::uint32_t{bytes[2]} << 8) | bytes[3];
    g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (std::size_t i = 0; i < 8; ++i) {
        g.Data4[i] = bytes[8 + i];
    }
    return g;
}

// A GUID constant written as text; a malformed one does not compile.
consteval Guid guid(std::string_view text) {
    const std::optional<Guid> g = parseGuid(text);
    if (!g) {
        throw "malformed GUID";
    }
    return *g;
}

}  // namespace qv::com
