#include <limits>

#include "core/Export.h"
#include "core/NumberText.h"
#include "tests/core/ExportFixture.h"
#include "tests/support/ScopedLocale.h"

namespace qv::testing {
namespace {

using host::Point;
using host::Value;

// The centre has three states: left out, the fake geometry decides; a point, that point is the
// centroid; an outer optional that holds an empty inner one, the shape has no centroid, as for the
// feature "Hole".
fake::GeometryData ring(std::vector<Point> points,
                        std::optional<std::optional<Point>> centre = {}) {
    fake::GeometryData g = fake::polygon({std::move(points)});
    g.centroid = centre;
    return g;
}

class BaseLayerWriterTest : public ExportFixture {
protected:
    BaseLayerWriterTest() {
        ArcGISVariables& v = context.vars;
        // Extent 200 wide and 100 high, min X 1000, max Y 600.
        v.MapExtent = host::Envelope{1000, 500, 1200, 600};
        // Vertices are written relative to this corner, so (1100, 600) becomes 100,100. Label
        // positions are percentages of the extent, measured from its top left: (1050, 575) gives
        // 50 / 200 = 25 and (600 - 575) / 100 = 25.
        v.CoordOffsetX = 1000;
        v.CoordOffsetY = 500;
        v.BaseLayer.LayerName = "Regions";
        v.BaseLayer.NameField = "NAME";
        v.BaseLayer.UrlField = "LINK";
        // The second group has no field: it still gets its own file, b1.xml, with an empty list.
        v.BaseLayer.AttributeGroups = {{"People", {"POP", "AREA"}}, {"Nothing", {}}};
        const std::vector<Point> big = {
            {1000, 500}, {1100, 500}, {1100, 600}, {1000, 600}, {1000, 500}};
        const std::vector<Point> small = {
            {1000, 500}, {1010, 500}, {1010, 510}, {1000, 510}, {1000, 500}};
        // The small ring comes first, so its centre (1005, 505) gives the label 2.5,95. The centre
        // of the big ring would give 25,50.
        fake::GeometryData twoRings = fake::polygon({small, big});
        map->addLayer("Regions")
            .field("NAME")
            .field("LINK")
            .field("POP", fake::Numeric)
            .field("AREA", fake::Numeric)
            .feature(ring(big, Point{1050, 575}),
                     {std::string("North"), std::string("my page.htm"), std::int64_t{1200}, 12.5})
            .feature(std::nullopt, {std::string("Saint-Jean & Co"), Value{}, Value{}, 0.5})
            .feature(twoRings, {std::string("South"), std::string(), std::int64_t{7}, Value{}})
            .feature(ring(big, Point{1000.5, 600}), {Value{}, Value{}, std::int64_t{-3}, 0.00001})
            .feature(ring(big, std::optional<Point>{}),
                     {std::string("Hole"), Value{}, std::int64_t{5}, 2.0});
    }
};

TEST_F(BaseLayerWriterTest, RegionsAttributeGroupsAndLog) {
    WriteBaseLayerXml(chosen(context));
    EXPECT_EQ(bar().maximum(), 7);  // five features + 2
    EXPECT_EQ(bar().progress(), 7);
    // The bar has to be read before this call, because the attribute writer sets a maximum of its
    // own.
    WriteAttributeGroupsXml(chosen(context));

    // The last vertex of a ring repeats the first and is not written: five points in, four pairs
    // out.
    const std::string outline = "<c>0,0 100,0 100,100 0,100</c>";
    EXPECT_EQ(
        lines("a.xml"),
        (std::vector<std::string>{
            Declaration, "<rs>",
            "<r><name>North</name><URL>my%20page.htm</URL><labelpos>25,25</labelpos>" + outline +
                "</r>",
            // Two rings: the label goes to the centroid of the first one.
            "<r><name>South</name><URL></URL><labelpos>2.5,95</labelpos>"
            "<c>0,0 10,0 10,10 0,10</c>" +
                outline + "</r>",
            "<r><name></name><URL></URL><labelpos>.25,0</labelpos>" + outline + "</r>", "</rs>"}));
    // Every feature counts in the values, also those that a.xml skipped; Null is an empty place.
    EXPECT_EQ(lines("b0.xml"),
              (std::vector<std::string>{
                  Declaration, "<vs>", "<v><name>POP</name><values>1200,,7,-3,5</values></v>",
                  "<v><name>AREA</name><values>12.5,0.5,,1E-05,2</values></v>", "</vs>"}));
    EXPECT_EQ(lines("b1.xml"), (std::vector<std::string>{Declaration, "<vs>", "</vs>"}));
    // Skip lines come before the closing line, with the region's name escaped as in XML. The bare
    // start line that the error tests see is no longer an entry of its own.
    EXPECT_EQ(log(),
              (std::vector<std::string>{
                  "Error converting base polygon Saint-Jean &amp; Co in a.xml. Skipping...",
                  "Error converting base polygon Hole in a.xml. Skipping...",
                  "Writing base thematic layer ... completed. Please wait for remaining layers "
                  "to convert. ",
                  "Writing base thematic layer attributes ... completed. Please wait for "
                  "remaining layers to convert."}));
    EXPECT_EQ(bar().maximum(), 2);  // the last group: no field + 2
    EXPECT_EQ(bar().progress(), 2);
    EXPECT_TRUE(bar().visible());
}

TEST_F(BaseLayerWriterTest, WithoutUrlFieldEveryRegionHasAnEmptyUrlElement) {
    // An empty field name and the marker text both mean that there is no hyperlink field, so the
    // link stored in the first feature must not show up.
    for (const char* none : {"", "-not defined-"}) {
        context.vars.BaseLayer.UrlField = none;
        WriteBaseLayerXml(chosen(context));
        const auto written = lines("a.xml");
        // Declaration, opening tag, three regions and closing tag. The check also guards the
        // access to written[2].
        ASSERT_EQ(written.size(), 6u);
        EXPECT_TRUE(written[2].starts_with("<r><name>North</name><URL></URL><labelpos>"))
            << written[2];
    }
}

TEST_F(BaseLayerWriterTest, AttributeValuesKeepTheDecimalPointUnderACommaLocale) {
    {
        const auto comma = test::decimalCommaNumbers();
        if (!comma.installed()) {
            GTEST_SKIP() << "no locale with a decimal comma is installed";
        }
        WriteAttributeGroupsXml(chosen(context));
    }
    EXPECT_EQ(lines("b0.xml")[3], "<v><name>AREA</name><values>12.5,0.5,,1E-05,2</values></v>");
}

// Every field of a group is numeric, yet a host can deliver other values in it (a virtual
// layer, SQLite's dynamic typing): anything that is no integer, finite real or text that reads
// as a number ("7") is an empty place, as Null is, so that a comma inside a text cannot add a
// value. Numbers keep their text.
TEST_F(BaseLayerWriterTest, ValuesThatAreNoNumbersAreEmptyPlaces) {
    fake::Layer& mixed = map->addLayer("Mixed").field("NAME").field("V", fake::Numeric);
    const Value values[] = {
        std::int64_t{15},
        std::string("1,5"),
        std::string("x<y"),
        19.5,
        host::DateTime{2024, 2, 29, 0, 0, 0, true, false},
        true,
        std::string("7"),
        Value{},
        std::numeric_limits<double>::quiet_NaN(),
        -std::numeric_limits<double>::infinity(),
        std::int64_t{-3},
        0.000012345678901234567,
    };
    for (const Value& value : values) {
        mixed.feature(ring({{1000, 500}, {1010, 500}, {1010, 510}, {1000, 500}}),
                      {std::string("R"), value});
    }
    context.vars.BaseLayer.LayerName = "Mixed";
    context.vars.BaseLayer.AttributeGroups = {{"G", {"V"}}};
    WriteAttributeGroupsXml(chosen(context));
    EXPECT_EQ(lines("b0.xml")[2],
              "<v><name>V</name><values>15,,,19.5,,,7,,,,-3,1.23456789012346E-05</values></v>");
}

TEST_F(BaseLayerWriterTest, FieldNoLongerOfferedEndsTheAttributeWriterWithTheBarVisible) {
    output.allowUnfinished();  // error paths leave their file as far as it got
    context.vars.BaseLayer.AttributeGroups = {{"People", {"POP", "GONE", "AREA"}}};
    WriteAttributeGroupsXml(chosen(context));
    // The failing field's whole line is left out; the file stops there.
    EXPECT_EQ(lines("b0.xml"),
              (std::vector<std::string>{Declaration, "<vs>",
                                        "<v><name>POP</name><values>1200,,7,-3,5</values></v>"}));
    EXPECT_EQ(log(), (std::vector<std::string>{
                         "Writing base thematic layer attributes ...",
                         "Error writing base thematic layer attribute XML files!",
                         R"(Field "GONE" of layer "Regions" is no longer offered)"}));
    EXPECT_TRUE(bar().visible());
    EXPECT_EQ(bar().progress(), 2);  // one step after the POP line
}

TEST_F(BaseLayerWriterTest, LabelFieldNoLongerOfferedTakesTheErrorPath) {
    output.allowUnfinished();  // error paths leave their file as far as it got
    context.vars.BaseLayer.NameField = "GONE";
    WriteBaseLayerXml(chosen(context));
    EXPECT_EQ(lines("a.xml"), (std::vector<std::string>{Declaration, "<rs>"}));
    EXPECT_EQ(log(),
              (std::vector<std::string>{
                  "Writing base thematic layer ... ", "Error writing base thematic layer XML file!",
                  R"(Field "GONE" of layer "Regions" is no longer offered)"}));
    EXPECT_FALSE(bar().visible());
}

TEST_F(BaseLayerWriterTest, NoAttributeGroupWritesNothing) {
    context.vars.BaseLayer.AttributeGroups.clear();
    WriteAttributeGroupsXml(chosen(context));
    EXPECT_FALSE(exists("b0.xml"));
    // Not even the start line is logged when there is no group.
    EXPECT_TRUE(log().empty());
}

}  // namespace
}  // namespace qv::testing
