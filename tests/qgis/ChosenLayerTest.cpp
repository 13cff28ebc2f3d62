// The layer a user chooses on a page is the layer written, on real QGIS projects: layers
// that share a name, a layer renamed in QGIS while the wizard is open, and one removed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qgslayertree.h>

#include <algorithm>
#include <filesystem>

#include "core/ConverterContext.h"
#include "core/ConvertionLogForm.h"
#include "core/StartWizard.h"
#include "tests/qgis/QgisFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/WriterLogLines.h"
#include "wizard/WizardPage.h"

namespace qv::testing {
namespace {

using ::testing::ElementsAre;

// Row 0 spans x 0 to 10, row 1 spans 20 to 30, so the squares never touch. A row carries one text
// and one value, so `fields` must list two fields, the text one first.
LayerSpec squares(const std::vector<std::string>& fields,
                  const std::vector<std::pair<std::string, QVariant>>& rows) {
    LayerSpec spec{"Polygon", fields, {}};
    double x = 0;
    for (const auto& [name, value] : rows) {
        const std::string left = std::to_string(x);
        const std::string right = std::to_string(x + 10);
        spec.rows.push_back({"POLYGON((" + left + " 0, " + right + " 0, " + right + " 10, " + left +
                                 " 10, " + left + " 0))",
                             {QString::fromStdString(name), value}});
        x += 20;
    }
    return spec;
}

class ChosenLayer : public QgisProjectTest {
protected:
    // The base class must run first: it makes the application and the temporary folder used here.
    // StartWizard is left to the test, which adds its layers before it.
    void SetUp() override {
        QgisProjectTest::SetUp();
        desktop = test::makeTestDesktop();
        context = std::make_unique<ConverterContext>(desktop);
        context->vars.HostApplication = app_;
        context->vars.AppPath = path("");
        std::filesystem::create_directory(path("out"));
    }

    // A vector layer of its own file, shown in QGIS under `name` (which may be taken).
    QgsVectorLayer* addNamed(const std::string& name, const std::string& file,
                             const LayerSpec& spec) {
        // The layer is written and loaded under `file`; setName then changes just the shown name.
        // Two layers named alike therefore need different `file` arguments, or both would be
        // written to one path.
        QgsVectorLayer* layer = addVector(file, spec);
        layer->setName(QString::fromStdString(name));
        return layer;
    }

    forms::Control& on(int page, const char* control) {
        return wizardPage(*context, page)[control];
    }
    // Page 1 (after StartWizard) with the base layer at that row and one attribute group of its
    // first numeric field, then Next to page 2.
    void chooseBaseLayer(int row) {
        // The base layer is picked first because the field picked below belongs to it. That layer
        // needs at least one numeric field for row 0 to exist.
        on(1, "BaseLayerComboBox").userSelectRow(row);
        on(1, "NewGroupButton").userClick();
        on(1, "AvailableListBox").userSelectRow(0);
        on(1, "AddFieldButton").userClick();
        on(1, "NextButton").userClick();
    }
    void next(int fromPage) { on(fromPage, "NextButton").userClick(); }
    void finish() {
        // The script is registered before LocationButton is clicked, since that click opens the
        // dialog it answers.
        desktop->setModalScript("FolderDialogForm", [&](forms::Form& dialog) {
            dialog["FolderBox"].setPath(path("out"));
            dialog["OKButton"].userClick();
        });
        on(6, "LocationButton").userClick();
        on(6, "FinshButton").userClick();
    }

    std::vector<std::string> log() { return context->form<ConvertionLogForm>().ListBox().items(); }
    // The writers' lines of the log: those between its dated start and end lines.
    std::vector<std::string> writerLines() {
        const std::vector<std::string> lines = log();
        const auto starts = [](std::string_view text) {
            return [text](const std::string& line) { return line.starts_with(text); };
        };
        auto begin = std::find_if(lines.begin(), lines.end(), starts("Conversion started "));
        auto end = std::find_if(begin, lines.end(), starts("Conversion completed "));
        if (begin == lines.end() || end == lines.end()) {
            ADD_FAILURE() << "no conversion in the log: " << ::testing::PrintToString(lines);
            return lines;
        }
        while (end != begin && (end - 1)->empty()) {
            --end;
        }
        return {begin + 1, end};
    }
    std::string file(const std::string& name) { return test::fileBytes(path("out/" + name)); }
    void expectNoError() {
        for (const std::string& line : log()) {
            EXPECT_EQ(line.find("Error"), std::string::npos) << line;
        }
    }

    // Declared before the context, so it is destroyed after it; the context is built on this
    // desktop.
    std::shared_ptr<test::TestDesktop> desktop;
    std::unique_ptr<ConverterContext> context;
};

// Layers are appended, so row 0 is parcels1 and row 1 is parcels2. They differ in field names,
// feature names and feature count, which lets the output be traced to its layer although the shown
// names are equal.
TEST_F(ChosenLayer, TheSecondOfTwoLayersNamedAlikeIsShownAndWritten) {
    addNamed("Parcels", "parcels1", squares({"NAME:string", "POP:integer"}, {{"first-a", 1}}));
    addNamed("Parcels", "parcels2",
             squares({"TITLE:string", "AREA_HA:double"}, {{"second-a", 2.5}, {"second-b", 3.5}}));

    StartWizard(*context);
    EXPECT_THAT(on(1, "BaseLayerComboBox").items(), ElementsAre("Parcels", "Parcels"));
    chooseBaseLayer(1);
    EXPECT_THAT(on(1, "NameComboBox").items(), ElementsAre("TITLE", "AREA_HA"));
    next(2);
    // Page 3: the second layer, then the first: two layers, not one name twice.
    on(3, "AvailableListBox").userSelectRow(1);
    on(3, "AddLayerButton").userClick();
    EXPECT_THAT(on(3, "NameComboBox").items(), ElementsAre("TITLE", "AREA_HA"));
    on(3, "AvailableListBox").userSelectRow(0);
    on(3, "AddLayerButton").userClick();
    EXPECT_THAT(on(3, "NameComboBox").items(), ElementsAre("NAME", "POP"));
    EXPECT_EQ(on(3, "IncludedListBox").listCount(), 2);
    next(3);
    next(4);
    next(5);
    EXPECT_EQ(on(6, "MapExtentComboBox").listIndex(), 1);  // the base layer's own row
    finish();

    expectNoError();
    const std::string a = file("a.xml");
    EXPECT_NE(a.find("<name>second-a</name>"), std::string::npos) << a;
    EXPECT_NE(a.find("<name>second-b</name>"), std::string::npos) << a;
    EXPECT_EQ(a.find("first-a"), std::string::npos) << a;
    // AREA_HA is the first numeric field of the second layer, so the group holds 2.5 and 3.5 in
    // feature order.
    EXPECT_NE(file("b0.xml").find("<values>2.5,3.5</values>"), std::string::npos);
    EXPECT_NE(file("layers.xml").find("<n>2</n>"), std::string::npos);
    // fr0 and fr1 follow the order of adding on page 3, not the order in the map: the second layer
    // was added first.
    EXPECT_NE(file("fr0.xml").find("second-b"), std::string::npos);
    EXPECT_NE(file("fr1.xml").find("first-a"), std::string::npos);
    EXPECT_EQ(file("fr1.xml").find("second"), std::string::npos);
}

// A vector and a raster share one shown name, and the vector comes first in the map. Their file
// names differ, so landuse.asc in layers.xml proves that the raster was taken.
TEST_F(ChosenLayer, AnImageNamedLikeAVectorLayerIsTheRaster) {
    addNamed("Land use", "landuse_vector", squares({"NAME:string", "POP:integer"}, {{"a", 1}}));
    ASSERT_TRUE(addGrid("landuse", "EPSG:32633", "Land use")->isValid());

    StartWizard(*context);
    chooseBaseLayer(0);
    on(2, "LocalImagesButton").userClick();
    EXPECT_THAT(on(2, "AvailableImageLayersComboBox").items(), ElementsAre("Land use"));
    on(2, "AddImageButton").userClick();
    next(2);
    next(3);
    next(4);
    next(5);
    finish();

    expectNoError();
    EXPECT_NE(file("layers.xml").find(R"(<l lt="backr"><s>landuse.asc</s><rend>image,)"),
              std::string::npos)
        << file("layers.xml");
}

// Districts, the second layer, is the base layer; Lakes, the first, must never stand in.
// SetUp ends on page 2; toPage6() adds Parks as an area layer and goes on to page 6.
class ChosenThenChangedInQgis : public ChosenLayer {
protected:
    void SetUp() override {
        ChosenLayer::SetUp();
        addNamed("Lakes", "lakes", squares({"NAME:string", "DEPTH:integer"}, {{"lake", 40}}));
        districts =
            addNamed("Districts", "districts",
                     squares({"NAME:string", "POP:integer"}, {{"north", 10}, {"south", 20}}));
        parks = addNamed("Parks", "parks", squares({"NAME:string", "AREA:integer"}, {{"park", 3}}));
        StartWizard(*context);
        chooseBaseLayer(1);
    }
    void toPage6() {
        next(2);
        auto& available = on(3, "AvailableListBox");
        const auto rows = available.items();
        available.userSelectRow(
            static_cast<int>(std::find(rows.begin(), rows.end(), "Parks") - rows.begin()));
        on(3, "AddLayerButton").userClick();
        next(3);
        next(4);
        next(5);
    }
    // Drags the layer into a new top-level group, or with `inner` into a new group inside
    // that one, as a user does in the layers panel.
    void moveIntoGroup(QgsMapLayer* layer, const char* inner = nullptr) {
        QgsLayerTree* root = project().layerTreeRoot();
        QgsLayerTreeLayer* node = root->findLayer(layer->id());
        QgsLayerTreeGroup* group = root->addGroup(QStringLiteral("Admin"));
        if (inner != nullptr) {
            group = group->addGroup(QString::fromUtf8(inner));
        }
        group->addChildNode(node->clone());
        root->removeChildNode(node);
    }
    QgsVectorLayer* districts = nullptr;
    QgsVectorLayer* parks = nullptr;
};

// The log lines of the export's writers as Finish leaves them.
const std::string LayersXmlStart = "Writing layers.xml file ... ";
const std::string& LayersXmlCompleted = test::CompletionLines[0];
const std::string LayersXmlError = "Error writing layers.xml file!";
const std::string& BaseCompleted = test::CompletionLines[1];
const std::string& AttributesCompleted = test::CompletionLines[2];
const std::string BaseError = "Error writing base thematic layer XML file!";
const std::string AttributesError = "Error writing base thematic layer attribute XML files!";
const std::string AreaStart = "Writing area layers ...";
const std::string AreaError = "Error writing area layer XML files!";

TEST_F(ChosenThenChangedInQgis, ARenamedBaseLayerIsStillTheOneWritten) {
    toPage6();
    districts->setName(QStringLiteral("Bezirke"));
    parks->setName(QStringLiteral("Lakes"));
    finish();

    expectNoError();
    const std::string a = file("a.xml");
    EXPECT_NE(a.find("<name>north</name>"), std::string::npos) << a;
    EXPECT_NE(a.find("<name>south</name>"), std::string::npos) << a;
    EXPECT_EQ(a.find("lake"), std::string::npos) << a;
    EXPECT_NE(file("b0.xml").find("<name>POP</name><values>10,20</values>"), std::string::npos);
    EXPECT_NE(file("layers.xml").find(R"(<l lt="base"><s>a</s><n>2</n>)"), std::string::npos);
    EXPECT_NE(file("fr0.xml").find("<name>park</name>"), std::string::npos);
}

TEST_F(ChosenThenChangedInQgis, RemovedLayersTakeTheErrorPathWithTheirCause) {
    allowUnfinishedXml();  // layers.xml stops where its error path took it
    toPage6();
    project().removeMapLayer(districts->id());
    project().removeMapLayer(parks->id());
    finish();

    // layers.xml failed, so the writers after it write nothing in a frame it never set: each
    // says so with its own error line, the base writers with the cause, and no other layer's
    // data stands in for the gone ones.
    const std::string gone = "Layer \"Districts\" is no longer in the map";
    EXPECT_THAT(writerLines(), ElementsAre(LayersXmlStart, LayersXmlError, gone, BaseError, gone,
                                           AttributesError, gone, AreaError));
    for (const char* name : {"a.xml", "b0.xml", "fr0.xml"}) {
        EXPECT_FALSE(std::filesystem::exists(path("out/") + name)) << name;
    }
}

// Page 6 offers only the layers in the map when it is first shown: without the base layer no
// extent row is selected, and the log names the base layer, not an extent never chosen.
TEST_F(ChosenThenChangedInQgis, ABaseLayerRemovedBeforePageSixIsNamedAsGone) {
    allowUnfinishedXml();
    project().removeMapLayer(districts->id());
    toPage6();
    ASSERT_EQ(on(6, "MapExtentComboBox").listIndex(), -1);
    finish();

    const std::string gone = "Layer \"Districts\" is no longer in the map";
    EXPECT_THAT(writerLines(), ElementsAre(LayersXmlStart, LayersXmlError, gone, BaseError, gone,
                                           AttributesError, gone, AreaError));
}

TEST_F(ChosenThenChangedInQgis, ABaseLayerMovedIntoAGroupIsSaidToBeInsideIt) {
    allowUnfinishedXml();
    toPage6();
    moveIntoGroup(districts);
    finish();

    const std::string inGroup =
        "Layer \"Districts\" is inside a layer group; only layers at the top of the layers panel "
        "can be exported";
    EXPECT_THAT(writerLines(), ElementsAre(LayersXmlStart, LayersXmlError, inGroup, BaseError,
                                           inGroup, AttributesError, inGroup, AreaError));
}

// A group inside a group hides its layers as well: the area layer's writer names the cause.
TEST_F(ChosenThenChangedInQgis, AnAreaLayerInAGroupInsideAGroupIsSaidToBeInsideIt) {
    allowUnfinishedXml();  // fr0.xml stops after its first element
    toPage6();
    moveIntoGroup(parks, "Green");
    ASSERT_EQ(project().layerTreeRoot()->findLayer(parks->id())->parent()->parent()->parent(),
              project().layerTreeRoot());
    finish();

    EXPECT_THAT(
        writerLines(),
        ElementsAre(LayersXmlCompleted, BaseCompleted, AttributesCompleted, AreaStart, AreaError,
                    "Layer \"Parks\" is inside a layer group; only layers at the top of "
                    "the layers panel can be exported"));
}

// The same data added again is a layer of its own: the export writes every other file and
// says that the layer must be chosen again.
TEST_F(ChosenThenChangedInQgis, AnAreaLayerRemovedAndAddedAgainMustBeChosenAgain) {
    allowUnfinishedXml();  // fr0.xml stops after its first element
    toPage6();
    project().removeMapLayer(parks->id());
    addNamed("Parks", "parks-again", squares({"NAME:string", "AREA:integer"}, {{"park", 3}}));
    finish();

    EXPECT_THAT(
        writerLines(),
        ElementsAre(LayersXmlCompleted, BaseCompleted, AttributesCompleted, AreaStart, AreaError,
                    "Layer \"Parks\" is no longer in the map; a new layer \"Parks\" must "
                    "be chosen again on its page"));
    EXPECT_EQ(file("fr0.xml").find("park"), std::string::npos);
}

}  // namespace
}  // namespace qv::testing
