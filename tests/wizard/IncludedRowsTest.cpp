// The included-layer rows of pages 3 to 5: a row whose menu name was emptied still loads its
// record, only page 5 refuses to edit or remove it, and page 5 starts a new layer with an
// empty icon box.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Inventory.h"
#include "tests/wizard/WizardFixture.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;

class IncludedRows : public WizardFixture {
protected:
    void SetUp() override {
        buildMap();
        map->addLayer("Wells", host::ShapePoint)
            .field("ID")
            .field("KIND")
            .marker(Teal)
            .feature(fake::point(2, 2), {"W1", "bore"});
        // A layer of each kind with two fields, so that the name field can change.
        map->addLayer("Ponds").field("NAME").field("KIND").fill(Teal).feature(square(0, 0));
        map->addLayer("Paths", host::ShapePolyline)
            .field("NAME")
            .field("KIND")
            .line(Navy, 1)
            .feature(fake::polyline({{{0, 0}, {5, 5}}}));
        StartWizard(context);
        PrepareStep3Page(context);
        PrepareStep4Page(context);
        PrepareStep5Page(context);
    }
    void addLayer(int number, const std::string& name) {
        auto& available = on(number, "AvailableListBox");
        const auto& rows = available.items();
        const auto it = std::find(rows.begin(), rows.end(), name);
        ASSERT_NE(it, rows.end()) << name;
        available.userSelectRow(static_cast<int>(it - rows.begin()));
        on(number, "AddLayerButton").userClick();
    }
    // The layer added to a new group, its menu name emptied and the group shown again: the
    // group's one row shows an empty text. Returns the included list, no row selected.
    forms::Control& emptiedRow(int number, const std::string& layer) {
        on(number, "NewGroupButton").userClick();
        addLayer(number, layer);
        on(number, "NameTextBox").userSetText("");
        auto& groups = on(number, "GroupNumComboBox");
        groups.userSelectRow(0);
        groups.userSelectRow(1);
        auto& included = on(number, "IncludedListBox");
        EXPECT_THAT(included.items(), ElementsAre(""));
        return included;
    }
    // The page's records of group 1, as (name field, URL field) pairs.
    std::vector<std::pair<std::string, std::string>> groupOneFields(int number) const {
        const auto read = [](const auto& groups) {
            std::vector<std::pair<std::string, std::string>> fields;
            for (const auto& record : groups.Groups.at(1).Layers) {
                fields.emplace_back(record.NameField, record.UrlField);
            }
            return fields;
        };
        const ArcGISVariables& v = context.vars;
        return number == 3   ? read(v.AreaLayers)
               : number == 4 ? read(v.LineLayers)
                             : read(v.PointLayers);
    }
};

TEST_F(IncludedRows, ARowWithAnEmptiedMenuNameLoadsItsRecordOnEveryPage) {
    const std::pair<int, const char*> cases[] = {{3, "Lakes"}, {4, "Roads"}, {5, "Towns"}};
    for (const auto& [number, layer] : cases) {
        SCOPED_TRACE(number);
        auto& included = emptiedRow(number, layer);
        ASSERT_EQ(on(number, "NameComboBox").listCount(), 0);  // showing the group emptied it

        included.userSelectRow(0);
        EXPECT_GT(on(number, "NameComboBox").listCount(), 0);
        EXPECT_EQ(on(number, "NameComboBox").text(), "NAME");
        EXPECT_EQ(on(number, "URLComboBox").text(), "-not defined-");
        EXPECT_TRUE(context.vars.EventsEnabled);
    }
}

// Pages 3 and 4 edit and remove the selected row whatever it shows; page 5 acts only on a row
// whose text is not empty, and each of its handlers makes that test itself.
TEST_F(IncludedRows, OnlyPageFiveRefusesToEditOrRemoveARowWithAnEmptiedMenuName) {
    using Fields = std::vector<std::pair<std::string, std::string>>;
    const struct {
        int number;
        const char* layer;
        bool refused;
    } cases[] = {{3, "Ponds", false}, {4, "Paths", false}, {5, "Wells", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        emptiedRow(c.number, c.layer).userSelectRow(0);
        const Fields loaded = groupOneFields(c.number);
        ASSERT_EQ(loaded.size(), 1u);

        on(c.number, "NameComboBox").userSelectRow(1);  // KIND in place of the first field
        on(c.number, "URLComboBox").userSelectRow(1);   // the first field
        const Fields edited = c.refused ? loaded : Fields{{"KIND", "NAME"}};
        EXPECT_EQ(groupOneFields(c.number), edited);

        on(c.number, "RemoveLayerButton").userClick();
        EXPECT_EQ(groupOneFields(c.number), c.refused ? edited : Fields{});
        EXPECT_EQ(on(c.number, "IncludedListBox").listCount(), c.refused ? 1 : 0);
    }
}

TEST_F(IncludedRows, PageFiveStartsANewLayerWithAnEmptyIconThatCanBeChosenAgain) {
    addLayer(5, "Towns");
    on(5, "ImageStyleButton").userClick();
    desktop->queueOpenFile("/icons/pin.gif");
    on(5, "ImageCommandButton").userClick();
    // Refers to the container, not to a layer, so it still holds after the second layer is added.
    auto& points = context.vars.PointLayers.Groups[0].Layers;
    EXPECT_EQ(points[0].ImageFile, "pin.gif");

    addLayer(5, "Wells");
    EXPECT_EQ(on(5, "ImageFileTextBox").text(), "");  // not the previous layer's icon
    on(5, "ImageStyleButton").userClick();
    // The same file is chosen on purpose: the new layer must store it although the previous layer
    // already has it.
    desktop->queueOpenFile("/icons/pin.gif");
    on(5, "ImageCommandButton").userClick();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].ImageFile, "pin.gif");
    EXPECT_EQ(points[0].ImageFile, "pin.gif");
}

}  // namespace
}  // namespace qv::test
