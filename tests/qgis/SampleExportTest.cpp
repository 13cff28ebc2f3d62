// The whole road on the sample map through the QGIS host: the welcome box, the six pages
// walked with user actions, Finish, and every written file compared with its golden file.
// QV_UPDATE_GOLDEN=1 writes the golden files afresh (check them by hand before keeping).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "core/ConverterContext.h"
#include "core/ConvertionLogForm.h"
#include "qgis/host/QgisHost.h"
#include "tests/qgis/QgisFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/XmlCheck.h"
#include "wizard/AboutForm.h"
#include "wizard/WizardPage.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

class SampleExport : public ::testing::Test {
protected:
    SampleExport() : desktop(test::makeTestDesktop()), context(desktop) {
        fs::create_directory(folder + "/out");
        context.vars.AppPath = folder;
        context.vars.HostApplication =
            host::QgisApplication::load(QV_SOURCE_DIR "/examples/sample/sample.qgs");
    }
    forms::Control& on(int page, const char* control) { return wizardPage(context, page)[control]; }
    // Selects the row showing `text` as a user would.
    void pick(int page, const char* control, const std::string& text) {
        forms::Control& list = on(page, control);
        const auto items = list.items();
        const auto it = std::find(items.begin(), items.end(), text);
        ASSERT_NE(it, items.end())
            << control << " has no " << text << " but " << ::testing::PrintToString(items);
        list.userSelectRow(static_cast<int>(it - items.begin()));
    }

    std::shared_ptr<test::TestDesktop> desktop;
    ConverterContext context;
    test::OutputFolder output{"qv-sample"};  // every XML file in it is parsed at the end
    std::string folder = output.path();
};

TEST_F(SampleExport, WalkingTheWizardWritesTheGoldenFiles) {
    auto& about = context.form<AboutForm>();
    about.Frame().setVisible(true);
    about["ContinueButton"].userClick();

    // Page 1: the districts with two attribute groups.
    pick(1, "BaseLayerComboBox", "Districts");
    pick(1, "NameComboBox", "NAME");
    pick(1, "URLComboBox", "URL");
    on(1, "NewGroupButton").userClick();
    pick(1, "AvailableListBox", "POP2000");
    on(1, "AvailableListBox").userSelectRow(1, forms::ShiftState::Ctrl);  // Population 2010
    on(1, "AddFieldButton").userClick();
    on(1, "NewGroupButton").userClick();
    on(1, "AvailableListBox").userDoubleClickRow(2);  // AREA
    on(1, "AvailableListBox").userDoubleClickRow(3);  // RATE
    ASSERT_EQ(context.vars.BaseLayer.AttributeGroups.size(), 2u);
    on(1, "NextButton").userClick();

    // Page 2: local images mode, the lakes as background polygons, the orthophoto as image.
    on(2, "LocalImagesButton").userClick();
    ASSERT_TRUE(context.vars.Background.UseLocalImages);
    pick(2, "AvailablePolygonLayersComboBox", "Lakes");
    on(2, "AddPolygonButton").userClick();
    on(2, "IncludedPolygonsListBox").userSelectRow(0);
    pick(2, "NameComboBox", "NAME");
    pick(2, "AvailableImageLayersComboBox", "Orthophoto");
    on(2, "AddImageButton").userClick();
    on(2, "NextButton").userClick();
    on(3, "NextButton").userClick();

    // Page 4: the rivers in the Foreground, the roads in an optional group.
    pick(4, "AvailableListBox", "Rivers");
    on(4, "AddLayerButton").userClick();
    on(4, "IncludedListBox").userSelectRow(0);
    pick(4, "NameComboBox", "NAME");
    on(4, "NewGroupButton").userClick();
    pick(4, "AvailableListBox", "Roads");
    on(4, "AddLayerButton").userClick();
    on(4, "IncludedListBox").userSelectRow(0);
    pick(4, "NameComboBox", "NAME");
    on(4, "NextButton").userClick();

    // Page 5: the towns in an optional group, with two additional fields.
    on(5, "NewGroupButton").userClick();
    pick(5, "AvailableListBox", "Towns");
    on(5, "AddLayerButton").userClick();
    on(5, "IncludedListBox").userSelectRow(0);
    pick(5, "NameComboBox", "NAME");
    pick(5, "URLComboBox", "URL");
    pick(5, "AddFieldsListBox", "POP");
    on(5, "AddFieldsListBox").userSelectRow(2, forms::ShiftState::Ctrl);  // TYPE
    on(5, "AddFieldsListBox").userMouseUp();
    ASSERT_EQ(context.vars.PointLayers.Groups.at(1).Layers.at(0).AddFields,
              (std::vector<std::string>{"POP", "TYPE"}));
    on(5, "NextButton").userClick();

    // Page 6: the output folder through the folder dialog, then Finish.
    desktop->setModalScript("FolderDialogForm", [&](forms::Form& dialog) {
        dialog["FolderBox"].setPath(folder + "/out");
        dialog["OKButton"].userClick();
    });
    on(6, "LocationButton").userClick();
    ASSERT_EQ(on(6, "ProjectLocationTextBox").text(), folder + "/out/");
    on(6, "FinshButton").userClick();

    for (const std::string& line : context.form<ConvertionLogForm>().ListBox().items()) {
        EXPECT_EQ(line.find("Error"), std::string::npos) << line;
    }

    const fs::path golden = fs::path(QV_GOLDEN_DIR) / "sample";
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(folder + "/out")) {
        written.insert(entry.path().filename().string());
    }
    if (const char* update = std::getenv("QV_UPDATE_GOLDEN"); update && *update == '1') {
        fs::remove_all(golden);
        fs::create_directories(golden);
        for (const std::string& name : written) {
            fs::copy_file(fs::path(folder) / "out" / name, golden / name);
        }
    }
    std::set<std::string> expected;
    for (const auto& entry : fs::directory_iterator(golden)) {
        expected.insert(entry.path().filename().string());
    }
    EXPECT_EQ(written, expected);
    for (const std::string& name : expected) {
        EXPECT_EQ(test::fileBytes(fs::path(folder) / "out" / name), test::fileBytes(golden / name))
            << name;
    }
}

}  // namespace
}  // namespace qv::testing
