// Walks through the wizard as a user does: the welcome box's Continue, page 1's base layer
// and groups, Next through pages 2 to 5, the folder dialog, Finish; Back, Next and Cancel
// on every page; Help with and without its file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/ConvertionLogForm.h"
#include "tests/wizard/WizardFixture.h"
#include "wizard/AboutForm.h"
#include "wizard/ArcGisConverterStep2Form.h"
#include "wizard/ArcGisConverterStep3Form.h"
#include "wizard/FolderForm.h"
#include "wizard/StyleSelectorForm.h"

namespace qv::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fills the fake map before each test but opens no page: a test starts the run itself with
// continueFromWelcomeBox, and page 1 then finds the layers in place.
class WizardWalk : public WizardFixture {
protected:
    void SetUp() override { buildMap(); }

    WizardPage& page(int number) { return wizardPage(context, number); }
    // From page 1, Next until page `number` is shown.
    void nextTo(int number) {
        // Clicks Next on pages 1 to number - 1: nextTo(3) clicks on pages 1 and 2, and nextTo(1)
        // clicks nothing. It must start with page 1 shown, because the loop does not look at which
        // page is open.
        for (int p = 1; p < number; ++p) {
            on(p, "NextButton").userClick();
        }
    }
    // The page that is shown now (content and frame visible), 0 when none is.
    int shownPage() const {
        int shown = 0;
        for (int p = 1; p <= 6; ++p) {
            // Asks for loaded pages only, so that looking does not create a page, as wizardPage
            // does on a first visit.
            const WizardPage* loaded = loadedWizardPage(context, p);
            if (loaded && loaded->visible() && frameVisible(loaded->name())) {
                // Still 0 unless a lower page was already found visible, so a page change that
                // leaves the old page up fails here.
                EXPECT_EQ(shown, 0) << "two pages shown";
                shown = p;
            }
        }
        return shown;
    }
    // Leaves two groups with the second one selected: available rows 0 and 2 go into the first,
    // row 1 into the second. Row numbers refer to the field list of the layer chosen at that
    // moment.
    void buildTwoGroups() {
        auto& available = on(1, "AvailableListBox");
        on(1, "NewGroupButton").userClick();
        available.userSelectRow(0);
        // Ctrl adds row 2 to the selection; a plain click in an extended list would drop row 0.
        available.userSelectRow(2, forms::ShiftState::Ctrl);
        on(1, "AddFieldButton").userClick();
        on(1, "NewGroupButton").userClick();
        available.userDoubleClickRow(1);
    }
};

TEST_F(WizardWalk, FromTheWelcomeBoxToTheWrittenFiles) {
    std::filesystem::create_directory(folder + "/out");
    // The existing file makes the folder dialog ask its question, and its three bytes are what the
    // size check after Finish compares with.
    writeFile(folder + "/out/layers.xml", "old");

    continueFromWelcomeBox();
    EXPECT_EQ(shownPage(), 1);
    // Goes to the second layer and back, so the field lists have been loaded again for Districts
    // before fields are picked from them.
    on(1, "BaseLayerComboBox").userSelectRow(1);
    on(1, "BaseLayerComboBox").userSelectRow(0);
    on(1, "NameComboBox").userSelectRow(0);
    // Row 0 of this list stands for no field, so the fields start at row 1: NAME, POP, AREA, then
    // LINK at row 4. The name list has no such row, and its row 0 is NAME.
    on(1, "URLComboBox").userSelectRow(4);
    buildTwoGroups();
    nextTo(6);
    EXPECT_EQ(shownPage(), 6);

    // The folder dialog: the project file is there; No keeps the dialog open, Yes accepts.
    desktop->queueMessageAnswer(desktop::MessageResult::No);
    // Both answers and the script must be in place before LocationButton is clicked, since the
    // modal dialog runs inside that click. The answers are used in order: the first OK meets No,
    // the second meets Yes.
    desktop->queueMessageAnswer(desktop::MessageResult::Yes);
    desktop->setModalScript("FolderDialogForm", [&](forms::Form& dialog) {
        dialog["FolderBox"].setPath(folder + "/out");
        dialog["OKButton"].userClick();
        EXPECT_TRUE(dialog.visible());
        dialog["OKButton"].userClick();
    });
    on(6, "LocationButton").userClick();
    // The accepted folder comes back with a slash at its end, although the dialog was given none.
    EXPECT_EQ(on(6, "ProjectLocationTextBox").text(), folder + "/out/");

    on(6, "FinshButton").userClick();
    EXPECT_EQ(shownPage(), 0);
    for (const char* file : {"layers.xml", "a.xml", "b0.xml", "b1.xml"}) {
        EXPECT_TRUE(std::filesystem::exists(folder + "/out/" + file)) << file;
    }
    EXPECT_NE(std::filesystem::file_size(folder + "/out/layers.xml"), 3u);  // overwritten
    const auto lines = context.form<ConvertionLogForm>().ListBox().items();
    EXPECT_EQ(lines.front(), "ArcMAP to Quarvel XML Converter v.1.1");
    EXPECT_THAT(lines,
                Contains(::testing::StartsWith("Writing base thematic layer ... completed.")));
    EXPECT_THAT(
        lines,
        Contains(::testing::StartsWith("Writing base thematic layer attributes ... completed.")));
    EXPECT_EQ(lines.back(), "See User's Manual for customization options.");
    EXPECT_THAT(openFrames(), ElementsAre("ConvertionLogForm"));
    // Finish empties the groups, yet the field names chosen on page 1 are still there to be read.
    EXPECT_THAT(context.vars.BaseLayer.AttributeGroups, IsEmpty());
    EXPECT_EQ(context.vars.BaseLayer.NameField, "NAME");
    EXPECT_EQ(context.vars.BaseLayer.UrlField, "LINK");

    // A new start finds fresh pages.
    continueFromWelcomeBox();
    EXPECT_THAT(on(1, "GroupNumComboBox").items(), IsEmpty());
    EXPECT_EQ(loadedWizardPage(context, 2), nullptr);
}

TEST_F(WizardWalk, BackAndNextKeepEveryPagesListsAndSelections) {
    continueFromWelcomeBox();
    buildTwoGroups();
    on(1, "OpacityComboBox").userSelectRow(3);
    // Kept only to compare addresses later: page 1 is hidden by Next and must come back in the
    // same frame, not in a new one.
    const auto* page1Frame = desktop->frameOf("ArcGISConverterStep1Form");
    nextTo(3);
    auto& page2Polygons = on(2, "AvailablePolygonLayersComboBox");
    auto& page3Available = on(3, "AvailableListBox");
    ASSERT_GT(page3Available.listCount(), 1);
    page3Available.userSelectRow(1);
    // These are copies. The control references stay live through Back and Next, so comparing
    // without copies would compare a list with itself.
    const auto page2Items = page2Polygons.items();
    const int page2Row = page2Polygons.listIndex();
    const auto page3Items = page3Available.items();

    on(3, "BackButton").userClick();
    EXPECT_EQ(shownPage(), 2);
    // Back releases page 3's frame but keeps the page and its controls, which is why
    // page3Available may still be read after the second walk.
    EXPECT_FALSE(page(3).hasFrame());
    on(2, "BackButton").userClick();
    EXPECT_EQ(shownPage(), 1);
    EXPECT_EQ(desktop->frameOf("ArcGISConverterStep1Form"), page1Frame);  // the same window
    EXPECT_THAT(on(1, "GroupNumComboBox").items(), ElementsAre(" 1", " 2"));
    EXPECT_EQ(on(1, "GroupNumComboBox").listIndex(), 1);
    EXPECT_EQ(on(1, "OpacityComboBox").text(), "0.3");
    EXPECT_EQ(context.vars.BaseLayer.AttributeGroups.size(), 2u);

    nextTo(3);
    EXPECT_EQ(shownPage(), 3);
    EXPECT_EQ(page2Polygons.items(), page2Items);
    EXPECT_EQ(page2Polygons.listIndex(), page2Row);
    EXPECT_EQ(page3Available.items(), page3Items);
    EXPECT_TRUE(page3Available.selected(1));
    // Passing page 2 a second time must not add another area group to the one from the first pass.
    EXPECT_EQ(context.vars.AreaLayers.GroupCount(), 1);
}

TEST_F(WizardWalk, CancelOnAnyPageEndsTheRunAndANewStartIsAFirstVisit) {
    // All six rounds share one context, so each round also starts from whatever the Cancel before
    // it left behind.
    for (int p = 1; p <= 6; ++p) {
        SCOPED_TRACE("cancel on page " + std::to_string(p));
        continueFromWelcomeBox();
        buildTwoGroups();
        nextTo(p);
        ASSERT_EQ(shownPage(), p);
        // The style dialog is opened over the page so that Cancel has to hide it along with the
        // wizard.
        context.form<StyleSelectorForm>().Show();
        on(p, "CancelButton").userClick();

        EXPECT_FALSE(context.form<StyleSelectorForm>().visible());
        for (int q = 1; q <= 6; ++q) {
            EXPECT_EQ(loadedWizardPage(context, q), nullptr) << q;
        }
        EXPECT_THAT(openFrames(), IsEmpty());
        EXPECT_THAT(context.vars.BaseLayer.AttributeGroups, IsEmpty());
        EXPECT_EQ(context.vars.AreaLayers.GroupCount(), 0);
        // Events are not cleared between rounds, so this covers each round so far.
        EXPECT_THAT(messages(), IsEmpty());

        continueFromWelcomeBox();
        // Of the map's eight layers only these two are offered: the others are not polygon layers
        // or lack a usable feature class or fields.
        EXPECT_THAT(on(1, "BaseLayerComboBox").items(), ElementsAre("Districts", "Lakes"));
        EXPECT_THAT(on(1, "GroupNumComboBox").items(), IsEmpty());
        on(1, "CancelButton").userClick();
    }
}

TEST_F(WizardWalk, NextAndBackHideTheStyleDialog) {
    continueFromWelcomeBox();
    auto& style = context.form<StyleSelectorForm>();
    style.Show();
    on(1, "NextButton").userClick();
    EXPECT_FALSE(style.visible());
    EXPECT_NE(context.loaded<StyleSelectorForm>(), nullptr);  // hidden, not unloaded
    style.Show();
    on(2, "BackButton").userClick();
    EXPECT_FALSE(style.visible());
}

// Walks to page 6 first so that all six pages are loaded. The variable names the program that must
// appear as the first recorded argument.
class Help : public WizardWalk {
protected:
    void SetUp() override {
        WizardWalk::SetUp();
        ::setenv("QUARVEL_HELP_OPENER", "help-opener", 1);
        continueFromWelcomeBox();
        nextTo(6);
    }
    // The environment belongs to the whole process, so a value left here would reach later tests.
    void TearDown() override { ::unsetenv("QUARVEL_HELP_OPENER"); }
};

TEST_F(Help, StartsTheOpenerWithThePathAsOneArgument) {
    for (int p = 1; p <= 6; ++p) {
        const std::string path = folder + "/qv" + std::to_string(p) + "hlp.htm";
        writeFile(path);
        // Forgets the starts of earlier pages, so the count of two below belongs to this page's
        // two calls.
        desktop->clearEvents();
        page(p).HelpButton_Click();
        page(p).HelpButton_Click();
        const auto started = desktop->events(desktop::RecordedEvent::Kind::StartProgram);
        ASSERT_EQ(started.size(), 2u) << p;
        EXPECT_THAT(started[0].arguments, ElementsAre("help-opener", path));
        EXPECT_THAT(messages(), IsEmpty());
    }
}

TEST_F(Help, APathWithShellCharactersStaysOneArgument) {
    // A shell would split this path at the space and the semicolon and run the part in $( ), so
    // the test passes only if the path is handed over as one plain argument.
    context.vars.AppPath = folder + "/a b;$(touch x)";
    std::filesystem::create_directory(context.vars.AppPath);
    writeFile(context.vars.AppPath + "/qv6hlp.htm");
    on(6, "HelpButton").userClick();
    const auto started = desktop->events(desktop::RecordedEvent::Kind::StartProgram);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_THAT(started[0].arguments,
                ElementsAre("help-opener", context.vars.AppPath + "/qv6hlp.htm"));
}

TEST_F(Help, AMissingFileIsToldEveryTime) {
    for (int p = 1; p <= 6; ++p) {
        const std::string path = folder + "/qv" + std::to_string(p) + "hlp.htm";
        // Page 4 has its own wording, with a space where the other pages break the line.
        const std::string expected =
            p == 4 ? "Help file " + path +
                         " not found. Help files must be in the converter's directory."
                   : "Help file " + path +
                         " not found.\n\rHelp files must be in the converter's directory.";
        desktop->clearEvents();
        page(p).HelpButton_Click();
        page(p).HelpButton_Click();
        EXPECT_THAT(messages(), ElementsAre(expected, expected)) << p;
        EXPECT_EQ(desktop->events(desktop::RecordedEvent::Kind::MessageBox)[0].title, "");
        EXPECT_TRUE(desktop->events(desktop::RecordedEvent::Kind::StartProgram).empty());
    }
}

}  // namespace
}  // namespace qv::test
