// Page 4, line layers: adding with the line style of the first feature, layers without
// features or offered fields, showing and editing, removal and the style dialog's line rows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Inventory.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestDesktop.h"
#include "wizard/ArcGisConverterStep4Form.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// File-local constants, as the unnamed namespace lets each test file define its own Navy and Teal.
const Rgb Navy = Rgb::fromComponents(0, 0, 128);
const Rgb Teal = Rgb::fromComponents(0, 128, 128);

// One part with two points, left open as a line may be. It serves as the first feature from which
// a layer's line style is read.
fake::GeometryData path() {
    return fake::polyline({{{0, 0}, {10, 10}}});
}

// Works like the area page's fixture but checks the records in context.vars.LineLayers. The
// available list shows the layers in the order they are added here, so the tests can name them by
// row: Roads 0, Rivers 1, Trails 2, Bare 3.
class Page4 : public ::testing::Test {
protected:
    Page4()
        : desktop(makeTestDesktop()),
          context(desktop),
          map(std::make_shared<fake::Map>(fake::sr("GCS_WGS_1984"))) {
        map->addLayer("Roads", host::ShapePolyline)
            .field("NAME")
            .field("LINK")
            .line(Navy, 2.5)
            .feature(path(), {"A1", "a1.htm"});
        map->addLayer("Rivers", host::ShapePolyline)
            .field("RIVER")
            .line(Teal, 0.4)
            .feature(path(), {"Blue"});
        // Trails has a line style but no feature, Bare a feature but no field. Each leaves out one
        // thing, so a test can tell which of the two causes a fallback.
        map->addLayer("Trails", host::ShapePolyline).field("NAME").line(Teal, 3);
        map->addLayer("Bare", host::ShapePolyline).line(Teal, 1).feature(path());
        context.vars.HostApplication = fake::application(map);
        context.vars.FocusMap = map;
        // Needs the finished map in FocusMap, since the available list is filled from it. Events
        // go on only after this call.
        PrepareStep4Page(context);
        context.vars.EventsEnabled = true;
    }

    ArcGisConverterStep4Form& page() { return context.form<ArcGisConverterStep4Form>(); }
    forms::Control& c(const char* name) { return page()[name]; }
    // Adds through a double-click, so row counts in the available list. That list keeps its rows
    // after an add, and the same number means the same layer throughout a test.
    void add(int row) { c("AvailableListBox").userDoubleClickRow(row); }
    // Gives the live records. Adding or removing a layer may move them, so a reference to one
    // record should not be kept across such a step.
    std::vector<LineLayer>& layers(int group = 0) {
        return context.vars.LineLayers.Groups.at(group).Layers;
    }

    std::shared_ptr<TestDesktop> desktop;
    ConverterContext context;
    std::shared_ptr<fake::Map> map;
};

TEST_F(Page4, AddingReadsTheFirstFeaturesLineStyle) {
    ASSERT_THAT(c("AvailableListBox").items(), ElementsAre("Roads", "Rivers", "Trails", "Bare"));
    add(0);
    // Rivers is left out, so records and available rows no longer share their numbers: record 1 is
    // row 2 and record 2 is row 3. The cases below follow the order of the records.
    add(2);
    add(3);
    const struct {
        const char* name;
        const char* nameField;
        Rgb color;
        float width;
    } cases[] = {
        {"Roads", "NAME", Navy, 2.5f},
        {"Trails", "NAME", Rgb{0}, 1.0f},  // no feature: black, width 1
        {"Bare", "", Teal, 1.0f},          // no offered field
    };
    ASSERT_EQ(layers().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& layer = layers()[i];
        EXPECT_EQ(layer.LayerName, cases[i].name);
        EXPECT_EQ(layer.MenuName, cases[i].name);
        EXPECT_EQ(layer.NameField, cases[i].nameField) << cases[i].name;
        EXPECT_EQ(layer.UrlField, "");
        // Trails was given Teal in the map. Black here shows that the colour comes by way of a
        // feature, not from the layer alone.
        EXPECT_EQ(layer.LineColor, cases[i].color) << cases[i].name;
        EXPECT_EQ(layer.LineWidth, cases[i].width) << cases[i].name;
        EXPECT_EQ(layer.StyleKind, 0);
    }
    EXPECT_FALSE(layers()[1].LayerSymbol);
    // The editors show the layer added last, Bare, which offers no field. The lists of Roads and
    // Trails must have been cleared on the way.
    EXPECT_THAT(c("NameComboBox").items(), IsEmpty());
    EXPECT_THAT(c("URLComboBox").items(), ElementsAre("-not defined-"));
    EXPECT_TRUE(c("RemoveLayerButton").enabled());
    EXPECT_TRUE(c("CustomStyleButton").enabled());
}

TEST_F(Page4, ShowingAndEditingTheSelectedLayer) {
    add(0);
    add(1);
    auto& included = c("IncludedListBox");
    included.userSelectRow(0);
    EXPECT_THAT(c("URLComboBox").items(), ElementsAre("-not defined-", "NAME", "LINK"));
    // The same field sits in different rows: LINK is row 2 here, after "-not defined-", and row 1
    // in the name list.
    c("URLComboBox").userSelectRow(2);
    c("NameComboBox").userSelectRow(1);
    EXPECT_EQ(layers()[0].UrlField, "LINK");
    EXPECT_EQ(layers()[0].NameField, "LINK");
    EXPECT_EQ(layers()[1].UrlField, "");

    included.userSelectRow(1);
    EXPECT_EQ(c("NameComboBox").text(), "RIVER");
    EXPECT_EQ(c("URLComboBox").listIndex(), 0);
    included.userSelectRow(0);
    EXPECT_EQ(c("URLComboBox").text(), "LINK");
    c("URLComboBox").userSelectRow(0);
    EXPECT_EQ(layers()[0].UrlField, "");
}

TEST_F(Page4, RemovingMovesLaterLayersUpAndTheLastOneEmptiesTheEditors) {
    add(0);
    add(1);
    add(3);
    // Marks Bare with the custom style before Rivers, the row above it, is removed. StyleKind 1 in
    // row 1 afterwards shows that the record moved up whole.
    c("IncludedListBox").userSelectRow(2);
    c("CustomStyleButton").userClick();
    c("IncludedListBox").userSelectRow(1);
    c("RemoveLayerButton").userClick();
    ASSERT_EQ(layers().size(), 2u);
    EXPECT_EQ(layers()[1].LayerName, "Bare");
    EXPECT_EQ(layers()[1].StyleKind, 1);
    EXPECT_EQ(layers()[1].LineColor, Teal);
    EXPECT_EQ(layers()[0].LineColor, Navy);

    // Row 2 of the available list is Trails, which has no feature and so no style to read. Had
    // anything been left over, it would show as Teal or as StyleKind 1.
    add(2);  // a new record carries nothing of the removed one
    EXPECT_EQ(layers()[2].LineColor, Rgb{0});
    EXPECT_EQ(layers()[2].StyleKind, 0);

    // Each removal moves the next layer up to row 0, so three double-clicks on the same row empty
    // the list.
    for (int i = 0; i < 3; ++i) {
        c("IncludedListBox").userDoubleClickRow(0);
    }
    EXPECT_THAT(layers(), IsEmpty());
    EXPECT_EQ(c("NameTextBox").text(), "");
    EXPECT_THAT(c("NameComboBox").items(), IsEmpty());
    EXPECT_THAT(c("URLComboBox").items(), IsEmpty());
    for (const char* name :
         {"RemoveLayerButton", "CurrentStyleButton", "CustomStyleButton", "ChooseStyleButton"}) {
        EXPECT_FALSE(c(name).enabled()) << name;
    }
}

TEST_F(Page4, TheStyleDialogShowsOnlyTheLineRows) {
    add(1);
    c("CustomStyleButton").userClick();
    bool shown = false;
    desktop->setModalScript("StyleSelectorForm", [&](forms::Form& dialog) {
        shown = true;
        EXPECT_EQ(context.vars.StyleCaller, 4);
        EXPECT_FALSE(dialog["BorderColorTextBox"].visible());
        // For a line layer the dialog shows LineColor in the box that holds the fill colour on the
        // other pages.
        EXPECT_EQ(dialog["FillColorTextBox"].backColor(), Teal);
        // The width is shown as a whole number with a leading blank, so 0.4 reads " 0". The record
        // itself keeps the fraction.
        EXPECT_EQ(dialog["LineWidthTextBox"].text(), " 0");
        dialog.Hide();
    });
    c("ChooseStyleButton").userClick();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(context.vars.EventsEnabled);

    // Changes the record behind the page's back, so that Teal can only return from the stored
    // symbol. The width comes back as 0.4, not as the rounded 0 that the dialog showed.
    layers()[0].LineColor = Navy;
    c("CurrentStyleButton").userClick();
    EXPECT_EQ(layers()[0].LineColor, Teal);
    EXPECT_EQ(layers()[0].LineWidth, 0.4f);
}

}  // namespace
}  // namespace qv::test
