// The values of the "b" files over real providers, through a whole export: value k belongs to
// region k of a.xml whatever order a narrower search gives (a GeoPackage answers it from an
// attribute index) and whatever the feature ids are (repeated in a view or a virtual layer),
// and a numeric field that delivers text gives empty places.

#include <gdal.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qgsvectordataprovider.h>
#include <qgsvirtuallayerdefinition.h>

#include <filesystem>

#include "tests/qgis/QgisFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/WriterLogLines.h"

namespace qv::testing {
namespace {

using ::testing::ElementsAre;
using Lines = std::vector<std::string>;

// A square of side 5 at (10 x, 0); empty WKT for `hollow`: a feature without a shape.
std::string square(int x, bool hollow = false) {
    return hollow ? std::string() : squareWkt(x);
}

class AttributeValues : public QgisProjectTest {
protected:
    void SetUp() override {
        QgisProjectTest::SetUp();
        std::filesystem::create_directory(path("out"));
    }

    // A whole export of the layer as the base layer, labelled by NAME, with one group of
    // `fields`; the progress log.
    Lines exportBase(const std::string& layerName, const std::vector<std::string>& fields) {
        return exportBaseLayer(layerName, {{"G", fields}}, path("out/"));
    }

    // The lines of an output file, without their CR LF.
    Lines lines(const std::string& name) { return test::outputFileLines(path("out/" + name)); }

    // The region names of a.xml, in order.
    Lines regionNames() { return regionNamesOf(lines("a.xml")); }

    // The values of the host's search for the value at one position alone, in its order.
    std::vector<host::Value> searched(const std::string& layerName, int position) {
        const int wanted[] = {position};
        auto cursor = layer(layerName)->asFeatureLayer()->featureClass()->searchValues(wanted);
        std::vector<host::Value> values;
        while (auto feature = cursor->next()) {
            values.push_back(feature->value(position));
        }
        return values;
    }
};

// The log of an export of the base layer alone: layers.xml, a.xml and the "b" files.
const Lines Completed(test::CompletionLines.begin(), test::CompletionLines.begin() + 3);

// POP 100, 99, 98, 97, 96 by feature id, the third without a shape, and an attribute index on
// POP: SQLite answers the search for POP alone from the index, lowest value first. AREA, in
// the same group, has no index.
TEST_F(AttributeValues, FollowTheRegionsOfAGeoPackageWithAnAttributeIndex) {
    LayerSpec spec{"Polygon", {"NAME:string", "POP:integer", "AREA:double"}, {}};
    for (int i = 0; i < 5; ++i) {
        spec.rows.push_back({square(i, i == 2), {QString("R%1").arg(i), 100 - i, 1.5 + i}});
    }
    QgsVectorLayer* base = addVector("Base", spec);
    ASSERT_TRUE(base->dataProvider()->createAttributeIndex(base->fields().indexOf("POP")));
    // The fixture shows the fault: the search for values comes in the index's order.
    ASSERT_EQ(searched("Base", 3),
              (std::vector<host::Value>{std::int64_t{96}, std::int64_t{97}, std::int64_t{98},
                                        std::int64_t{99}, std::int64_t{100}}));

    const Lines log = exportBase("Base", {"POP", "AREA"});

    EXPECT_EQ(log, (Lines{Completed[0], "Error converting base polygon R2 in a.xml. Skipping...",
                          Completed[1], Completed[2]}));
    EXPECT_THAT(regionNames(), ElementsAre("R0", "R1", "R3", "R4"));
    EXPECT_NE(test::fileBytes(path("out/layers.xml")).find("<n>4</n>"), std::string::npos);
    EXPECT_THAT(
        lines("b0.xml"),
        ElementsAre(::testing::_, "<vs>", "<v><name>POP</name><values>100,99,97,96</values></v>",
                    "<v><name>AREA</name><values>1.5,2.5,4.5,5.5</values></v>", "</vs>"));
}

// A virtual layer whose uid repeats (0, 0, 1, 1, 2), the first feature without a shape: the
// ids name no feature, so the skipped feature's value must not take the first region's place.
TEST_F(AttributeValues, FollowTheRegionsOfAVirtualLayerWithARepeatedUid) {
    LayerSpec spec{"Polygon", {"NAME:string", "U:integer", "POP:integer"}, {}};
    for (int i = 0; i < 5; ++i) {
        spec.rows.push_back({square(i, i == 0), {QString("R%1").arg(i), i / 2, 10 + i}});
    }
    const std::string source = writeVector("Source", spec, "GPKG");
    QgsVirtualLayerDefinition definition;
    definition.addSource("src", QString::fromStdString(source + "|layername=Source"),
                         QStringLiteral("ogr"));
    definition.setQuery(QStringLiteral("SELECT U AS uid, geometry, NAME, POP FROM src"));
    definition.setUid(QStringLiteral("uid"));
    auto* virtualLayer = new QgsVectorLayer(definition.toString(), "Virtual", "virtual");
    ASSERT_TRUE(virtualLayer->isValid());
    project().addMapLayer(virtualLayer);
    // The fixture shows the fault: features that share their ids.
    std::vector<QgsFeatureId> ids;
    QgsFeatureIterator features = virtualLayer->getFeatures();
    for (QgsFeature feature; features.nextFeature(feature);) {
        ids.push_back(feature.id());
    }
    ASSERT_EQ(ids, (std::vector<QgsFeatureId>{0, 0, 1, 1, 2}));

    EXPECT_EQ(exportBase("Virtual", {"POP"}),
              (Lines{Completed[0], "Error converting base polygon R0 in a.xml. Skipping...",
                     Completed[1], Completed[2]}));
    EXPECT_THAT(regionNames(), ElementsAre("R1", "R2", "R3", "R4"));
    EXPECT_EQ(lines("b0.xml").at(2), "<v><name>POP</name><values>11,12,13,14</values></v>");
}

// A GeoPackage view over a one-to-many join, which repeats its regions' fids (A and B share
// fid 1), with an index on the parts' POP: SQLite answers the search for POP alone from the
// index, lowest value first, under the same repeated ids.
TEST_F(AttributeValues, FollowTheRegionsOfAGeoPackageViewWithARepeatedFid) {
    LayerSpec spec{"Polygon", {"RID:integer"}, {}};
    spec.rows = {{square(0), {1}}, {square(1), {2}}};
    const std::string file = writeVector("Regions", spec, "GPKG");
    GDALDatasetH dataset =
        GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
    ASSERT_NE(dataset, nullptr);
    for (const char* sql : {
             "CREATE TABLE parts(pid INTEGER PRIMARY KEY, rid INTEGER, NAME TEXT, POP INTEGER)",
             "INSERT INTO parts VALUES (1, 1, 'A', 100), (2, 1, 'B', 99), (3, 2, 'C', 101)",
             "CREATE INDEX parts_pop ON parts(POP, rid)",
             "CREATE VIEW v AS SELECT r.fid AS fid, p.NAME AS NAME, p.POP AS POP, r.geom AS geom "
             "FROM Regions r JOIN parts p ON p.rid = r.fid",
             "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) "
             "VALUES ('v', 'features', 'v', 32633)",
             "INSERT INTO gpkg_geometry_columns VALUES ('v', 'geom', 'POLYGON', 32633, 0, 0)",
         }) {
        GDALDatasetReleaseResultSet(dataset, GDALDatasetExecuteSQL(dataset, sql, nullptr, nullptr));
    }
    GDALClose(dataset);
    auto* view = new QgsVectorLayer(QString::fromStdString(file + "|layername=v"), "View", "ogr");
    ASSERT_TRUE(view->isValid());
    project().addMapLayer(view);
    // The fixture shows the fault: the search for POP alone in the index's order.
    auto fields = layer("View")->asLayerFields();
    ASSERT_EQ(fields->field(fields->fieldCount() - 1).displayName, "POP");
    ASSERT_EQ(searched("View", fields->fieldCount() - 1),
              (std::vector<host::Value>{std::int64_t{99}, std::int64_t{100}, std::int64_t{101}}));

    EXPECT_EQ(exportBase("View", {"POP"}), Completed);
    EXPECT_THAT(regionNames(), ElementsAre("A", "B", "C"));
    EXPECT_EQ(lines("b0.xml").at(2), "<v><name>POP</name><values>100,99,101</values></v>");
}

// A virtual layer whose query puts text into a column it declares a real one: QGIS calls
// the field numeric and delivers the text as it is. A text that reads as a number in the C
// locale is that number, as QGIS shows it; any other text is an empty place, so that a comma
// inside it cannot add a value and every later region keeps its own.
TEST_F(AttributeValues, TextInANumericColumnIsANumberOnlyWhenItReadsAsOne) {
    LayerSpec spec{"Polygon", {"NAME:string", "VALUE:double"}, {}};
    const double values[] = {15, 0, 0, 19.5, 0};
    for (int i = 0; i < 5; ++i) {
        spec.rows.push_back({square(i), {QString("R%1").arg(i), values[i]}});
    }
    const std::string source = writeVector("Source", spec, "GPKG");
    QgsVirtualLayerDefinition definition;
    definition.addSource("src", QString::fromStdString(source + "|layername=Source"),
                         QStringLiteral("ogr"));
    definition.setQuery(QStringLiteral(
        "SELECT fid, geometry, NAME, CASE fid WHEN 2 THEN '1,5' WHEN 3 THEN 'x<y' WHEN 5 THEN "
        "'12' ELSE VALUE END AS VALUE /*:real*/ FROM src"));
    auto* virtualLayer = new QgsVectorLayer(definition.toString(), "Virtual", "virtual");
    ASSERT_TRUE(virtualLayer->isValid());
    project().addMapLayer(virtualLayer);
    // The fixture shows the fault: a numeric field that gives text.
    auto fields = layer("Virtual")->asLayerFields();
    ASSERT_EQ(fields->field(fields->fieldCount() - 1).displayName, "VALUE");
    ASSERT_TRUE(fields->field(fields->fieldCount() - 1).numeric);
    ASSERT_EQ(searched("Virtual", fields->fieldCount() - 1),
              (std::vector<host::Value>{15.0, std::string("1,5"), std::string("x<y"), 19.5,
                                        std::string("12")}));

    EXPECT_EQ(exportBase("Virtual", {"VALUE"}), Completed);
    EXPECT_THAT(regionNames(), ElementsAre("R0", "R1", "R2", "R3", "R4"));
    EXPECT_EQ(lines("b0.xml").at(2), "<v><name>VALUE</name><values>15,,,19.5,12</values></v>");
}

// The group's field found by its display name: an alias moved from a numeric field to a text
// field between page 1 and Finish leads the group to the text field, whose values are no
// numbers.
TEST_F(AttributeValues, AnAliasMovedToATextFieldGivesEmptyPlaces) {
    LayerSpec spec{"Polygon", {"NAME:string", "POP:integer", "NOTE:string"}, {}};
    for (int i = 0; i < 3; ++i) {
        spec.rows.push_back({square(i), {QString("R%1").arg(i), 10 + i, QString("%1,5").arg(i)}});
    }
    QgsVectorLayer* base = addVector("Base", spec);
    base->setFieldAlias(base->fields().indexOf("NOTE"), "People");  // after page 1

    EXPECT_EQ(exportBase("Base", {"People"}), Completed);
    EXPECT_EQ(lines("b0.xml").at(2), "<v><name>People</name><values>,,</values></v>");
}

// A field chosen on page 1 that the layer no longer offers by its name, its alias changed in
// QGIS before Finish: the writer that reads it stops with a cause that names the field as it
// was chosen and the layer. The label field stops a.xml, and with it the "b" files; a group's
// field stops only the "b" writer.
TEST_F(AttributeValues, AFieldThatIsNoLongerOfferedIsNamedInTheCause) {
    LayerSpec spec{"Polygon", {"NAME:string", "POP:integer"}, {}};
    spec.rows = {{square(0), {"R0", 10}}, {square(1), {"R1", 11}}};
    QgsVectorLayer* base = addVector("Base", spec);
    const std::string regionsNotWritten =
        "The base layer's regions were not written, so its attribute values cannot be written "
        "either.";
    const struct {
        const char* field;
        Lines log;
    } cases[] = {
        {"NAME",
         {Completed[0], "Writing base thematic layer ... ",
          "Error writing base thematic layer XML file!",
          R"(Field "NAME" of layer "Base" is no longer offered)",
          "Writing base thematic layer attributes ...",
          "Error writing base thematic layer attribute XML files!", regionsNotWritten}},
        {"POP",
         {Completed[0], Completed[1], "Writing base thematic layer attributes ...",
          "Error writing base thematic layer attribute XML files!",
          R"(Field "POP" of layer "Base" is no longer offered)"}},
    };
    allowUnfinishedXml();  // the stopped writers leave their files as far as they got
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const int index = base->fields().indexOf(c.field);
        base->setFieldAlias(index, "Renamed");  // after page 1
        EXPECT_EQ(exportBase("Base", {"POP"}), c.log);
        base->removeFieldAlias(index);
    }
}

}  // namespace
}  // namespace qv::testing
