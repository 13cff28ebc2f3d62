// Page 1: what its preparation offers, the base layer load, and every handler.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "core/Inventory.h"
#include "tests/wizard/LayoutCheck.h"
#include "tests/wizard/WizardFixture.h"
#include "wizard/StyleSelectorForm.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Exercises page 1 from the loading of a base layer to the Next button, mostly by acting on its
// controls and comparing them with `context.vars.BaseLayer`. `SetUp` builds the map and starts the
// wizard, which loads the first polygon layer, Districts, and leaves events on. Tests that need
// other layers build a second `ConverterContext` on the same desktop and start the wizard again.
// Attribute groups are kept in list order, so a row in `GroupNumComboBox` is also the index of its
// record. Selecting a base layer discards all groups, and one test uses that to reset the page
// between its cases.
class Page1 : public WizardFixture {
protected:
    void SetUp() override {
        // The map has to be complete before the wizard starts, because the page fills its layer
        // list while it is being prepared.
        buildMap();
        StartWizard(context);
    }
    void newGroup() { p1("NewGroupButton").userClick(); }
    // Selects the available rows (extended selection) and presses Add Field.
    void addFields(std::initializer_list<int> rows) {
        // The first row is clicked without Ctrl, which drops an earlier selection, and the
        // following rows are added with Ctrl. Without this, rows from a previous call would be
        // added again.
        bool first = true;
        for (int row : rows) {
            p1("AvailableListBox").userSelectRow(row, first ? 0 : forms::ShiftState::Ctrl);
            first = false;
        }
        p1("AddFieldButton").userClick();
    }
    std::vector<std::string> groupNames() const {
        std::vector<std::string> out;
        for (const auto& g : context.vars.BaseLayer.AttributeGroups) {
            out.push_back(g.GroupName);
        }
        return out;
    }
};

TEST_F(Page1, PreparationOffersPolygonLayersAndLoadsTheFirst) {
    EXPECT_TRUE(frameVisible("ArcGISConverterStep1Form"));
    EXPECT_EQ(desktop->frameOf("ArcGISConverterStep1Form")->caption(),
              "Quarvel Converter, Step 1: Base Thematic Layer");
    // Lines, points, rasters, groups, a layer without data and a class without fields are
    // left out.
    EXPECT_THAT(p1("BaseLayerComboBox").items(), ElementsAre("Districts", "Lakes"));
    EXPECT_EQ(p1("BaseLayerComboBox").text(), "Districts");
    EXPECT_EQ(p1("OpacityComboBox").listCount(), 11);
    EXPECT_EQ(p1("OpacityComboBox").text(), "0.7");

    const auto& base = context.vars.BaseLayer;
    EXPECT_EQ(base.LayerName, "Districts");
    EXPECT_EQ(base.Opacity, "0.7");
    // The record holds empty text for a missing URL field, although the box shows "-not defined-".
    EXPECT_EQ(base.UrlField, "");
    EXPECT_EQ(base.RegionCount, 3);
    EXPECT_EQ(base.FillColor, Red);
    EXPECT_EQ(base.BorderColor, Navy);
    EXPECT_FLOAT_EQ(base.LineWidth, 1.5f);
    // The symbol must be kept, since returning to the current style later takes the colours and
    // the width from it.
    ASSERT_TRUE(base.LayerSymbol);

    // Positions 0 and 1 (object id, shape) are never offered; only numeric fields are
    // available for groups.
    EXPECT_THAT(p1("NameComboBox").items(), ElementsAre("NAME", "POP", "AREA", "LINK", "DENSITY"));
    EXPECT_EQ(p1("NameComboBox").text(), "NAME");
    EXPECT_THAT(p1("URLComboBox").items(),
                ElementsAre("-not defined-", "NAME", "POP", "AREA", "LINK", "DENSITY"));
    EXPECT_EQ(p1("URLComboBox").listIndex(), 0);
    EXPECT_THAT(p1("AvailableListBox").items(), ElementsAre("POP", "AREA", "DENSITY"));
    // The first three buttons need a group and there is none yet; the last one needs the custom
    // style option, and the current style is selected.
    for (const char* button :
         {"AddFieldButton", "RemoveFieldButton", "RemoveGroupButton", "ChooseStyleButton"}) {
        EXPECT_FALSE(p1(button).enabled()) << button;
    }
    EXPECT_TRUE(p1("CurrentStyleButton").value());
    EXPECT_TRUE(context.vars.EventsEnabled);
}

// Each case has one layer in a map of its own, which the page loads at once as the first entry.
// "Thin" has just the two leading positions that are not offered, so its lists stay empty while
// its one feature is still counted. "Empty" offers N and V as names but only the numeric V for
// groups.
TEST_F(Page1, BaseLayerLoadEdgeCases) {
    struct Case {
        const char* what;
        std::function<void(fake::Map&)> build;
        std::vector<std::string> names;
        std::vector<std::string> available;
        std::int32_t regions;
    };
    const std::vector<Case> cases = {
        {"fewer than three fields: no name field, only -not defined- as URL",
         [](fake::Map& m) { m.addLayer("Thin").fill(Red).feature(square(0, 0)); },
         {},
         {},
         1},
        {"no field list at all",
         [](fake::Map& m) { m.addLayer("Blind").noFieldList(); },
         {},
         {},
         0},
        {"no features: nothing read, colours still there",
         [](fake::Map& m) { m.addLayer("Empty").field("N").field("V", fake::Numeric); },
         {"N", "V"},
         {"V"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new context keeps the cases independent of each other and of the page that `SetUp`
        // loaded.
        ConverterContext fresh(desktop);
        auto own = std::make_shared<fake::Map>();
        c.build(*own);
        fresh.vars.HostApplication = fake::application(own);
        StartWizard(fresh);
        auto& page = fresh.form<ArcGISConverterStep1Form>();
        EXPECT_EQ(page["NameComboBox"].items(), c.names);
        // With no names there is nothing to select, so the index must be -1 and not 0.
        EXPECT_EQ(page["NameComboBox"].listIndex(), c.names.empty() ? -1 : 0);
        EXPECT_EQ(page["AvailableListBox"].items(), c.available);
        EXPECT_EQ(fresh.vars.BaseLayer.RegionCount, c.regions);
        // Only the presence of a colour is checked: even a layer without fields or features must
        // leave both colours set for the later steps.
        EXPECT_TRUE(fresh.vars.BaseLayer.FillColor.has_value());
        EXPECT_TRUE(fresh.vars.BaseLayer.BorderColor.has_value());
        EXPECT_TRUE(fresh.vars.EventsEnabled);
    }
}

TEST_F(Page1, OutlineWidthBeyondSinglePrecisionIsHeldAsPages2To5HoldIt) {
    const struct {
        double width;
        float stored;
    } cases[] = {{1e300, FLT_MAX}, {-1e300, -FLT_MAX}, {std::nan(""), 0.f}, {0.4, 0.4f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ConverterContext fresh(desktop);
        auto own = std::make_shared<fake::Map>();
        own->addLayer("Wide").field("N").fill(Red, Navy, c.width).feature(square(0, 0));
        fresh.vars.HostApplication = fake::application(own);
        StartWizard(fresh);
        EXPECT_EQ(fresh.vars.BaseLayer.LineWidth, c.stored);
    }
}

TEST_F(Page1, ClassThatFailsMidwayKeepsWhatWasReadAndLeavesEventsOn) {
    // Set before Lakes is selected, so that reading its features fails after its fields have been
    // listed. That is why DEPTH is there while the region count is 0 instead of the 1 that a
    // complete load gives.
    map->failures().failOn("FeatureCursor.next", "Lakes", 0);
    p1("BaseLayerComboBox").userSelectRow(1);
    EXPECT_EQ(context.vars.BaseLayer.LayerName, "Lakes");
    EXPECT_THAT(p1("AvailableListBox").items(), ElementsAre("DEPTH"));
    EXPECT_EQ(context.vars.BaseLayer.RegionCount, 0);
    // If the failure left events off, the handlers that check the flag would ignore the user from
    // then on.
    EXPECT_TRUE(context.vars.EventsEnabled);
}

// Each row stands for its own layer: the second "Districts" brings its own fields and id.
TEST_F(Page1, DuplicateNamesAreBothListedAndEachRowIsItsOwnLayer) {
    // The layer is added after `SetUp` has filled its page, so a second context on the same host
    // application is needed to see it.
    const std::string secondId = map->addLayer("Districts").field("OTHER", fake::Numeric).id();
    ConverterContext fresh(desktop);
    fresh.vars.HostApplication = context.vars.HostApplication;
    StartWizard(fresh);
    auto& page = fresh.form<ArcGISConverterStep1Form>();
    EXPECT_THAT(page["BaseLayerComboBox"].items(), ElementsAre("Districts", "Lakes", "Districts"));
    page["BaseLayerComboBox"].userSelectRow(2);
    EXPECT_THAT(page["AvailableListBox"].items(), ElementsAre("OTHER"));
    EXPECT_EQ(fresh.vars.BaseLayer.LayerName, "Districts");
    // Both layers have the same name, so the id is what tells the records apart.
    EXPECT_EQ(fresh.vars.BaseLayer.LayerId, secondId);
    // Going back to row 0 must bring back the first layer's fields; a lookup by name could not
    // serve both rows.
    page["BaseLayerComboBox"].userSelectRow(0);
    EXPECT_THAT(page["AvailableListBox"].items(), ElementsAre("POP", "AREA", "DENSITY"));
    EXPECT_NE(fresh.vars.BaseLayer.LayerId, secondId);
}

TEST_F(Page1, FirstGroupIsNumberedWithASignBlank) {
    newGroup();
    EXPECT_THAT(p1("GroupNumComboBox").items(), ElementsAre(" 1"));
    EXPECT_EQ(p1("GroupNumComboBox").listIndex(), 0);
    // The number text is " 1" with its leading blank, and "NewGroup " ends in a blank as well,
    // hence the two blanks in the name.
    EXPECT_EQ(p1("GroupNameTextBox").text(), "NewGroup  1");
    EXPECT_THAT(groupNames(), ElementsAre("NewGroup  1"));
    EXPECT_TRUE(p1("RemoveGroupButton").enabled());
    EXPECT_TRUE(p1("AddFieldButton").enabled());
    EXPECT_FALSE(p1("RemoveFieldButton").enabled());
}

TEST_F(Page1, RemovingAGroupRenumbersAndShowsItsNeighbour) {
    struct Case {
        int removed;
        std::vector<std::string> left;  // stored names, in order
        int shown;                      // selected entry afterwards
    };
    // The group before the removed one is shown next, or the new first one when there is none
    // before: removing row 2 shows row 1, removing row 1 shows row 0, and removing row 0 shows row
    // 0 again.
    const std::vector<Case> cases = {
        {0, {"B", "C"}, 0},
        {1, {"A", "C"}, 0},
        {2, {"A", "B"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("removing group " + std::to_string(c.removed));
        // Selecting Lakes and then Districts again gives each case an empty group list and the
        // same three available fields.
        p1("BaseLayerComboBox").userSelectRow(1);  // a reload empties every group
        p1("BaseLayerComboBox").userSelectRow(0);
        const char* names[] = {"A", "B", "C"};
        for (int g = 0; g < 3; ++g) {
            newGroup();
            auto& box = p1("GroupNameTextBox");
            // The default name is cleared first, so that the typed letter is the whole name and
            // can be traced back to its row below.
            box.setText("");
            box.userType(names[g]);
            addFields({g});  // group g holds available row g
        }
        p1("GroupNumComboBox").userSelectRow(c.removed);
        p1("RemoveGroupButton").userClick();

        EXPECT_THAT(p1("GroupNumComboBox").items(), ElementsAre(" 1", " 2"));
        EXPECT_EQ(groupNames(), c.left);
        EXPECT_EQ(p1("GroupNumComboBox").listIndex(), c.shown);
        const auto& shown = context.vars.BaseLayer.AttributeGroups[c.shown];
        EXPECT_EQ(p1("GroupNameTextBox").text(), shown.GroupName);
        EXPECT_EQ(p1("IncludedListBox").items(), shown.FieldNames);
        // Each record kept its own field.
        for (const auto& g : context.vars.BaseLayer.AttributeGroups) {
            // The letter gives the row the group was built with: "C" is 2, so its field must be
            // DENSITY. This catches a removal that moves the names up but not the fields.
            const int original = g.GroupName[0] - 'A';
            EXPECT_THAT(g.FieldNames, ElementsAre(p1("AvailableListBox").list(original)));
        }
    }
}

TEST_F(Page1, RemovingTheOnlyGroupClearsThePageAndAddThenAsksForAGroup) {
    newGroup();
    addFields({0});
    p1("RemoveGroupButton").userClick();
    EXPECT_THAT(context.vars.BaseLayer.AttributeGroups, IsEmpty());
    EXPECT_EQ(p1("GroupNumComboBox").listIndex(), -1);
    EXPECT_EQ(p1("GroupNameTextBox").text(), "");
    EXPECT_THAT(p1("IncludedListBox").items(), IsEmpty());
    for (const char* button : {"AddFieldButton", "RemoveFieldButton", "RemoveGroupButton"}) {
        EXPECT_FALSE(p1(button).enabled()) << button;
    }
    // The double click runs the handler although its button is disabled.
    p1("AvailableListBox").userDoubleClickRow(1);
    EXPECT_THAT(messages(), ElementsAre("You need to add a new attribure group first."));
    // Remove with no group does nothing.
    p1("RemoveGroupButton").onClick();
    EXPECT_THAT(p1("GroupNumComboBox").items(), IsEmpty());
}

TEST_F(Page1, AddingFieldsSkipsDuplicatesAndFollowsListOrder) {
    newGroup();
    // The rows are clicked as 2, 0 but arrive as POP, DENSITY, because the handler goes through
    // the list from the top. The next call offers POP and AREA: POP is already there and skipped,
    // and AREA goes to the end, so the group is not sorted again.
    addFields({2, 0});
    EXPECT_THAT(p1("IncludedListBox").items(), ElementsAre("POP", "DENSITY"));
    addFields({0, 1});
    EXPECT_THAT(p1("IncludedListBox").items(), ElementsAre("POP", "DENSITY", "AREA"));
    EXPECT_TRUE(p1("RemoveFieldButton").enabled());
    p1("AvailableListBox").userDoubleClickRow(1);  // AREA again: nothing
    EXPECT_THAT(context.vars.BaseLayer.AttributeGroups[0].FieldNames,
                ElementsAre("POP", "DENSITY", "AREA"));

    // The same field may go into another group.
    newGroup();
    EXPECT_THAT(p1("IncludedListBox").items(), IsEmpty());
    p1("AvailableListBox").userDoubleClickRow(0);
    EXPECT_THAT(context.vars.BaseLayer.AttributeGroups[1].FieldNames, ElementsAre("POP"));

    // Switching groups shows each group's own fields.
    p1("GroupNumComboBox").userSelectRow(0);
    EXPECT_THAT(p1("IncludedListBox").items(), ElementsAre("POP", "DENSITY", "AREA"));
    EXPECT_EQ(p1("GroupNameTextBox").text(), "NewGroup  1");
}

TEST_F(Page1, AddFieldNeedsACurrentRowAndEvents) {
    newGroup();
    // A group exists but no row is current, which must do nothing and must not bring up the
    // message about a missing group.
    p1("AddFieldButton").userClick();  // no row clicked yet
    EXPECT_THAT(p1("IncludedListBox").items(), IsEmpty());
    p1("AvailableListBox").userSelectRow(0);
    // Now a row is selected, so the flag alone is what stops the handler.
    context.vars.EventsEnabled = false;
    p1("AddFieldButton").userClick();
    EXPECT_THAT(p1("IncludedListBox").items(), IsEmpty());
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(Page1, RemovingSelectedFieldsKeepsTheRest) {
    newGroup();
    addFields({0, 1, 2});
    auto& included = p1("IncludedListBox");
    included.userSelectRow(0);
    // Plain clicks on this list add to the selection, unlike the available list, where Ctrl is
    // needed. Rows 0 and 2 are chosen because removing the first shifts the second; a removal that
    // ignored the shift would not leave AREA.
    included.userSelectRow(2);
    p1("RemoveFieldButton").userClick();
    EXPECT_THAT(included.items(), ElementsAre("AREA"));
    EXPECT_THAT(context.vars.BaseLayer.AttributeGroups[0].FieldNames, ElementsAre("AREA"));
    EXPECT_TRUE(p1("RemoveFieldButton").enabled());
    // A double click removes the row just as the button does, and with the last field gone the
    // button must be disabled.
    included.userDoubleClickRow(0);
    EXPECT_THAT(context.vars.BaseLayer.AttributeGroups[0].FieldNames, IsEmpty());
    EXPECT_FALSE(p1("RemoveFieldButton").enabled());
    EXPECT_TRUE(context.vars.EventsEnabled);
}

TEST_F(Page1, GroupNameTyping) {
    auto& box = p1("GroupNameTextBox");
    EXPECT_EQ(box.userType("abc"), 0);  // no group: every key discarded
    EXPECT_EQ(box.text(), "");
    newGroup();
    // Backspace takes the "1" off "NewGroup  1", and the X then lands after the two remaining
    // blanks.
    box.userKey(forms::KeyCode::Backspace);
    box.userType("X");
    EXPECT_EQ(context.vars.BaseLayer.AttributeGroups[0].GroupName, "NewGroup  X");
    context.vars.EventsEnabled = false;
    EXPECT_EQ(box.userType("y"), 0);
    EXPECT_EQ(context.vars.BaseLayer.AttributeGroups[0].GroupName, "NewGroup  X");
}

TEST_F(Page1, AnotherBaseLayerDiscardsEveryGroup) {
    newGroup();
    // The group holds a field of Districts, which Lakes does not have, so keeping it would leave a
    // record that names a missing field.
    addFields({0});
    p1("BaseLayerComboBox").userSelectRow(1);
    EXPECT_THAT(context.vars.BaseLayer.AttributeGroups, IsEmpty());
    for (const char* list : {"GroupNumComboBox", "IncludedListBox"}) {
        EXPECT_THAT(p1(list).items(), IsEmpty()) << list;
    }
    EXPECT_EQ(p1("GroupNameTextBox").text(), "");
    EXPECT_THAT(p1("AvailableListBox").items(), ElementsAre("DEPTH"));
    EXPECT_EQ(context.vars.BaseLayer.LayerName, "Lakes");
    EXPECT_EQ(context.vars.BaseLayer.RegionCount, 1);
    // Without an outline the border takes the fill colour and width 0.
    EXPECT_EQ(context.vars.BaseLayer.BorderColor, Teal);
    EXPECT_FLOAT_EQ(context.vars.BaseLayer.LineWidth, 0.f);
}

TEST_F(Page1, UrlAndOpacityAreStoredEvenWithEventsOff) {
    context.vars.EventsEnabled = false;
    // Row 0 is "-not defined-", so the fields start at row 1 and row 4 is LINK.
    p1("URLComboBox").userSelectRow(4);
    EXPECT_EQ(context.vars.BaseLayer.UrlField, "LINK");
    p1("URLComboBox").userSelectRow(0);
    EXPECT_EQ(context.vars.BaseLayer.UrlField, "");
    p1("OpacityComboBox").userSelectRow(10);
    EXPECT_EQ(context.vars.BaseLayer.Opacity, "1");
}

TEST_F(Page1, StyleOptionsAndTheStyleDialog) {
    auto& base = context.vars.BaseLayer;
    // The button is disabled at this point, so the handler is called directly to show that it
    // checks the style option itself.
    p1("ChooseStyleButton").onClick();  // the current style option is selected: nothing
    EXPECT_TRUE(desktop->events(desktop::RecordedEvent::Kind::Modal).empty());

    p1("CustomStyleButton").userClick();
    EXPECT_TRUE(p1("ChooseStyleButton").enabled());
    EXPECT_EQ(base.FillColor, Red);  // colours stay

    // Written straight into the record: a value halfway between 2 and 3 shows how the dialog
    // rounds its preset.
    base.LineWidth = 2.5f;
    // The expectations inside the script count only if the dialog really opens, and this flag
    // proves that it did.
    bool presetChecked = false;
    desktop->setModalScript("StyleSelectorForm", [&](forms::Form& dialog) {
        // Events are off while the dialog is open, and `StyleCaller` holds 1, the number of the
        // page that opened it.
        EXPECT_FALSE(context.vars.EventsEnabled);
        EXPECT_EQ(context.vars.StyleCaller, 1);
        EXPECT_EQ(dialog["FillColorTextBox"].backColor(), Red);
        EXPECT_EQ(dialog["BorderColorTextBox"].backColor(), Navy);
        EXPECT_EQ(dialog["LineWidthTextBox"].text(), "2");  // half to even, no blank
        presetChecked = true;
        dialog.Hide();  // closed through its title bar
    });
    p1("ChooseStyleButton").userClick();
    EXPECT_TRUE(presetChecked);
    // The page turns events on again itself, so the wizard does not go dead.
    EXPECT_TRUE(context.vars.EventsEnabled);
    EXPECT_EQ(base.FillColor, Red);  // the close wrote nothing
    EXPECT_FLOAT_EQ(base.LineWidth, 2.5f);

    // A custom style chosen in the dialog and confirmed with OK.
    desktop->setModalScript("StyleSelectorForm", [&](forms::Form& dialog) {
        // Each colour is queued before its button is clicked, because the colour dialog takes its
        // answer from the queue during the click.
        desktop->queueColor(Teal);
        dialog["FillColorButton"].userClick();
        desktop->queueColor(Red);
        dialog["BorderColorButton"].userClick();
        dialog["LineWidthTextBox"].userType("7");
        dialog["OKButton"].userClick();
    });
    p1("ChooseStyleButton").userClick();
    EXPECT_EQ(base.FillColor, Teal);
    EXPECT_EQ(base.BorderColor, Red);
    // The record was still 2.5, so the box opened with "2" and the typed 7 was appended, which
    // makes 27.
    EXPECT_FLOAT_EQ(base.LineWidth, 27.f);  // "2" then "7"
    EXPECT_TRUE(context.vars.EventsEnabled);

    // Back to the current style: the stored symbol's colours and width return.
    p1("CurrentStyleButton").userClick();
    EXPECT_FALSE(p1("ChooseStyleButton").enabled());
    EXPECT_EQ(base.FillColor, Red);
    EXPECT_EQ(base.BorderColor, Navy);
    EXPECT_FLOAT_EQ(base.LineWidth, 1.5f);
}

TEST_F(Page1, NextStoresTheFourTextsAndKeepsPage1sWindow) {
    p1("NameComboBox").userSelectRow(3);
    p1("NextButton").userClick();
    const auto& base = context.vars.BaseLayer;
    EXPECT_EQ(base.LayerName, "Districts");
    EXPECT_EQ(base.NameField, "LINK");
    // Next copies the text of the box, so the empty text stored until now becomes "-not defined-".
    // Code that reads `UrlField` has to treat both as no URL field.
    EXPECT_EQ(base.UrlField, "-not defined-");  // stored as shown
    EXPECT_EQ(base.Opacity, "0.7");
    EXPECT_FALSE(page1().visible());
    // The page is hidden but keeps its frame.
    EXPECT_TRUE(page1().hasFrame());
    EXPECT_TRUE(frameVisible("ArcGisConverterStep2Form"));
}

TEST_F(Page1, LayoutIsTidy) {
    // Each problem comes back as a line of its own, so a failure names the controls concerned.
    EXPECT_THAT(layoutProblems(page1()), IsEmpty());
}

}  // namespace
}  // namespace qv::test
