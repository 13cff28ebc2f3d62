// Layers in an edit session (Toggle Editing on, as users often leave it) through a whole
// export: they are written as QGIS shows them on the map and in the attribute table, their
// saved features together with the pending changes of the edit buffer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qgsvectordataprovider.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "tests/qgis/QgisFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/WriterLogLines.h"

namespace qv::testing {
namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// Districts R0 to R3 with POP 10 to 40; Towns T0 and T1; a frame layer that fixes the map
// extent, so that exports of changed districts share one coordinate frame.
class EditSession : public QgisProjectTest {
protected:
    void SetUp() override {
        QgisProjectTest::SetUp();
        LayerSpec districtRows{"Polygon", {"NAME:string", "POP:integer"}, {}};
        for (int i = 0; i < 4; ++i) {
            districtRows.rows.push_back({squareWkt(i), {QString("R%1").arg(i), 10 * (i + 1)}});
        }
        districts = addVector("Districts", districtRows);
        towns = addVector("Towns",
                          {"Point",
                           {"NAME:string", "POP:integer"},
                           {{"POINT(2 2)", {"T0", 100}}, {"POINT(12 3)", {"T1", 200}}}},
                          "GeoJSON");
        addVector(
            "Frame",
            {"Polygon", {"NAME:string"}, {{"POLYGON((0 -10, 90 -10, 90 20, 0 -10))", {"f"}}}});
    }

    // A whole export into out-<name>/: Districts as the base layer, labelled by NAME, with one
    // group of POP, and Towns in the Foreground group of point layers; the progress log.
    Lines exportInto(const std::string& name) {
        fs::create_directory(path("out-" + name));
        return exportBaseLayer(
            "Districts", {{"G", {"POP"}}}, path("out-" + name + "/"), [](ArcGISVariables& v) {
                v.PointLayers.Groups = {{"Foreground",
                                         {{.LayerName = "Towns",
                                           .NameField = "NAME",
                                           .AddFields = {"POP"},
                                           .FillColor = Rgb::fromComponents(0, 0, 255),
                                           .BorderColor = Rgb::fromComponents(0, 0, 0)}}}};
                v.ProjectOptions.MapExtentLayer = "Frame";
            });
    }

    std::string file(const std::string& name, const std::string& file) {
        return test::fileBytes(path("out-" + name + "/" + file));
    }

    Lines lines(const std::string& name, const std::string& file) {
        return test::outputFileLines(path("out-" + name + "/" + file));
    }

    // a.xml's region lines of an export by their regions' names.
    std::map<std::string, std::string> regions(const std::string& name) {
        const Lines aXml = lines(name, "a.xml");
        const Lines names = regionNamesOf(aXml);
        std::map<std::string, std::string> out;
        std::size_t k = 0;
        for (const std::string& line : aXml) {
            if (line.starts_with("<r><name>")) {
                out[names.at(k++)] = line;
            }
        }
        return out;
    }

    // Each region's name with its value in b0.xml, value k beside region k of a.xml.
    std::map<std::string, std::string> valuesByRegion(const std::string& name) {
        const std::string fieldLine = lines(name, "b0.xml").at(2);
        const Lines values = groupValuesOf(fieldLine);
        const Lines names = regionNamesOf(lines(name, "a.xml"));
        EXPECT_EQ(values.size(), names.size()) << fieldLine;
        std::map<std::string, std::string> out;
        for (std::size_t k = 0; k < std::min(names.size(), values.size()); ++k) {
            out[names[k]] = values[k];
        }
        return out;
    }

    QgsVectorLayer* districts = nullptr;
    QgsVectorLayer* towns = nullptr;
};

const Lines Completed = {test::CompletionLines[0], test::CompletionLines[1],
                         test::CompletionLines[2], test::CompletionLines[6]};

// With nothing edited, the export is the export of the saved layers, byte for byte.
TEST_F(EditSession, LayersInAnEditSessionWithoutEditsAreWrittenWhole) {
    ASSERT_EQ(exportInto("saved"), Completed);
    ASSERT_TRUE(districts->startEditing());
    ASSERT_TRUE(towns->startEditing());

    EXPECT_EQ(exportInto("editing"), Completed);
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(path("out-saved"))) {
        written.insert(entry.path().filename().string());
    }
    EXPECT_THAT(written, ::testing::IsSupersetOf({"layers.xml", "a.xml", "b0.xml", "fp0.xml"}));
    for (const std::string& name : written) {
        EXPECT_EQ(file("editing", name), file("saved", name)) << name;
    }
    EXPECT_NE(file("editing", "fp0.xml").find("<p><name>T1</name>"), std::string::npos);
}

// One added feature, one changed value, one changed shape and one deleted feature, none of
// them saved: the base layer's files hold what the map shows, and layers.xml counts it.
TEST_F(EditSession, PendingChangesAreWrittenAsTheMapShowsThem) {
    ASSERT_EQ(exportInto("before"), Completed);
    ASSERT_TRUE(districts->startEditing());
    const int pop = districts->fields().indexOf("POP");
    std::map<std::string, QgsFeatureId> ids;
    QgsFeature feature;
    for (QgsFeatureIterator it = districts->dataProvider()->getFeatures();
         it.nextFeature(feature);) {
        ids[feature.attribute("NAME").toString().toStdString()] = feature.id();
    }
    QgsFeature added(districts->fields());
    added.setGeometry(QgsGeometry::fromWkt(QString::fromStdString(squareWkt(5))));
    added.setAttribute("NAME", "R4");
    added.setAttribute("POP", 50);
    ASSERT_TRUE(districts->addFeature(added));
    ASSERT_TRUE(districts->changeAttributeValue(ids.at("R1"), pop, 21));
    QgsGeometry moved = QgsGeometry::fromWkt(QString::fromStdString(squareWkt(7)));
    ASSERT_TRUE(districts->changeGeometry(ids.at("R2"), moved));
    ASSERT_TRUE(districts->deleteFeature(ids.at("R3")));
    EXPECT_EQ(layer("Districts")->asFeatureLayer()->featureClass()->featureCount(), 4);

    EXPECT_EQ(exportInto("editing"), Completed);
    EXPECT_EQ(valuesByRegion("editing"),
              (std::map<std::string, std::string>{
                  {"R0", "10"}, {"R1", "21"}, {"R2", "30"}, {"R4", "50"}}));
    EXPECT_NE(file("editing", "layers.xml").find(R"(<l lt="base"><s>a</s><n>4</n>)"),
              std::string::npos)
        << file("editing", "layers.xml");

    // The moved shape is written where it was moved to, and once saved, the same changes
    // give the same regions.
    const auto shown = regions("editing");
    EXPECT_NE(shown.at("R2"), regions("before").at("R2"));
    EXPECT_EQ(shown.at("R0"), regions("before").at("R0"));
    ASSERT_TRUE(districts->commitChanges());
    EXPECT_EQ(exportInto("saved"), Completed);
    EXPECT_EQ(regions("saved"), shown);
}

}  // namespace
}  // namespace qv::testing
