/*
 * Turns colours, spatial reference names, palette rows and the size of a map side into the pieces
 * the project file needs. The functions keep no state and can be called in any order; the palette
 * table they read is constant. A colour runs through upperHex and PadTwoDigits for each component.
 * Projection kind and zone both look for "UTM" first, so a zone other than "0" comes only with the
 * kind "UTM".
 */
#include "core/ProjectFileText.h"

#include <array>
#include <cmath>

namespace qv {

namespace {

// Takes the digits from the lowest up and puts each in front: 175 gives "F", then "AF". The loop
// runs at least once, so 0 gives "0". The value must not be negative, as the remainder is used as
// an index.
std::string upperHex(int value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 16]);
        value /= 16;
    } while (value > 0);
    return text;
}

// Stored exactly as the viewer reads them: mixed case, three-digit and empty fields included.
const std::array<std::string, 6> kPalettes = {
    "6A93B3,6699ff,000080,ffffff,0000ff,ffffff,7098A0,ffffff,0000ff,ffffff,000080,FFFFFF,"
    "FFFFFF,FFFFCC,CD5C5C,6A93B3,8F8FBD,FF1CAE,ffff00,ffff00,0000FF,ffffff,FFC,000080,800000,"
    "ffff00,ffff00,ccffcc,ffffcc,ffffff,,000000",
    "999900,cc9933,008800,ffffff,ffff00,000000,990000,ffffff,ffff00,ff0000,999900,FFFFFF,"
    "FFFFFF,FFFFCC,FFFF66,999900,8F8FBD,FF1CAE,ff0000,ff0000,0000FF,999900,FFC,000080,800000,"
    "ffff00,ff00cc,ccffcc,ffffcc,000000,,000000",
    "006400,cccccc,006666,ffffff,999999,ffffff,ffffff,006666,999999,000000,006400,ffffff,"
    "FFFFFF,FFFFFF,FFFFFF,006400,8F8FBD,FF1CAE,000000,ffffcc,ffffff,006400,cccccc,cccccc,"
    "cccccc,000080,800000,ffff00,ff00cc,ccffcc,ffffcc,000000",
    "CC6600,CC6600,996600,000000,000000,FFF8DC,CC6600,ffffff,FFF8DC,ffffff,FFFFFF,FFFFFF,"
    "FFFFFF,FFFFCC,CC6600,CC6600,8F8FBD,FFF8DC,FFF8DC,FFF8DC,FFFfff,CC6600,FFF8DC,000080,"
    "800000,ffff00,ff00cc,ccffcc,ffffcc,000000,,000000",
    "dddddd,aaaaaa,6666cc,000000,6666cc,ffffff,33ffff,000000,66ccff,ff0000,FFFFFF,FFFFFF,"
    "FFFFFF,FFFFCC,FFFF66,dddddd,8F8FBD,FF1CAE,0000ff,ff0000,0000FF,000000,FFC,000080,800000,"
    "ffff00,ff00cc,ccffcc,ffffcc,000000,,000000",
    "FF8080,FF9999,FFCC66,000000,FFCC66,FF0066,009900,000000,FFFF00,000000,FFFFFF,FFFFFF,"
    "FFFFFF,FFFFCC,FFFF66,FF9966,8F8FBD,FF1CAE,FFFF00,FFFF00,0000FF,FF8080,FFC,000080,800000,"
    "ffff00,ff00cc,ccffcc,ffffcc,000000,,000000",
};

}  // namespace

// Adds one zero at most, so an empty text becomes "0" and not "00".
std::string PadTwoDigits(std::string_view text) {
    if (text.size() < 2) {
        return "0" + std::string(text);
    }
    return std::string(text);
}

// Red 255, green 10 and blue 0 give "FF", "A" and "0", padded to "#FF0A00".
std::string MakeColorText(Rgb colour) {
    return "#" + PadTwoDigits(upperHex(colour.red())) + PadTwoDigits(upperHex(colour.green())) +
           PadTwoDigits(upperHex(colour.blue()));
}

std::string GetProjectionKind(std::string_view spatialRefName) {
    if (spatialRefName.find("UTM") != std::string_view::npos) {
        return "UTM";
    }
    if (spatialRefName.find("GCS") != std::string_view::npos) {
        return "GEO";
    }
    return "OTH";
}

// "WGS_1984_UTM_Zone_33N" gives "33N". A name that ends in "_" gives an empty text.
std::string GetUtmZone(std::string_view spatialRefName) {
    if (spatialRefName.find("UTM") == std::string_view::npos) {
        return "0";
    }
    const auto underscore = spatialRefName.rfind('_');
    if (underscore == std::string_view::npos) {
        return std::string(spatialRefName);
    }
    return std::string(spatialRefName.substr(underscore + 1));
}

// The reference points into the constant table, so it stays valid after the call.
const std::string& PaletteText(int paletteIndex) {
    if (paletteIndex < 0 || paletteIndex >= static_cast<int>(kPalettes.size())) {
        return kPalettes[0];
    }
    return kPalettes[static_cast<std::size_t>(paletteIndex)];
}

// For a side of 1000 the factor climbs from 0.00001 to 1, where 1000 is still too small, and stops
// at 10 with 10000. Once the factor has been raised, the scaled side lies between 5000 and about
// 50000; a side so large that the first factor suffices keeps 0.00001.
std::optional<double> CoordScaleForSide(double smallerSide) {
    // A side that is not a positive finite number never reaches 5000 (or reaches it only
    // through an infinite scale); the rule has no answer then.
    if (!(smallerSide > 0) || !std::isfinite(smallerSide)) {
        // The negated comparison also catches NaN, which is not greater than 0.
        return std::nullopt;
    }
    double f = 0.00001;
    while (f * smallerSide < 5000) {
        f *= 10;
        // A tiny side such as 1E-308 would need a factor beyond the range of double. The factor
        // then turns infinite, which is no usable scale.
        if (!std::isfinite(f)) {
            return std::nullopt;
        }
    }
    return f;
}

}  // namespace qv
