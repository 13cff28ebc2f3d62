/*
 * Runs the writers for area, line and background polygon layers on a small fake map and reads back
 * the files and the progress log. Each test fills the layer groups in the context, calls one or
 * more writers and compares lines. Covered are file naming, features without a usable shape,
 * layers that fail midway, empty groups and the progress bar. The writers share one log and one
 * bar, so a test that calls two of them also sees what the first left behind.
 */
#include "core/Export.h"
#include "tests/core/ExportFixture.h"

namespace qv::testing {
namespace {

using host::Point;
using host::Value;
using Lines = std::vector<std::string>;

// The frame has scale 1 and no offset, so these numbers appear unchanged in the files.
const std::vector<Point> Square = {{10, 20}, {35, 20}, {35, 41}, {10, 41}, {10, 20}};

// The number names the file only in optional groups, where 1 gives r1.xml. Foreground layers are
// numbered by their position, so the second is fr1.xml although its number is 0.
AreaLayer area(std::string layer, std::string url = "-not defined-", std::int16_t number = 0) {
    return AreaLayer{.LayerName = std::move(layer),
                     .NameField = "NAME",
                     .UrlField = std::move(url),
                     .FileNumber = number};
}
LineLayer line(std::string layer, std::int16_t number = 0) {
    return LineLayer{.LayerName = std::move(layer), .NameField = "NAME", .FileNumber = number};
}

class LayerFileWritersTest : public ExportFixture {
protected:
    LayerFileWritersTest() {
        // The three features differ in their attributes only: text that needs escaping, an empty
        // link, and Null in both fields. Differences between their lines thus come from the values
        // and not from the shape.
        map->addLayer("Lakes")
            .field("NAME")
            .field("LINK")
            .feature(fake::polygon({Square}), {std::string("A<B"), std::string("a b.htm")})
            .feature(fake::polygon({Square}), {std::string("Pond"), std::string()})
            .feature(fake::polygon({Square}), {Value{}, Value{}});
        map->addLayer("Parks").field("NAME").feature(fake::polygon({Square}), {std::string("P")});
        map->addLayer("Roads", host::ShapePolyline)
            .field("NAME")
            .feature(fake::polyline({Square}), {std::string("Ring road")})
            .feature(fake::polyline({{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}, {5, 5}}}),
                     {std::string("Split")});
        // No feature here can be drawn: one has no shape at all, the other an empty one. Both must
        // be skipped with a message.
        map->addLayer("Tracks", host::ShapePolyline)
            .field("NAME")
            .feature(std::nullopt, {std::string("Lost")})
            .feature(fake::emptyShape(host::ShapePolyline), {std::string("Empty")});
    }
};

TEST_F(LayerFileWritersTest, AreaLayersOfTheForegroundAndOfOptionalGroups) {
    // Lakes appears twice, with its link field and without, which shows that the URL depends on
    // the layer entry and not on the map layer.
    context.vars.AreaLayers.Groups = {
        {"Foreground", {area("Lakes", "LINK"), area("Parks")}},
        {"Water", {area("Lakes", "-not defined-", 0)}},
        {"Green", {area("Parks", "", 1)}},
    };
    WriteAreaLayersXml(chosen(context));
    const std::string c = "<c>10,20 35,20 35,41 10,41</c>";
    // No URL element where the field is not set or the value is empty (unlike a.xml).
    EXPECT_EQ(
        lines("fr0.xml"),
        (Lines{Declaration, "<ls>", "<l><name>A&lt;B</name><URL>a%20b.htm</URL>" + c + "</l>",
               "<l><name>Pond</name>" + c + "</l>", "<l><name></name>" + c + "</l>", "</ls>"}));
    EXPECT_EQ(lines("fr1.xml"),
              (Lines{Declaration, "<ls>", "<l><name>P</name>" + c + "</l>", "</ls>"}));
    // Three features plus the declaration and the opening and closing tags make six lines; r1.xml
    // has one feature and so four.
    EXPECT_EQ(lines("r0.xml").size(), 6u);
    EXPECT_EQ(lines("r1.xml").size(), 4u);
    // Start and completion share a single log entry when no other message comes between them.
    EXPECT_EQ(log(), (Lines{"Writing area layers ... completed. Please wait for remaining "
                            "layers to convert."}));
}

TEST_F(LayerFileWritersTest, LineLayersKeepEveryVertexAndSkipShapelessFeatures) {
    // Tracks is used in both kinds of group: its position 1 gives fl1.xml and its number 4 gives
    // l4.xml.
    context.vars.LineLayers.Groups = {{"Foreground", {line("Roads"), line("Tracks")}},
                                      {"Paths", {line("Tracks", 4)}}};
    WriteLineLayersXml(chosen(context));
    EXPECT_EQ(lines("fl0.xml"),
              (Lines{Declaration, "<ls>",
                     "<l><name>Ring road</name><c>10,20 35,20 35,41 10,41 10,20</c></l>",
                     "<l><name>Split</name><c>1,1 2,2</c><c>3,3 4,4 5,5</c></l>", "</ls>"}));
    // A layer whose features are all skipped still gets a complete file with an empty list.
    EXPECT_EQ(lines("fl1.xml"), (Lines{Declaration, "<ls>", "</ls>"}));
    EXPECT_EQ(lines("l4.xml"), (Lines{Declaration, "<ls>", "</ls>"}));
    // After skipped features the completed entry, including its start text, stands last, and no
    // separate start entry remains above the messages. Each message names the feature and the
    // file, with different wording for foreground and optional layers.
    EXPECT_EQ(log(),
              (Lines{"Error converting foreground line Lost in fl1.xml. Skipping...",
                     "Error converting foreground line Empty in fl1.xml. Skipping...",
                     "Error converting line feature Lost in l4.xml. Skipping...",
                     "Error converting line feature Empty in l4.xml. Skipping...",
                     "Writing line layers ... completed. Please wait for remaining layers to "
                     "convert."}));
}

TEST_F(LayerFileWritersTest, OnlyOptionalGroupsStillGetTheStartAndCompletionLines) {
    // The foreground group is present but empty, so the start line cannot depend on a foreground
    // layer being written.
    context.vars.AreaLayers.Groups = {{"Foreground", {}}, {"Water", {area("Parks", "", 2)}}};
    WriteAreaLayersXml(chosen(context));
    EXPECT_FALSE(exists("fr0.xml"));
    EXPECT_TRUE(exists("r2.xml"));
    EXPECT_EQ(log().size(), 1u);
}

TEST_F(LayerFileWritersTest, NoLayerAtAllWritesNothingAndAddsNoLine) {
    // The groups exist but hold no layers, which must count the same as having no groups.
    context.vars.AreaLayers.Groups = {{"Foreground", {}}, {"Empty", {}}};
    WriteAreaLayersXml(chosen(context));
    WriteLineLayersXml(chosen(context));  // no group at all
    EXPECT_TRUE(log().empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(LayerFileWritersTest, BackgroundPolygonsInBothModes) {
    Step2Data& background = context.vars.Background;
    background.UseLocalImages = false;  // image services: the d files are written all the same
    background.Polygons = {{.LayerName = "Parks", .NameField = "NAME"},
                           {.LayerName = "Lakes", .NameField = "NAME", .UrlField = "LINK"}};
    WriteBackgroundPolygonsXml(chosen(context));
    EXPECT_EQ(lines("d0.xml").size(), 4u);
    // Index 2 is the first feature, after the declaration and the opening tag. The files are
    // numbered by position in Polygons, so Lakes is d1.xml.
    EXPECT_EQ(lines("d1.xml")[2],
              "<l><name>A&lt;B</name><URL>a%20b.htm</URL>"
              "<c>10,20 35,20 35,41 10,41</c></l>");
    EXPECT_EQ(log(), (Lines{"Writing background area layers ... completed. Please wait for "
                            "remaining layers to convert."}));
}

TEST_F(LayerFileWritersTest, LocalImagesWithoutBackgroundPolygonLeaveTheStartLineAlone) {
    context.vars.Background.UseLocalImages = true;
    context.vars.Background.LocalImageNames = {"Ortho"};
    WriteBackgroundPolygonsXml(chosen(context));
    // The entry keeps its trailing blank and never gets the completion text, because there was no
    // polygon to write.
    EXPECT_EQ(log(), (Lines{"Writing background area layers ... "}));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(LayerFileWritersTest, SecondLayerFailingKeepsTheFirstFileAndTheNextWriterRuns) {
    // The fixture parses each XML file when the test ends, and without this permission the cut-off
    // fr1.xml would fail there.
    output.allowUnfinished();  // error paths leave their file as far as it got
    // Reading a shape of Parks now raises an error. Wet, in contrast, merely lacks a shape, so the
    // test shows both outcomes: a skipped feature lets the writer go on, a failure ends it.
    map->failures().failOn("Feature.shape", "Parks", 0);
    map->addLayer("Wet").field("NAME").feature(std::nullopt, {std::string("Bog")});
    context.vars.AreaLayers.Groups = {{"Foreground", {area("Wet"), area("Parks"), area("Lakes")}}};
    context.vars.LineLayers.Groups = {{"Foreground", {line("Roads")}}};
    WriteAreaLayersXml(chosen(context));
    // The failure hides the bar. It has to be checked before the line writer runs, which shows it
    // again.
    EXPECT_FALSE(bar().visible());
    WriteLineLayersXml(chosen(context));
    EXPECT_EQ(lines("fr0.xml"), (Lines{Declaration, "<ls>", "</ls>"}));
    EXPECT_EQ(lines("fr1.xml"), (Lines{Declaration, "<ls>"}));  // cut off, never closed
    // Lakes comes after the failed layer and is not even started.
    EXPECT_FALSE(exists("fr2.xml"));
    // In the failure case the start entry stays at the top, without the completion text.
    EXPECT_EQ(log(), (Lines{"Writing area layers ...",
                            "Error converting foreground polygon Bog in fr0.xml. Skipping...",
                            "Error writing area layer XML files!",
                            "Writing line layers ... completed. Please wait for remaining layers "
                            "to convert."}));
    EXPECT_TRUE(bar().visible());
}

TEST_F(LayerFileWritersTest, ProgressRangePerLayerCountsEveryRequest) {
    std::vector<float> shown;
    // Records each new progress value. Range notices that leave the value unchanged, as a change
    // of limits might, are dropped by comparing with the last one recorded.
    logForm().setObserver([&](forms::Control* control, forms::Property what) {
        if (control == &bar() && what == forms::Property::Range &&
            (shown.empty() || shown.back() != bar().progress())) {
            shown.push_back(bar().progress());
        }
    });
    context.vars.AreaLayers.Groups = {{"Foreground", {area("Lakes")}}};
    WriteAreaLayersXml(chosen(context));
    EXPECT_EQ(bar().minimum(), 1);
    // The maximum is the number of features plus 2, here 3 + 2. The bar begins at 0, below its
    // minimum of 1, and takes each step up to 5.
    EXPECT_EQ(bar().maximum(), 5);
    EXPECT_EQ(shown, (std::vector<float>{0, 1, 2, 3, 4, 5}));
    // The observer holds references to locals of this test, while the form lives on in the
    // fixture, so it must be removed before they go out of scope.
    logForm().setObserver(nullptr);
}

TEST_F(LayerFileWritersTest, FeatureCountsBeyond16Bits) {
    // 40000 is above 32767, the largest signed 16-bit number, so a counter of that size would
    // overflow. Each feature's name is its index.
    map->addLayer("Many", host::ShapePolyline).field("NAME").generated(40000, [](std::int32_t i) {
        return fake::FeatureData{fake::polyline({{{0, 0}, {1, 1}}}), {std::int64_t{i}}};
    });
    context.vars.LineLayers.Groups = {{"Foreground", {line("Many")}}};
    WriteLineLayersXml(chosen(context));
    EXPECT_EQ(bar().maximum(), 40002);
    EXPECT_EQ(bar().progress(), 40002);
    const Lines written = lines("fl0.xml");
    // This must stop the test if it fails, because the next line reads index 40001: feature 39999
    // after two leading lines.
    ASSERT_EQ(written.size(), 40003u);
    EXPECT_EQ(written[40001], "<l><name>39999</name><c>0,0 1,1</c></l>");
}

}  // namespace
}  // namespace qv::testing
