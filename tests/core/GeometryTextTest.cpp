#include <gtest/gtest.h>

#include <cmath>

#include <limits>
#include <string>
#include <vector>

#include "core/GeometryText.h"
#include "core/NumberText.h"
#include "tests/support/FakeHost.h"

namespace qv {
namespace {

using host::Point;

// With scale 1 and zero offsets a viewer coordinate is just the map coordinate rounded down, so
// expected texts can be read off the input. Tests that need another frame change vars, and the
// change lasts for the rest of that test.
class GeometryTextTest : public ::testing::Test {
protected:
    // These are two separate objects with the same name. Names decide about projection, so none
    // takes place unless a test replaces one of them.
    GeometryTextTest() {
        vars.MapSpatialRef = fake::sr("GCS_WGS_1984");
        vars.LayerSpatialRef = fake::sr("GCS_WGS_1984");
        vars.CoordScale = 1;
    }
    // Makes the data the current geometry, because MakeCoordinateElements reads it from vars and
    // not from an argument. The failure list is new on each call, so no failure is planned for the
    // geometry.
    std::string coords(fake::GeometryData data, std::string_view kind) {
        vars.CurrentGeometry = std::make_shared<fake::Geometry>(
            std::move(data), std::make_shared<fake::Failures>(), "layer");
        return MakeCoordinateElements(vars, kind);
    }
    ArcGISVariables vars;
};

// Five points, the last equal to the first: as a ring this gives four coordinate pairs, as a path
// five.
const std::vector<Point> Square = {{10, 20}, {35, 20}, {35, 41}, {10, 41}, {10, 20}};

TEST_F(GeometryTextTest, RingLeavesOutItsClosingVertexAPathKeepsAll) {
    EXPECT_EQ(coords(fake::polygon({Square}), "polygon"), "<c>10,20 35,20 35,41 10,41</c>");
    EXPECT_EQ(coords(fake::polyline({Square}), "polyline"), "<c>10,20 35,20 35,41 10,41 10,20</c>");
}

TEST_F(GeometryTextTest, PartsFollowOneAnotherAndShortPartsAreEmpty) {
    const std::vector<Point> inner = {{12, 22}, {14, 22}, {12, 24}, {12, 22}};
    // Each ring drops its own closing vertex: the inner one has four points and gives three pairs.
    EXPECT_EQ(coords(fake::polygon({Square, inner}), "polygon"),
              "<c>10,20 35,20 35,41 10,41</c><c>12,22 14,22 12,24</c>");
    // A ring of one vertex and a path of none still give an element, just an empty one, so the
    // number of elements matches the number of parts.
    EXPECT_EQ(coords(fake::polygon({{{1, 1}}}), "polygon"), "<c></c>");
    EXPECT_EQ(coords(fake::polyline({{}}), "polyline"), "<c></c>");
    // Two vertices on the same viewer point are both written.
    EXPECT_EQ(coords(fake::polyline({{{1.2, 1.2}, {1.7, 1.9}}}), "polyline"), "<c>1,1 1,1</c>");
}

TEST_F(GeometryTextTest, ViewerCoordinatesFloorTowardMinusInfinity) {
    vars.CoordScale = 10;
    // The offset is kept in scaled units, here -123.4. For x = -12.34 the difference is 0; for
    // -12.35 it is -123.5 + 123.4, about -0.1, which rounds down to -1. Cutting off the fraction
    // would give 0 and move the point.
    vars.CoordOffsetX = 10 * -12.34;  // min X -12.34, unrounded as the frame keeps it
    vars.CoordOffsetY = 0;
    EXPECT_EQ(ViewerX(vars, -12.34), 0);
    EXPECT_EQ(ViewerX(vars, -12.35), -1);
    EXPECT_EQ(coords(fake::polyline({{{-12.34, -0.05}, {-12.35, 0.05}}}), "polyline"),
              "<c>0,-1 -1,0</c>");
}

TEST(ViewerCoordinateText, IntegerFastPathAndGeneralForm) {
    const struct {
        double floored;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {-1, "-1"},
        {999999999999999, "999999999999999"},
        {-999999999999999, "-999999999999999"},
        {1e15, "1E+15"},
        {-1e15, "-1E+15"},
        {1.5e16, "1.5E+16"},
    };
    // Plain digits reach up to 15 places; from 1e15 on, the text takes the exponent form. Negative
    // zero must lose its sign. The function appends, so each case needs a fresh string.
    for (const auto& c : cases) {
        std::string out;
        appendViewerCoordinate(out, c.floored);
        EXPECT_EQ(out, c.text) << c.floored;
    }
    std::string out;
    // Infinity has no coordinate text, so it raises an error and does not end up in a file.
    EXPECT_THROW(appendViewerCoordinate(out, std::numeric_limits<double>::infinity()),
                 ConversionError);
}

TEST_F(GeometryTextTest, CoordinatesAreFlooredAndWrittenLikeTheGeneralRule) {
    // The coordinate loop floors and formats in integers; it must agree with floor() and
    // the general number text at every digit count and at the fast path's limits.
    const double values[] = {0,
                             -0.0,
                             0.5,
                             -0.5,
                             9,
                             9.99,
                             10,
                             99.5,
                             100,
                             -10.5,
                             12345678.,
                             999999999999999.5,
                             -999999999999999.5,
                             1e15,
                             -1e15 - 4,
                             4.5e16};
    // Each value serves as both x and y of a path with one vertex, which is written, unlike a ring
    // with one. -999999999999999.5 rounds down to -1e15 and so leaves the 15-digit range only
    // through rounding: the limit has to be tested after the floor.
    for (double v : values) {
        std::string expected;
        appendViewerCoordinate(expected, std::floor(v));
        EXPECT_EQ(coords(fake::polyline({{{v, v}}}), "polyline"),
                  "<c>" + expected + "," + expected + "</c>")
            << v;
    }
}

TEST_F(GeometryTextTest, EveryDigitCountSideBySideInOneRing) {
    // Around each power of ten, both signs, one vertex after another: every length of the
    // fast path, and no coordinate spilling into its neighbour's characters.
    std::vector<Point> path;
    std::string expected = "<c>";
    // Powers run from 1 to 1e14, four vertices each, 60 in all. For 10 the x values are 9, 10, -10
    // and -9, and y has the opposite sign, so texts of different length and sign stand side by
    // side.
    for (std::int64_t power = 1; power < 1000000000000000; power *= 10) {
        for (const std::int64_t v : {power - 1, power, -power, 1 - power}) {
            const auto d = static_cast<double>(v);
            path.push_back({d, -d});
            // The vertex is already in the path, so a size above 1 means that a blank must come
            // first. For v = 0 the y value is negative zero, which is expected as plain 0.
            expected += (path.size() > 1 ? " " : "") + std::to_string(v) + "," +
                        std::to_string(v == 0 ? 0 : -v);
        }
    }
    EXPECT_EQ(coords(fake::polyline({path}), "polyline"), expected + "</c>");
}

TEST_F(GeometryTextTest, ProjectionUnlessTheSameSystemOrEitherIsUnknown) {
    const struct {
        const char* map;
        const char* layer;
        const char* layerDefinition;  // distinct from the map's when not empty
        bool projected;
    } cases[] = {
        {"GCS_WGS_1984", "GCS_WGS_1984", "", false},
        {"GCS_WGS_1984", "Unknown", "", false},
        {"Unknown", "NAD_1983_UTM_Zone_17N", "", false},
        {"Unknown", "Unknown", "another", false},
        {"GCS_WGS_1984", "NAD_1983_UTM_Zone_17N", "", true},
        {"GCS_WGS_1984", "gcs_wgs_1984", "", true},  // names compare case-sensitively
        // Two systems of one name (EPSG:6966 and 6200 are both NAD27_Michigan_North).
        {"NAD27_Michigan_North", "NAD27_Michigan_North", "lat_0=43.3167", true},
    };
    for (const auto& c : cases) {
        auto map = fake::sr(c.map);
        auto layer = fake::sr(c.layer, 2, 100, 0);
        layer->definition(c.layerDefinition);
        vars.MapSpatialRef = map;
        vars.LayerSpatialRef = layer;
        const Point given{3, 4};
        const Point result = ProjectPointToMap(vars, given);
        EXPECT_EQ(result == given, !c.projected) << c.map << " / " << c.layer;
        if (c.projected) {
            EXPECT_EQ(result, (Point{106, 8}));
        }
        CoordinateWriter writer(vars);
        EXPECT_EQ(writer.toMap(given), result) << c.map << " / " << c.layer;
    }
}

// A point outside the map system's domain gives no shape and no label point, so that the
// writers skip the feature; any other failure of the host still reaches the error path.
TEST_F(GeometryTextTest, UnprojectablePointsGiveNoShapeOtherFailuresPropagate) {
    auto map = fake::sr("WGS_1984_Web_Mercator_Auxiliary_Sphere");
    map->domain({-180, -85, 180, 85});
    auto failures = std::make_shared<fake::Failures>();
    vars.MapSpatialRef = map;
    vars.LayerSpatialRef =
        std::make_shared<fake::SpatialReference>("GCS_WGS_1984", 1, 0, 0, failures);
    const fake::Geometry good(fake::polyline({{{10, 10}, {20, 20}}}), failures, "layer");
    const fake::Geometry bad(fake::polyline({{{10, 10}}, {{10, -95}, {20, 20}}}), failures,
                             "layer");
    CoordinateWriter writer(vars);
    std::string out;
    EXPECT_FALSE(writer.append(out, bad, "polyline"));
    EXPECT_EQ(writer.toMap(Point{10, -95}), std::nullopt);
    out.clear();
    ASSERT_TRUE(writer.append(out, good, "polyline"));  // the writer goes on
    EXPECT_EQ(out, "<c>10,10 20,20</c>");
    EXPECT_EQ(writer.toMap(Point{10, 10}), (Point{10, 10}));
    EXPECT_THROW(ProjectPointToMap(vars, Point{10, -95}), host::ProjectionError);

    failures->failOn("SpatialReference.project");
    EXPECT_THROW(static_cast<void>(writer.append(out, good, "polyline")), host::HostError);
    EXPECT_THROW(writer.toMap(Point{10, 10}), host::HostError);
}

TEST_F(GeometryTextTest, ProjectsEachPartOnceAsThePointRuleWould) {
    auto map = fake::sr("GCS_WGS_1984");
    auto layer = fake::sr("WGS_1984_UTM_Zone_33N", 0.5, 3.3, -7.1);
    vars.MapSpatialRef = map;
    vars.LayerSpatialRef = layer;
    vars.CoordScale = 10;
    const std::vector<Point> ring = {{1.11, 2.22}, {5.55, 2.22}, {5.55, 9.99}, {1.11, 2.22}};
    const std::vector<Point> path = {{-3.3, 4.4}, {7.7, -8.8}};
    std::string expected = "<c>";
    // The expected text projects one vertex at a time and stops before the closing one, as the
    // ring rule demands.
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const Point p = ProjectPointToMap(vars, ring[i]);
        if (i > 0) {
            expected += ' ';
        }
        expected += InvariantText(ViewerX(vars, p.X)) + "," + InvariantText(ViewerY(vars, p.Y));
    }
    expected += "</c><c></c>";
    // Taken after the loop above, since its single-point projections may count as calls too.
    const int before = layer->projectCalls();
    EXPECT_EQ(coords(fake::polygon({ring, {{0, 0}}}), "polygon"), expected);
    EXPECT_EQ(layer->projectCalls() - before, 1);  // the one-vertex ring asks for nothing
    EXPECT_FALSE(coords(fake::polyline({path, path}), "polyline").empty());
    // Two paths add two calls to the first one: one per part, however many vertices it has.
    EXPECT_EQ(layer->projectCalls() - before, 3);
}

TEST_F(GeometryTextTest, MissingSpatialReferenceFails) {
    // Only the layer's reference is missing; the map still has its own. That must be an error and
    // not count as "no projection needed".
    vars.LayerSpatialRef.reset();
    EXPECT_THROW(ProjectPointToMap(vars, Point{1, 1}), host::HostError);
    EXPECT_THROW(coords(fake::polygon({Square}), "polygon"), host::HostError);
}

TEST_F(GeometryTextTest, UrlElementOfTheCurrentFeature) {
    fake::Map map;
    fake::Layer& layer = map.addLayer("Towns", host::ShapePoint).field("URL");
    layer.feature(fake::point(0, 0), {std::string("my page.htm")})
        .feature(fake::point(0, 0), {std::string()})
        .feature(fake::point(0, 0), {host::Value{}});
    auto cursor = layer.asFeatureLayer()->featureClass()->search();
    vars.CurrentFeature = cursor->next();
    // URL is the only field added here and yet has index 2, so two fields come before it in the
    // fake layer. The blank in the value is written as %20.
    EXPECT_EQ(MakeUrlElement(vars, 2), "<URL>my%20page.htm</URL>");
    // A negative index, as for a field that was not found, is an error, whereas an empty value
    // only leaves the element out.
    EXPECT_THROW(MakeUrlElement(vars, -1), ConversionError);
    vars.CurrentFeature = cursor->next();
    EXPECT_EQ(MakeUrlElement(vars, 2), "");
    vars.CurrentFeature = cursor->next();
    EXPECT_EQ(MakeUrlElement(vars, 2), "");  // Null: no hyperlink, the writer goes on
}

}  // namespace
}  // namespace qv
