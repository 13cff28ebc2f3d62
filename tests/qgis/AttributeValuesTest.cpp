// The values of the "b" files over real providers, through a whole export: value k belongs to
// region k of a.xml whatever order a search for values gives (a GeoPackage answers it from an
// attribute index), and a numeric field that delivers text gives empty places.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qgsvectordataprovider.h>
#include <qgsvirtuallayerdefinition.h>

#include <filesystem>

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

using ::testing::ElementsAre;
using Lines = std::vector<std::string>;

// A square of side 5 at (10 x, 0); empty WKT for `hollow`: a feature without a shape.
std::string square(int x, bool hollow = false) {
    if (hollow) {
        return {};
    }
    const std::string x0 = std::to_string(10 * x);
    const std::string x1 = std::to_string(10 * x + 5);
    return "POLYGON((" + x0 + " 0, " + x1 + " 0, " + x1 + " 5, " + x0 + " 5, " + x0 + " 0))";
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
        ConverterContext context(test::makeTestDesktop());
        ArcGISVariables& v = context.vars;
        v.FocusMap = map();
        v.BaseLayer.LayerName = layerName;
        v.BaseLayer.NameField = "NAME";
        v.BaseLayer.Opacity = "1";
        v.BaseLayer.FillColor = v.BaseLayer.BorderColor = Rgb::fromComponents(0, 0, 0);
        v.BaseLayer.AttributeGroups = {{"G", fields}};
        v.ProjectOptions.ProjectFolder = path("out/");
        v.ProjectOptions.MapExtentLayer = layerName;
        v.ProjectOptions.IntervalCount = "5";
        RunConversion(chosen(context));
        return context.form<ConvertionLogForm>().ListBox().items();
    }

    // The lines of an output file, without their CR LF.
    Lines lines(const std::string& name) {
        const std::string text = test::fileBytes(path("out/" + name));
        Lines out;
        for (std::size_t start = 0, end; start < text.size(); start = end + 2) {
            end = text.find("\r\n", start);
            if (end == std::string::npos) {
                ADD_FAILURE() << name << ": last line without CR LF";
                break;
            }
            out.push_back(text.substr(start, end - start));
        }
        return out;
    }

    // The region names of a.xml, in order.
    Lines regionNames() {
        Lines names;
        for (const std::string& line : lines("a.xml")) {
            if (line.starts_with("<r><name>")) {
                names.push_back(line.substr(9, line.find("</name>") - 9));
            }
        }
        return names;
    }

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

// A virtual layer whose query puts text into a column it declares a real one: QGIS calls
// the field numeric and delivers the text as it is. A text is no number: an empty place, so
// that a comma inside it cannot add a value and every later region keeps its own.
TEST_F(AttributeValues, TextInANumericColumnIsAnEmptyPlace) {
    LayerSpec spec{"Polygon", {"NAME:string", "VALUE:double"}, {}};
    const double values[] = {15, 0, 0, 19.5};
    for (int i = 0; i < 4; ++i) {
        spec.rows.push_back({square(i), {QString("R%1").arg(i), values[i]}});
    }
    const std::string source = writeVector("Source", spec, "GPKG");
    QgsVirtualLayerDefinition definition;
    definition.addSource("src", QString::fromStdString(source + "|layername=Source"),
                         QStringLiteral("ogr"));
    definition.setQuery(QStringLiteral(
        "SELECT fid, geometry, NAME, CASE fid WHEN 2 THEN '1,5' WHEN 3 THEN 'x<y' ELSE VALUE END "
        "AS VALUE /*:real*/ FROM src"));
    auto* virtualLayer = new QgsVectorLayer(definition.toString(), "Virtual", "virtual");
    ASSERT_TRUE(virtualLayer->isValid());
    project().addMapLayer(virtualLayer);
    // The fixture shows the fault: a numeric field that gives text.
    auto fields = layer("Virtual")->asLayerFields();
    ASSERT_EQ(fields->field(fields->fieldCount() - 1).displayName, "VALUE");
    ASSERT_TRUE(fields->field(fields->fieldCount() - 1).numeric);
    ASSERT_EQ(searched("Virtual", fields->fieldCount() - 1),
              (std::vector<host::Value>{15.0, std::string("1,5"), std::string("x<y"), 19.5}));

    EXPECT_EQ(exportBase("Virtual", {"VALUE"}), Completed);
    EXPECT_THAT(regionNames(), ElementsAre("R0", "R1", "R2", "R3"));
    EXPECT_EQ(lines("b0.xml").at(2), "<v><name>VALUE</name><values>15,,,19.5</values></v>");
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

}  // namespace
}  // namespace qv::testing
