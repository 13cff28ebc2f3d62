#include "core/Export.h"
#include "tests/core/ExportFixture.h"

namespace qv::testing {
namespace {

using host::Value;
using Lines = std::vector<std::string>;

PointLayer points(std::string layer, std::vector<std::string> extra, std::string url = "",
                  std::int16_t number = 0) {
    return PointLayer{.LayerName = std::move(layer),
                      .NameField = "NAME",
                      .UrlField = std::move(url),
                      .AddFields = std::move(extra),
                      .FileNumber = number};
}

class PointLayerWriterTest : public ExportFixture {
protected:
    // A file coordinate is the map coordinate times 10 less the offset, with the fraction dropped:
    // 12.75 gives 27.5 and is written as 27, 30.25 gives 2.5 and is written as 2. The point (10,
    // 30) lands on 0,0.
    PointLayerWriterTest() {
        ArcGISVariables& v = context.vars;
        v.CoordScale = 10;
        v.CoordOffsetX = 100;
        v.CoordOffsetY = 300;
        map->addLayer("Towns", host::ShapePoint)
            .field("NAME")
            .field("LINK")
            .field("POP", fake::Numeric)
            .field("TYPE")
            .feature(std::nullopt, {std::string("Ghost")})
            .feature(fake::point(12.75, 30.25), {std::string("Alpha"), std::string("a b.htm"),
                                                 std::int64_t{1200}, std::string("town")})
            .feature(fake::point(10, 30), {std::string("Beta"), std::string(), 0.5, Value{}})
            .feature(fake::point(10, 30),
                     {std::string("Gamma"), Value{}, std::int64_t{1}, std::string("a|b & c")});
        map->addLayer("Wells", host::ShapeMultipoint)
            .field("NAME")
            .feature(fake::multipoint({{1, 1}, {2, 2}}), {std::string("W")});
    }
};

// Foreground layers are named by position, fp0 and fp1, although both carry file number 0; the
// layer in Places uses that number for p0. A link that is empty or null drops its element, whereas
// a null value leaves an empty place after the bar so that the values stay aligned with the
// titles.
TEST_F(PointLayerWriterTest, TitlesPointsHyperlinksAndValues) {
    context.vars.PointLayers.Groups = {
        {"Foreground", {points("Towns", {"POP", "TYPE"}, "LINK"), points("Towns", {})}},
        {"Places", {points("Towns", {"TYPE"}, "-not defined-", 0)}},
    };
    WritePointLayersXml(chosen(context));
    // "|" inside a value cannot be told from the separator: it is written as U+00A6, which
    // the ISO-8859-1 file stores as the byte A6.
    EXPECT_EQ(lines("fp0.xml"),
              (Lines{Declaration, "<ps>", "<titles>POP|TYPE</titles>",
                     "<p><name>Alpha</name><c>27,2</c><URL>a%20b.htm</URL><v>1200|town</v></p>",
                     "<p><name>Beta</name><c>0,0</c><v>0.5|</v></p>",
                     "<p><name>Gamma</name><c>0,0</c><v>1|a\xA6"
                     "b &amp; c</v></p>",
                     "</ps>"}));
    EXPECT_EQ(lines("fp1.xml")[2], "<titles></titles>");
    EXPECT_EQ(lines("fp1.xml")[3], "<p><name>Alpha</name><c>27,2</c><v></v></p>");
    // Seven lines are three of opening, three points and the closing one: Ghost has no shape and
    // is skipped with a log line, without ending the export.
    EXPECT_EQ(lines("p0.xml").size(), 7u);
    EXPECT_EQ(log(), (Lines{"Error converting point Ghost in fp0.xml. Skipping...",
                            "Error converting point Ghost in fp1.xml. Skipping...",
                            "Error converting point Ghost in p0.xml. Skipping...",
                            "Writing point layers ... completed. Please wait for remaining "
                            "layers to convert."}));
}

TEST_F(PointLayerWriterTest, BarInAFieldNameIsWrittenAsBrokenBar) {
    map->addLayer("Odd", host::ShapePoint)
        .field("NAME")
        .field("A|B")
        .feature(fake::point(10, 30), {std::string("X"), std::string("v")});
    context.vars.PointLayers.Groups = {{"Foreground", {points("Odd", {"A|B"})}}};
    WritePointLayersXml(chosen(context));
    // The literal is split because a hex escape takes in all hex digits that follow it, and B is
    // one.
    EXPECT_EQ(lines("fp0.xml")[2],
              "<titles>A\xA6"
              "B</titles>");
}

TEST_F(PointLayerWriterTest, MultipointLayerTakesTheErrorPathAfterItsTitles) {
    output.allowUnfinished();  // error paths leave their file as far as it got
    context.vars.PointLayers.Groups = {{"Foreground", {points("Wells", {}), points("Towns", {})}}};
    WritePointLayersXml(chosen(context));
    // The titles are written before a shape is read, so the file ends after them. The failure also
    // ends the whole run: Towns could be exported, but its file is not begun.
    EXPECT_EQ(lines("fp0.xml"), (Lines{Declaration, "<ps>", "<titles></titles>"}));
    EXPECT_FALSE(exists("fp1.xml"));
    EXPECT_EQ(log(), (Lines{"Writing point layers ...", "Error writing point layer XML files!"}));
    EXPECT_FALSE(bar().visible());
}

TEST_F(PointLayerWriterTest, AdditionalFieldNoLongerOfferedTakesTheErrorPath) {
    output.allowUnfinished();  // error paths leave their file as far as it got
    context.vars.PointLayers.Groups = {{"Foreground", {points("Towns", {"POP", "GONE"})}}};
    WritePointLayersXml(chosen(context));
    EXPECT_EQ(lines("fp0.xml"), (Lines{Declaration, "<ps>", "<titles>POP|GONE</titles>"}));
    EXPECT_EQ(log(), (Lines{"Writing point layers ...",
                            "Error converting point Ghost in fp0.xml. Skipping...",
                            "Error writing point layer XML files!",
                            R"(Field "GONE" of layer "Towns" is no longer offered)"}));
}

}  // namespace
}  // namespace qv::testing
