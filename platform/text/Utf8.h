#pragma once

// Decoding UTF-8 one sequence at a time, for the control model (text that enters a box) and
// the file-system object (text that goes into a file).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv::text {

// One sequence of UTF-8: its code point when it is well-formed. When it is not (a surrogate,
// a code point above U+10FFFF, an overlong form, a stray continuation byte, a sequence cut
// short), `length` is its maximal subpart: the longest start of a well-formed sequence that
// is there, or else one byte, which is what one U+FFFD stands for by Unicode's advice.
struct Utf8Sequence {
    std::uint32_t codePoint = 0;
    std::size_t length = 1;
    bool valid = false;
};

// The sequence that starts at `pos` (which must be inside the text).
inline Utf8Sequence decodeUtf8(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    std::uint32_t cp = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;   // no overlong forms
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const std::size_t at = pos + i;
        if (at == text.size() || byte(at) < low || byte(at) > high) {
            return {0, i, false};  // the bytes taken so far are one maximal subpart
        }
        cp = (cp << 6) | (byte(at) & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {cp, length, true};
}

}  // namespace qv::text
