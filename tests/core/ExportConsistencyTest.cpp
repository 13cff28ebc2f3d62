// Whole exports over hostile data: every file is well-formed whatever the texts, the base
// layer's regions, their count and the attribute values stay aligned, a failed layers.xml
// stops the files that depend on it, and a bad feature costs only its own line.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Export.h"
#include "core/NumberText.h"
#include "tests/core/ExportFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/WriterLogLines.h"

namespace qv::testing {
namespace {

using host::Point;
using host::Value;
using Lines = std::vector<std::string>;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// A closed ring: it starts at (x0, y0), runs counter-clockwise when x0 < x1 and y0 < y1, and
// repeats the first point at the end, which makes five points.
std::vector<Point> box(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// layers.xml fails on a colour that was never set, so the layers in these tests get this one
// wherever a fill, border or line colour is needed.
const Rgb Black = Rgb::fromComponents(0, 0, 0);

const Lines& Completed = test::CompletionLines;

// One line for each writer that runs after layers.xml, in running order. Entry k belongs to the
// same writer as Completed[k + 1]; the error line of layers.xml is left out because the tests list
// it together with its cause.
const Lines WriterErrors = {
    "Error writing base thematic layer XML file!",
    "Error writing base thematic layer attribute XML files!",
    "Error writing background area layer XML files!",
    "Error writing area layer XML files!",
    "Error writing line layer XML files!",
    "Error writing point layer XML files!",
};

// One layer of every kind, each written by its writer; `text` goes into every text that the
// export writes: values, names, hyperlinks, field names, titles, group and menu names,
// service texts and file names.
class ExportConsistencyTest : public ExportFixture {
protected:
    // Builds a new map and overwrites the layer choices and the option texts, so that a loop can
    // call it once per case. It leaves ProjectFolder as it is: a case that changes the folder
    // affects the cases after it.
    void useMapWithText(const std::string& text) {
        map = std::make_shared<fake::Map>(fake::sr("GCS_WGS_1984"));
        context.vars.FocusMap = map;
        // The field name carries the text too, so the export has to find a field by such a name
        // and not just write it. The same string goes into the attribute group and into the point
        // layer's AddFields.
        const std::string field = "F" + text;
        // The first region has the text in each of its values, the second has Null for link and
        // value, so both paths run in one file.
        map->addLayer("Base")
            .extent({0, 0, 2, 1})
            .field("NAME")
            .field("LINK")
            .field(field)
            .feature(fake::polygon({box(0, 0, 1, 1)}), {text, "a" + text, text})
            .feature(fake::polygon({box(1, 0, 2, 1)}), {text, Value{}, Value{}});
        // This one layer serves three writers: as background polygon in d0.xml, as foreground area
        // in fr0.xml and as optional area in r0.xml.
        map->addLayer("Areas").field("NAME").field("LINK").feature(fake::polygon({box(0, 0, 1, 1)}),
                                                                   {text, text});
        map->addLayer("Lines", host::ShapePolyline)
            .field("NAME")
            .feature(fake::polyline({{{0, 0}, {1, 1}}}), {text});
        map->addLayer("Points", host::ShapePoint)
            .field("NAME")
            .field(field)
            .feature(fake::point(0.5, 0.5), {text, text});
        map->addRaster("Image", "/data/" + text + ".jpg").extent({0, 0, 1, 1});

        ArcGISVariables& v = context.vars;
        // Starts from default values, so nothing that an earlier case set in this record remains.
        v.BaseLayer = {};
        v.BaseLayer.LayerName = "Base";
        v.BaseLayer.NameField = "NAME";
        v.BaseLayer.UrlField = "LINK";
        v.BaseLayer.Opacity = "0.7";
        v.BaseLayer.AttributeGroups = {{"G" + text, {field}}};
        v.BaseLayer.FillColor = v.BaseLayer.BorderColor = Black;

        BackgroundPolygon background;
        background.LayerName = "Areas";
        background.NameField = "NAME";
        background.UrlField = "LINK";
        background.Opacity = "0.2";
        background.FillColor = background.BorderColor = Black;
        // This also resets UseLocalImages. A test that needs the flag has to set it after this
        // method, not before.
        v.Background = {};
        v.Background.Polygons = {background};
        // Both kinds of background image are filled in, the local one here and the service below;
        // the flag UseLocalImages is left to the test.
        v.Background.LocalImageNames = {"Image"};
        ServerComponent server;
        server.Host = "http://" + text;
        server.ServiceName = text;
        server.ServerLayers = text;
        server.Opacity = "0.5" + text;  // the one list a user can type into
        server.ImageFormat = "image/png";
        server.Legend = text;
        v.Background.ImageServices = {{1, text, true, {server}}};

        AreaLayer area;
        area.LayerName = "Areas";
        area.MenuName = text;
        area.NameField = "NAME";
        area.UrlField = "LINK";
        area.Opacity = "0.4";
        area.FillColor = area.BorderColor = Black;
        // The first group is the foreground, the second an optional layer. They end up in
        // different files: fr0.xml and r0.xml here, fl0.xml and l0.xml for lines, fp0.xml and
        // p0.xml for points.
        v.AreaLayers.Groups = {{"Foreground", {area}}, {text, {area}}};
        LineLayer line;
        line.LayerName = "Lines";
        line.MenuName = text;
        line.NameField = "NAME";
        line.LineColor = Black;
        v.LineLayers.Groups = {{"Foreground", {line}}, {text, {line}}};
        PointLayer point;
        point.LayerName = "Points";
        point.MenuName = text;
        point.NameField = "NAME";
        point.AddFields = {field};
        point.FillColor = point.BorderColor = Black;
        // A copy of the point layer with the same names, field and colours, changed below to use
        // an image file, so that both kinds of symbol are written.
        PointLayer icon = point;
        icon.SymbolKind = 2;
        icon.ImageFile = text + ".gif";
        v.PointLayers.Groups = {{"Foreground", {point}}, {text, {icon}}};

        Step6Data& options = v.ProjectOptions;
        options.MapTitle = text;
        options.Annotation = text;
        options.LogoFile = text + ".png";
        // Base has the extent 0,0 to 2,1, which has an area. An extent without area makes
        // layers.xml fail, as a later test shows.
        options.MapExtentLayer = "Base";
        options.ObjectOpacity = "0.2";
        options.IntervalCount = "5";
    }

    std::string read(const std::string& name) const { return test::fileBytes(path(name)); }
    // The output files, sorted by name.
    Lines files() const {
        Lines out;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            out.push_back(entry.path().filename().string());
        }
        // A directory iterator returns entries in no fixed order, so the names are sorted before a
        // test compares them with a fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Empties the log as well as the folder, so that files() and log() show the next run alone.
    // remove_all also takes away a folder that stands in a file's place, and for a symbolic link
    // it removes the link, not its target.
    void clearFolder() {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::filesystem::remove_all(entry.path());
        }
        logForm().ListBox().clear();
    }
};

TEST_F(ExportConsistencyTest, HostileTextsGiveWellFormedFilesThroughEveryWriter) {
    // The z after each hex escape ends it, since z is no hex digit. The NUL case gives its length,
    // 3, because a string built from the bare literal would stop at the NUL and hold only "a".
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"start of heading", "a\x01z"},
        {"vertical tab", "a\x0Bz"},
        {"unit separator", "a\x1Fz"},
        {"NUL", std::string("a\0z", 3)},
        {"U+FFFE", "a\xEF\xBF\xBEz"},
        {"U+FFFF", "a\xEF\xBF\xBFz"},
        {"lone surrogate", "a\xED\xA0\x80z"},
        {"bytes that are no UTF-8", "a\xC0\xAF\xFFz"},
        {"markup", "<a href=\"x\">&amp;'</a>]]>"},
        {"tab, line feed, carriage return", "a\tb\nc\rd"},
        {"beyond ISO-8859-1", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        // Eleven texts with two kinds of background image give 22 full exports.
        for (const bool localImages : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (localImages ? ", local images" : ", services"));
            clearFolder();
            useMapWithText(c.text);
            // Must follow useMapWithText, which replaces the whole Background record and the flag
            // with it.
            context.vars.Background.UseLocalImages = localImages;

            RunConversion(chosen(context));

            // Exact equality: no text may cause a skip line or an error line, whatever bytes it
            // holds.
            EXPECT_EQ(log(), Completed);
            // The same ten files for both kinds of image; the images themselves add no file to the
            // list.
            EXPECT_EQ(files(), (Lines{"a.xml", "b0.xml", "d0.xml", "fl0.xml", "fp0.xml", "fr0.xml",
                                      "l0.xml", "layers.xml", "p0.xml", "r0.xml"}));
            test::ExpectWellFormedXmlFiles(folder);
        }
    }
    // A forbidden character is written as U+FFFD, as its numeric reference.
    clearFolder();
    useMapWithText("a\x01z");
    RunConversion(chosen(context));
    EXPECT_NE(read("a.xml").find("<name>a&#65533;z</name>"), std::string::npos);
    EXPECT_NE(read("layers.xml").find("<txt>a&#65533;z</txt>"), std::string::npos);
}

// The base layer's records for the layer "Base", labelled by NAME, and the project options
// that take it as the map extent.
void chooseBaseLayer(ArcGISVariables& v, std::vector<AttributeGroup> groups) {
    v.BaseLayer.LayerName = "Base";
    v.BaseLayer.NameField = "NAME";
    v.BaseLayer.Opacity = "1";
    v.BaseLayer.FillColor = v.BaseLayer.BorderColor = Black;
    v.BaseLayer.AttributeGroups = std::move(groups);
    v.ProjectOptions.MapExtentLayer = "Base";
    v.ProjectOptions.IntervalCount = "5";
}

// Base layer features without a usable shape, in the middle and in last place: a.xml skips
// them, <n> counts the regions it holds, and value k of every field belongs to region k.
TEST_F(ExportConsistencyTest, BaseLayerRegionsCountAndValuesStayAligned) {
    fake::GeometryData noCentroid = fake::polygon({box(0, 0, 1, 1)});
    noCentroid.centroid = std::optional<std::optional<Point>>(std::optional<Point>{});
    map->addLayer("Base")
        .extent({0, 0, 10, 10})
        .field("NAME")
        .field("V", fake::Numeric)
        .field("W", fake::Numeric)
        .feature(fake::polygon({box(0, 0, 1, 1)}), {std::string("R0"), std::int64_t{0}, 0.5})
        .feature(std::nullopt, {std::string("Missing"), std::int64_t{-1}, -1.5})
        .feature(fake::polygon({box(1, 0, 2, 1)}), {std::string("R1"), std::int64_t{1}, 1.5})
        .feature(fake::emptyShape(), {std::string("Empty"), std::int64_t{-2}, -2.5})
        .feature(noCentroid, {std::string("NoCentre"), std::int64_t{-3}, -3.5})
        .feature(fake::polygon({{{2, 0}, {NaN, 0}, {3, 1}, {2, 0}}}),
                 {std::string("NaN"), std::int64_t{-4}, -4.5})
        .feature(fake::polygon({box(3, 0, 4, 1)}), {std::string("R2"), std::int64_t{2}, 2.5})
        .feature(fake::polygon({{{4, 0}, {Infinity, 0}, {5, 1}, {4, 0}}}),
                 {std::string("Infinite"), std::int64_t{-5}, -5.5});
    chooseBaseLayer(context.vars, {{"G", {"V"}}, {"H", {"W"}}});

    RunConversion(chosen(context));

    const Lines regions = lines("a.xml");
    ASSERT_EQ(regions.size(), 2u + 3u + 1u);
    EXPECT_TRUE(regions[2].starts_with("<r><name>R0</name>"));
    EXPECT_TRUE(regions[3].starts_with("<r><name>R1</name>"));
    EXPECT_TRUE(regions[4].starts_with("<r><name>R2</name>"));
    EXPECT_NE(read("layers.xml").find("<l lt=\"base\"><s>a</s><n>3</n>"), std::string::npos);
    EXPECT_EQ(lines("b0.xml")[2], "<v><name>V</name><values>0,1,2</values></v>");
    EXPECT_EQ(lines("b1.xml")[2], "<v><name>W</name><values>0.5,1.5,2.5</values></v>");
    Lines expectedLog = {Completed[0]};
    for (const char* name : {"Missing", "Empty", "NoCentre", "NaN", "Infinite"}) {
        expectedLog.push_back(std::string("Error converting base polygon ") + name +
                              " in a.xml. Skipping...");
    }
    expectedLog.push_back(Completed[1]);
    expectedLog.push_back(Completed[2]);
    EXPECT_EQ(log(), expectedLog);
}

const std::string BaseLayerChanged = "The base layer changed during the export.";
const std::string RegionsNotWritten =
    "The base layer's regions were not written, so its attribute values cannot be written "
    "either.";

// The base layer gains a region between layers.xml and a.xml (an edit, a file cut short):
// a.xml stops rather than write more regions than <n> says, and the "b" writer, with no
// regions to pair its values with, writes no file.
TEST_F(ExportConsistencyTest, BaseLayerChangedDuringTheExportStopsItsWriters) {
    output.allowUnfinished();  // the stopped writer leaves its file as far as it got
    fake::Layer& base = map->addLayer("Base")
                            .extent({0, 0, 10, 10})
                            .field("NAME")
                            .field("POP", fake::Numeric)
                            .feature(fake::polygon({box(0, 0, 1, 1)}), {"R0", std::int64_t{1}});
    ArcGISVariables& v = context.vars;
    chooseBaseLayer(v, {{"G", {"POP"}}});

    v.Export.emplace();  // as RunConversion holds it
    WriteLayersXml(chosen(context));
    base.feature(fake::polygon({box(1, 0, 2, 1)}), {"Added", std::int64_t{2}});
    WriteBaseLayerXml(chosen(context));
    WriteAttributeGroupsXml(chosen(context));
    v.Export.reset();

    EXPECT_EQ(log(), (Lines{Completed[0], "Writing base thematic layer ... ", WriterErrors[0],
                            BaseLayerChanged, "Writing base thematic layer attributes ...",
                            WriterErrors[1], RegionsNotWritten}));
    EXPECT_FALSE(exists("b0.xml"));
}

// A base layer whose features are served from rows as they are at each search (an edit in
// the host between two passes): each a square at x = its id with POP 100 - id and AREA
// 1.5 + id; a row without a shape gives no region. The base layer's records name it, with one
// group of POP.
struct Row {
    std::int64_t id;
    bool shape;
};

fake::Layer& addServedBase(fake::Map& map, ArcGISVariables& v) {
    chooseBaseLayer(v, {{"G", {"POP"}}});
    return map.addLayer("Base")
        .extent({0, 0, 10, 10})
        .field("NAME")
        .field("POP", fake::Numeric)
        .field("AREA", fake::Numeric);
}

// Serves the rows' features, as many as there are now.
void serve(fake::Layer& base, const std::vector<Row>& rows) {
    base.generated(static_cast<std::int32_t>(rows.size()), [&rows](std::int32_t i) {
        const Row& row = rows[static_cast<std::size_t>(i)];
        const auto x = static_cast<double>(row.id);
        return fake::FeatureData{
            row.shape ? std::optional(fake::polygon({box(x, 0, x + 1, 1)})) : std::nullopt,
            {"R" + std::to_string(row.id), std::int64_t{100} - row.id, 1.5 + x},
            row.id};
    });
}

// The values line of `field` that belongs to a.xml's regions as written: for each region line
// "<r><name>R<id></name>...", the served value of that row.
std::string valuesOfTheRegions(const Lines& aXml, const std::string& field) {
    std::string values;
    for (const std::string& line : aXml) {
        if (!line.starts_with("<r><name>R")) {
            continue;
        }
        const auto id = std::stoll(line.substr(10));
        if (!values.empty()) {
            values += ',';
        }
        appendNumberText(values, field == "POP" ? Value{std::int64_t{100} - id}
                                                : Value{1.5 + static_cast<double>(id)});
    }
    return "<v><name>" + field + "</name><values>" + values + "</values></v>";
}

// Every search gives the features in another order, numbered from 0 in each, as a view keyed
// by row_number() does: value k of every field is still the value of region k of a.xml, and
// <n> counts a.xml's regions.
TEST_F(ExportConsistencyTest, ValuesFollowTheRegionsWhateverOrderAndIdsEachSearchGives) {
    const std::vector<Row> rows = {{0, true}, {1, true}, {2, false}, {3, true}, {4, true}};
    fake::Layer& base = addServedBase(*map, context.vars);
    serve(base, rows);
    context.vars.BaseLayer.AttributeGroups = {{"G", {"POP", "AREA"}}};
    // The orders of layers.xml's search and a.xml's (and any later one).
    const std::vector<std::vector<std::int32_t>> orders[] = {
        {{0, 1, 2, 3, 4}},                   // one order, ids by position
        {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}},  // a.xml's last to first
        {{2, 0, 1, 3, 4}, {0, 1, 3, 4, 2}},  // the skipped feature first, then last
        {{4, 3, 2, 1, 0}, {1, 0, 2, 4, 3}, {0, 1, 2, 3, 4}},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        clearFolder();
        base.rowNumberedSearches(order);

        RunConversion(chosen(context));

        EXPECT_EQ(log(),
                  (Lines{Completed[0], "Error converting base polygon R2 in a.xml. Skipping...",
                         Completed[1], Completed[2]}));
        const Lines regions = lines("a.xml");
        EXPECT_EQ(regions.size(), 4u + 3u);
        EXPECT_NE(read("layers.xml").find("<n>4</n>"), std::string::npos);
        EXPECT_EQ(lines("b0.xml"), (Lines{Declaration, "<vs>", valuesOfTheRegions(regions, "POP"),
                                          valuesOfTheRegions(regions, "AREA"), "</vs>"}));
    }
}

// The base layer changes between layers.xml and a.xml. a.xml holds its number of regions
// against <n>: another number stops it, and the "b" writer with it; a change that keeps the
// number leaves a.xml, <n> and the "b" files consistent with each other, since the values are
// read with the regions. A change after a.xml does not reach the "b" files.
TEST_F(ExportConsistencyTest, ChangedFeaturesStopTheBaseLayerOnlyWhenTheRegionCountChanges) {
    output.allowUnfinished();  // a stopped writer leaves its file as far as it got
    const std::vector<Row> planned = {{0, true}, {1, true}, {2, false}};
    std::vector<Row> rows;
    fake::Layer& base = addServedBase(*map, context.vars);
    const std::string skipR1 = "Error converting base polygon R1 in a.xml. Skipping...";
    const std::string skipR2 = "Error converting base polygon R2 in a.xml. Skipping...";
    const auto stopped = [](Lines skips) {
        Lines log = {Completed[0], "Writing base thematic layer ... "};
        log.insert(log.end(), skips.begin(), skips.end());
        log.insert(log.end(),
                   {WriterErrors[0], BaseLayerChanged, "Writing base thematic layer attributes ...",
                    WriterErrors[1], RegionsNotWritten});
        return log;
    };
    const struct {
        const char* what;
        std::vector<Row> now;
        Lines log;
    } cases[] = {
        {"nothing changed", planned, {Completed[0], skipR2, Completed[1], Completed[2]}},
        {"a region replaced by a new feature",
         {{3, true}, {1, true}, {2, false}},
         {Completed[0], skipR2, Completed[1], Completed[2]}},
        {"two regions swapped",
         {{1, true}, {0, true}, {2, false}},
         {Completed[0], skipR2, Completed[1], Completed[2]}},
        {"the skipped feature removed",
         {{0, true}, {1, true}},
         {Completed[0], Completed[1], Completed[2]}},
        {"a region without its shape",
         {{0, true}, {1, false}, {2, false}},
         stopped({skipR1, skipR2})},
        {"a skipped feature with a shape", {{0, true}, {1, true}, {2, true}}, stopped({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearFolder();
        rows = planned;
        serve(base, rows);
        context.vars.Export.emplace();  // as RunConversion holds it
        WriteLayersXml(chosen(context));
        rows = c.now;
        serve(base, rows);
        WriteBaseLayerXml(context);
        rows.clear();  // the layer emptied after a.xml: the "b" files keep a.xml's values
        serve(base, rows);
        WriteAttributeGroupsXml(context);
        context.vars.Export.reset();

        EXPECT_EQ(log(), c.log);
        if (c.log.back() == Completed[2]) {
            EXPECT_EQ(lines("b0.xml")[2], valuesOfTheRegions(lines("a.xml"), "POP"));
        } else {
            EXPECT_FALSE(exists("b0.xml"));
        }
    }
}

// A group's field that the base layer no longer offers (its alias changed in the host, or
// the field removed) is the "b" writer's failure, with its cause: a.xml and the groups before
// it are written whole, the failing group's file stops before that field's line.
TEST_F(ExportConsistencyTest, AGroupFieldThatIsGoneStopsTheAttributeWriterWithItsCause) {
    output.allowUnfinished();  // the failing group's file stops where it failed
    const std::vector<Row> rows = {{0, true}, {1, true}};
    fake::Layer& base = addServedBase(*map, context.vars);
    serve(base, rows);
    context.vars.BaseLayer.AttributeGroups = {{"G", {"AREA"}}, {"H", {"POP", "GONE", "AREA"}}};

    RunConversion(chosen(context));

    EXPECT_EQ(log(),
              (Lines{Completed[0], Completed[1], "Writing base thematic layer attributes ...",
                     WriterErrors[1], R"(Field "GONE" of layer "Base" is no longer offered)"}));
    EXPECT_EQ(lines("a.xml").size(), 2u + 2u + 1u);
    EXPECT_EQ(
        lines("b0.xml"),
        (Lines{Declaration, "<vs>", "<v><name>AREA</name><values>1.5,2.5</values></v>", "</vs>"}));
    EXPECT_EQ(lines("b1.xml"),
              (Lines{Declaration, "<vs>", "<v><name>POP</name><values>100,99</values></v>"}));
}

// layers.xml failing early (no file, no frame) and late (frame set, file numbers not all
// assigned): no later writer writes a file, each shows its own error line, and the export
// returns.
TEST_F(ExportConsistencyTest, FailedLayersXmlStopsTheFilesThatDependOnIt) {
    output.allowUnfinished();  // layers.xml stops where it failed
    // The expected files are listed by name in sorted order, as files() returns them. The cases
    // are functions without captures, so they fit a plain function pointer. The case that extends
    // ProjectFolder has to stay last, because useMapWithText does not set the folder back.
    const struct {
        const char* what;
        void (*arrange)(ArcGISVariables&);
        Lines filesLeft;
        Lines layersXmlLines;  // its error line, and the cause when it has one
    } cases[] = {
        {"an extent layer without area",
         [](ArcGISVariables& v) { v.ProjectOptions.MapExtentLayer = "Flat"; },
         {"file.txt", "layers.xml"},
         {"Error writing layers.xml file!"}},
        {"a point layer's colour never set",
         [](ArcGISVariables& v) { v.PointLayers.Groups[0].Layers[0].FillColor.reset(); },
         {"file.txt", "layers.xml"},
         {"Error writing layers.xml file!"}},
        {"an output folder that is a regular file",
         [](ArcGISVariables& v) { v.ProjectOptions.ProjectFolder += "file.txt/"; },
         {"file.txt"},
         {"Error writing layers.xml file!", "Not a directory: /file.txt/layers.xml"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearFolder();
        // Written for each case, since clearFolder removes it. The last case uses it as if it were
        // a folder; in the others it shows that the export leaves a foreign file alone.
        std::ofstream(path("file.txt")) << "not a folder";
        useMapWithText("t");
        // Zero wide and 10 high, so it has no area. Only the first case chooses it as the extent
        // layer; for the others it is just one more layer in the map.
        map->addLayer("Flat").extent({0, 0, 0, 10});
        ArcGISVariables& v = context.vars;
        v.Background.UseLocalImages = true;
        // The argument refers to an element of the same vector, which push_back must handle even
        // when it reallocates. The groups are then the foreground and two optional ones.
        v.AreaLayers.Groups.push_back(v.AreaLayers.Groups[1]);  // two optional area layers
        // Runs after the setup, which would otherwise overwrite the changed extent layer or
        // colour.
        c.arrange(v);

        RunConversion(chosen(context));

        EXPECT_EQ(files(), c.filesLeft);
        Lines expected = {"Writing layers.xml file ... "};
        for (std::string line : c.layersXmlLines) {
            if (line.starts_with("Not a directory")) {
                // The table leaves out the test folder, and this puts it in after the colon: "Not
                // a directory: " ends at position 17, where "/file.txt/layers.xml" begins.
                line.insert(line.find(": ") + 2, folder);
            }
            expected.push_back(line);
        }
        // The six later writers still run and each reports its own error, but without a start line
        // or a cause.
        expected.insert(expected.end(), WriterErrors.begin(), WriterErrors.end());
        EXPECT_EQ(log(), expected);
        // The export state must be gone after a failed run too, or the next one would start with
        // old data.
        EXPECT_FALSE(context.vars.Export.has_value());
    }
}

// A non-finite vertex costs its feature (with its skip line), a non-finite value its place.
TEST_F(ExportConsistencyTest, NonFiniteVertexSkipsItsFeatureAndNonFiniteValueIsEmpty) {
    // Used here for the layer choices and options; the map it builds is replaced right after. The
    // new layers must keep its names, and the field is Ft because the text is "t".
    useMapWithText("t");
    map = std::make_shared<fake::Map>(fake::sr("GCS_WGS_1984"));
    context.vars.FocusMap = map;
    map->addLayer("Base")
        .extent({0, 0, 2, 1})
        .field("NAME")
        .field("LINK")
        .field("Ft", fake::Numeric)
        .feature(fake::polygon({box(0, 0, 1, 1)}), {std::string("A"), Value{}, NaN})
        .feature(fake::polygon({box(1, 0, 2, 1)}), {std::string("B"), Value{}, -Infinity});
    map->addLayer("Areas")
        .field("NAME")
        .field("LINK")
        .feature(fake::polygon({{{0, 0}, {1, NaN}, {1, 1}, {0, 0}}}), {std::string("Bad"), Value{}})
        .feature(fake::polygon({box(0, 0, 1, 1)}), {std::string("Good"), Value{}});
    map->addLayer("Lines", host::ShapePolyline)
        .field("NAME")
        .feature(fake::polyline({{{0, 0}, {Infinity, 1}}}), {std::string("Bad")})
        .feature(fake::polyline({{{0, 0}, {1, 1}}}), {std::string("Good")});
    map->addLayer("Points", host::ShapePoint)
        .field("NAME")
        .field("Ft", fake::Numeric)
        .feature(fake::point(NaN, 0.5), {std::string("Bad"), 1.0})
        .feature(fake::point(0.5, 0.5), {Infinity, NaN});
    map->addRaster("Image", "/data/t.jpg").extent({0, 0, 1, 1});

    RunConversion(chosen(context));

    // Both values are non-finite, so both places are empty and only the comma between them is
    // left. The places stay, so the list still matches the two regions.
    EXPECT_EQ(lines("b0.xml")[2], "<v><name>Ft</name><values>,</values></v>");
    EXPECT_EQ(lines("fr0.xml")[2].substr(0, 23), "<l><name>Good</name><c>");
    EXPECT_EQ(lines("fr0.xml").size(), 4u);
    EXPECT_EQ(lines("fl0.xml")[2].substr(0, 23), "<l><name>Good</name><c>");
    // 0.5 becomes 5000, as this frame has 10000 output units per map unit. The name is Infinity
    // and the value NaN, and both are written as empty text without costing the point its line.
    EXPECT_EQ(lines("fp0.xml")[3], "<p><name></name><c>5000,5000</c><v></v></p>");
    const Lines logLines = log();
    // One bad feature is reported once for each file that would hold it: the bad area appears for
    // d0.xml, fr0.xml and r0.xml. The lines are searched for one by one, so their order is not
    // part of this test.
    for (const char* skip : {"Error converting background polygon Bad in d0.xml. Skipping...",
                             "Error converting foreground polygon Bad in fr0.xml. Skipping...",
                             "Error converting area feature Bad in r0.xml. Skipping...",
                             "Error converting foreground line Bad in fl0.xml. Skipping...",
                             "Error converting line feature Bad in l0.xml. Skipping...",
                             "Error converting point Bad in fp0.xml. Skipping..."}) {
        EXPECT_NE(std::find(logLines.begin(), logLines.end(), skip), logLines.end()) << skip;
    }
    // A skipped feature must not stop its writer, so each of the seven closing lines is there as
    // well.
    for (const std::string& done : Completed) {
        EXPECT_NE(std::find(logLines.begin(), logLines.end(), done), logLines.end()) << done;
    }
}

// An output path that exists and is no regular file is refused at once (a FIFO would block
// the export for ever); a file-system failure names its reason and its file. Root writes into
// a read-only folder all the same: the failing-folder case of the test above stands for it.
TEST_F(ExportConsistencyTest, SpecialFilesAndReadOnlyFolderGiveTheirCause) {
    output.allowUnfinished();
    const struct {
        const char* what;
        void (*make)(const std::string& out, const std::string& file);
        const char* cause;
    } cases[] = {
        {"FIFO", [](const std::string&, const std::string& file) { ::mkfifo(file.c_str(), 0600); },
         "Not a regular file"},
        {"device",  // refused without being opened
         [](const std::string&, const std::string& file) {
             ::mknod(file.c_str(), S_IFCHR | 0600, ::makedev(1, 7));
         },
         "Not a regular file"},
        {"link to a device",
         [](const std::string&, const std::string& file) { ::symlink("/dev/full", file.c_str()); },
         "Not a regular file"},
        {"folder",
         [](const std::string&, const std::string& file) {
             std::filesystem::create_directory(file);
         },
         "Not a regular file"},
        {"read-only folder",
         [](const std::string& out, const std::string&) { ::chmod(out.c_str(), 0555); },
         "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string_view(c.what) == "read-only folder" && ::geteuid() == 0) {
            continue;
        }
        clearFolder();
        useMapWithText("t");
        c.make(folder, path("layers.xml"));
        if (std::string_view(c.what) == "device" &&
            !std::filesystem::is_character_file(path("layers.xml"))) {
            continue;  // only root may make one
        }

        RunConversion(chosen(context));
        ::chmod(folder.c_str(), 0700);

        const Lines logLines = log();
        ASSERT_GE(logLines.size(), 3u);
        EXPECT_EQ(logLines[1], "Error writing layers.xml file!");
        EXPECT_EQ(logLines[2], std::string(c.cause) + ": " + path("layers.xml"));
        // Every later writer stops with its own error line.
        EXPECT_EQ(Lines(logLines.begin() + 3, logLines.end()), WriterErrors);
    }
}

// An output file that is a symbolic link is refused like any path that is no regular file,
// whether it points to a file elsewhere or nowhere: nothing outside the folder is written.
// A folder that the user reaches through a link is written as any other.
TEST_F(ExportConsistencyTest, LinksInPlaceOfOutputFilesAreRefusedButNotLinkedFolders) {
    output.allowUnfinished();
    const test::OutputFolder elsewhere("qv-elsewhere");
    const std::string theirs = elsewhere.path() + "/layers.xml";
    std::ofstream(theirs) << "<theirs/>";
    useMapWithText("t");

    ASSERT_EQ(::symlink(theirs.c_str(), path("layers.xml").c_str()), 0);
    RunConversion(chosen(context));
    Lines expected = {"Writing layers.xml file ... ", "Error writing layers.xml file!",
                      "Not a regular file: " + path("layers.xml")};
    expected.insert(expected.end(), WriterErrors.begin(), WriterErrors.end());
    EXPECT_EQ(log(), expected);
    EXPECT_EQ(test::fileBytes(theirs), "<theirs/>");

    clearFolder();
    ASSERT_EQ(::symlink((elsewhere.path() + "/a.xml").c_str(), path("a.xml").c_str()), 0);
    RunConversion(chosen(context));
    // Without a.xml, the "b" writer writes no file that pairs with nothing.
    expected = {Completed[0],
                WriterErrors[0],
                "Not a regular file: " + path("a.xml"),
                "Writing base thematic layer attributes ...",
                WriterErrors[1],
                RegionsNotWritten};
    expected.insert(expected.end(), Completed.begin() + 3, Completed.end());
    EXPECT_EQ(log(), expected);
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() + "/a.xml"));

    clearFolder();
    const std::string web = elsewhere.path() + "/web";
    std::filesystem::create_directory_symlink(folder, web);
    context.vars.ProjectOptions.ProjectFolder = web + "/";
    RunConversion(chosen(context));
    EXPECT_EQ(log(), Completed);
    EXPECT_EQ(files(), (Lines{"a.xml", "b0.xml", "d0.xml", "fl0.xml", "fp0.xml", "fr0.xml",
                              "l0.xml", "layers.xml", "p0.xml", "r0.xml"}));
}

}  // namespace
}  // namespace qv::testing
