#pragma once

#include <cstdint>

namespace qv {

// A colour as the host passes it: packed 24-bit RGB, red in the lowest byte.
// "Unset" is spelled std::optional<Rgb> by the records that own a colour.
struct Rgb {
    std::uint32_t packed = 0;

    static constexpr Rgb fromComponents(int red, int green, int blue) {
        return Rgb{static_cast<std::uint32_t>((red & 0xFF) | ((green & 0xFF) << 8) |
                                              ((blue & 0xFF) << 16))};
    }
    constexpr int red() const { return static_cast<int>(packed & 0xFF); }
    constexpr int green() const { return static_cast<int>((packed >> 8) & 0xFF); }
    constexpr int blue() const { return static_cast<int>((packed >> 16) & 0xFF); }
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

}  // namespace qv
