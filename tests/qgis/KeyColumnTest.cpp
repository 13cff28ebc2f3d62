// A provider's key takes the object-id position, which the pages never offer, only when it is
// one integer column; a key of text (a country code) is an attribute like any other.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qgsvectordataprovider.h>
#include <qgsvirtuallayerdefinition.h>

#include <filesystem>

#include "core/ConverterContext.h"
#include "core/ConvertionLogForm.h"
#include "core/StartWizard.h"
#include "tests/qgis/QgisFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestDesktop.h"
#include "wizard/WizardPage.h"

namespace qv::testing {
namespace {

using ::testing::ElementsAre;

// Virtual layers over one GeoPackage of countries, each keyed by the column `uid` names.
class KeyColumn : public QgisProjectTest {
protected:
    void SetUp() override {
        QgisProjectTest::SetUp();
        LayerSpec countries{
            "Polygon", {"CODE:string", "ID:integer", "NAME:string", "POP:integer"}, {}};
        const char* codes[] = {"DE", "FR", "IT"};
        for (int i = 0; i < 3; ++i) {
            countries.rows.push_back(
                {squareWkt(i), {codes[i], 7 + i, QString("Country %1").arg(i), 100 * (i + 1)}});
        }
        source = writeVector("Countries", countries, "GPKG");
        std::filesystem::create_directory(path("out"));
    }

    QgsVectorLayer* addKeyedBy(const std::string& name, const char* uid) {
        QgsVirtualLayerDefinition definition;
        definition.addSource("src", QString::fromStdString(source + "|layername=Countries"),
                             QStringLiteral("ogr"));
        definition.setQuery(QStringLiteral("SELECT CODE, ID, NAME, POP, geometry FROM src"));
        definition.setUid(QString::fromUtf8(uid));
        auto* layer =
            new QgsVectorLayer(definition.toString(), QString::fromStdString(name), "virtual");
        EXPECT_TRUE(layer->isValid()) << name;
        project().addMapLayer(layer);
        return layer;
    }

    std::string source;
};

TEST_F(KeyColumn, OnlyAnIntegerKeyTakesTheObjectIdPosition) {
    const struct {
        const char* uid;
        std::vector<std::string> names;  // the field list's display names
    } cases[] = {
        {"CODE", {"FID", "Shape", "CODE", "ID", "NAME", "POP"}},
        {"ID", {"ID", "Shape", "CODE", "NAME", "POP"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uid);
        QgsVectorLayer* keyed = addKeyedBy(c.uid, c.uid);
        // The fixture shows the fault: the provider reports the column as its key.
        ASSERT_EQ(keyed->dataProvider()->pkAttributeIndexes(),
                  QgsAttributeList{keyed->fields().indexOf(c.uid)});
        auto fields = layer(c.uid)->asLayerFields();
        std::vector<std::string> names;
        for (int i = 0; i < fields->fieldCount(); ++i) {
            names.push_back(fields->field(i).displayName);
        }
        EXPECT_EQ(names, c.names);
    }
}

// Page 1 offers the text key as the label and hyperlink field; as the label it names the
// regions of a.xml.
TEST_F(KeyColumn, ATextKeyIsOfferedOnPageOneAndLabelsTheRegions) {
    addKeyedBy("Countries", "CODE");
    auto desktop = test::makeTestDesktop();
    ConverterContext context(desktop);
    context.vars.HostApplication = app_;
    context.vars.AppPath = path("");
    auto on = [&](int page, const char* control) -> forms::Control& {
        return wizardPage(context, page)[control];
    };

    StartWizard(context);
    on(1, "BaseLayerComboBox").userSelectRow(0);
    EXPECT_THAT(on(1, "NameComboBox").items(), ElementsAre("CODE", "ID", "NAME", "POP"));
    EXPECT_THAT(on(1, "URLComboBox").items(),
                ElementsAre("-not defined-", "CODE", "ID", "NAME", "POP"));
    EXPECT_THAT(on(1, "AvailableListBox").items(), ElementsAre("ID", "POP"));
    on(1, "NameComboBox").userSelectRow(0);
    on(1, "NewGroupButton").userClick();
    on(1, "AvailableListBox").userSelectRow(1);
    on(1, "AddFieldButton").userClick();
    for (int page = 1; page <= 5; ++page) {
        on(page, "NextButton").userClick();
    }
    desktop->setModalScript("FolderDialogForm", [&](forms::Form& dialog) {
        dialog["FolderBox"].setPath(path("out"));
        dialog["OKButton"].userClick();
    });
    on(6, "LocationButton").userClick();
    on(6, "FinshButton").userClick();

    for (const std::string& line : context.form<ConvertionLogForm>().ListBox().items()) {
        EXPECT_EQ(line.find("Error"), std::string::npos) << line;
    }
    EXPECT_THAT(regionNamesOf(test::outputFileLines(path("out/a.xml"))),
                ElementsAre("DE", "FR", "IT"));
    EXPECT_NE(test::fileBytes(path("out/b0.xml")).find("<name>POP</name><values>100,200,300<"),
              std::string::npos);
}

}  // namespace
}  // namespace qv::testing
