// The included-layer rows of pages 3 to 5: a row whose menu name was emptied still loads its
// record, and page 5 starts a new layer with an empty icon box.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Inventory.h"
#include "tests/wizard/WizardFixture.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;

// Drives pages 3 to 5 through their controls and compares what they show with the records in
// `context.vars`. `SetUp` adds a point layer to the shared map before the wizard starts, then
// prepares the three pages directly, so a test can use each of them without walking through Next.
// `addLayer` is the common step: it finds a layer by name in a page's available list and adds it
// to the group shown there.
class IncludedRows : public WizardFixture {
protected:
    void SetUp() override {
        buildMap();
        map->addLayer("Wells", host::ShapePoint)
            .field("ID")
            .marker(Teal)
            .feature(fake::point(2, 2), {"W1"});
        StartWizard(context);
        PrepareStep3Page(context);
        PrepareStep4Page(context);
        PrepareStep5Page(context);
    }
    void addLayer(int number, const std::string& name) {
        auto& available = on(number, "AvailableListBox");
        const auto& rows = available.items();
        const auto it = std::find(rows.begin(), rows.end(), name);
        // A failed assertion here leaves the helper, not the calling test, but it keeps the end
        // iterator from becoming a row number.
        ASSERT_NE(it, rows.end()) << name;
        available.userSelectRow(static_cast<int>(it - rows.begin()));
        on(number, "AddLayerButton").userClick();
    }
};

TEST_F(IncludedRows, ARowWithAnEmptiedMenuNameLoadsItsRecordOnEveryPage) {
    const std::pair<int, const char*> cases[] = {{3, "Lakes"}, {4, "Roads"}, {5, "Towns"}};
    for (const auto& [number, layer] : cases) {
        SCOPED_TRACE(number);
        on(number, "NewGroupButton").userClick();
        addLayer(number, layer);
        on(number, "NameTextBox").userSetText("");
        auto& groups = on(number, "GroupNumComboBox");
        // Leaving the group and coming back refills the list from the stored menu names, so the
        // row really is empty text.
        groups.userSelectRow(0);
        groups.userSelectRow(1);
        auto& included = on(number, "IncludedListBox");
        ASSERT_THAT(included.items(), ElementsAre(""));
        ASSERT_EQ(on(number, "NameComboBox").listCount(), 0);  // showing the group emptied it

        included.userSelectRow(0);
        EXPECT_GT(on(number, "NameComboBox").listCount(), 0);
        EXPECT_EQ(on(number, "NameComboBox").text(), "NAME");
        EXPECT_EQ(on(number, "URLComboBox").text(), "-not defined-");
        EXPECT_TRUE(context.vars.EventsEnabled);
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
