// The bundled sample map, read through the QGIS host.

#include <gtest/gtest.h>

#include <filesystem>

#include "qgis/host/QgisHost.h"
#include "tests/qgis/QgisFixture.h"

namespace qv::testing {
namespace {

// GoogleTest builds a new fixture for each test, so the project is loaded again every time and a
// cursor or layer used in one test cannot affect the next.
class SampleMap : public ::testing::Test {
protected:
    void SetUp() override {
        // QV_SOURCE_DIR has to expand to a string literal, because the path is joined to it by
        // literal concatenation at compile time.
        app_ = host::QgisApplication::load(QV_SOURCE_DIR "/examples/sample/sample.qgs");
        map_ = app_->document()->asMapDocument()->focusMap();
    }
    // Members are destroyed in reverse order, so the map pointer is released before the
    // application it was taken from.
    std::shared_ptr<host::QgisApplication> app_;
    std::shared_ptr<host::Map> map_;
};

TEST_F(SampleMap, LayersInPanelOrderWithTheirRoles) {
    struct Expected {
        std::string name;
        int shapeType;  // 0: a raster layer
        int features;
        std::string reference;
    };
    const Expected expected[] = {
        {"Towns", host::ShapePoint, 10, "GCS_WGS_1984"},
        {"Roads", host::ShapePolyline, 8, "WGS_1984_UTM_Zone_33N"},
        {"Rivers", host::ShapePolyline, 3, "WGS_1984_UTM_Zone_33N"},
        {"Lakes", host::ShapePolygon, 3, "WGS_1984_UTM_Zone_33N"},
        {"Districts", host::ShapePolygon, 12, "WGS_1984_UTM_Zone_33N"},
        {"Orthophoto", 0, 0, "WGS_1984_UTM_Zone_33N"},
    };
    EXPECT_EQ(map_->spatialReference()->name(), "WGS_1984_UTM_Zone_33N");
    // This has to stop the test on a mismatch, since the loop below uses the same six positions
    // for the table and for the map.
    ASSERT_EQ(map_->layerCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const Expected& e = expected[i];
        auto layer = map_->layer(i);
        SCOPED_TRACE(e.name);
        EXPECT_EQ(layer->name(), e.name);
        EXPECT_EQ(layer->asSpatialDataset()->spatialReference()->name(), e.reference);
        // A raster row ends here, so its feature count of 0 is not compared with anything.
        if (e.shapeType == 0) {
            EXPECT_EQ(layer->asFeatureLayer(), nullptr);
            ASSERT_NE(layer->asRasterLayer(), nullptr);
            EXPECT_TRUE(std::filesystem::exists(layer->asRasterLayer()->dataFilePath()));
            continue;
        }
        auto featureClass = layer->asFeatureLayer()->featureClass();
        ASSERT_NE(featureClass, nullptr);
        EXPECT_EQ(featureClass->shapeType(), e.shapeType);
        EXPECT_EQ(featureClass->featureCount(), e.features);
        // Every layer lies in the region, in the map's metres (towns are stored in degrees).
        const host::Envelope box = layer->areaOfInterest();
        // These limits also prove that the box was transformed: a longitude is at most 180, so an
        // untransformed Towns box would fail the first check.
        EXPECT_GE(box.XMin, 479000);
        EXPECT_LE(box.XMax, 541000);
        EXPECT_GE(box.YMin, 5279000);
        EXPECT_LE(box.YMax, 5320000);
    }
}

TEST_F(SampleMap, DistrictsHaveTheirFieldsPartsAndStyle) {
    auto districts = map_->layer(4);
    auto fields = districts->asLayerFields();
    std::vector<std::string> names;
    for (int i = 0; i < fields->fieldCount(); ++i) {
        names.push_back(fields->field(i).displayName);
    }
    // The order matters as well as the names: NAME is at index 2, which is the index the loop
    // below passes to value().
    EXPECT_EQ(names, (std::vector<std::string>{"fid", "Shape", "NAME", "URL", "POP2000",
                                               "Population 2010", "AREA", "RATE"}));

    int twoParts = 0, withHole = 0;
    auto cursor = districts->asFeatureLayer()->featureClass()->search();
    auto renderer = districts->asRenderedFeatureLayer()->renderer();
    while (auto feature = cursor->next()) {
        // A hole counts as a part of its own, so a district of two areas and a district of one
        // area with a hole both give 2. The name tells them apart.
        const int parts = feature->shape()->partCount();
        twoParts += parts == 2 && nameOf(feature->value(2)) == "Hirschberg";
        withHole += parts == 2 && nameOf(feature->value(2)) == "Grünau";
        auto fill = renderer->symbolForFeature(*feature)->asFillSymbol();
        EXPECT_EQ(fill->color(), Rgb::fromComponents(255, 235, 175));
        EXPECT_EQ(fill->outline()->color(), Rgb::fromComponents(110, 90, 60));
    }
    EXPECT_EQ(twoParts, 1);
    EXPECT_EQ(withHole, 1);
}

TEST_F(SampleMap, RoadsAreDrawnByClass) {
    auto roads = map_->layer(1);
    auto renderer = roads->asRenderedFeatureLayer()->renderer();
    auto cursor = roads->asFeatureLayer()->featureClass()->search();
    // The eight roads fold into one entry per class. A later road of the same class overwrites the
    // colour, so the comparison sees the set of classes and the last colour found for each.
    std::map<std::string, Rgb> colours;
    while (auto feature = cursor->next()) {
        colours[nameOf(feature->value(3))] =
            renderer->symbolForFeature(*feature)->asLineSymbol()->color();
    }
    EXPECT_EQ(colours, (std::map<std::string, Rgb>{{"motorway", Rgb::fromComponents(200, 30, 30)},
                                                   {"main", Rgb::fromComponents(240, 150, 30)},
                                                   {"local", Rgb::fromComponents(120, 120, 120)}}));
}

}  // namespace
}  // namespace qv::testing
