#include "tests/qgis/QgisFixture.h"

#include <qgscoordinatereferencesystem.h>
#include <qgsfeature.h>
#include <qgsgeometry.h>
#include <qgslayertree.h>
#include <qgsvectorfilewriter.h>

#include <QFile>
#include <QTextStream>
#include <string_view>

#include "core/ConverterContext.h"
#include "core/ConvertionLogForm.h"
#include "core/Export.h"
#include "qgis/host/QgisRuntime.h"
#include "tests/support/ChosenLayers.h"
#include "tests/support/TestDesktop.h"

namespace qv::testing {

namespace {
class QgisEnvironment : public ::testing::Environment {
public:
    void SetUp() override { host::startQgisHeadless(); }
    void TearDown() override { host::stopQgis(); }
};
// Registered during static initialisation, so it is in place before the tests run. GoogleTest owns
// the object and calls its SetUp before the tests and its TearDown after them.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QgisEnvironment);
}  // namespace

void QgisProjectTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    auto project = std::make_unique<QgsProject>();
    // The same reference as the default in LayerSpec, so a layer with default settings keeps its
    // coordinates in the map.
    project->setCrs(QgsCoordinateReferenceSystem(QStringLiteral("EPSG:32633")));
    app_ = std::make_shared<host::QgisApplication>(std::move(project));
}

void QgisProjectTest::TearDown() {
    // Checked here because dir_ still exists; the folder is removed when the fixture is destroyed.
    test::ExpectWellFormedXmlFiles(dir_.path().toStdString(), unfinishedXml_);
}

std::vector<std::string> QgisProjectTest::exportBaseLayer(
    const std::string& layerName, std::vector<AttributeGroup> groups, const std::string& folder,
    const std::function<void(ArcGISVariables&)>& more) {
    ConverterContext context(test::makeTestDesktop());
    ArcGISVariables& v = context.vars;
    v.FocusMap = map();
    v.BaseLayer.LayerName = layerName;
    v.BaseLayer.NameField = "NAME";
    v.BaseLayer.Opacity = "1";
    v.BaseLayer.FillColor = v.BaseLayer.BorderColor = Rgb::fromComponents(0, 0, 0);
    v.BaseLayer.AttributeGroups = std::move(groups);
    v.ProjectOptions.ProjectFolder = folder;
    v.ProjectOptions.MapExtentLayer = layerName;
    v.ProjectOptions.IntervalCount = "5";
    if (more) {
        more(v);
    }
    RunConversion(chosen(context));
    return context.form<ConvertionLogForm>().ListBox().items();
}

std::string squareWkt(int x) {
    const std::string x0 = std::to_string(10 * x);
    const std::string x1 = std::to_string(10 * x + 5);
    return "POLYGON((" + x0 + " 0, " + x1 + " 0, " + x1 + " 5, " + x0 + " 5, " + x0 + " 0))";
}

std::vector<std::string> regionNamesOf(const std::vector<std::string>& aXmlLines) {
    std::vector<std::string> names;
    for (const std::string& line : aXmlLines) {
        if (line.starts_with("<r><name>")) {
            names.push_back(line.substr(9, line.find("</name>") - 9));
        }
    }
    return names;
}

std::vector<std::string> groupValuesOf(const std::string& fieldLine) {
    constexpr std::string_view open = "<values>";
    const std::size_t from = fieldLine.find(open);
    const std::size_t to = fieldLine.find("</values>");
    if (from == std::string::npos || to == std::string::npos || to < from) {
        ADD_FAILURE() << "no values in: " << fieldLine;
        return {};
    }
    std::string_view text(fieldLine);
    text = text.substr(from + open.size(), to - from - open.size());
    std::vector<std::string> values;
    for (;;) {
        const std::size_t comma = text.find(',');
        values.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos) {
            return values;
        }
        text.remove_prefix(comma + 1);
    }
}

std::string QgisProjectTest::path(const std::string& fileName) const {
    return dir_.filePath(QString::fromStdString(fileName)).toStdString();
}

std::string QgisProjectTest::writeVector(const std::string& name, const LayerSpec& spec,
                                         const std::string& driver) {
    // A PROJ definition cannot pass through the layer's address ("+" reads as a blank).
    const bool definition = spec.crs.starts_with("+");
    // For a PROJ definition, EPSG:4326 is a temporary value that setCrs replaces below. Setting
    // the reference leaves the coordinates as they are.
    QString uri = QString::fromStdString(
        spec.geometry + "?crs=" + (definition ? std::string("EPSG:4326") : spec.crs));
    for (const std::string& field : spec.fields) {
        uri += QStringLiteral("&field=") + QString::fromStdString(field);
    }
    QgsVectorLayer memory(uri, QString::fromStdString(name), QStringLiteral("memory"));
    EXPECT_TRUE(memory.isValid()) << uri.toStdString();
    if (definition) {
        memory.setCrs(QgsCoordinateReferenceSystem::fromProj(QString::fromStdString(spec.crs)));
    }
    QgsFeatureList list;
    for (const LayerSpec::Row& row : spec.rows) {
        QgsFeature feature(memory.fields());
        // A row without WKT gets no geometry at all, while POLYGON EMPTY gives one that is present
        // but empty.
        if (!row.wkt.empty()) {
            const QgsGeometry geometry = QgsGeometry::fromWkt(QString::fromStdString(row.wkt));
            EXPECT_FALSE(geometry.isNull()) << row.wkt;
            feature.setGeometry(geometry);
        }
        // Values are matched to fields by position, so a row lists them in the order of
        // spec.fields.
        feature.setAttributes(QgsAttributes(row.values.toVector()));
        list.append(feature);
    }
    EXPECT_TRUE(memory.dataProvider()->addFeatures(list));

    const std::string file = path(name + (driver == "GPKG" ? ".gpkg" : ".geojson"));
    QgsVectorFileWriter::SaveVectorOptions options;
    options.driverName = QString::fromStdString(driver);
    options.fileEncoding = QStringLiteral("UTF-8");
    options.layerName = QString::fromStdString(name);
    const auto error = QgsVectorFileWriter::writeAsVectorFormatV3(
        &memory, QString::fromStdString(file), project().transformContext(), options);
    EXPECT_EQ(error, QgsVectorFileWriter::NoError) << name;
    return file;
}

QgsVectorLayer* QgisProjectTest::addVector(const std::string& name, const LayerSpec& spec,
                                           const std::string& driver) {
    const std::string file = writeVector(name, spec, driver);
    auto* layer = new QgsVectorLayer(QString::fromStdString(file), QString::fromStdString(name),
                                     QStringLiteral("ogr"));
    EXPECT_TRUE(layer->isValid()) << name;
    // With false the project does not place the layer in the tree itself; addLayer then appends
    // it, which keeps the order in which a test adds its layers.
    project().addMapLayer(layer, false);
    project().layerTreeRoot()->addLayer(layer);
    return layer;
}

std::string QgisProjectTest::writeGrid(const std::string& name, const std::string& crs) {
    const std::string file = path(name + ".asc");
    QFile out(QString::fromStdString(file));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(
        "ncols 2\nnrows 2\nxllcorner 500000\nyllcorner 5300000\ncellsize 10\n"
        "NODATA_value -9999\n1 2\n3 4\n");
    out.close();
    // GDAL takes the reference of an ASCII grid from a .prj file beside it, so leaving that file
    // out gives a grid without one.
    if (!crs.empty()) {
        QFile prj(QString::fromStdString(path(name + ".prj")));
        EXPECT_TRUE(prj.open(QIODevice::WriteOnly));
        prj.write(QgsCoordinateReferenceSystem(QString::fromStdString(crs))
                      .toWkt(QgsCoordinateReferenceSystem::WKT1_ESRI)
                      .toUtf8());
    }
    return file;
}

QgsRasterLayer* QgisProjectTest::addGrid(const std::string& name, const std::string& crs,
                                         const std::string& shownName) {
    auto* layer = new QgsRasterLayer(QString::fromStdString(writeGrid(name, crs)),
                                     QString::fromStdString(shownName.empty() ? name : shownName),
                                     QStringLiteral("gdal"));
    project().addMapLayer(layer, false);
    project().layerTreeRoot()->addLayer(layer);
    return layer;
}

std::shared_ptr<host::Map> QgisProjectTest::map() {
    return app_->document()->asMapDocument()->focusMap();
}

std::shared_ptr<host::Layer> QgisProjectTest::layer(const std::string& name) {
    auto m = map();
    for (int i = 0; i < m->layerCount(); ++i) {
        if (m->layer(i)->name() == name) {
            return m->layer(i);
        }
    }
    // FAIL returns without a value and so cannot be used here; the failure is recorded and null
    // returned instead.
    ADD_FAILURE() << "no layer " << name;
    return nullptr;
}

std::vector<std::shared_ptr<host::Feature>> QgisProjectTest::features(const std::string& name) {
    auto cursor = layer(name)->asFeatureLayer()->featureClass()->search();
    std::vector<std::shared_ptr<host::Feature>> out;
    while (auto feature = cursor->next()) {
        out.push_back(feature);
    }
    return out;
}

std::string nameOf(const host::Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    return "<not text>";
}

}  // namespace qv::testing
