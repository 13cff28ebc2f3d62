// Page 3, area layers: adding a layer with its fields and current style, refusals, showing
// and editing the selected layer, removal in the middle and of the last layer, the style
// options and the style dialog.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Inventory.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestDesktop.h"
#include "wizard/ArcGisConverterStep3Form.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const Rgb Red = Rgb::fromComponents(200, 10, 10);
const Rgb Navy = Rgb::fromComponents(0, 0, 128);
const Rgb Teal = Rgb::fromComponents(0, 128, 128);
const Rgb Olive = Rgb::fromComponents(128, 128, 0);

// The ring ends on the point it starts from, (0, 0), so it is closed. What the tests need from it
// is a first feature for a layer to take its style from, not the shape itself.
fake::GeometryData square() {
    return fake::polygon({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}});
}

// GoogleTest builds a new fixture object for every test, so desktop, context and map start fresh
// each time. The tests drive the page through its controls and then read the records in
// context.vars.AreaLayers, which lets them check the editors and the stored data against each
// other.
class Page3 : public ::testing::Test {
protected:
    Page3()
        : desktop(makeTestDesktop()),
          context(desktop),
          map(std::make_shared<fake::Map>(fake::sr("GCS_WGS_1984"))) {
        // The order of these calls is the row order of the available list: Parcels is row 0 and
        // Lakes row 1, which the double-click test relies on. The arguments of fill are the fill
        // colour, the outline colour and the outline width; Lakes leaves out the last two. Empty
        // has a fill but no feature, and Land has a feature but no field.
        map->addLayer("Parcels")
            .field("NAME")
            .field("LINK")
            .field("OWNER")
            .fill(Red, Navy, 0.4)
            .feature(square(), {"P1", "p.htm", "Town"});
        map->addLayer("Lakes").field("DEPTH").fill(Teal).feature(square(), {"4"});
        map->addLayer("Empty").field("NAME").fill(Olive);
        map->addLayer("Land").fill(Olive).feature(square());  // no offered field
        context.vars.HostApplication = fake::application(map);
        context.vars.FocusMap = map;
        // The map must be complete and set as FocusMap before this call, because the tests pick
        // their layers from the available list without filling it themselves.
        PrepareStep3Page(context);
        // Switched on last, once the page is prepared. With the flag off the editors store nothing
        // and Remove does nothing, so nearly every step below depends on it.
        context.vars.EventsEnabled = true;
    }

    ArcGisConverterStep3Form& page() { return context.form<ArcGisConverterStep3Form>(); }
    forms::Control& c(const char* name) { return page()[name]; }
    // Selects the row by its text and then clicks Add. The name must be one the list offers:
    // without a match the selection stays as it was and the click still goes through, so a
    // misspelt name would act on the row selected before.
    void add(const std::string& name) {
        auto& available = c("AvailableListBox");
        for (int i = 0; i < available.listCount(); ++i) {
            if (available.list(i) == name) {
                available.userSelectRow(i);
            }
        }
        c("AddLayerButton").userClick();
    }
    // Returns the live vector, so a test can also write to a record behind the page's back. A
    // reference to a single record lasts only until the next add or removal, which may move the
    // elements; the tests index again after such a step. A group index that does not exist throws
    // from at().
    std::vector<AreaLayer>& layers(int group = 0) {
        return context.vars.AreaLayers.Groups.at(group).Layers;
    }
    // Lists the LayerName of the records, not the MenuName. The included list shows the menu
    // names, so the two can differ after a renaming.
    std::vector<std::string> layerNames(int group = 0) {
        std::vector<std::string> out;
        for (const auto& layer : layers(group))
            out.push_back(layer.LayerName);
        return out;
    }
    std::size_t messageCount() const {
        return desktop->events(desktop::RecordedEvent::Kind::MessageBox).size();
    }

    // The order of declaration matters: members are initialised in this order, and context is
    // built from desktop.
    std::shared_ptr<TestDesktop> desktop;
    ConverterContext context;
    std::shared_ptr<fake::Map> map;
};

TEST_F(Page3, AddingALayerFillsItsRecordAndTheEditors) {
    add("Parcels");
    ASSERT_EQ(layers().size(), 1u);
    const auto& layer = layers()[0];
    EXPECT_EQ(layer.LayerName, "Parcels");
    EXPECT_EQ(layer.MenuName, "Parcels");
    EXPECT_EQ(layer.NameField, "NAME");
    EXPECT_EQ(layer.UrlField, "");
    // Opacity is kept as the text of its combo box, not as a number, so it is compared with a
    // string.
    EXPECT_EQ(layer.Opacity, "0.2");
    EXPECT_EQ(layer.StyleKind, 0);
    EXPECT_EQ(layer.FillColor, Red);
    EXPECT_EQ(layer.BorderColor, Navy);
    // The map was given the double 0.4, while the record holds a float. The expected value needs
    // the f suffix, as 0.4f and 0.4 are not equal.
    EXPECT_EQ(layer.LineWidth, 0.4f);
    EXPECT_TRUE(layer.LayerSymbol);

    EXPECT_THAT(c("IncludedListBox").items(), ElementsAre("Parcels"));
    EXPECT_EQ(c("IncludedListBox").listIndex(), 0);
    EXPECT_EQ(c("NameTextBox").text(), "Parcels");
    EXPECT_THAT(c("NameComboBox").items(), ElementsAre("NAME", "LINK", "OWNER"));
    // The URL list has one row more than the name list. Its row 0 stands for no field and is
    // stored as an empty UrlField, so field n of the name list is row n + 1 here: LINK is row 1
    // there and row 2 here.
    EXPECT_THAT(c("URLComboBox").items(), ElementsAre("-not defined-", "NAME", "LINK", "OWNER"));
    EXPECT_EQ(c("URLComboBox").listIndex(), 0);
    EXPECT_TRUE(c("RemoveLayerButton").enabled());
    EXPECT_TRUE(c("CurrentStyleButton").enabled());
    EXPECT_TRUE(c("CustomStyleButton").enabled());
    EXPECT_TRUE(c("CurrentStyleButton").value());
    EXPECT_FALSE(c("ChooseStyleButton").enabled());
    EXPECT_TRUE(context.vars.EventsEnabled);
}

TEST_F(Page3, StylesOfLayersWithoutOutlineFieldsOrFeatures) {
    add("Lakes");
    add("Land");
    add("Empty");
    const auto& lakes = layers()[0];
    EXPECT_EQ(lakes.FillColor, Teal);
    EXPECT_EQ(lakes.BorderColor, Teal);  // no outline: the fill colour, width 0
    EXPECT_EQ(lakes.LineWidth, 0.0f);

    const auto& land = layers()[1];
    EXPECT_EQ(land.NameField, "");
    EXPECT_EQ(land.UrlField, "");

    // No feature, no symbol: a black style of its own.
    const auto& empty = layers()[2];
    // The map gave Empty an olive fill, yet the record turns out black. The style is therefore
    // reached through a feature of the layer, and a layer without one has no symbol to keep.
    EXPECT_FALSE(empty.LayerSymbol);
    EXPECT_EQ(empty.FillColor, Rgb{0});
    EXPECT_EQ(empty.BorderColor, Rgb{0});
    EXPECT_EQ(empty.LineWidth, 1.0f);
}

TEST_F(Page3, ALayerWithoutOfferedFieldsDoesNotInheritThePreviousLayersFields) {
    // Parcels goes first so that both combo boxes hold its three fields when Land is added.
    // Without it the lists would be empty anyway and the checks below would prove nothing.
    add("Parcels");
    add("Land");
    EXPECT_THAT(c("NameComboBox").items(), IsEmpty());
    EXPECT_THAT(c("URLComboBox").items(), ElementsAre("-not defined-"));
    EXPECT_EQ(layers()[1].NameField, "");
}

// A row is found again by its layer, renamed in the host or not; once the layer is gone the
// row offers no field rather than another layer's.
TEST_F(Page3, ShowingALayerRenamedOrGoneInTheHost) {
    add("Parcels");
    add("Lakes");
    // Layer indexes count from 0, so this is Lakes. The cast to a reference throws if the map
    // holds another type, rather than giving a null pointer.
    fake::Layer& lakes = dynamic_cast<fake::Layer&>(*map->layer(1));
    // The map now has two layers called Parcels. A search by name would stop at the first and
    // offer NAME, LINK and OWNER instead of DEPTH.
    lakes.rename("Parcels");
    // Row 1 is still selected from the add. Going through row 0 first makes the next selection a
    // real change, and it fills the editors with another layer's fields.
    c("IncludedListBox").userSelectRow(0);
    c("IncludedListBox").userSelectRow(1);
    EXPECT_THAT(c("NameComboBox").items(), ElementsAre("DEPTH"));

    map->removeLayer(1);
    c("IncludedListBox").userSelectRow(0);
    c("IncludedListBox").userSelectRow(1);
    EXPECT_THAT(c("NameComboBox").items(), IsEmpty());
    EXPECT_THAT(c("URLComboBox").items(), ElementsAre("-not defined-"));
    EXPECT_EQ(layers()[1].NameField, "DEPTH");  // the record keeps its choice
}

TEST_F(Page3, AddRefusesSilentlyWithoutSelectionOrForADuplicate) {
    c("AddLayerButton").userClick();  // no available row
    EXPECT_THAT(layerNames(), IsEmpty());

    add("Parcels");
    add("Parcels");
    EXPECT_THAT(layerNames(), ElementsAre("Parcels"));
    EXPECT_THAT(c("IncludedListBox").items(), ElementsAre("Parcels"));

    // Another group holds its own record of the same layer.
    c("NewGroupButton").userClick();
    add("Parcels");
    EXPECT_THAT(layerNames(1), ElementsAre("Parcels"));
    // The groups hold equal names but separate objects, so an edit in one group cannot reach the
    // other.
    EXPECT_NE(&layers(0)[0], &layers(1)[0]);

    // The menu name is no key: Parcels shown as "Land" is still refused, the layer Land not.
    c("NameTextBox").userSetText("Land");
    // Leaving the group and coming back builds the included list anew from the records, which
    // shows that the typed menu name was stored.
    c("GroupNumComboBox").userSelectRow(0);
    c("GroupNumComboBox").userSelectRow(1);
    EXPECT_THAT(c("IncludedListBox").items(), ElementsAre("Land"));
    add("Parcels");
    add("Land");
    EXPECT_THAT(layerNames(1), ElementsAre("Parcels", "Land"));

    // No group selected (after a removal): nothing, and no message.
    c("RemoveGroupButton").userClick();
    add("Lakes");
    EXPECT_EQ(messageCount(), 0u);
    EXPECT_THAT(layerNames(0), ElementsAre("Parcels"));
}

TEST_F(Page3, AddWithAnEmptyGroupListAsksForAGroup) {
    // Only the combo box is emptied; the group in the records stays, which is why layerNames() can
    // still read group 0 below. The message depends on the list having no entries, whereas a
    // filled list without a selection is refused silently.
    c("GroupNumComboBox").clear();
    add("Parcels");
    ASSERT_EQ(messageCount(), 1u);
    EXPECT_EQ(desktop->events(desktop::RecordedEvent::Kind::MessageBox)[0].text,
              "You need to add a new layer group first.");
    EXPECT_THAT(layerNames(), IsEmpty());
}

TEST_F(Page3, ShowingAndEditingTheSelectedLayer) {
    add("Parcels");
    add("Lakes");
    auto& included = c("IncludedListBox");
    included.userSelectRow(0);
    c("NameComboBox").userSelectRow(2);
    // Row 2 is OWNER in the name list but LINK here, because of the leading "-not defined-" row.
    c("URLComboBox").userSelectRow(2);
    c("OpacityComboBox").userSelectRow(5);
    EXPECT_EQ(layers()[0].NameField, "OWNER");
    EXPECT_EQ(layers()[0].UrlField, "LINK");
    EXPECT_EQ(layers()[0].Opacity, "0.5");
    EXPECT_EQ(layers()[1].Opacity, "0.2");  // only the selected record changes

    // A new layer takes the opacity shown at that moment.
    add("Land");
    EXPECT_EQ(layers()[2].Opacity, "0.5");

    included.userSelectRow(1);
    EXPECT_EQ(c("NameTextBox").text(), "Lakes");
    EXPECT_THAT(c("NameComboBox").items(), ElementsAre("DEPTH"));
    EXPECT_EQ(c("URLComboBox").text(), "-not defined-");
    EXPECT_EQ(c("OpacityComboBox").text(), "0.2");

    included.userSelectRow(0);
    EXPECT_EQ(c("NameComboBox").text(), "OWNER");
    EXPECT_EQ(c("URLComboBox").text(), "LINK");
    EXPECT_EQ(c("OpacityComboBox").text(), "0.5");
    c("URLComboBox").userSelectRow(0);
    EXPECT_EQ(layers()[0].UrlField, "");
    included.userSelectRow(1);
    included.userSelectRow(0);
    EXPECT_EQ(c("URLComboBox").listIndex(), 0);
    EXPECT_EQ(layers()[0].NameField, "OWNER");  // showing stores nothing

    // While events are off the editors store nothing.
    context.vars.EventsEnabled = false;
    // Row 9 differs from the row shown, so the control does change; only the flag keeps the record
    // at 0.5.
    c("OpacityComboBox").setListIndex(9);
    EXPECT_EQ(layers()[0].Opacity, "0.5");
}

TEST_F(Page3, RemovingTheMiddleLayerMovesTheLaterOnesUpWithTheirValues) {
    add("Parcels");
    add("Lakes");
    add("Land");
    auto& included = c("IncludedListBox");
    included.userSelectRow(2);
    // Land gets 0.7 while the others stay at 0.2. After the removal this value tells whether the
    // whole record moved up or just its name.
    c("OpacityComboBox").userSelectRow(7);
    included.userSelectRow(1);
    c("RemoveLayerButton").userClick();

    EXPECT_THAT(layerNames(), ElementsAre("Parcels", "Land"));
    EXPECT_THAT(included.items(), ElementsAre("Parcels", "Land"));
    EXPECT_EQ(layers()[1].Opacity, "0.7");
    EXPECT_EQ(layers()[1].FillColor, Olive);
    EXPECT_EQ(layers()[0].FillColor, Red);

    // A layer added afterwards starts afresh, and its style is its own.
    add("Lakes");
    ASSERT_EQ(layers().size(), 3u);
    EXPECT_EQ(layers()[2].FillColor, Teal);
    EXPECT_EQ(layers()[2].NameField, "DEPTH");
    // A new record takes the opacity on show when it is added, which depends on the steps before,
    // so the check compares with the box and not with a fixed value.
    EXPECT_EQ(layers()[2].Opacity, c("OpacityComboBox").text());
    c("CustomStyleButton").userClick();
    EXPECT_EQ(layers()[2].StyleKind, 1);
    // Written straight into the record. If records shared one style object, the colours of the
    // first two would change along with it.
    layers()[2].FillColor = Navy;
    EXPECT_EQ(layers()[0].FillColor, Red);
    EXPECT_EQ(layers()[1].FillColor, Olive);
    EXPECT_EQ(layers()[0].StyleKind, 0);
}

TEST_F(Page3, RemovingTheLastLayerEmptiesTheEditors) {
    add("Parcels");
    c("OpacityComboBox").userSelectRow(9);
    c("CustomStyleButton").userClick();
    EXPECT_TRUE(c("ChooseStyleButton").enabled());
    c("RemoveLayerButton").userClick();

    EXPECT_THAT(layerNames(), IsEmpty());
    EXPECT_EQ(c("NameTextBox").text(), "");
    EXPECT_THAT(c("NameComboBox").items(), IsEmpty());
    EXPECT_THAT(c("URLComboBox").items(), IsEmpty());
    // The opacity box is not emptied like the others but returns to its default, from the entry
    // chosen in row 9.
    EXPECT_EQ(c("OpacityComboBox").text(), "0.2");
    for (const char* name :
         {"RemoveLayerButton", "CurrentStyleButton", "CustomStyleButton", "ChooseStyleButton"}) {
        EXPECT_FALSE(c(name).enabled()) << name;
    }
    EXPECT_EQ(messageCount(), 0u);
    EXPECT_TRUE(context.vars.EventsEnabled);
}

TEST_F(Page3, DoubleClicksAddAndRemove) {
    c("AvailableListBox").userDoubleClickRow(1);
    c("AvailableListBox").userDoubleClickRow(0);
    EXPECT_THAT(layerNames(), ElementsAre("Lakes", "Parcels"));

    context.vars.EventsEnabled = false;
    c("IncludedListBox").userDoubleClickRow(0);
    EXPECT_EQ(layers().size(), 2u);  // Remove acts only while events are on
    context.vars.EventsEnabled = true;
    c("IncludedListBox").userDoubleClickRow(0);
    EXPECT_THAT(layerNames(), ElementsAre("Parcels"));
}

TEST_F(Page3, CurrentStyleRestoresTheStoredSymbolAndTheDialogOpensForCustomStyle) {
    add("Parcels");
    c("CustomStyleButton").userClick();
    EXPECT_EQ(layers()[0].StyleKind, 1);
    EXPECT_TRUE(c("ChooseStyleButton").enabled());

    // The script runs only if the dialog really opens. Without this flag the expectations inside
    // it could be skipped and the test would still pass.
    bool shown = false;
    desktop->setModalScript("StyleSelectorForm", [&](forms::Form& dialog) {
        shown = true;
        EXPECT_EQ(context.vars.StyleCaller, 3);
        EXPECT_FALSE(context.vars.EventsEnabled);
        EXPECT_EQ(dialog["FillColorTextBox"].backColor(), Red);
        // Hiding the dialog ends its modal run, so the click on ChooseStyleButton can return.
        dialog.Hide();
    });
    c("ChooseStyleButton").userClick();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(context.vars.EventsEnabled);

    // Makes the record differ from the symbol it keeps. Red can then come back only from
    // LayerSymbol, not from a colour left untouched.
    layers()[0].FillColor = Olive;
    c("CurrentStyleButton").userClick();
    EXPECT_EQ(layers()[0].StyleKind, 0);
    EXPECT_EQ(layers()[0].FillColor, Red);
    EXPECT_FALSE(c("ChooseStyleButton").enabled());

    // Showing the layer again sets the option from StyleKind.
    add("Lakes");
    c("CustomStyleButton").userClick();
    c("IncludedListBox").userSelectRow(0);
    EXPECT_TRUE(c("CurrentStyleButton").value());
    c("IncludedListBox").userSelectRow(1);
    EXPECT_TRUE(c("CustomStyleButton").value());
    EXPECT_TRUE(c("ChooseStyleButton").enabled());
}

}  // namespace
}  // namespace qv::test
