// A walk through pages 3 and 4 with a Foreground layer and an optional group on each, then
// Finish: the "fr", "r", "fl" and "l" files and the groups of layers.xml come out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/FileBytes.h"
#include "tests/wizard/WizardFixture.h"
#include "wizard/ArcGisConverterStep3Form.h"
#include "wizard/ArcGisConverterStep4Form.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;

class LayerGroupsWalk : public WizardFixture {
protected:
    void SetUp() override {
        buildMap();
        map->addLayer("Rails", host::ShapePolyline)
            .field("NAME")
            .line(Red, 1)
            .feature(fake::polyline({{{0, 0}, {20, 5}}}), {"R1"});
    }
    void pick(int number, const char* list, const std::string& text) {
        auto& control = on(number, list);
        for (int i = 0; i < control.listCount(); ++i) {
            if (control.list(i) == text) {
                control.userSelectRow(i);
                return;
            }
        }
        FAIL() << text << " is not in " << list;
    }
    void addLayer(int number, const std::string& name) {
        pick(number, "AvailableListBox", name);
        on(number, "AddLayerButton").userClick();
    }
    std::string read(const std::string& file) const { return fileBytes(folder + "/out/" + file); }
};

TEST_F(LayerGroupsWalk, PagesThreeAndFourToTheirFilesAndGroups) {
    std::filesystem::create_directory(folder + "/out");
    continueFromWelcomeBox();
    on(1, "BaseLayerComboBox").userSelectRow(0);
    on(1, "NextButton").userClick();
    on(2, "NextButton").userClick();

    // Page 3: Lakes always shown, Districts in the optional group "Water & land".
    addLayer(3, "Lakes");
    on(3, "NewGroupButton").userClick();
    on(3, "GroupNameTextBox").userSetText("Water & land");
    addLayer(3, "Districts");
    on(3, "NameTextBox").userSetText("Regions");
    on(3, "NextButton").userClick();

    // Page 4: Roads always shown, Rails and Roads in an optional group.
    addLayer(4, "Roads");
    on(4, "NewGroupButton").userClick();
    addLayer(4, "Rails");
    addLayer(4, "Roads");
    on(4, "NextButton").userClick();
    on(5, "NextButton").userClick();

    on(6, "ProjectLocationTextBox").setText(folder + "/out/");
    on(6, "FinshButton").userClick();

    for (const char* file : {"fr0.xml", "r0.xml", "fl0.xml", "l0.xml", "l1.xml"}) {
        EXPECT_TRUE(std::filesystem::exists(folder + "/out/" + file)) << file;
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/out/r1.xml"));
    EXPECT_THAT(read("fr0.xml"), HasSubstr("Deep"));
    EXPECT_THAT(read("r0.xml"), HasSubstr("North"));
    EXPECT_THAT(read("l0.xml"), HasSubstr("R1"));

    const std::string layers = read("layers.xml");
    EXPECT_THAT(layers, HasSubstr("<name>Regions</name>"));
    EXPECT_THAT(layers,
                HasSubstr(R"(<g gt="line"><name>Optional Group 1</name><ids>0,1</ids></g>)"));
    EXPECT_THAT(layers,
                HasSubstr(R"(<g gt="region"><name>Water &amp; land</name><ids>0</ids></g>)"));
    EXPECT_TRUE(context.vars.AreaLayers.Groups.empty());  // the run's records are ended
}

}  // namespace
}  // namespace qv::test
