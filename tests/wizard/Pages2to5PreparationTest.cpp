// Preparation of pages 2 to 5 from the focused map: the layer kinds, the first visit's fills
// and defaults, later visits that keep what the user left, and Back and Next between pages.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/ConverterContext.h"
#include "core/Inventory.h"
#include "core/LayerKinds.h"
#include "tests/support/ChosenLayers.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestDesktop.h"
#include "wizard/ArcGisConverterStep2Form.h"
#include "wizard/ArcGisConverterStep3Form.h"
#include "wizard/ArcGisConverterStep4Form.h"
#include "wizard/ArcGisConverterStep5Form.h"
#include "wizard/StyleSelectorForm.h"

namespace qv {
namespace {

using qv::testing::layerNamesOfKind;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Names = std::vector<std::string>;

const Names Opacities{"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"};

// A map with a layer of every kind, one of each way to fail, and a duplicate name.
std::shared_ptr<fake::Map> mixedMap() {
    auto map = std::make_shared<fake::Map>();
    map->addLayer("Parcels", host::ShapePolygon).field("NAME");
    map->addLayer("Roads", host::ShapePolyline).field("NAME");
    map->addLayer("Trails", host::ShapePath).field("NAME");
    map->addLayer("Rivers", host::ShapeLine).field("NAME");
    map->addLayer("Wells", host::ShapePoint).field("NAME");
    map->addLayer("Stations", host::ShapeMultipoint).field("NAME");
    map->addRaster("Ortho", "/data/ortho.tif");
    map->addLayer("Missing", host::ShapePolygon).field("NAME").noFeatureClass();
    map->addLayer("NoFields", host::ShapePolygon).classWithoutFields();
    map->addLayer("Failing", host::ShapePolyline).field("NAME");
    map->addLayer("Nameless", host::ShapePoint).field("NAME");
    map->addGroup("Group");
    map->addLayer("Parcels", host::ShapePolygon).field("NAME");
    map->failures().failOn("FeatureClass.shapeType", "Failing");
    map->failures().failOn("Layer.name", "Nameless");
    return map;
}

TEST(LayerKinds, SortsTheMapsLayersAndLeavesOutWhatCannotBeRead) {
    const auto map = mixedMap();
    const struct {
        LayerKind kind;
        Names names;
    } cases[] = {
        {LayerKind::Polygon, {"Parcels", "Parcels"}},
        {LayerKind::Line, {"Roads", "Trails", "Rivers"}},
        {LayerKind::Point, {"Wells", "Stations"}},
        {LayerKind::Extent, {"Parcels", "NoFields", "Parcels"}},
        {LayerKind::Raster, {"Ortho"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layerNamesOfKind(*map, c.kind), c.names) << static_cast<int>(c.kind);
    }
}

TEST(LayerKinds, AMapThatCannotBeWalkedGivesNoLayers) {
    auto map = mixedMap();
    map->failures().failOn("Map.layer");
    EXPECT_THAT(layerNamesOfKind(*map, LayerKind::Polygon), IsEmpty());
}

class Preparation : public ::testing::Test {
protected:
    Preparation() { context.vars.FocusMap = map; }

    std::shared_ptr<fake::Map> map = mixedMap();
    ConverterContext context{test::makeTestDesktop()};
};

TEST_F(Preparation, Page2FirstVisitFillsListsAndDefaults) {
    context.vars.EventsEnabled = false;
    PrepareStep2Page(context);
    auto& page = context.form<ArcGisConverterStep2Form>();

    EXPECT_TRUE(context.vars.EventsEnabled);
    EXPECT_FALSE(context.vars.Background.UseLocalImages);
    EXPECT_EQ(context.vars.Background.ServiceCount(), 0);

    EXPECT_EQ(page["AvailablePolygonLayersComboBox"].items(), (Names{"Parcels", "Parcels"}));
    EXPECT_EQ(page["AvailablePolygonLayersComboBox"].listIndex(), 0);
    EXPECT_TRUE(page["AddPolygonButton"].enabled());
    EXPECT_EQ(page["AvailableImageLayersComboBox"].items(), (Names{"Ortho"}));
    EXPECT_EQ(page["AvailableImageLayersComboBox"].listIndex(), 0);
    EXPECT_TRUE(page["AddImageButton"].enabled());
    EXPECT_THAT(page["NameComboBox"].items(), IsEmpty());

    for (const char* name : {"OpacityComboBox", "ServerOpacityComboBox"}) {
        EXPECT_EQ(page[name].items(), Opacities) << name;
        EXPECT_EQ(page[name].text(), "0.2") << name;
    }
    EXPECT_THAT(page["OutputComboBox"].items(),
                ElementsAre("image/gif", "image/jpg", "image/jpeg", "JPG", "JPEG", "GIF", "PNG"));
    EXPECT_EQ(page["OutputComboBox"].listIndex(), 0);
    EXPECT_THAT(page["ServiceTypeComboBox"].items(), ElementsAre("ArcIMS", "WMS"));
    EXPECT_EQ(page["ServiceTypeComboBox"].text(), "ArcIMS");
}

TEST_F(Preparation, Page2WithoutLayersOfItsKindsKeepsItsAddButtonsDisabled) {
    context.vars.FocusMap = std::make_shared<fake::Map>();
    PrepareStep2Page(context);
    auto& page = context.form<ArcGisConverterStep2Form>();
    EXPECT_THAT(page["AvailablePolygonLayersComboBox"].items(), IsEmpty());
    EXPECT_FALSE(page["AddPolygonButton"].enabled());
    EXPECT_THAT(page["AvailableImageLayersComboBox"].items(), IsEmpty());
    EXPECT_FALSE(page["AddImageButton"].enabled());
    EXPECT_EQ(page["OpacityComboBox"].text(), "0.2");
}

TEST_F(Preparation, Page2LaterVisitKeepsChoicesAndRereadsTheMode) {
    auto empty = std::make_shared<fake::Map>();
    empty->addLayer("Parcels", host::ShapePolygon).field("NAME");
    context.vars.FocusMap = empty;
    PrepareStep2Page(context);
    auto& page = context.form<ArcGisConverterStep2Form>();
    page["OpacityComboBox"].setText("0.5");
    page["OutputComboBox"].setText("PNG");
    page["LocalImagesButton"].setValue(true);
    context.vars.Background.ImageServices.resize(1);

    // The map has gained layers meanwhile: only the list that stayed empty takes them.
    context.vars.FocusMap = map;
    PrepareStep2Page(context);

    EXPECT_TRUE(context.vars.Background.UseLocalImages);
    EXPECT_EQ(context.vars.Background.ServiceCount(), 1);
    EXPECT_EQ(page["AvailablePolygonLayersComboBox"].items(), (Names{"Parcels"}));
    EXPECT_EQ(page["AvailableImageLayersComboBox"].items(), (Names{"Ortho"}));
    EXPECT_EQ(page["AvailableImageLayersComboBox"].listIndex(), 0);
    EXPECT_TRUE(page["AddImageButton"].enabled());
    EXPECT_EQ(page["OpacityComboBox"].items(), Opacities);
    EXPECT_EQ(page["OpacityComboBox"].text(), "0.5");
    EXPECT_EQ(page["OutputComboBox"].items().size(), 7u);
    EXPECT_EQ(page["OutputComboBox"].text(), "PNG");

    page["ArcIMSButton"].setValue(true);
    PrepareStep2Page(context);
    EXPECT_FALSE(context.vars.Background.UseLocalImages);
}

// Pages 3 to 5 share their first visit; the table gives what differs.
struct GroupedPageCase {
    const char* label;
    void (*prepare)(ConverterContext&);
    forms::Form& (*page)(ConverterContext&);
    std::vector<std::string> (*groupNames)(const ArcGISVariables&);
    Names available;
};

template <class Record>
Names namesOf(const Record& record) {
    Names names;
    for (const auto& group : record.Groups) {
        names.push_back(group.GroupName + "/" + std::to_string(group.LayerCount()));
    }
    return names;
}

const GroupedPageCase GroupedPages[] = {
    {"page 3",
     PrepareStep3Page,
     [](ConverterContext& c) -> forms::Form& { return c.form<ArcGisConverterStep3Form>(); },
     [](const ArcGISVariables& v) { return namesOf(v.AreaLayers); },
     {"Parcels", "Parcels"}},
    {"page 4",
     PrepareStep4Page,
     [](ConverterContext& c) -> forms::Form& { return c.form<ArcGisConverterStep4Form>(); },
     [](const ArcGISVariables& v) { return namesOf(v.LineLayers); },
     {"Roads", "Trails", "Rivers"}},
    {"page 5",
     PrepareStep5Page,
     [](ConverterContext& c) -> forms::Form& { return c.form<ArcGisConverterStep5Form>(); },
     [](const ArcGISVariables& v) { return namesOf(v.PointLayers); },
     {"Wells", "Stations"}},
};

TEST_F(Preparation, GroupedPagesFirstVisitCreateForegroundAndListTheirLayers) {
    for (const auto& c : GroupedPages) {
        SCOPED_TRACE(c.label);
        for (bool events : {false, true}) {
            ConverterContext fresh{test::makeTestDesktop()};
            fresh.vars.FocusMap = map;
            fresh.vars.EventsEnabled = events;
            c.prepare(fresh);
            auto& page = c.page(fresh);

            EXPECT_EQ(fresh.vars.EventsEnabled, events);  // left as found
            EXPECT_THAT(c.groupNames(fresh.vars), ElementsAre("Foreground/0"));
            EXPECT_THAT(page["GroupNumComboBox"].items(), ElementsAre("Foreground"));
            EXPECT_EQ(page["GroupNumComboBox"].listIndex(), 0);
            EXPECT_EQ(page["GroupNameTextBox"].text(), "Foreground");
            EXPECT_EQ(page["AvailableListBox"].items(), c.available);
            EXPECT_EQ(page["AvailableListBox"].listIndex(), -1);
            EXPECT_THAT(page["NameComboBox"].items(), IsEmpty());
        }
    }
}

TEST_F(Preparation, Page3OffersOpacitiesAndPage5TheSizeSteps) {
    PrepareStep3Page(context);
    auto& page3 = context.form<ArcGisConverterStep3Form>();
    EXPECT_EQ(page3["OpacityComboBox"].items(), Opacities);
    EXPECT_EQ(page3["OpacityComboBox"].text(), "0.2");

    PrepareStep5Page(context);
    auto& sizes = context.form<ArcGisConverterStep5Form>()["SizeComboBox"];
    ASSERT_EQ(sizes.listCount(), 21);
    EXPECT_EQ(sizes.list(0), "-10");
    EXPECT_EQ(sizes.list(9), "-1");
    EXPECT_EQ(sizes.list(10), "Standard");
    EXPECT_EQ(sizes.list(11), "+1");
    EXPECT_EQ(sizes.list(20), "+10");
    EXPECT_EQ(sizes.listIndex(), 10);
}

TEST_F(Preparation, GroupedPagesLaterVisitsChangeNothing) {
    for (const auto& c : GroupedPages) {
        SCOPED_TRACE(c.label);
        c.prepare(context);
        auto& page = c.page(context);
        // What a user may have done meanwhile: a second group shown, a layer picked.
        page["GroupNumComboBox"].addItem("1");
        page["GroupNumComboBox"].setListIndex(1);
        page["GroupNameTextBox"].setText("Optional Group 1");
        page["AvailableListBox"].setListIndex(1);
        page["AvailableListBox"].removeItem(0);
        context.vars.AreaLayers.Groups.resize(2);
        context.vars.LineLayers.Groups.resize(2);
        context.vars.PointLayers.Groups.resize(2);

        c.prepare(context);

        EXPECT_THAT(page["GroupNumComboBox"].items(), ElementsAre("Foreground", "1"));
        EXPECT_EQ(page["GroupNumComboBox"].listIndex(), 1);
        EXPECT_EQ(page["GroupNameTextBox"].text(), "Optional Group 1");
        EXPECT_EQ(page["AvailableListBox"].items().size(), c.available.size() - 1);
        EXPECT_EQ(c.groupNames(context.vars).size(), 2u);
    }
    EXPECT_EQ(context.form<ArcGisConverterStep5Form>()["SizeComboBox"].listCount(), 21);
}

TEST_F(Preparation, AnUnloadedPageIsPreparedAfreshFromTheMap) {
    PrepareStep3Page(context);
    context.form<ArcGisConverterStep3Form>()["AvailableListBox"].clear();
    context.unload<ArcGisConverterStep3Form>();
    map->addLayer("Lakes", host::ShapePolygon).field("NAME");

    PrepareStep3Page(context);
    EXPECT_THAT(context.form<ArcGisConverterStep3Form>()["AvailableListBox"].items(),
                ElementsAre("Parcels", "Parcels", "Lakes"));
}

// Back and Next: each page keeps its lists, rows and selections.
TEST_F(Preparation, BackAndNextKeepListsAndSelections) {
    auto desktop = test::makeTestDesktop();
    ConverterContext run{desktop};
    run.vars.FocusMap = map;
    run.vars.EventsEnabled = true;

    PrepareStep2Page(run);
    auto& page2 = run.form<ArcGisConverterStep2Form>();
    page2.Frame().setVisible(true);
    page2["AvailablePolygonLayersComboBox"].setListIndex(1);
    page2["OpacityComboBox"].setText("0.7");
    page2["IncludedImageLayersListBox"].addItem("Ortho");
    page2["IncludedImageLayersListBox"].setListIndex(0);

    page2["NextButton"].userClick();
    auto& page3 = run.form<ArcGisConverterStep3Form>();
    EXPECT_TRUE(page3.visible());
    EXPECT_FALSE(page2.visible());
    EXPECT_FALSE(page2.hasFrame());
    page3["AvailableListBox"].setListIndex(1);
    page3["OpacityComboBox"].setText("0.9");

    page3["BackButton"].userClick();
    EXPECT_TRUE(page2.visible());
    EXPECT_FALSE(page3.visible());
    EXPECT_EQ(page2["AvailablePolygonLayersComboBox"].listIndex(), 1);
    EXPECT_EQ(page2["OpacityComboBox"].text(), "0.7");
    EXPECT_THAT(page2["IncludedImageLayersListBox"].items(), ElementsAre("Ortho"));
    EXPECT_EQ(page2["IncludedImageLayersListBox"].listIndex(), 0);

    page2["NextButton"].userClick();
    EXPECT_TRUE(page3.visible());
    EXPECT_THAT(page3["GroupNumComboBox"].items(), ElementsAre("Foreground"));
    EXPECT_EQ(page3["AvailableListBox"].items(), (Names{"Parcels", "Parcels"}));
    EXPECT_EQ(page3["AvailableListBox"].listIndex(), 1);
    EXPECT_EQ(page3["OpacityComboBox"].text(), "0.9");
    EXPECT_EQ(run.vars.AreaLayers.GroupCount(), 1);

    // On through pages 4 and 5 and back again.
    page3["NextButton"].userClick();
    auto& page4 = run.form<ArcGisConverterStep4Form>();
    page4["AvailableListBox"].setListIndex(2);
    page4["NextButton"].userClick();
    auto& page5 = run.form<ArcGisConverterStep5Form>();
    page5["SizeComboBox"].setListIndex(3);
    page5["BackButton"].userClick();
    EXPECT_TRUE(page4.visible());
    EXPECT_EQ(page4["AvailableListBox"].listIndex(), 2);
    page4["NextButton"].userClick();
    EXPECT_TRUE(page5.visible());
    EXPECT_EQ(page5["SizeComboBox"].listIndex(), 3);
    EXPECT_EQ(run.vars.PointLayers.GroupCount(), 1);
}

TEST_F(Preparation, CancelEndsTheRunSoThatEveryPageStartsAfresh) {
    context.vars.EventsEnabled = true;
    PrepareStep3Page(context);
    PrepareStep4Page(context);
    auto& page4 = context.form<ArcGisConverterStep4Form>();
    page4.Frame().setVisible(true);
    page4["GroupNumComboBox"].addItem("1");
    context.vars.LineLayers.Groups.resize(2);
    context.vars.AreaLayers.Groups[0].Layers.resize(1);

    page4["CancelButton"].userClick();
    EXPECT_EQ(context.loaded<ArcGisConverterStep3Form>(), nullptr);
    EXPECT_EQ(context.loaded<ArcGisConverterStep4Form>(), nullptr);
    EXPECT_EQ(context.vars.AreaLayers.GroupCount(), 0);
    EXPECT_EQ(context.vars.LineLayers.GroupCount(), 0);

    PrepareStep3Page(context);
    PrepareStep4Page(context);
    EXPECT_THAT(namesOf(context.vars.AreaLayers), ElementsAre("Foreground/0"));
    EXPECT_THAT(namesOf(context.vars.LineLayers), ElementsAre("Foreground/0"));
    EXPECT_THAT(context.form<ArcGisConverterStep4Form>()["GroupNumComboBox"].items(),
                ElementsAre("Foreground"));
}

}  // namespace
}  // namespace qv
