// Whole exports on real QGIS projects whose layers are in other systems than the map: systems
// that share a name, named systems without a registry code, and shapes and extents that
// QGIS's transform cannot bring into the map's system.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qgscoordinatetransform.h>

#include <QDir>
#include <cmath>

#include "core/ConverterContext.h"
#include "core/ConvertionLogForm.h"
#include "core/Export.h"
#include "tests/qgis/QgisFixture.h"
#include "tests/support/ChosenLayers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/WriterLogLines.h"

namespace qv::testing {
namespace {

using Lines = std::vector<std::string>;

const Rgb Black = Rgb::fromComponents(0, 0, 0);

const Lines& Completed = test::CompletionLines;

std::string number(double value) {
    std::ostringstream text;
    text.precision(17);
    text << value;
    return text.str();
}

std::string box(double x0, double y0, double x1, double y1) {
    const std::string l = number(x0), b = number(y0), r = number(x1), t = number(y1);
    return "POLYGON((" + l + " " + b + ", " + r + " " + b + ", " + r + " " + t + ", " + l + " " +
           t + ", " + l + " " + b + "))";
}

QgsPointXY transformed(const QgsCoordinateReferenceSystem& from,
                       const QgsCoordinateReferenceSystem& to, const QgsPointXY& point,
                       const QgsCoordinateTransformContext& context) {
    return QgsCoordinateTransform(from, to, context).transform(point);
}

class Projection : public QgisProjectTest {
protected:
    // A fresh export into its own folder: the base layer `base` (names from NAME, one group
    // of POP), the map extent from `extentLayer`.
    ArcGISVariables& newExport(const std::string& folder, const std::string& base,
                               const std::string& extentLayer) {
        context = std::make_unique<ConverterContext>(test::makeTestDesktop());
        out = folder;
        QDir().mkpath(QString::fromStdString(path(out)));
        ArcGISVariables& v = context->vars;
        v.FocusMap = map();
        v.ProjectOptions.ProjectFolder = path(out) + "/";
        v.ProjectOptions.MapExtentLayer = extentLayer;
        v.ProjectOptions.IntervalCount = "5";
        v.BaseLayer.LayerName = base;
        v.BaseLayer.NameField = "NAME";
        v.BaseLayer.Opacity = "1";
        v.BaseLayer.FillColor = v.BaseLayer.BorderColor = Black;
        v.BaseLayer.AttributeGroups = {{"G", {"POP"}}};
        return v;
    }
    void run() { RunConversion(chosen(*context)); }
    Lines log() { return context->form<ConvertionLogForm>().ListBox().items(); }
    std::string file(const std::string& name) { return test::fileBytes(path(out + "/" + name)); }
    // The lines of a written file, without their CR LF.
    Lines lines(const std::string& name) { return test::outputFileLines(path(out + "/" + name)); }
    // The kind and zone of layers.xml's projection line.
    std::string projLine() {
        const std::string text = file("layers.xml");
        const auto start = text.find("<proj ");
        return start == std::string::npos
                   ? std::string()
                   : text.substr(start, text.find("</proj>", start) + 7 - start);
    }

    std::unique_ptr<ConverterContext> context;
    std::string out;
};

// Registered systems that share their ESRI name (a different latitude of origin, datum or
// realization): a point layer in one, the map in the other. The point lands where QGIS puts
// it, and layers.xml shows the map's own name.
TEST_F(Projection, SystemsThatShareANameAreProjectedAsQgisProjectsThem) {
    const struct {
        const char* map;
        const char* layer;
        double lon, lat;  // where the point is
        const char* proj;
    } cases[] = {
        {"EPSG:6966", "EPSG:6200", -85.5, 46,
         "<proj id=\"4326\"><typ>OTH</typ><zon>0</zon></proj>"},  // NAD27_Michigan_North
        {"EPSG:3314", "EPSG:3985", 26, -9, "<proj id=\"4326\"><typ>OTH</typ><zon>0</zon></proj>"},
        {"EPSG:3103", "EPSG:3343", -15, 20,
         "<proj id=\"4326\"><typ>UTM</typ><zon>28N</zon></proj>"},
    };
    const QgsCoordinateReferenceSystem wgs84(QStringLiteral("EPSG:4326"));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " / " + c.layer);
        const std::string suffix = std::to_string(n++);
        const QgsCoordinateReferenceSystem mapCrs(c.map);
        const QgsCoordinateReferenceSystem layerCrs(c.layer);
        project().removeAllMapLayers();
        project().setCrs(mapCrs);
        const auto& transforms = project().transformContext();
        const QgsPointXY centre = transformed(wgs84, mapCrs, {c.lon, c.lat}, transforms);
        const QgsPointXY given = transformed(wgs84, layerCrs, {c.lon, c.lat}, transforms);
        addVector(
            "Base" + suffix,
            {"Polygon",
             {"NAME:string", "POP:integer"},
             {{box(centre.x() - 10000, centre.y() - 10000, centre.x() + 10000, centre.y() + 10000),
               {"Square", 1}}},
             c.map});
        addVector("Towns" + suffix,
                  {"Point",
                   {"NAME:string"},
                   {{"POINT(" + number(given.x()) + " " + number(given.y()) + ")", {"Town"}}},
                   c.layer});
        ASSERT_EQ(layer("Towns" + suffix)->asSpatialDataset()->spatialReference()->name(),
                  map()->spatialReference()->name());  // one name, two systems
        ArcGISVariables& v = newExport("out" + suffix, "Base" + suffix, "Base" + suffix);
        PointLayer towns;
        towns.LayerName = "Towns" + suffix;
        towns.NameField = "NAME";
        towns.FillColor = towns.BorderColor = Black;
        v.PointLayers.Groups = {{"Foreground", {towns}}};

        run();

        EXPECT_EQ(log(), (Lines{Completed[0], Completed[1], Completed[2], Completed[6]}));
        const QgsPointXY expected = transformed(layerCrs, mapCrs, given, transforms);
        auto viewer = [&](double value, double offset) {
            return number(std::floor(value * v.CoordScale - offset));
        };
        const std::string where =
            viewer(expected.x(), v.CoordOffsetX) + "," + viewer(expected.y(), v.CoordOffsetY);
        // The systems really differ here: taken for one, the point would be elsewhere.
        ASSERT_NE(where,
                  viewer(given.x(), v.CoordOffsetX) + "," + viewer(given.y(), v.CoordOffsetY));
        EXPECT_EQ(lines("fp0.xml").at(3), "<p><name>Town</name><c>" + where + "</c><v></v></p>");
        EXPECT_EQ(projLine(), c.proj);
    }
}

// A named system without a registry code, as QGIS reads it from a .prj file, keeps its name:
// layers.xml reads UTM and its zone, or GEO, from it. Only a system without a name (ESRI's
// "unknown") gets one of its own, which never reads as UTM or GEO.
TEST_F(Projection, NamedSystemsWithoutACodeKeepTheirNamesInTheProjectFile) {
    const struct {
        const char* what;
        QgsCoordinateReferenceSystem crs;
        std::string name;  // empty: a name of its own
        const char* proj;
    } cases[] = {
        {"a .prj file's UTM zone",
         QgsCoordinateReferenceSystem::fromWkt(
             R"(PROJCS["Bessel_1841_UTM_Zone_33N",GEOGCS["GCS_Bessel_1841",DATUM["D_Bessel_1841",)"
             R"(SPHEROID["Bessel_1841",6377397.155,299.1528128]],PRIMEM["Greenwich",0.0],)"
             R"(UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
             R"(PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",0.0],)"
             R"(PARAMETER["Central_Meridian",15.0],PARAMETER["Scale_Factor",0.9996],)"
             R"(PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]])"),
         "Bessel_1841_UTM_Zone_33N", "<proj id=\"4326\"><typ>UTM</typ><zon>33N</zon></proj>"},
        {"a geographic system of its own",
         QgsCoordinateReferenceSystem::fromWkt(
             R"(GEOGCS["GCS_Local_Datum",DATUM["D_Local",SPHEROID["Local",6378000.0,300.0]],)"
             R"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])"),
         "GCS_Local_Datum", "<proj id=\"4326\"><typ>GEO</typ><zon>0</zon></proj>"},
        {"a transverse Mercator without a name",
         QgsCoordinateReferenceSystem::fromProj(
             "+proj=tmerc +lat_0=0 +lon_0=13.3 +k=1 +x_0=0 +y_0=0 +ellps=WGS84 +units=m"),
         "", "<proj id=\"4326\"><typ>OTH</typ><zon>0</zon></proj>"},
        {"a UTM zone without a name",
         QgsCoordinateReferenceSystem::fromProj("+proj=utm +zone=33 +ellps=bessel +units=m"), "",
         "<proj id=\"4326\"><typ>OTH</typ><zon>0</zon></proj>"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.crs.isValid());
        ASSERT_TRUE(c.crs.authid().isEmpty());
        const std::string suffix = std::to_string(n++);
        project().removeAllMapLayers();
        project().setCrs(c.crs);
        addVector("Base" + suffix, {"Polygon",
                                    {"NAME:string", "POP:integer"},
                                    {{box(14.5, 47, 15, 47.5), {"Square", 1}}},
                                    "EPSG:4326"});
        newExport("out" + suffix, "Base" + suffix, "Base" + suffix);

        run();

        EXPECT_EQ(log(), (Lines{Completed[0], Completed[1], Completed[2]}));
        EXPECT_EQ(projLine(), c.proj);
        const std::string name = map()->spatialReference()->name();
        if (!c.name.empty()) {
            EXPECT_EQ(name, c.name);
        } else {
            EXPECT_NE(name, "Unknown");
            EXPECT_EQ(name.find("UTM"), std::string::npos) << name;
            EXPECT_EQ(name.find("GCS"), std::string::npos) << name;
        }
    }
}

// One vertex beyond the pole in a Web Mercator map costs its feature in every writer, with the
// writer's skip line: the other features are written, and a.xml, <n> and b0.xml agree.
TEST_F(Projection, UnprojectableVertexCostsItsFeatureInEveryWriter) {
    project().setCrs(QgsCoordinateReferenceSystem(QStringLiteral("EPSG:3857")));
    addVector("Frame",
              {"Polygon", {"NAME:string"}, {{box(0, 0, 2e6, 2e6), {"Frame"}}}, "EPSG:3857"});
    addVector("Regions", {"Polygon",
                          {"NAME:string", "POP:integer"},
                          {{box(1, 1, 3, 3), {"A", 1}},
                           {"POLYGON((5 1, 7 1, 7 -95, 5 1))", {"Bad", 2}},
                           {box(9, 1, 11, 3), {"C", 3}}},
                          "EPSG:4326"});
    addVector("Roads", {"LineString",
                        {"NAME:string"},
                        {{"LINESTRING(1 1, 5 -95)", {"Bad"}}, {"LINESTRING(1 1, 5 5)", {"Good"}}},
                        "EPSG:4326"});
    addVector("Towns", {"Point",
                        {"NAME:string"},
                        {{"POINT(5 -95)", {"Bad"}}, {"POINT(5 5)", {"Good"}}},
                        "EPSG:4326"});
    ArcGISVariables& v = newExport("out", "Regions", "Frame");
    BackgroundPolygon background;
    background.LayerName = "Regions";
    background.NameField = "NAME";
    background.Opacity = "0.5";
    background.FillColor = background.BorderColor = Black;
    v.Background.Polygons = {background};
    AreaLayer area;
    area.LayerName = "Regions";
    area.NameField = "NAME";
    area.Opacity = "0.5";
    area.FillColor = area.BorderColor = Black;
    v.AreaLayers.Groups = {{"Foreground", {area}}};
    LineLayer line;
    line.LayerName = "Roads";
    line.NameField = "NAME";
    line.LineColor = Black;
    v.LineLayers.Groups = {{"Foreground", {line}}};
    PointLayer point;
    point.LayerName = "Towns";
    point.NameField = "NAME";
    point.FillColor = point.BorderColor = Black;
    v.PointLayers.Groups = {{"Foreground", {point}}};

    run();

    auto skip = [](const std::string& kind, const std::string& file) {
        return "Error converting " + kind + " Bad in " + file + ". Skipping...";
    };
    EXPECT_EQ(log(), (Lines{Completed[0], skip("base polygon", "a.xml"), Completed[1], Completed[2],
                            skip("background polygon", "d0.xml"), Completed[3],
                            skip("foreground polygon", "fr0.xml"), Completed[4],
                            skip("foreground line", "fl0.xml"), Completed[5],
                            skip("point", "fp0.xml"), Completed[6]}));
    const Lines regions = lines("a.xml");
    ASSERT_EQ(regions.size(), 5u);
    EXPECT_THAT(regions[2], ::testing::StartsWith("<r><name>A</name>"));
    EXPECT_THAT(regions[3], ::testing::StartsWith("<r><name>C</name>"));
    EXPECT_THAT(file("layers.xml"), ::testing::HasSubstr("<l lt=\"base\"><s>a</s><n>2</n>"));
    EXPECT_EQ(lines("b0.xml").at(2), "<v><name>POP</name><values>1,3</values></v>");
    for (const char* name : {"d0.xml", "fr0.xml"}) {
        const Lines written = lines(name);
        ASSERT_EQ(written.size(), 5u) << name;
        EXPECT_THAT(written[2], ::testing::StartsWith("<l><name>A</name>")) << name;
        EXPECT_THAT(written[3], ::testing::StartsWith("<l><name>C</name>")) << name;
    }
    for (const char* name : {"fl0.xml", "fp0.xml"}) {
        const Lines written = lines(name);
        EXPECT_EQ(written.size(), name[1] == 'p' ? 5u : 4u) << name;  // fp0 has its titles
        EXPECT_THAT(written.at(written.size() - 2), ::testing::HasSubstr("<name>Good</name>"))
            << name;
    }
}

// An extent that QGIS cannot bring into an orthographic map (the far side of the globe) ends
// layers.xml on its error path, with a cause that names the layer.
TEST_F(Projection, ExtentThatCannotBeProjectedEndsLayersXmlWithItsCause) {
    allowUnfinishedXml();  // layers.xml stops where it failed
    project().setCrs(QgsCoordinateReferenceSystem::fromProj(
        "+proj=ortho +lat_0=0 +lon_0=180 +ellps=WGS84 +units=m +no_defs"));
    const LayerSpec::Row square{box(170, 0, 175, 5), {"Square", 1}};
    addVector("Near", {"Polygon", {"NAME:string", "POP:integer"}, {square}, "EPSG:4326"});
    addVector("Far", {"Polygon",
                      {"NAME:string", "POP:integer"},
                      {{box(10, 40, 20, 50), {"Far", 1}}},
                      "EPSG:4326"});
    addGrid("Elevation");  // in EPSG:32633, around 15 degrees east
    const struct {
        const char* what;
        const char* extentLayer;
        bool image;
        const char* layer;  // named by the cause
    } cases[] = {
        {"the map extent layer", "Far", false, "Far"},
        {"a local image", "Near", true, "Elevation"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ArcGISVariables& v = newExport("out" + std::to_string(n++), "Near", c.extentLayer);
        if (c.image) {
            v.Background.UseLocalImages = true;
            v.Background.LocalImageNames = {"Elevation"};
        }

        run();

        const Lines logLines = log();
        ASSERT_GE(logLines.size(), 3u);
        EXPECT_EQ(Lines(logLines.begin(), logLines.begin() + 3),
                  (Lines{"Writing layers.xml file ... ", "Error writing layers.xml file!",
                         std::string("The extent of layer \"") + c.layer +
                             "\" cannot be projected into the map's spatial reference."}));
        for (const std::string& line : logLines) {
            EXPECT_EQ(line.find("completed"), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace qv::testing
