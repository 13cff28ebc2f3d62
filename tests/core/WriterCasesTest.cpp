// Writer cases where a fault would hide easily: the label position of a base layer that must
// be projected into the map's reference, the skip lines of optional groups and background
// layers, and a failure in a later attribute group.

#include "core/Export.h"
#include "tests/core/ExportFixture.h"

namespace qv::testing {
namespace {

using host::Point;
using Lines = std::vector<std::string>;

const std::vector<Point> UnitSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};

class WriterCasesTest : public ExportFixture {};

TEST_F(WriterCasesTest, BaseLayerInAnotherReferenceIsProjectedForItsLabelAndOutline) {
    ArcGISVariables& v = context.vars;
    // The map frame: extent 200 wide and 100 high, min X 1000, max Y 600.
    v.MapExtent = host::Envelope{1000, 500, 1200, 600};
    v.CoordOffsetX = 1000;
    v.CoordOffsetY = 500;
    v.BaseLayer.LayerName = "Grid";
    v.BaseLayer.NameField = "NAME";
    // Layer units are ten map units, with the origin at the map's (1000, 500).
    fake::GeometryData region = fake::polygon({UnitSquare});
    region.centroid = Point{5, 7.5};  // (1050, 575) in the map: 25 % across, 25 % down
    map->addLayer("Grid")
        .field("NAME")
        .spatialReference(fake::sr("Local_Grid", 10, 1000, 500))
        .feature(region, {std::string("North")});

    WriteBaseLayerXml(chosen(context));
    EXPECT_EQ(lines("a.xml"), (Lines{Declaration, "<rs>",
                                     "<r><name>North</name><URL></URL><labelpos>25,25</labelpos>"
                                     "<c>0,0 100,0 100,100 0,100</c></r>",
                                     "</rs>"}));
}

TEST_F(WriterCasesTest, SkipLinesNameTheKindAndTheFileOfEveryLayerKind) {
    map->addLayer("Marsh").field("NAME").feature(std::nullopt, {std::string("Fen & Bog")});
    map->addLayer("Wells", host::ShapePoint)
        .field("NAME")
        .feature(fake::emptyShape(host::ShapePoint), {std::string("Dry")});
    ArcGISVariables& v = context.vars;
    v.Background.Polygons = {{.LayerName = "Marsh", .NameField = "NAME"}};
    v.AreaLayers.Groups = {{"Foreground", {}},
                           {"Wet", {{.LayerName = "Marsh", .NameField = "NAME", .FileNumber = 3}}}};
    v.PointLayers.Groups = {
        {"Foreground", {}},
        {"Water", {{.LayerName = "Wells", .NameField = "NAME", .FileNumber = 2}}}};

    struct Case {
        void (*writer)(ConverterContext&);
        std::string skipLine;
        std::string file;
        std::string closingLine;
    };
    const Case cases[] = {
        {WriteBackgroundPolygonsXml,
         "Error converting background polygon Fen &amp; Bog in d0.xml. Skipping...", "d0.xml",
         "</ls>"},
        {WriteAreaLayersXml, "Error converting area feature Fen &amp; Bog in r3.xml. Skipping...",
         "r3.xml", "</ls>"},
        {WritePointLayersXml, "Error converting point Dry in p2.xml. Skipping...", "p2.xml",
         "</ps>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        logForm().ListBox().clear();
        c.writer(chosen(context));
        const Lines shown = log();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0], c.skipLine);
        EXPECT_TRUE(
            shown[1].ends_with("... completed. Please wait for remaining layers to convert."))
            << shown[1];
        const Lines written = lines(c.file);
        EXPECT_EQ(written.back(), c.closingLine);  // closed, with the feature left out
    }
}

TEST_F(WriterCasesTest, AFailingLaterAttributeGroupKeepsTheEarlierFilesWhole) {
    output.allowUnfinished();  // the failing group leaves its file as far as it got
    ArcGISVariables& v = context.vars;
    v.BaseLayer.LayerName = "Regions";
    v.BaseLayer.NameField = "NAME";
    v.BaseLayer.AttributeGroups = {
        {"People", {"POP"}}, {"Broken", {"POP", "GONE"}}, {"Late", {"POP"}}};
    map->addLayer("Regions")
        .field("NAME")
        .field("POP", fake::Numeric)
        .feature(fake::polygon({UnitSquare}), {std::string("North"), std::int64_t{12}})
        .feature(fake::polygon({UnitSquare}), {std::string("South"), std::int64_t{7}});

    WriteAttributeGroupsXml(chosen(context));
    const std::string popLine = "<v><name>POP</name><values>12,7</values></v>";
    EXPECT_EQ(lines("b0.xml"), (Lines{Declaration, "<vs>", popLine, "</vs>"}));
    EXPECT_EQ(lines("b1.xml"), (Lines{Declaration, "<vs>", popLine}));  // cut off, never closed
    EXPECT_FALSE(exists("b2.xml"));
    EXPECT_EQ(log(), (Lines{"Writing base thematic layer attributes ...",
                            "Error writing base thematic layer attribute XML files!",
                            R"(Field "GONE" of layer "Regions" is no longer offered)"}));
    EXPECT_TRUE(bar().visible());
    EXPECT_EQ(bar().maximum(), 4);  // the failing group's range: two fields + 2
}

}  // namespace
}  // namespace qv::testing
