/*
 * Checks the helpers that produce text and scale values for a project file: padding, colours,
 * projection kind and zone, palette rows and the coordinate scale. Several tests walk a table of
 * inputs with their expected results and stream the input into the message, so a failing row can
 * be told from the others. No test leaves state behind for another, so they may run in any order.
 */
#include "core/ProjectFileText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qv {
namespace {

// At most one zero goes in front, so an empty text becomes "0" and not "00", and longer texts are
// neither cut nor padded.
TEST(PadTwoDigits, PadsOnlyShortTexts) {
    EXPECT_EQ(PadTwoDigits(""), "0");
    EXPECT_EQ(PadTwoDigits("A"), "0A");
    EXPECT_EQ(PadTwoDigits("FF"), "FF");
    EXPECT_EQ(PadTwoDigits("123"), "123");
}

TEST(MakeColorText, WritesRedGreenBlueAsUpperCaseHex) {
    struct Case {
        int r, g, b;
        const char* text;
    };
    // 10 is 0A and 171 is AB, so {10, 0, 171} shows both the padding of each component and the
    // upper-case digits.
    const Case cases[] = {
        {255, 204, 0, "#FFCC00"},   {10, 0, 171, "#0A00AB"}, {0, 0, 0, "#000000"},
        {255, 255, 255, "#FFFFFF"}, {1, 2, 3, "#010203"},    {255, 255, 204, "#FFFFCC"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeColorText(Rgb::fromComponents(c.r, c.g, c.b)), c.text);
    }
    // Red is the lowest byte of the packed value.
    EXPECT_EQ(MakeColorText(Rgb{0x0000FF}), "#FF0000");
}

// For a UTM name the zone is what follows the last underscore; the other kinds give "0".
TEST(ProjectionKindAndZone, FollowTheSpatialReferenceName) {
    struct Case {
        const char* name;
        const char* kind;
        const char* zone;
    };
    const Case cases[] = {
        {"WGS_1984_UTM_Zone_33N", "UTM", "33N"},
        {"GCS_WGS_1984", "GEO", "0"},
        {"NAD_1983_StatePlane_California_III_FIPS_0403", "OTH", "0"},
        {"Unknown", "OTH", "0"},
        {"GCS_UTM_Mixed_17S", "UTM", "17S"},    // UTM wins over GCS
        {"WGS_1984_utm_zone_33N", "OTH", "0"},  // case-sensitive
        {"UTM32", "UTM", "UTM32"},              // no "_": the whole name
        {"WGS_1984_UTM_", "UTM", ""},           // ends in "_": empty zone
        {"", "OTH", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetProjectionKind(c.name), c.kind) << c.name;
        EXPECT_EQ(GetUtmZone(c.name), c.zone) << c.name;
    }
}

std::vector<std::string> splitFields(const std::string& text) {
    // Starting with one field makes n commas give n + 1 fields, so empty fields keep their place.
    std::vector<std::string> fields(1);
    for (char ch : text) {
        if (ch == ',') {
            fields.emplace_back();
        } else {
            fields.back() += ch;
        }
    }
    return fields;
}

TEST(PaletteText, RowsAreStoredAsTheViewerReadsThem) {
    EXPECT_EQ(PaletteText(3),
              "CC6600,CC6600,996600,000000,000000,FFF8DC,CC6600,ffffff,FFF8DC,ffffff,FFFFFF,"
              "FFFFFF,FFFFFF,FFFFCC,CC6600,CC6600,8F8FBD,FFF8DC,FFF8DC,FFF8DC,FFFfff,CC6600,"
              "FFF8DC,000080,800000,ffff00,ff00cc,ccffcc,ffffcc,000000,,000000");
    const char* firstFields[] = {"6A93B3", "999900", "006400", "CC6600", "dddddd", "FF8080"};
    for (int row = 0; row < 6; ++row) {
        const auto fields = splitFields(PaletteText(row));
        // Stops the test here on a wrong count, because fields[30] is read below.
        ASSERT_EQ(fields.size(), 32u) << row;
        EXPECT_EQ(fields[0], firstFields[row]);
        // Every row but "green2" has an empty 31st field.
        EXPECT_EQ(fields[30].empty(), row != 2) << row;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i == 30 && row != 2) {
                continue;
            }
            EXPECT_TRUE(fields[i].size() == 6 || fields[i].size() == 3) << row << " " << i;
        }
    }
}

TEST(PaletteText, IndexOutsideTheListGivesRowZero) {
    // The rows are 0 to 5, so 6 is the first index past the end.
    for (int index : {-1, 6, 32767, -32768}) {
        EXPECT_EQ(PaletteText(index), PaletteText(0)) << index;
    }
}

TEST(CoordScaleForSide, SmallerSideEndsBetween5000And50000Units) {
    struct Case {
        double side;
        double scale;
    };
    // The scale is a power of ten: 2.5 * 10000 = 25000 and 50000 * 0.1 = 5000. Reduction ends at
    // 0.00001, so 6e9 keeps that scale and comes to 60000.
    const Case cases[] = {
        {5000, 1},      {4999.99, 10},  {1000, 10}, {2.5, 10000}, {100000, 0.1},
        {5e8, 0.00001}, {6e9, 0.00001}, {49999, 1}, {50000, 0.1}, {0.001, 1e7},
    };
    for (const auto& c : cases) {
        const auto scale = CoordScaleForSide(c.side);
        ASSERT_TRUE(scale) << c.side;
        EXPECT_DOUBLE_EQ(*scale, c.scale) << c.side;
    }
}

TEST(CoordScaleForSide, NoScaleForASideThatCannotReach5000) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double side :
         {0.0, -0.0, -10.0, inf, std::nan(""), std::numeric_limits<double>::denorm_min()}) {
        EXPECT_FALSE(CoordScaleForSide(side)) << side;
    }
}

}  // namespace
}  // namespace qv
