// One small map that uses every writer, exported in both background modes and compared byte
// for byte with the files under tests/golden/export/. QV_UPDATE_GOLDEN=1 rewrites them (then
// check every changed line by hand before keeping it).

#include <cstdlib>

#include "core/Export.h"
#include "tests/core/ExportFixture.h"
#include "tests/support/FileBytes.h"

namespace qv::testing {
namespace {

using host::Point;
using host::Value;

// Builds a closed ring: four corners starting at (x0, y0), then the first one again. box(0, 0, 1,
// 1) gives (0,0) (1,0) (1,1) (0,1) (0,0). Every box runs the same way round, so the inner ring of
// a two-ring polygon is not reversed here.
std::vector<Point> box(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// The constructor prepares the map and the settings; each test then sets just the background mode
// and calls exportAndCompare. googletest builds a new object per test, so both exports start from
// the same state. A value changed in the constructor can change the expected bytes of both modes.
class ExportGoldenTest : public ExportFixture {
protected:
    // Removing the variable keeps a value set in the developer's shell out of the export. This
    // acts on the whole process, so tests that run later in it no longer see the variable either.
    ExportGoldenTest() {
        ::unsetenv("QUARVEL_SCRIPT_HOST");
        const Rgb black = Rgb::fromComponents(0, 0, 0);
        const Rgb cream = Rgb::fromComponents(255, 255, 204);
        const Rgb blue = Rgb::fromComponents(10, 0, 171);
        const Rgb green = Rgb::fromComponents(0, 128, 0);

        // Values stand in the order of the field calls. The features cover a plain polygon, one
        // without a shape and one with two rings. Among the values are an ampersand, a blank in a
        // link, a Null, a negative number and one as small as 0.00001.
        map->addLayer("Districts")
            .extent({0, 0, 2, 1})
            .field("NAME")
            .field("LINK")
            .field("POP", fake::Numeric)
            .field("AREA", fake::Numeric)
            .field("DENS", fake::Numeric)
            .feature(fake::polygon({box(0, 0, 1, 1)}),
                     {std::string("West & Co"), std::string("west page.htm"), std::int64_t{1200},
                      0.5, 12.25})
            .feature(std::nullopt, {std::string("Lost"), Value{}, std::int64_t{7}, 1.0, Value{}})
            .feature(fake::polygon({box(1, 0, 2, 1), box(1.25, 0.25, 1.5, 0.5)}),
                     {std::string("East"), std::string(), std::int64_t{-3}, 0.00001, 2.0});
        map->addLayer("Parks")
            .extent({0.1, 0.1, 0.4, 0.4})
            .field("NAME")
            .feature(fake::polygon({box(0.1, 0.1, 0.4, 0.4)}), {std::string("Green <1>")});
        // The second feature has an empty shape, which is a different case from having none, and
        // it gives one value although the layer has two fields.
        map->addLayer("Lakes")
            .extent({1.1, 0.6, 1.3, 0.8})
            .field("NAME")
            .field("LINK")
            .feature(fake::polygon({box(1.1, 0.6, 1.3, 0.8)}),
                     {std::string("Blue"), std::string("lake.htm")})
            .feature(fake::emptyShape(), {std::string("Dry")});
        map->addRaster("Ortho", "/data/images/ortho.jpg").extent({0.25, 0.125, 1.75, 0.875});
        // A layer in another system: its vertices are projected into the map's.
        map->addLayer("Rivers", host::ShapePolyline)
            .spatialReference(fake::sr("WGS_1984_UTM_Zone_33N", 0.5))
            .field("NAME")
            .feature(fake::polyline({{{0, 0}, {1, 1}, {2, 1.5}}, {{3, 1}, {4, 0}}}),
                     {std::string("Main")});
        // A reference named "Unknown" turns projection off, so these coordinates count as map
        // coordinates as they stand, unlike those of Rivers.
        map->addLayer("Roads", host::ShapePolyline)
            .spatialReference(fake::sr("Unknown"))
            .field("NAME")
            .field("LINK")
            .feature(fake::polyline({{{0.5, 0.5}, {1.5, 0.5}}}),
                     {std::string("A1"), std::string("roads/a1.htm")});
        // POP holds an integer in one feature and a fraction in the other, so both number forms
        // pass through the same column.
        map->addLayer("Towns", host::ShapePoint)
            .field("NAME")
            .field("POP", fake::Numeric)
            .field("TYPE")
            .feature(fake::point(0.25, 0.75),
                     {std::string("Alpha"), std::int64_t{1200}, std::string("town")})
            .feature(fake::point(1.75, 0.25), {std::string("Beta"), 0.5, std::string("a|b")});
        map->addLayer("Castles", host::ShapePoint)
            .field("NAME")
            .feature(fake::point(0.5, 0.5), {std::string("Keep")});
        map->addLayer("Museums", host::ShapePoint)
            .field("NAME")
            .field("LINK")
            .feature(fake::point(1.5, 0.5), {std::string("Art"), std::string("art museum.htm")})
            .feature(std::nullopt, {std::string("Gone")});

        ArcGISVariables& v = context.vars;
        v.MapSpatialRef.reset();  // layers.xml sets the frame itself
        v.MapExtent.reset();
        // The scale of 1 from the fixture has to go as well, or it could pass for one that the
        // export worked out. The offsets are already 0.
        v.CoordScale = 0;

        Step1Data& base = v.BaseLayer;
        base.LayerName = "Districts";
        // Counts all three features of Districts, including the one without a shape.
        base.RegionCount = 3;
        base.NameField = "NAME";
        base.UrlField = "LINK";
        base.Opacity = "0.7";
        // The groups take the fields in another order than the layer has them: DENS comes after
        // AREA there but before it here. Columns written in layer order would therefore differ
        // from the golden file.
        base.AttributeGroups = {{"People", {"POP", "DENS"}}, {"Land", {"AREA"}}};
        base.FillColor = cream;
        base.BorderColor = black;
        // 0.4 has no exact binary form, and as a double this float is about 0.400000006. Changing
        // the place where it turns into text can therefore change the bytes.
        base.LineWidth = 0.4f;

        // Parks and Lakes come back below as area layers with other opacities and line widths, so
        // settings taken from the wrong list show up. Designated initializers must keep the
        // members' declaration order; a member left out keeps its default.
        v.Background.Polygons = {
            {.LayerName = "Parks",
             .NameField = "NAME",
             .UrlField = "-not defined-",
             .Opacity = "0.2",
             .FillColor = green,
             .BorderColor = black,
             .LineWidth = 1},
            {.LayerName = "Lakes",
             .NameField = "NAME",
             .UrlField = "LINK",
             .Opacity = "0.5",
             .FillColor = blue,
             .BorderColor = blue,
             .LineWidth = 0.5f},
        };
        // Local images and image services are both filled in for both tests. UseLocalImages alone
        // tells them apart, so settings of the unused kind are present during each export.
        v.Background.LocalImageNames = {"Ortho"};
        ServerComponent ims{
            .Host = "http://maps.example.org", .ServiceName = "World", .Opacity = "1"};
        // Unlike the first server, this one has a host without a scheme. The ampersand and the
        // blank in the legend address are characters that XML or a URL cannot take as they are.
        ServerComponent wms{.Host = "wms.example.org",
                            .ServiceName = "Relief & Rivers",
                            .ImageFormat = "image/png",
                            .Opacity = "0.5",
                            .Legend = "http://wms.example.org/legend one.png",
                            .ServerLayers = "relief,rivers"};
        // The default is the second service, so code that simply took the first one would give a
        // different result.
        v.Background.ImageServices = {
            {.ServiceType = 0, .ServiceCaption = "Base map", .IsDefault = false, .Servers = {ims}},
            {.ServiceType = 1, .ServiceCaption = "Relief", .IsDefault = true, .Servers = {wms}},
        };

        // The group named Foreground comes first and its layers go to fr files; layers of the
        // other groups go to r files. One layer in each is enough to reach both paths.
        v.AreaLayers.Groups = {
            {"Foreground",
             {{.LayerName = "Lakes",
               .MenuName = "Lakes",
               .NameField = "NAME",
               .UrlField = "LINK",
               .Opacity = "0.4",
               .FillColor = blue,
               .BorderColor = black,
               .LineWidth = 1}}},
            {"Nature",
             {{.LayerName = "Parks",
               .MenuName = "Parks & Gardens",
               .NameField = "NAME",
               .UrlField = "-not defined-",
               .Opacity = "0.3",
               .FillColor = green,
               .BorderColor = green,
               .LineWidth = 0}}},
        };
        v.LineLayers.Groups = {
            {"Foreground",
             {{.LayerName = "Rivers",
               .MenuName = "Rivers",
               .NameField = "NAME",
               .UrlField = "",
               .LineColor = blue,
               .LineWidth = 2}}},
            {"Transport",
             {{.LayerName = "Roads",
               .MenuName = "Roads",
               .NameField = "NAME",
               .UrlField = "LINK",
               .LineColor = black,
               .LineWidth = 1.5f}}},
        };
        // The three layers use symbol kinds 0, 1 and 2 with a negative, a positive and a zero size
        // step. Only kind 2 names an image file, and it leaves the colours and line width at their
        // defaults. Sights holds two layers, so a group with more than one is covered too.
        v.PointLayers.Groups = {
            {"Foreground",
             {{.LayerName = "Towns",
               .MenuName = "Towns",
               .NameField = "NAME",
               .AddFields = {"POP", "TYPE"},
               .FillColor = cream,
               .BorderColor = black,
               .LineWidth = 1,
               .SymbolKind = 0,
               .SizeStep = -3}}},
            {"Sights",
             {{.LayerName = "Castles",
               .MenuName = "Castles",
               .NameField = "NAME",
               .FillColor = green,
               .BorderColor = black,
               .LineWidth = 0.5f,
               .SymbolKind = 1,
               .SizeStep = 2},
              {.LayerName = "Museums",
               .MenuName = "Museums",
               .NameField = "NAME",
               .UrlField = "LINK",
               .SymbolKind = 2,
               .SizeStep = 0,
               .ImageFile = "museum.gif"}}},
        };

        // This is a reference on purpose: the fixture has already stored the output folder in
        // ProjectFolder, and assigning a whole new Step6Data would lose it.
        Step6Data& options = v.ProjectOptions;
        options.MapTitle = "Districts & Sights";
        options.AppearanceIndex = 1;
        options.ColorPaletteIndex = 3;
        options.MapExtentLayer = "Districts";
        options.LegendVisible = 1;
        options.AnnotationVisible = 1;
        options.Annotation = "Made for the test";
        options.ObjectOpacity = "0.2";
        options.ClassMethodIndex = 1;
        options.IntervalCount = "5";
    }

    // Runs the export and compares every file (and the log) with the golden folder.
    void exportAndCompare(const std::string& mode) {
        RunConversion(chosen(context));
        // The log goes into the output folder after the export, so the comparison below treats it
        // like any other file. The stream is a temporary that closes at the end of this statement,
        // before anything reads the file. Log lines end in LF, not in CR LF like the exported
        // files.
        std::ofstream(path("progress-log.txt"), std::ios::binary) << [this] {
            std::string all;
            for (const std::string& line : log()) {
                all += line + "\n";
            }
            return all;
        }();
        const std::filesystem::path golden = std::filesystem::path(QV_GOLDEN_DIR) / "export" / mode;
        // Only the first character counts: "1" rewrites the files, while "0", an empty value or an
        // unset variable just compares.
        if (const char* update = std::getenv("QV_UPDATE_GOLDEN"); update && *update == '1') {
            // The old folder is emptied first, so a file that the export no longer writes does not
            // stay behind as expected. After the copy the comparison still runs, but against the
            // files just produced, so an update run cannot reveal a difference.
            std::filesystem::remove_all(golden);
            std::filesystem::create_directories(golden);
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                std::filesystem::copy_file(entry.path(), golden / entry.path().filename());
            }
        }
        std::vector<std::string> expected, produced;
        for (const auto& entry : std::filesystem::directory_iterator(golden)) {
            expected.push_back(entry.path().filename().string());
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            produced.push_back(entry.path().filename().string());
        }
        // A directory iterator promises no order, so both name lists are sorted before they are
        // compared.
        std::sort(expected.begin(), expected.end());
        std::sort(produced.begin(), produced.end());
        // A missing or extra file shows up here by name. The check does not stop the test, so the
        // contents are still compared; the loop follows the expected names, which leaves this line
        // as the only one to report an extra file.
        EXPECT_EQ(produced, expected);
        for (const std::string& name : expected) {
            EXPECT_EQ(test::fileBytes(std::filesystem::path(folder) / name),
                      test::fileBytes(golden / name))
                << mode << "/" << name;
        }
    }
};

TEST_F(ExportGoldenTest, LocalImagesAndBackgroundPolygons) {
    context.vars.Background.UseLocalImages = true;
    exportAndCompare("local");
}

TEST_F(ExportGoldenTest, ImageServices) {
    context.vars.Background.UseLocalImages = false;
    exportAndCompare("services");
}

// The check that every test's output passes: what XML forbids is refused, and a file that
// stops early only where the test allows it.
TEST(XmlCheck, RefusesWhatXmlForbidsAndUnfinishedFilesUnlessAllowed) {
    using test::Unfinished;
    // Only the "unfinished" row differs between the two flags: an element left open may be
    // allowed, but a forbidden character stays an error even in a file that stops early. In the
    // first row E9 is one Latin-1 byte, while the euro sign, absent from that encoding, is written
    // as a reference.
    const struct {
        const char* what;
        std::string bytes;
        bool refused;
        bool refusedWhenUnfinishedAllowed;
    } cases[] = {
        {"complete", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<a>\xE9&#8364;</a>\r\n",
         false, false},
        {"control character", "<a>\x01</a>", true, true},
        {"reference to U+FFFE", "<a>&#65534;</a>", true, true},
        {"bare ampersand", "<a>&</a>", true, true},
        {"unfinished", "<a><b>x</b>", true, false},
        {"unfinished after a control character", "<a>\x1F", true, true},
    };
    // The checker returns an empty text for accepted input, so "not empty" means refused.
    for (const auto& c : cases) {
        EXPECT_EQ(!test::XmlWellFormednessError(c.bytes).empty(), c.refused) << c.what;
        EXPECT_EQ(!test::XmlWellFormednessError(c.bytes, Unfinished::Allowed).empty(),
                  c.refusedWhenUnfinishedAllowed)
            << c.what;
    }
}

// The golden files are what the viewer gets: a real XML parser must accept every one.
TEST(GoldenFiles, AreWellFormedXml) {
    // The count guards against a folder without XML files, where the check below would have
    // nothing to refuse. The search is recursive because each mode has its own subfolder.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QV_GOLDEN_DIR)) {
        files += entry.path().extension() == ".xml" ? 1 : 0;
    }
    EXPECT_GT(files, 0u);
    test::ExpectWellFormedXmlFiles(QV_GOLDEN_DIR);
}

}  // namespace
}  // namespace qv::testing
