// The layer groups of pages 3 and 4: the group list, New and Remove (moving the later groups
// up with all they hold), group names, showing a group, menu names and the key filters.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Inventory.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestDesktop.h"
#include "wizard/ArcGisConverterStep3Form.h"
#include "wizard/ArcGisConverterStep4Form.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs the same group tests on page 3 and page 4, with the test parameter deciding which form is
// prepared and which record, `AreaLayers` or `LineLayers`, is read back. A test acts on the
// controls through `c()` and then compares the lists on the page with the stored groups. Group 0
// is Foreground and an optional group's number is its index in `Groups`, so a row of the group
// list can be used directly as a record index. The handlers work while `EventsEnabled` is on,
// which the fixture sets once the page is prepared.
constexpr const char* ForegroundMessage =
    "Names of foreground layers are not retained and won't display in map menu.";

class LayerGroupsTest : public ::testing::TestWithParam<int> {
protected:
    // The map gets three polygon and three line layers, so either page offers at least the rows 0
    // to 2 that the tests pass to `addAvailable`.
    LayerGroupsTest()
        : desktop(makeTestDesktop()),
          context(desktop),
          map(std::make_shared<fake::Map>(fake::sr("GCS_WGS_1984"))) {
        for (const char* name : {"Parcels", "Lakes", "Zones"}) {
            map->addLayer(name).field("NAME").fill(Rgb{0x102030});
        }
        for (const char* name : {"Roads", "Rivers", "Rails"}) {
            map->addLayer(name, host::ShapePolyline).field("NAME").line(Rgb{0x405060}, 1);
        }
        // `StartWizard` is not called here, so the host application and the focus map are set by
        // hand, and this comes before the page is prepared.
        context.vars.HostApplication = fake::application(map);
        context.vars.FocusMap = map;
        if (area()) {
            PrepareStep3Page(context);
        } else {
            PrepareStep4Page(context);
        }
        context.vars.EventsEnabled = true;
    }

    bool area() const { return GetParam() == 3; }
    // Both forms are returned as their common base, so the tests reach controls by name without
    // knowing which page is under test.
    forms::Form& page() {
        if (area()) {
            return context.form<ArcGisConverterStep3Form>();
        }
        return context.form<ArcGisConverterStep4Form>();
    }
    forms::Control& c(const char* name) { return page()[name]; }

    // Group names and layer names of the page's record, group by group.
    std::vector<std::string> groupNames() const {
        std::vector<std::string> out;
        if (GetParam() == 3) {
            for (const auto& g : context.vars.AreaLayers.Groups)
                out.push_back(g.GroupName);
        } else {
            for (const auto& g : context.vars.LineLayers.Groups)
                out.push_back(g.GroupName);
        }
        return out;
    }
    // `at()` throws for a group that does not exist, which fails the test instead of reading past
    // the end.
    std::vector<std::string> layerNames(int group) const {
        std::vector<std::string> out;
        if (GetParam() == 3) {
            for (const auto& l : context.vars.AreaLayers.Groups.at(group).Layers)
                out.push_back(l.LayerName);
        } else {
            for (const auto& l : context.vars.LineLayers.Groups.at(group).Layers)
                out.push_back(l.LayerName);
        }
        return out;
    }
    // Reads the stored name, which can differ from the row in `IncludedListBox` until the group is
    // shown again.
    std::string menuName(int group, int layer) const {
        if (GetParam() == 3) {
            return context.vars.AreaLayers.Groups.at(group).Layers.at(layer).MenuName;
        }
        return context.vars.LineLayers.Groups.at(group).Layers.at(layer).MenuName;
    }
    // The page's n-th available layer added to the shown group.
    void addAvailable(int n) {
        c("AvailableListBox").userSelectRow(n);
        c("AddLayerButton").userClick();
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& e : desktop->events(desktop::RecordedEvent::Kind::MessageBox)) {
            out.push_back(e.text);
        }
        return out;
    }

    // Members are initialised in this order, and `context` is built from `desktop`, so `desktop`
    // has to stay first.
    std::shared_ptr<TestDesktop> desktop;
    ConverterContext context;
    std::shared_ptr<fake::Map> map;
};

TEST_P(LayerGroupsTest, NewGroupsAreNumberedAndNamedAfterTheirPosition) {
    EXPECT_THAT(c("GroupNumComboBox").items(), ElementsAre("Foreground"));
    EXPECT_EQ(c("GroupNumComboBox").listIndex(), 0);
    EXPECT_EQ(c("GroupNameTextBox").text(), "Foreground");
    EXPECT_FALSE(c("RemoveGroupButton").enabled());

    // Foreground gets a layer first; otherwise the empty included list checked after New would
    // prove nothing about the switch to the new group.
    addAvailable(0);
    c("NewGroupButton").userClick();
    EXPECT_EQ(c("GroupNumComboBox").text(), "1");
    EXPECT_EQ(c("GroupNameTextBox").text(), "Optional Group 1");
    EXPECT_THAT(c("IncludedListBox").items(), IsEmpty());
    EXPECT_TRUE(c("RemoveGroupButton").enabled());
    c("NewGroupButton").userClick();
    EXPECT_THAT(c("GroupNumComboBox").items(), ElementsAre("Foreground", "1", "2"));
    EXPECT_THAT(groupNames(), ElementsAre("Foreground", "Optional Group 1", "Optional Group 2"));
    EXPECT_THAT(layerNames(2), IsEmpty());
}

TEST_P(LayerGroupsTest, OnlyAnOptionalGroupsNameCanBeTyped) {
    // The result 0 means that the key filter let no character through.
    EXPECT_EQ(c("GroupNameTextBox").userType("X"), 0);
    EXPECT_THAT(groupNames(), ElementsAre("Foreground"));

    c("NewGroupButton").userClick();
    c("NewGroupButton").userClick();
    auto& name = c("GroupNameTextBox");
    // The newest group is the one shown, so the edits go to index 2: Backspace turns "Optional
    // Group 2" into "Optional Group " with its trailing blank.
    name.userKey(forms::KeyCode::Backspace);
    EXPECT_EQ(groupNames()[2], "Optional Group ");  // every change is stored at once
    name.userType("Water");
    EXPECT_EQ(groupNames()[2], "Optional Group Water");
    name.userSetText("");
    EXPECT_EQ(groupNames()[2], "");
    EXPECT_EQ(c("GroupNumComboBox").text(), "2");  // the entry is a position, not a name
}

// The groups get different numbers of layers, one in group 1 and two in group 2. After row 1 is
// removed, index 1 must hold the name "Optional Group 2" and two layers, while its entry in the
// list is renumbered to "1".
TEST_P(LayerGroupsTest, RemovingAMiddleGroupMovesTheLaterGroupsUpWithTheirLayers) {
    c("NewGroupButton").userClick();
    addAvailable(2);
    c("NewGroupButton").userClick();
    addAvailable(0);
    addAvailable(1);
    c("GroupNumComboBox").userSelectRow(1);
    c("RemoveGroupButton").userClick();

    EXPECT_THAT(c("GroupNumComboBox").items(), ElementsAre("Foreground", "1"));
    // Removal leaves no group selected, so the editors are empty until a row is chosen or a group
    // is added.
    EXPECT_EQ(c("GroupNumComboBox").listIndex(), -1);
    EXPECT_EQ(c("GroupNameTextBox").text(), "");
    EXPECT_THAT(c("IncludedListBox").items(), IsEmpty());
    EXPECT_TRUE(c("RemoveGroupButton").enabled());
    ASSERT_THAT(groupNames(), ElementsAre("Foreground", "Optional Group 2"));
    EXPECT_EQ(layerNames(1).size(), 2u);

    // Nothing selected: Remove does nothing; a new group shares a name but nothing else.
    c("RemoveGroupButton").userClick();
    EXPECT_EQ(groupNames().size(), 2u);
    // The default name comes from the position: with two groups left the new one gets index 2 and
    // so "Optional Group 2", which the moved group still carries. Group names are therefore not
    // unique and can't serve as keys.
    c("NewGroupButton").userClick();
    EXPECT_THAT(groupNames(), ElementsAre("Foreground", "Optional Group 2", "Optional Group 2"));
    // Showing the group with two layers first makes sure that the empty list afterwards belongs to
    // the new group and is not left over.
    c("GroupNumComboBox").userSelectRow(1);
    c("GroupNumComboBox").userSelectRow(2);
    EXPECT_THAT(c("IncludedListBox").items(), IsEmpty());
    EXPECT_THAT(layerNames(2), IsEmpty());
}

TEST_P(LayerGroupsTest, TheForegroundGroupIsNeverRemoved) {
    // Enabling the button by hand lets the click reach the handler, which must refuse Foreground
    // on its own and not rely on the disabled button.
    c("RemoveGroupButton").setEnabled(true);
    c("RemoveGroupButton").userClick();
    EXPECT_THAT(groupNames(), ElementsAre("Foreground"));

    c("NewGroupButton").userClick();
    c("RemoveGroupButton").userClick();
    EXPECT_THAT(groupNames(), ElementsAre("Foreground"));
    // Page 3 disables Remove when only Foreground is left; page 4 leaves it enabled, and a
    // click then finds no optional group.
    EXPECT_EQ(c("RemoveGroupButton").enabled(), !area());
    // A removal leaves nothing selected, so Foreground is selected here to test its protection and
    // not the case of no selection.
    c("GroupNumComboBox").userSelectRow(0);
    if (!area()) {
        c("RemoveGroupButton").userClick();
    }
    EXPECT_THAT(c("GroupNumComboBox").items(), ElementsAre("Foreground"));
    EXPECT_THAT(groupNames(), ElementsAre("Foreground"));
}

TEST_P(LayerGroupsTest, ShowingAGroupListsItsMenuNamesAndEmptiesTheEditors) {
    addAvailable(0);  // Foreground holds one layer, selected
    c("NewGroupButton").userClick();
    addAvailable(1);
    addAvailable(2);
    c("NameTextBox").userType("X");  // the selected row keeps its text until shown again
    // The record follows each keystroke while the list row lags behind, so the two are compared
    // separately.
    EXPECT_EQ(menuName(1, 1), page()["AvailableListBox"].list(2) + "X");
    EXPECT_EQ(c("IncludedListBox").list(1), page()["AvailableListBox"].list(2));
    // Moves the style option away from its default, so that finding `CurrentStyleButton` set later
    // proves a reset.
    c("CustomStyleButton").userClick();

    c("GroupNumComboBox").userSelectRow(0);
    EXPECT_THAT(c("IncludedListBox").items(), ElementsAre(page()["AvailableListBox"].list(0)));
    EXPECT_EQ(c("GroupNameTextBox").text(), "Foreground");
    EXPECT_EQ(c("NameTextBox").text(), "");
    EXPECT_THAT(c("NameComboBox").items(), IsEmpty());
    EXPECT_TRUE(c("CurrentStyleButton").value());
    EXPECT_EQ(c("IncludedListBox").listIndex(), -1);

    c("GroupNumComboBox").userSelectRow(1);
    EXPECT_THAT(c("IncludedListBox").items(),
                ElementsAre(menuName(1, 0), page()["AvailableListBox"].list(2) + "X"));
    EXPECT_EQ(c("GroupNameTextBox").text(), "Optional Group 1");
    // Emptying the name box while Foreground is shown must not count as an attempt to name a
    // Foreground layer, or each switch would raise the message.
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_P(LayerGroupsTest, ForegroundMenuNamesAreNotKeptAndSayWhy) {
    addAvailable(0);
    auto& name = c("NameTextBox");
    EXPECT_EQ(name.userType("ab"), 0);
    EXPECT_THAT(messages(), IsEmpty());

    // Text that bypasses the key filter (a paste) is told about once per change.
    name.userSetText("Pasted");
    name.userSetText("Pasted again");
    EXPECT_THAT(messages(), ElementsAre(ForegroundMessage, ForegroundMessage));
    // The stored menu name is still the layer's own name, so neither the typed nor the pasted text
    // reached the record.
    EXPECT_EQ(menuName(0, 0), page()["AvailableListBox"].list(0));
}

TEST_P(LayerGroupsTest, KeyFiltersDiscardEveryKeyWhileEventsAreOff) {
    c("NewGroupButton").userClick();
    addAvailable(0);
    // Editing and navigation keys are included because the filter has to stop them too, not just
    // printable characters.
    const int keys[] = {forms::KeyCode::A,      forms::KeyCode::Digit0, forms::KeyCode::Backspace,
                        forms::KeyCode::Delete, forms::KeyCode::Left,   forms::KeyCode::Enter};
    for (const char* box : {"GroupNameTextBox", "NameTextBox"}) {
        const std::string before = c(box).text();
        context.vars.EventsEnabled = false;
        for (int key : keys) {
            EXPECT_FALSE(c(box).userKey(key)) << box << " key " << key;
        }
        EXPECT_EQ(c(box).text(), before);
        context.vars.EventsEnabled = true;
        // The same box takes a key as soon as the flag is back on, which shows that the flag and
        // not the box's state blocked the others.
        EXPECT_TRUE(c(box).userKey(forms::KeyCode::A, 0, 'a')) << box;
    }
    // Exactly one "a" was added to each record, so none of the discarded keys left a trace.
    EXPECT_EQ(groupNames()[1], "Optional Group 1a");
    EXPECT_EQ(menuName(1, 0), page()["AvailableListBox"].list(0) + "a");
}

TEST_P(LayerGroupsTest, NoHandlerActsOnTheGroupsWhileEventsAreOff) {
    c("NewGroupButton").userClick();
    context.vars.EventsEnabled = false;
    // `setText` and `setListIndex` change the controls from code, past the key filters, so here
    // the change handlers themselves must respect the flag.
    c("GroupNameTextBox").setText("Changed");
    c("GroupNumComboBox").setListIndex(0);
    EXPECT_EQ(groupNames()[1], "Optional Group 1");
    EXPECT_EQ(c("GroupNameTextBox").text(), "Changed");  // not shown: the change did nothing
}

// The lambda turns the parameter into the suffix "Page3" or "Page4" of the test name. `area()`
// treats any value but 3 as page 4, so another page can't be covered just by adding its number
// here.
INSTANTIATE_TEST_SUITE_P(Pages, LayerGroupsTest, ::testing::Values(3, 4),
                         [](const auto& param) { return "Page" + std::to_string(param.param); });

}  // namespace
}  // namespace qv::test
