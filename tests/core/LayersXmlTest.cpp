#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ConverterContext.h"
#include "core/ConvertionLogForm.h"
#include "core/Export.h"
#include "core/ProjectFileText.h"
#include "tests/support/ChosenLayers.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/XmlCheck.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The completion text begins with the whole start text, so the two log states differ just in their
// tail; the tests therefore compare complete lines, not prefixes.
constexpr const char* kStart = "Writing layers.xml file ... ";
constexpr const char* kDone =
    "Writing layers.xml file ... completed. Please wait as map layers are converted to XML.";
constexpr const char* kError = "Error writing layers.xml file!";

Rgb rgb(int r, int g, int b) {
    return Rgb::fromComponents(r, g, b);
}

// Width and opacity are treated differently in the file: the width is a number and loses its
// leading zero (0.5 becomes .5), while the opacity is text and is written as given, so "0.3" stays
// 0.3.
AreaLayer area(std::string menu, Rgb border, float width, Rgb fill, std::string opacity) {
    AreaLayer layer;
    layer.LayerName = "Regions";
    layer.MenuName = std::move(menu);
    layer.BorderColor = border;
    layer.LineWidth = width;
    layer.FillColor = fill;
    layer.Opacity = std::move(opacity);
    return layer;
}

LineLayer line(std::string menu, Rgb colour, float width) {
    LineLayer layer;
    layer.LayerName = "Roads";
    layer.MenuName = std::move(menu);
    layer.LineColor = colour;
    layer.LineWidth = width;
    return layer;
}

// The kind selects the symbol: 0 gives oval and 1 gives rect, both with fill, border and width,
// while 2 gives an image file name. The size step may be negative and keeps its sign, so -3 is
// written as -3.
PointLayer point(std::string menu, std::int16_t kind, std::int16_t size) {
    PointLayer layer;
    layer.LayerName = "Sites";
    layer.MenuName = std::move(menu);
    layer.SymbolKind = kind;
    layer.SizeStep = size;
    layer.FillColor = rgb(255, 0, 0);
    layer.BorderColor = rgb(0, 0, 0);
    layer.LineWidth = 1;
    return layer;
}

// A region of the base layer; its count is the <n> of layers.xml.
fake::FeatureData square(std::int32_t) {
    // The index is ignored, so all generated features share one ring, closed by repeating its
    // first point. The tests need the number of features, not their shapes.
    return {fake::polygon(
                {{{500000, 4000000}, {501000, 4000000}, {501000, 4001000}, {500000, 4000000}}}),
            {}};
}

// A map with an extent layer 200000 wide and 100000 high at (500000, 4000000), a minimal
// valid state, an output folder of its own and the log window watched for progress values.
class LayersXmlTest : public ::testing::Test {
public:
    // The extent fixes numbers that recur below: at scale 0.1 the size 200000 by 100000 becomes
    // 20000 by 10000, the origin becomes the offsets 50000 and 400000, and a display 650 wide gets
    // the height 650 * 100000 / 200000 = 325.
    LayersXmlTest() {
        map = std::make_shared<fake::Map>(fake::sr("WGS_1984_UTM_Zone_33N"));
        map->addLayer("Regions").extent({500000, 4000000, 700000, 4100000}).generated(120, square);
        map->addRaster("Ortho", "C:\\data\\ortho.jpg").extent({510000, 4020000, 520000, 4030000});
        vars().FocusMap = map;

        auto& options = vars().ProjectOptions;
        options.ProjectFolder = folder + "/";
        options.MapExtentLayer = "Regions";
        options.ObjectOpacity = "0.2";
        options.IntervalCount = "5";
        auto& base = vars().BaseLayer;
        base.LayerName = "Regions";
        base.RegionCount = 120;
        base.BorderColor = rgb(0, 0, 0);
        base.LineWidth = 0.4f;
        base.FillColor = rgb(255, 255, 204);
        base.Opacity = "0.7";
        vars().AreaLayers.Groups = {AreaGroup{"Foreground", {}}};
        vars().LineLayers.Groups = {LineGroup{"Foreground", {}}};
        vars().PointLayers.Groups = {PointGroup{"Foreground", {}}};
        // A value inherited from the shell that starts the tests would otherwise replace localhost
        // in the image script address.
        unsetenv("QUARVEL_SCRIPT_HOST");

        // The steps have to be caught while the writer runs, as the bar holds just its latest
        // value afterwards. A Range notice that leaves the value as it was adds nothing, so the
        // list holds changes of value and not notices.
        log().setObserver([this](forms::Control* control, forms::Property what) {
            if (control == &log().ProgressBar1() && what == forms::Property::Range) {
                const float value = control->progress();
                if (progress.empty() || progress.back() != value) {
                    progress.push_back(value);
                }
            }
        });
    }

    ArcGISVariables& vars() { return context.vars; }
    ConvertionLogForm& log() { return context.form<ConvertionLogForm>(); }
    std::vector<std::string> logLines() { return log().ListBox().items(); }

    // The file's lines; every line must end with CR LF.
    std::vector<std::string> fileLines(const std::string& path) {
        // Binary mode keeps the CR bytes visible on platforms that would translate them. A file
        // that cannot be opened records a failure and yields no lines, so a test that expects no
        // file has to ask for its existence instead.
        std::string bytes;
        if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
            char chunk[4096];
            std::size_t got = 0;
            while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
                bytes.append(chunk, got);
            }
            std::fclose(in);
        } else {
            ADD_FAILURE() << "cannot read " << path;
        }
        std::vector<std::string> lines;
        std::size_t start = 0;
        // A tail without CR LF is reported and left out of the result: the bytes a, CR, LF, b give
        // the single line a and a failure for b. A lone LF does not end a line and stays inside
        // it.
        while (start < bytes.size()) {
            const auto end = bytes.find("\r\n", start);
            if (end == std::string::npos) {
                ADD_FAILURE() << "a line without CR LF: " << bytes.substr(start);
                break;
            }
            lines.push_back(bytes.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }
    std::vector<std::string> written() { return fileLines(folder + "/layers.xml"); }
    // The layer goes into the map that is current at this moment, so a test that also needs useMap
    // must call that first. The id is cleared so that one left by an earlier choice cannot compete
    // with the new name.
    void useExtent(host::Envelope extent) {
        map->addLayer("Extent").extent(extent);
        vars().ProjectOptions.MapExtentLayer = "Extent";
        vars().ProjectOptions.MapExtentLayerId.clear();
    }

    // A map of its own reference in place of the constructor's, with the base layer again; the
    // layers are chosen afresh (testing::chosen) in the new map.
    void useMap(const std::string& referenceName) {
        // Regions gets no extent of its own here, so callers follow with useExtent before they
        // export. The Ortho raster of the constructor's map is gone as well.
        map = std::make_shared<fake::Map>(fake::sr(referenceName));
        map->addLayer("Regions").generated(120, square);
        vars().FocusMap = map;
        vars().BaseLayer.LayerId.clear();
        vars().ProjectOptions.MapExtentLayerId.clear();
    }

    // Progress values after the range was set, from its minimum on.
    std::vector<float> progressFromMinimum() const {
        // Values recorded before the first 1 are cut off, and without a 1 the result is empty.
        // Comparing floats exactly works because the steps are whole numbers that float can hold.
        auto it = std::find(progress.begin(), progress.end(), 1.0f);
        return {it, progress.end()};
    }

    // Declaration order matters here: folder is initialised from output and context from desktop,
    // so each source must stand above its user. Being first, output is also destroyed last, after
    // the context.
    test::OutputFolder output{"layersxml"};  // every XML file in it is parsed at the end
    std::string folder = output.path();
    std::shared_ptr<fake::Map> map;
    std::shared_ptr<test::TestDesktop> desktop = test::makeTestDesktop();
    ConverterContext context{desktop};
    std::vector<float> progress;
};

// The first eight lines of the file for the constructor's extent, so tests that keep this extent
// can reuse them and continue at index 8.
const std::vector<std::string> kGlobalsHead = {
    R"(<?xml version="1.0" encoding="iso-8859-1"?>)",
    R"(<project><globals ext="" lt="default">)",
    "<inicoor><x>20000</x><y>10000</y></inicoor>",
    "<shift><x>50000</x><y>400000</y></shift>",
    "<factor>.1</factor>",
    "<disp><wid>650</wid><hei>325</hei><left>0</left><top>40</top></disp>",
    "<leg><left>10</left><wid>40</wid><hei>5</hei><textoffset>3</textoffset>",
    "<vertpad>18</vertpad><boxwid>240</boxwid></leg>",
};

// One export with markup characters in titles, names and file names, with several groups per kind
// and with both polygons and an image behind them. Areas and lines of the Foreground become forer
// and forel entries without id or name, while layers of the later groups become region, line and
// point entries with an id.
TEST_F(LayersXmlTest, WritesTheWholeProjectFileAndFixesTheFrame) {
    auto& options = vars().ProjectOptions;
    options.MapTitle = "Rivers & Lakes <2024>";
    options.AppearanceIndex = 1;
    options.ColorPaletteIndex = 3;
    options.LogoFile = "logo's.gif";
    options.LegendVisible = 1;
    options.AnnotationVisible = 1;
    options.Annotation = "Data \"2024\"";
    options.ClassMethodIndex = 1;
    // Attribute groups are numbered by position as b0 and b1. Their names are escaped, and the
    // field lists POP and A do not appear in this file.
    vars().BaseLayer.AttributeGroups = {{"Population & Jobs", {"POP"}}, {"Age<65", {"A"}}};

    auto& background = vars().Background;
    background.UseLocalImages = true;
    background.Polygons.resize(2);
    background.Polygons[0].BorderColor = rgb(255, 0, 0);
    background.Polygons[0].LineWidth = 1;
    background.Polygons[0].FillColor = rgb(0, 255, 0);
    background.Polygons[0].Opacity = "0.2";
    background.Polygons[1].BorderColor = rgb(0, 0, 255);
    background.Polygons[1].LineWidth = 2.5f;
    background.Polygons[1].FillColor = rgb(255, 255, 255);
    background.Polygons[1].Opacity = "0.5";
    // The entry shows the last component of the Windows path, ortho.jpg, and the corners in file
    // units: 510000 * 0.1 - 50000 = 1000 and 4020000 * 0.1 - 400000 = 2000, then likewise 2000 and
    // 3000 for the opposite corner.
    background.LocalImageNames = {"Ortho"};
    background.ImageServices.resize(1);  // stored, but local images are exported

    auto& areas = vars().AreaLayers.Groups;
    areas[0].Layers = {area("Fg", rgb(16, 32, 48), 0.5f, rgb(160, 176, 192), "0.3")};
    areas[0].Layers[0].FileNumber = 77;
    areas.push_back({"Parks & Gardens",
                     {area("City <parks>", rgb(1, 1, 1), 1, rgb(2, 2, 2), "0.4"),
                      area("B", rgb(3, 3, 3), 1, rgb(4, 4, 4), "1")}});
    // Numbering runs on across the groups of one kind: the group before takes 0 and 1, so this
    // layer becomes r2. A width of 0 and an opacity of 0 are ordinary values and are written, not
    // left out.
    areas.push_back({"Water", {area("C", rgb(5, 5, 5), 0, rgb(6, 6, 6), "0")}});
    auto& lines = vars().LineLayers.Groups;
    lines[0].Layers = {line("Fg", rgb(0, 0, 255), 1.5f)};
    lines.push_back({"Roads", {line("Main roads", rgb(128, 128, 128), 3)}});
    auto& points = vars().PointLayers.Groups;
    points.push_back({"Sites", {point("Wells", 0, -3), point("Huts", 1, 0), point("Peaks", 2, 2)}});
    points[1].Layers[1].FillColor = rgb(0, 255, 0);
    points[1].Layers[1].BorderColor = rgb(255, 255, 255);
    points[1].Layers[1].LineWidth = 0.5f;
    // With an image symbol the entry holds the file name and the size step alone, although point()
    // has set colours and a width too.
    points[1].Layers[2].ImageFile = "icon&1.png";
    // A group without layers still gets its entry, with an empty id list.
    points.push_back({"Empty", {}});

    log().addLine("Opening line");
    WriteLayersXml(testing::chosen(context));

    auto expected = kGlobalsHead;
    // Layers are listed as base, background, areas, lines and points, but the groups at the end
    // come in the opposite order of kinds: points, lines, areas. Ids start at 0 for each kind, so
    // an id in a group entry identifies a layer only together with the kind of that group.
    expected.insert(
        expected.end(),
        {
            "<header><txt>Rivers &amp; Lakes &lt;2024&gt;</txt><flag>1</flag>"
            "<icon>logo&apos;s.gif</icon><exi>main.htm</exi></header>",
            "<annot>Data &quot;2024&quot;</annot>",
            "<visib><leg>1</leg><anno>1</anno><labl>0</labl><speak>0</speak>"
            "<opac>0.2</opac></visib>",
            R"(<proj id="4326"><typ>UTM</typ><zon>33N</zon></proj>)",
            "<opts><numint>5</numint><method>1</method></opts>",
            "<colorlist>#FFFF99,#FFFF33,#FFCC33,#FF9900,#FF6600,#FF3300,#CC3300,#990000,#660000"
            "</colorlist>",
            "<clrs>" + PaletteText(3) + "</clrs>",
            "</globals>",
            R"(<l lt="base"><s>a</s><n>120</n><rend>#000000,.4,0,#FFFFCC,0.7</rend>)",
            "<v><name>Population &amp; Jobs</name><s>b0</s></v>",
            "<v><name>Age&lt;65</name><s>b1</s></v>",
            "</l>",
            R"(<l lt="backr"><s>d0</s><rend>#FF0000,1,0,#00FF00,0.2</rend></l>)",
            R"(<l lt="backr"><s>d1</s><rend>#0000FF,2.5,0,#FFFFFF,0.5</rend></l>)",
            R"(<l lt="backr"><s>ortho.jpg</s><rend>image,1000,2000,2000,3000</rend></l>)",
            R"(<l lt="forer"><s>fr0</s><rend>#102030,.5,0,#A0B0C0,0.3</rend></l>)",
            R"(<l lt="region"><s>r0</s><id>0</id><name>City &lt;parks&gt;</name>)"
            "<rend>#010101,1,0,#020202,0.4</rend></l>",
            R"(<l lt="region"><s>r1</s><id>1</id><name>B</name>)"
            "<rend>#030303,1,0,#040404,1</rend></l>",
            R"(<l lt="region"><s>r2</s><id>2</id><name>C</name>)"
            "<rend>#050505,0,0,#060606,0</rend></l>",
            R"(<l lt="forel"><s>fl0</s><rend>#0000FF,1.5</rend></l>)",
            R"(<l lt="line"><s>l0</s><id>0</id><name>Main roads</name><rend>#808080,3</rend></l>)",
            R"(<l lt="point"><s>p0</s><id>0</id><name>Wells</name>)"
            "<rend>oval,-3,#FF0000,#000000,1</rend></l>",
            R"(<l lt="point"><s>p1</s><id>1</id><name>Huts</name>)"
            "<rend>rect,0,#00FF00,#FFFFFF,.5</rend></l>",
            R"(<l lt="point"><s>p2</s><id>2</id><name>Peaks</name><rend>icon&amp;1.png,2</rend></l>)",
            R"(<g gt="point"><name>Sites</name><ids>0,1,2</ids></g>)",
            R"(<g gt="point"><name>Empty</name><ids></ids></g>)",
            R"(<g gt="line"><name>Roads</name><ids>0</ids></g>)",
            R"(<g gt="region"><name>Parks &amp; Gardens</name><ids>0,1</ids></g>)",
            R"(<g gt="region"><name>Water</name><ids>2</ids></g>)",
            "</project>",
        });
    EXPECT_EQ(written(), expected);

    // The frame that the later writers read.
    EXPECT_DOUBLE_EQ(vars().CoordScale, 0.1);
    // The offset is the minimum corner times the scale, 500000 * 0.1 = 50000 and 4000000 * 0.1 =
    // 400000, so a reader of the frame scales a coordinate first and subtracts afterwards.
    EXPECT_DOUBLE_EQ(vars().CoordOffsetX, 50000);
    EXPECT_DOUBLE_EQ(vars().CoordOffsetY, 400000);
    ASSERT_TRUE(vars().MapExtent);
    EXPECT_DOUBLE_EQ(vars().MapExtent->XMax, 700000);
    ASSERT_TRUE(vars().MapSpatialRef);
    EXPECT_EQ(vars().MapSpatialRef->name(), "WGS_1984_UTM_Zone_33N");

    // File numbers of the optional-group layers, per kind; the Foreground keeps its value.
    EXPECT_EQ(areas[0].Layers[0].FileNumber, 77);
    EXPECT_EQ(areas[1].Layers[0].FileNumber, 0);
    EXPECT_EQ(areas[1].Layers[1].FileNumber, 1);
    EXPECT_EQ(areas[2].Layers[0].FileNumber, 2);
    EXPECT_EQ(lines[1].Layers[0].FileNumber, 0);
    EXPECT_EQ(points[1].Layers[2].FileNumber, 2);

    // The start line is replaced by the completion line, below what stood before; the log
    // is repainted once, at the end.
    EXPECT_EQ(logLines(), (std::vector<std::string>{"Opening line", kDone}));
    EXPECT_EQ(desktop->events(desktop::RecordedEvent::Kind::Refresh).size(), 1u);

    // Range 1 + 2 + 2 + 1 services + 6 + 4 areas + 2 lines + 3 points = 21; the counter
    // passes 2 and 3 and one step per item and group kind, ending at 19.
    const auto& bar = log().ProgressBar1();
    EXPECT_TRUE(bar.visible());
    EXPECT_EQ(bar.minimum(), 1);
    EXPECT_EQ(bar.maximum(), 21);
    std::vector<float> steps;
    for (int value = 1; value <= 19; ++value) {
        steps.push_back(static_cast<float>(value));
    }
    // The writer finishes by setting the bar to its maximum, so the sequence jumps from 19 to 21
    // and 20 does not occur.
    steps.push_back(21);
    EXPECT_EQ(progressFromMinimum(), steps);
}

// The cases fit a scale that is the power of ten bringing the smaller side to at least 5000 and
// below 50000: 2.5 needs 10000 to give 25000, and 200000 needs 0.1 to give 20000. Sizes and the
// display height lose their fraction rather than being rounded: 4999.99 * 10 is written as 49999,
// and 650 * 2.5 / 3 = 541.67 as 541.
TEST_F(LayersXmlTest, ExtentLinesFollowTheScaleRule) {
    struct Case {
        host::Envelope extent;
        const char* inicoor;
        const char* shift;
        const char* factor;
        const char* disp;
        double offsetX;
    };
    const Case cases[] = {
        // smaller side exactly 5000: scale 1
        {{0, 0, 8000, 5000}, "<x>8000</x><y>5000</y>", "<x>0</x><y>0</y>", "1", "406", 0},
        // 4999.99: scale 10
        {{0, 0, 4999.99, 6000}, "<x>49999</x><y>60000</y>", "<x>0</x><y>0</y>", "10", "780", 0},
        // equal sides: the height is the smaller side
        {{0, 0, 6000, 6000}, "<x>6000</x><y>6000</y>", "<x>0</x><y>0</y>", "1", "650", 0},
        // a negative min X is floored, while the offset keeps its fraction
        {{-12.34, 0.5, 1987.5, 1000.5},
         "<x>19998</x><y>10000</y>",
         "<x>-124</x><y>5</y>",
         "10",
         "325",
         -123.4},
        // degrees: scale 10000; width 300 by height 200 gives the display height 433
        {{0, 0, 3, 2.5}, "<x>30000</x><y>25000</y>", "<x>0</x><y>0</y>", "10000", "541", 0},
        {{0, 0, 300000, 200000}, "<x>30000</x><y>20000</y>", "<x>0</x><y>0</y>", ".1", "433", 0},
    };
    // A new map for each case keeps a single layer named Extent in it; calling useExtent again on
    // the same map would add a second one with that name.
    for (const auto& c : cases) {
        useMap("GCS_WGS_1984");
        useExtent(c.extent);
        WriteLayersXml(testing::chosen(context));
        const auto lines = written();
        // The fatal check guards the indexing below: if the writer stopped early, the test ends
        // here instead of reading past the end of the vector.
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[2], std::string("<inicoor>") + c.inicoor + "</inicoor>") << c.factor;
        EXPECT_EQ(lines[3], std::string("<shift>") + c.shift + "</shift>") << c.factor;
        EXPECT_EQ(lines[4], std::string("<factor>") + c.factor + "</factor>");
        EXPECT_EQ(lines[5], std::string("<disp><wid>650</wid><hei>") + c.disp +
                                "</hei><left>0</left><top>40</top></disp>")
            << c.factor;
        // The comparison needs a tolerance because -12.34 has no exact binary form, so its product
        // with 10 may miss -123.4 by a tiny amount.
        EXPECT_NEAR(vars().CoordOffsetX, c.offsetX, 1e-9);
        EXPECT_EQ(logLines().back(), kDone);
    }
}

// The zone is cut from the host's name for the system: markup in it must not break the file.
TEST_F(LayersXmlTest, ProjectionZoneIsEscaped) {
    // The zone is the text after the last underscore, as with 33N in WGS_1984_UTM_Zone_33N. Here
    // that is Z<1>, so the markup before the underscore disappears and the rest is escaped.
    useMap("Survey UTM <A&B>_Z<1>");
    useExtent({0, 0, 8000, 5000});
    WriteLayersXml(testing::chosen(context));
    const auto lines = written();
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[11], R"(<proj id="4326"><typ>UTM</typ><zon>Z&lt;1&gt;</zon></proj>)");
    EXPECT_EQ(logLines().back(), kDone);
}

TEST_F(LayersXmlTest, ImageServersInImageServerMode) {
    auto& background = vars().Background;
    background.UseLocalImages = false;
    // Stored background polygons and images are not exported in this mode.
    background.Polygons.resize(1);
    background.LocalImageNames = {"Ortho"};

    ImageService arcims;
    arcims.ServiceType = 0;
    arcims.ServiceCaption = "Topo & more";
    arcims.Servers = {{"http://maps.example.com", "topo", "EPSG:4326", "image/png", "0.5", "", ""}};
    ImageService wms;
    wms.ServiceType = 1;
    wms.ServiceCaption = "Weather";
    wms.IsDefault = true;
    // The two servers cover present and absent values: an empty projection is written as 4326, the
    // space in the legend file becomes %20, and an empty legend drops the attribute altogether.
    wms.Servers = {
        {"HTTP://wms.example.org/cgi?", "radar<1>", "", "image/gif", "1", "legend page.png",
         "rain,snow"},
        {"https://secure.example.net/wms", "s", "", "PNG", "0.3", "", "a&b"},
    };
    ImageService empty;
    empty.ServiceType = 1;
    empty.ServiceCaption = "Empty";
    empty.IsDefault = true;  // only the first default counts
    background.ImageServices = {arcims, wms, empty};

    WriteLayersXml(testing::chosen(context));
    auto expected = kGlobalsHead;
    const auto lines = written();
    ASSERT_GE(lines.size(), 15u);
    // These seven option lines are copied from the actual output, so they match by construction
    // and this test says nothing about them. The image servers follow at index 15, where the
    // closing globals line stands in other exports.
    expected.insert(expected.end(), lines.begin() + 8, lines.begin() + 15);  // options
    // The default is given by position counted from 1, so Weather in second place gives 2. A
    // service without servers still gets its opening and closing line, which keeps the positions
    // of the services intact.
    expected.insert(
        expected.end(),
        {
            R"(<imageservers imageScript="http://localhost/asp/getmap.asp" isdefault="2">)",
            R"(<is type="ArcIMS" name="Topo &amp; more">)",
            R"(<is_part host="maps.example.com" service="topo" proj="4326" opacity="0.5"/>)",
            "</is>",
            R"(<is type="WMS" name="Weather">)",
            R"(<is_part host="HTTP://wms.example.org/cgi?" service="radar&lt;1&gt;" proj="4326")"
            R"( layers="rain,snow" opacity="1" format="image/gif")"
            R"( other="&amp;Styles=&amp;transparent=TRUE" legend="legend%20page.png"/>)",
            R"(<is_part host="https://secure.example.net/wms" service="s" proj="4326")"
            R"( layers="a&amp;b" opacity="0.3" format="PNG")"
            R"( other="&amp;Styles=&amp;transparent=TRUE"/>)",
            "</is>",
            R"(<is type="WMS" name="Empty">)",
            "</is>",
            "</imageservers>",
            "</globals>",
            R"(<l lt="base"><s>a</s><n>120</n><rend>#000000,.4,0,#FFFFCC,0.7</rend>)",
            "</l>",
            "</project>",
        });
    EXPECT_EQ(lines, expected);

    // The script host is a setting; a quote in it cannot end the attribute.
    for (const auto& [host, shown] : {
             std::pair{"maps.local:8080", "maps.local:8080"},
             std::pair{"bad\"host", "bad&quot;host"},
         }) {
        setenv("QUARVEL_SCRIPT_HOST", host, 1);
        WriteLayersXml(testing::chosen(context));
        EXPECT_EQ(written()[15], std::string(R"(<imageservers imageScript="http://)") + shown +
                                     R"(/asp/getmap.asp" isdefault="2">)");
    }
    // The environment belongs to the whole process, so the setting is removed again before later
    // tests read it.
    unsetenv("QUARVEL_SCRIPT_HOST");
}

TEST_F(LayersXmlTest, DefaultServiceNumberAndWhenNoServerLinesAreWritten) {
    struct Case {
        bool localImages;
        std::vector<bool> defaults;
        const char* imageServersLine;  // nullptr: "</globals>" follows the palette line
    };
    // 0 stands for no default service, which is possible because positions count from 1; with two
    // defaults the first one wins. The whole element is left out when there are no services or
    // when local images are in use, even if a default is stored.
    const Case cases[] = {
        {false, {false, false, false}, R"(isdefault="0">)"},
        {false, {false, true, false}, R"(isdefault="2">)"},
        {false, {true, true}, R"(isdefault="1">)"},
        {false, {}, nullptr},
        {true, {true, false}, nullptr},
    };
    for (const auto& c : cases) {
        vars().Background.UseLocalImages = c.localImages;
        vars().Background.ImageServices.clear();
        for (bool isDefault : c.defaults) {
            ImageService service;
            service.IsDefault = isDefault;
            vars().Background.ImageServices.push_back(service);
        }
        WriteLayersXml(testing::chosen(context));
        const auto lines = written();
        ASSERT_GE(lines.size(), 16u);
        if (c.imageServersLine == nullptr) {
            EXPECT_EQ(lines[15], "</globals>");
        } else {
            EXPECT_TRUE(lines[15].ends_with(c.imageServersLine)) << lines[15];
        }
    }
}

// The values separate the rounding modes: 12.5 goes down to 12 and 13.5 up to 14, and -2.5 becomes
// -2, whereas rounding halves away from zero would give 13 and -3. The corners are written in the
// order given, although the second y lies below the first.
TEST_F(LayersXmlTest, ImageCornersAreRoundedHalfToEven) {
    // A 10000 by 10000 extent at the origin gives scale 1, so the differences are the corners.
    useMap("GCS_WGS_1984");
    useExtent({0, 0, 10000, 10000});
    map->addRaster("Image", "/data/maps/ortho 2.tif").extent({12.5, 13.5, 12.6, -2.5});
    vars().Background.UseLocalImages = true;
    vars().Background.LocalImageNames = {"Image"};
    WriteLayersXml(testing::chosen(context));
    const auto lines = written();
    ASSERT_GE(lines.size(), 20u);
    // Index 18 is the first background entry, after 16 lines of globals and the two lines of a
    // base layer without attribute groups. The space in the file name is kept, unlike in a legend
    // address.
    EXPECT_EQ(lines[18], R"(<l lt="backr"><s>ortho 2.tif</s><rend>image,12,14,13,-2</rend></l>)");
}

TEST_F(LayersXmlTest, FileNumbersAreAssignedAfreshOnEveryExport) {
    auto& areas = vars().AreaLayers.Groups;
    areas.push_back({"One", {area("a", Rgb{}, 1, Rgb{}, "1"), area("b", Rgb{}, 1, Rgb{}, "1")}});
    WriteLayersXml(testing::chosen(context));
    // The first export gives a the number 0 and b the number 1. Once a is gone, b must move to 0;
    // had it kept its old number, the group entry would still list 1.
    areas[1].Layers.erase(areas[1].Layers.begin());
    WriteLayersXml(testing::chosen(context));
    EXPECT_EQ(areas[1].Layers[0].FileNumber, 0);
    const auto lines = written();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), R"(<g gt="region"><name>One</name><ids>0</ids></g>)"),
        lines.end());
}

// The numbers lie beyond 16 bits on purpose: 70000 features exceed even the unsigned range, and
// the 40000 layers exceed the signed one. The layers go into the Foreground groups, whose layers
// get no file number, so the limit on file numbers does not end the export early.
TEST_F(LayersXmlTest, FeatureCountsAndProgressTotalsAre32Bit) {
    map->addLayer("Many").generated(70000, square);
    vars().BaseLayer.LayerName = "Many";
    auto& areas = vars().AreaLayers.Groups[0].Layers;
    auto& lines = vars().LineLayers.Groups[0].Layers;
    areas.assign(20000, area("", Rgb{}, 1, Rgb{}, "1"));
    lines.assign(20000, line("", Rgb{}, 1));
    WriteLayersXml(testing::chosen(context));
    const auto fileText = written();
    ASSERT_GE(fileText.size(), 17u);
    // The fixture's RegionCount of 120 is not what gets written: the count follows the layer now
    // named, so a stale stored value does no harm.
    EXPECT_EQ(fileText[16],
              R"(<l lt="base"><s>a</s><n>70000</n><rend>#000000,.4,0,#FFFFCC,0.7</rend>)");
    EXPECT_EQ(log().ProgressBar1().maximum(), 40006);
    const auto values = progressFromMinimum();
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values[values.size() - 2], 40005);  // 3, the 40000 layers and the 2 group steps
    EXPECT_EQ(values.back(), 40006);
    EXPECT_EQ(logLines().back(), kDone);
}

TEST_F(LayersXmlTest, FolderTypedWithoutSeparatorGetsTheFileInside) {
    // Plain concatenation of folder and name would create a file beside the folder, its name
    // beginning with the folder's name; the second check below rules that out.
    vars().ProjectOptions.ProjectFolder = folder;  // no trailing "/"
    WriteLayersXml(testing::chosen(context));
    EXPECT_TRUE(fs::exists(folder + "/layers.xml"));
    EXPECT_FALSE(fs::exists(folder + "layers.xml"));
    EXPECT_EQ(logLines(), std::vector<std::string>{kDone});
}

// Each failure ends the writer through its error path: the start line stays above the error
// line, the bar is hidden, and the file keeps what was written before the failure.
TEST_F(LayersXmlTest, FailuresTakeTheErrorPath) {
    output.allowUnfinished();  // error paths leave their file as far as it got
    struct Case {
        const char* what;
        std::function<void(LayersXmlTest&)> arrange;
        int linesWritten;        // -1: no file
        std::string cause = {};  // the line below the error line, if any
    };
    const Case cases[] = {
        {"output folder does not exist",
         [](LayersXmlTest& t) { t.vars().ProjectOptions.ProjectFolder = t.folder + "/missing/"; },
         -1, "No such file or directory: " + folder + "/missing/layers.xml"},
        {"extent of zero width",
         [](LayersXmlTest& t) {
             t.useExtent({5, 5, 5, 100});
         },
         2},
        {"extent of one point",
         [](LayersXmlTest& t) {
             t.useExtent({5, 5, 5, 5});
         },
         2},
        {"empty extent",
         [](LayersXmlTest& t) {
             t.useExtent({10, 10, 0, 0});
         },
         2},
        {"map without layers",
         [](LayersXmlTest& t) {
             t.map = std::make_shared<fake::Map>();
             t.vars().FocusMap = t.map;
         },
         2, "Layer \"Regions\" is no longer in the map"},
        {"no extent layer chosen, the base layer in the map",
         [](LayersXmlTest& t) { t.vars().ProjectOptions.MapExtentLayer.clear(); }, 2,
         "No layer was chosen"},
        {"extent layer is a raster layer",
         [](LayersXmlTest& t) { t.vars().ProjectOptions.MapExtentLayer = "Ortho"; }, 2},
        {"extent layer gone, no other layer taken in its place",
         [](LayersXmlTest& t) {
             t.map = std::make_shared<fake::Map>();
             t.map->addLayer("Regions").extent({0, 0, 10, 10});
             t.vars().FocusMap = t.map;
             t.vars().ProjectOptions.MapExtentLayer = "Nowhere";
         },
         2, "Layer \"Nowhere\" is no longer in the map"},
        {"host call fails",
         [](LayersXmlTest& t) { t.map->failures().failOn("Layer.areaOfInterest"); }, 2},
        {"interval count is no number",
         [](LayersXmlTest& t) { t.vars().ProjectOptions.IntervalCount = "five"; }, 12},
        {"colour never set", [](LayersXmlTest& t) { t.vars().BaseLayer.FillColor.reset(); }, 16},
        {"more optional layers of one kind than a 16-bit file number holds",
         [](LayersXmlTest& t) {
             auto& groups = t.vars().AreaLayers.Groups;
             groups.push_back(
                 {"One", std::vector<AreaLayer>(20000, area("", Rgb{}, 1, Rgb{}, "1"))});
             groups.push_back(
                 {"Two", std::vector<AreaLayer>(20000, area("", Rgb{}, 1, Rgb{}, "1"))});
         },
         16 + 2 + 32768},
        {"local image gone from the map",
         [](LayersXmlTest& t) {
             t.vars().Background.UseLocalImages = true;
             t.vars().Background.LocalImageNames = {"Gone"};
         },
         18, "Layer \"Gone\" is no longer in the map"},
    };
    for (const auto& c : cases) {
        LayersXmlTest& t = *this;
        t.map = std::make_shared<fake::Map>(fake::sr("GCS_WGS_1984"));
        t.map->addLayer("Regions").extent({0, 0, 10, 10});
        t.map->addRaster("Ortho", "/o.tif").extent({0, 0, 1, 1});
        t.vars().FocusMap = t.map;
        t.vars().ProjectOptions = {};
        t.vars().ProjectOptions.ProjectFolder = t.folder + "/";
        t.vars().ProjectOptions.MapExtentLayer = "Regions";
        t.vars().ProjectOptions.IntervalCount = "5";
        t.vars().BaseLayer.FillColor = Rgb{};
        t.vars().Background = {};
        t.vars().AreaLayers.Groups = {AreaGroup{"Foreground", {}}};
        fs::remove(t.folder + "/layers.xml");
        c.arrange(t);
        log().ListBox().clear();

        WriteLayersXml(testing::chosen(context));

        std::vector<std::string> expected{kStart, kError};
        if (!c.cause.empty()) {
            expected.push_back(c.cause);
        }
        EXPECT_EQ(logLines(), expected) << c.what;
        EXPECT_FALSE(log().ProgressBar1().visible()) << c.what;
        if (c.linesWritten < 0) {
            EXPECT_FALSE(fs::exists(folder + "/layers.xml")) << c.what;
        } else {
            EXPECT_EQ(written().size(), static_cast<std::size_t>(c.linesWritten)) << c.what;
        }
    }
}

TEST_F(LayersXmlTest, FullDiskTakesTheErrorPath) {
    output.allowUnfinished();  // error paths leave their file as far as it got
    // A file-size limit makes the disk full for this process: writes fail with EFBIG.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process, so it must be ignored before the limit takes
    // effect; the write call then returns an error that the writer can handle.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Lowering just the soft limit lets the process raise it again later without privileges. The
    // lines before the base layer already take more than 512 bytes.
    limited.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    WriteLayersXml(testing::chosen(context));
    // The limit is lifted before the checks, since it applies to every file the process writes,
    // including a report of the test run.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(logLines(), (std::vector<std::string>{kStart, kError,
                                                    "File too large: " + folder + "/layers.xml"}));
    EXPECT_FALSE(log().ProgressBar1().visible());
}

}  // namespace
}  // namespace qv
