#pragma once

// Small QGIS projects that the tests make themselves: layers written as GeoPackage or
// GeoJSON into a temporary folder, loaded back through the OGR provider, in a project of
// the test's own, read through the QGIS host.

#include <gtest/gtest.h>
#include <qgsproject.h>
#include <qgsrasterlayer.h>
#include <qgsvectorlayer.h>

#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ArcGISVariables.h"
#include "platform/host/Host.h"
#include "qgis/host/QgisHost.h"
#include "tests/support/XmlCheck.h"

namespace qv::testing {

struct LayerSpec {
    std::string geometry;             // memory-provider type: "Point", "MultiPolygon", "None", ...
    std::vector<std::string> fields;  // "NAME:string", "POP:integer", ...
    struct Row {
        std::string wkt;  // empty: no geometry
        QVariantList values;
    };
    std::vector<Row> rows;
    std::string crs = "EPSG:32633";  // an authority code, or a PROJ definition ("+proj=...")
};

class QgisProjectTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Every XML file that the test wrote into its folder is read back by the parser.
    void TearDown() override;
    // For a test that provokes error paths: files that stop early are accepted.
    void allowUnfinishedXml() { unfinishedXml_ = test::Unfinished::Allowed; }

    // Writes the layer into the temporary folder (driver "GPKG" or "GeoJSON"), loads it
    // and appends it at the bottom of the layers panel.
    QgsVectorLayer* addVector(const std::string& name, const LayerSpec& spec,
                              const std::string& driver = "GPKG");
    std::string writeVector(const std::string& name, const LayerSpec& spec,
                            const std::string& driver);
    // A 2 x 2 ASCII grid; with `crs` empty it has no spatial reference.
    std::string writeGrid(const std::string& name, const std::string& crs);
    // Writes the grid, loads it through GDAL as `shownName` (the file's name when empty) and
    // appends it at the bottom of the layers panel.
    QgsRasterLayer* addGrid(const std::string& name, const std::string& crs = "EPSG:32633",
                            const std::string& shownName = "");
    std::string path(const std::string& fileName) const;

    // A whole export in a fresh converter context: `layerName` the base layer, labelled by
    // NAME, with `groups`, its extent the map's, into `folder` (ending in "/"); `more` fills
    // the other records it needs first. The progress log.
    std::vector<std::string> exportBaseLayer(
        const std::string& layerName, std::vector<AttributeGroup> groups, const std::string& folder,
        const std::function<void(ArcGISVariables&)>& more = {});

    std::shared_ptr<host::Map> map();
    std::shared_ptr<host::Layer> layer(const std::string& name);
    std::vector<std::shared_ptr<host::Feature>> features(const std::string& name);

    QgsProject& project() { return *app_->project(); }

    QTemporaryDir dir_;
    std::shared_ptr<host::QgisApplication> app_;
    test::Unfinished unfinishedXml_ = test::Unfinished::Refused;
};

std::string nameOf(const host::Value& value);

// A square of side 5 at (10 x, 0), as WKT.
std::string squareWkt(int x);

// The names of a.xml's regions, in order, from the file's lines.
std::vector<std::string> regionNamesOf(const std::vector<std::string>& aXmlLines);

// The values of a "b" file's field line ("<v><name>F</name><values>1,,3</values></v>"), split
// at every comma: one for each region, empty for an empty place. A line without values fails
// the test.
std::vector<std::string> groupValuesOf(const std::string& fieldLine);

}  // namespace qv::testing
