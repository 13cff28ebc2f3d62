// Page 6: its preparation, the copy into ProjectOptions, Finish and the logo dialog.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/ConvertionLogForm.h"
#include "core/Inventory.h"
#include "tests/wizard/LayoutCheck.h"
#include "tests/wizard/WizardFixture.h"
#include "wizard/FolderForm.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Brings the wizard to the point where page 6 can be tested alone. SetUp goes through page 1 and
// then prepares page 6 by a direct call, so no test has to click through pages 3 to 5. The tests
// start with pages 1, 2 and 6 loaded and page 6 on screen.
class Page6 : public WizardFixture {
protected:
    void SetUp() override {
        buildMap();
        StartWizard(context);
        p1("NextButton").userClick();  // page 2 is now loaded too
        PrepareStep6Page(context);
        // The page was not reached by a navigation click, so its frame is shown by hand. Without
        // it, the later check that Finish takes the frame away would prove nothing.
        page6().Frame().setVisible(true);
    }
    // Controls are found by their name at run time, so the compiler does not notice a renamed
    // control; the strings must match the form's spelling exactly.
    forms::Control& p6(const char* name) { return page6()[name]; }
    // A null result means the page is not loaded. The lookup itself does not load a page, so it
    // can also be used after a shutdown.
    bool loaded(int number) const { return loadedWizardPage(context, number) != nullptr; }
};

// Compares two preparations of the same page: the one SetUp ran and a second one after some
// choices have changed. What survives the second was filled once; what comes back is refilled on
// each entry.
TEST_F(Page6, PreparationFillsTheListsOnceAndTheLogoOnEveryEntry) {
    EXPECT_THAT(p6("AppearanceComboBox").items(),
                ElementsAre("Remains constant", "Reflects current variable"));
    EXPECT_EQ(p6("AppearanceComboBox").listIndex(), 0);
    EXPECT_EQ(p6("ColorPaletteComboBox").text(), "metallic");
    EXPECT_EQ(p6("ColorPaletteComboBox").listCount(), 6);
    // Extent layers need no field: Bare is offered here, Broken (no data) is not.
    EXPECT_THAT(p6("MapExtentComboBox").items(), ElementsAre("Districts", "Lakes", "Bare"));
    EXPECT_EQ(p6("MapExtentComboBox").text(), "Districts");
    EXPECT_EQ(p6("ObjectOpacityComboBox").text(), "0.2");
    // This is row 1 of the list, because row 0 is "Equal intervals". CopyRules therefore expects
    // ClassMethodIndex 1 for the untouched page.
    EXPECT_EQ(p6("MethodComboBox").text(), "Quantiles");
    EXPECT_EQ(p6("IntervalsComboBox").text(), "5");
    EXPECT_EQ(p6("LogoTextBox").text(), "-not specified-");
    EXPECT_TRUE(p6("LegendVisibleCheckBox").value());
    EXPECT_TRUE(p6("AnnotationVisibleCheckBox").value());

    // A second entry keeps the choices and refills only the emptied logo box.
    p6("MethodComboBox").userSelectRow(0);
    p6("LegendVisibleCheckBox").userClick();
    p6("LogoTextBox").setText("");
    PrepareStep6Page(context);
    EXPECT_EQ(p6("MethodComboBox").text(), "Equal intervals");
    EXPECT_FALSE(p6("LegendVisibleCheckBox").value());
    EXPECT_EQ(p6("LogoTextBox").text(), "-not specified-");
    // Still 3 entries: had the second preparation appended the layers again, the count would be 6.
    EXPECT_EQ(p6("MapExtentComboBox").listCount(), 3);
}

TEST_F(Page6, ExtentListPreselectsOnlyAChosenBaseLayer) {
    auto empty = std::make_shared<fake::Map>();
    empty->addLayer("Bare").classWithoutFields();
    // A second context has its own wizard pages, so the lists SetUp filled for the fixture's
    // context cannot influence the result. Only the desktop is shared.
    ConverterContext fresh(desktop);
    fresh.vars.HostApplication = fake::application(empty);
    StartWizard(fresh);  // no polygon layer: page 1 has no selection
    PrepareStep6Page(fresh);
    auto& extent = fresh.form<ArcGisConverterStep6Form>()["MapExtentComboBox"];
    EXPECT_THAT(extent.items(), ElementsAre("Bare"));
    // The list has one entry, yet no row is selected: a sole layer is not taken as the default
    // when page 1 has no choice to pass on.
    EXPECT_EQ(extent.listIndex(), -1);
}

// Calls copyProjectOptions directly instead of clicking Finish. The wizard stays open, so the copy
// can be repeated with different contents in the same test.
TEST_F(Page6, CopyRules) {
    struct Case {
        const char* logo;
        const char* logoFile;
    };
    // Only the exact placeholder becomes an empty file name; the capital N in the second row makes
    // it ordinary text that is copied as it is. Paths are cut after the last separator, for both
    // "/" and "\", and a bare name passes through.
    const std::vector<Case> logos = {
        {"-not specified-", ""},
        {"-Not specified-", "-Not specified-"},
        {"", ""},
        {"/home/me/pictures/logo.png", "logo.png"},
        {"C:\\pictures\\logo.gif", "logo.gif"},
        {"logo.jpg", "logo.jpg"},
    };
    for (const auto& c : logos) {
        SCOPED_TRACE(c.logo);
        p6("LogoTextBox").setText(c.logo);
        page6().copyProjectOptions();
        EXPECT_EQ(context.vars.ProjectOptions.LogoFile, c.logoFile);
    }

    // No separator is added by the copy, which is why the tests that run Finish put the trailing
    // "/" into the box themselves.
    p6("ProjectLocationTextBox").setText("typed/without/separator");
    p6("MapTitleTextBox").setText("Title");
    // A click flips the box. The annotation box starts checked and so ends as 0, while the speech
    // box ends as 1.
    p6("AnnotationVisibleCheckBox").userClick();
    p6("SpeechEnabledCheckBox").userClick();
    // Row 7 holds "9", so the check on IntervalCount shows that the text of the row is copied, not
    // its index.
    p6("IntervalsComboBox").userSelectRow(7);
    page6().copyProjectOptions();
    // This is a reference to the live options, so the checks after the second copy below read the
    // new values.
    const auto& o = context.vars.ProjectOptions;
    EXPECT_EQ(o.ProjectFolder, "typed/without/separator");  // unchanged
    EXPECT_EQ(o.MapTitle, "Title");
    EXPECT_EQ(o.Annotation, "Map created by...   Data sources...   Credits...");
    EXPECT_EQ(o.AppearanceIndex, 0);
    EXPECT_EQ(o.ColorPaletteIndex, 0);
    EXPECT_EQ(o.MapExtentLayer, "Districts");
    EXPECT_EQ(o.LegendVisible, 1);
    EXPECT_EQ(o.LabelsVisible, 0);
    EXPECT_EQ(o.AnnotationVisible, 0);
    EXPECT_EQ(o.SpeechEnabled, 1);
    EXPECT_EQ(o.ObjectOpacity, "0.2");
    EXPECT_EQ(o.ClassMethodIndex, 1);
    EXPECT_EQ(o.IntervalCount, "9");

    // Nothing selected gives -1.
    for (const char* list : {"AppearanceComboBox", "ColorPaletteComboBox", "MethodComboBox"}) {
        p6(list).setListIndex(-1);
    }
    page6().copyProjectOptions();
    EXPECT_EQ(o.AppearanceIndex, -1);
    EXPECT_EQ(o.ColorPaletteIndex, -1);
    EXPECT_EQ(o.ClassMethodIndex, -1);
}

TEST_F(Page6, FinishWithoutBaseLayerYesReturnsToPage1) {
    // Finish judges by the stored layer name, so clearing it here is enough to bring up the
    // question.
    context.vars.BaseLayer.LayerName.clear();
    // One group serves as a marker: answering Yes must keep it, while answering No must empty the
    // list.
    context.vars.BaseLayer.AttributeGroups.push_back({"G", {"POP"}});
    // A completed Finish sets this flag to true, so starting from false shows that the Yes path
    // leaves it alone.
    context.vars.EventsEnabled = false;
    p6("MapTitleTextBox").setText("Kept");
    // The answer has to be queued before the click, because the message box opens while the click
    // is being handled.
    desktop->queueMessageAnswer(desktop::MessageResult::Yes);
    p6("FinshButton").userClick();

    const auto boxes = desktop->events(desktop::RecordedEvent::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Base Layer was not selected. Do you want to correct this?");
    EXPECT_EQ(boxes[0].title, "QuarvelConverter");
    EXPECT_EQ(boxes[0].buttons, desktop::MessageButtons::YesNo);
    EXPECT_FALSE(page6().hasFrame());
    EXPECT_FALSE(page6().visible());
    EXPECT_TRUE(frameVisible("ArcGISConverterStep1Form"));
    // Going back only takes page 6 off the screen. The pages stay loaded, and so the typed title
    // is still there.
    for (int number : {1, 2, 6}) {
        EXPECT_TRUE(loaded(number)) << number;
    }
    EXPECT_EQ(p6("MapTitleTextBox").text(), "Kept");
    EXPECT_EQ(context.vars.BaseLayer.AttributeGroups.size(), 1u);
    EXPECT_FALSE(context.vars.EventsEnabled);
}

TEST_F(Page6, FinishWithoutBaseLayerNoShutsDown) {
    context.vars.BaseLayer.LayerName.clear();
    context.vars.BaseLayer.AttributeGroups.push_back({"G", {"POP"}});
    // The folder is a usable one, so the missing layers.xml is due to the answer No and not to a
    // bad path.
    p6("ProjectLocationTextBox").setText(folder + "/");
    desktop->queueMessageAnswer(desktop::MessageResult::No);
    p6("FinshButton").userClick();

    EXPECT_THAT(messages(), ElementsAre("Base Layer was not selected. Do you want to correct this?",
                                        "Converter will shutdown now"));
    for (int number = 1; number <= 6; ++number) {
        EXPECT_FALSE(loaded(number)) << number;
    }
    EXPECT_THAT(openFrames(), IsEmpty());
    EXPECT_EQ(context.loaded<ConvertionLogForm>(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder + "/layers.xml"));
    EXPECT_THAT(context.vars.BaseLayer.AttributeGroups, IsEmpty());
}

TEST_F(Page6, FinishWritesTheOpeningAndClosingLinesAroundTheExport) {
    p6("ProjectLocationTextBox").setText(folder + "/");
    context.vars.EventsEnabled = false;
    p6("FinshButton").userClick();

    EXPECT_TRUE(std::filesystem::exists(folder + "/layers.xml"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/a.xml"));
    for (int number = 1; number <= 6; ++number) {
        EXPECT_FALSE(loaded(number)) << number;
    }
    auto* log = context.loaded<ConvertionLogForm>();
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(frameVisible("ConvertionLogForm"));
    const auto lines = log->ListBox().items();
    // The fixed indexes below depend on this. With 9 lines, n - 6 is 3, so the indexes from both
    // ends stay in range.
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "ArcMAP to Quarvel XML Converter v.1.1");
    EXPECT_EQ(lines[1], "");
    EXPECT_THAT(lines[2], StartsWith("Conversion started "));
    // The expected prefix ends in a space, so a different last character means that something was
    // written after it.
    EXPECT_NE(lines[2].back(), ' ');
    EXPECT_THAT(lines[3], StartsWith("Writing layers.xml file ... completed."));
    const std::size_t n = lines.size();
    // The closing block is counted from the end, so the number of lines the export writes in
    // between does not matter.
    EXPECT_EQ(lines[n - 6], "");
    EXPECT_THAT(lines[n - 5], StartsWith("Conversion completed  "));
    EXPECT_NE(lines[n - 5].find_first_of("0123456789"), std::string::npos);
    EXPECT_EQ(lines[n - 5].substr(lines[n - 5].size() - 2), " .");
    EXPECT_EQ(lines[n - 4], "");
    EXPECT_EQ(lines[n - 3], "Copy program files from the copy_to_map folder,");
    EXPECT_EQ(lines[n - 2], "and load index.htm to see your map.");
    EXPECT_EQ(lines[n - 1], "See User's Manual for customization options.");
    EXPECT_TRUE(log->CloseButton().enabled());
    EXPECT_TRUE(context.vars.EventsEnabled);
    // The window was repainted with the opening lines before any writer ran.
    EXPECT_FALSE(desktop->events(desktop::RecordedEvent::Kind::Refresh).empty());
    // The test never calls copyProjectOptions here, so the folder can only have been copied by
    // Finish itself.
    EXPECT_EQ(context.vars.ProjectOptions.ProjectFolder, folder + "/");
}

TEST_F(Page6, FinishIntoAFolderThatCannotBeWrittenStillEnds) {
    // This subfolder is never created, so writing fails. The error becomes a log line, and the
    // closing lines and the enabled Close button must still follow.
    p6("ProjectLocationTextBox").setText(folder + "/missing/");
    p6("FinshButton").userClick();
    auto* log = context.loaded<ConvertionLogForm>();
    ASSERT_NE(log, nullptr);
    const auto lines = log->ListBox().items();
    EXPECT_THAT(lines, ::testing::Contains("Error writing layers.xml file!"));
    EXPECT_EQ(lines.back(), "See User's Manual for customization options.");
    EXPECT_TRUE(log->CloseButton().enabled());
}

TEST_F(Page6, LogoDialog) {
    // An empty optional plays the part of a cancelled dialog, which must leave the box as it was.
    desktop->queueOpenFile(std::nullopt);
    p6("LogoCommandButton").userClick();
    EXPECT_EQ(p6("LogoTextBox").text(), "-not specified-");

    desktop->queueOpenFile("/home/me/pictures/logo.png");
    p6("LogoCommandButton").userClick();
    // The box shows the bare file name, but the full path is remembered: the third opening below
    // receives it as its argument.
    EXPECT_EQ(p6("LogoTextBox").text(), "logo.png");

    desktop->queueOpenFile(std::nullopt);
    p6("LogoCommandButton").userClick();
    const auto opened = desktop->events(desktop::RecordedEvent::Kind::OpenFile);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].text, "Select image for Logo");
    EXPECT_EQ(opened[0].title,
              "JPEG Files (*.jpg)|*.jpg|GIF Images (*.gif)|*.gif|PNG Graphic (*.png)|*.png");
    EXPECT_THAT(opened[0].arguments, ElementsAre(""));
    EXPECT_THAT(opened[2].arguments, ElementsAre("/home/me/pictures/logo.png"));
    EXPECT_EQ(p6("LogoTextBox").text(), "logo.png");
}

TEST_F(Page6, LocationButtonPresetsTheFolderDialogOnlyFromAText) {
    std::filesystem::create_directory(folder + "/out");
    std::string shownPath;
    std::string shownText;
    // The script runs while the dialog is open. It reads both controls first and then clicks
    // Cancel, which ends the dialog and lets the click on LocationButton return.
    desktop->setModalScript("FolderDialogForm", [&](forms::Form& dialog) {
        shownPath = dialog["FolderBox"].path();
        shownText = dialog["FolderTextBox"].text();
        dialog["CancelButton"].userClick();
    });
    p6("ProjectLocationTextBox").setText(folder + "/out/");
    p6("LocationButton").userClick();
    // The folder list gets the path without its trailing "/", while the text box gets the text
    // exactly as typed.
    EXPECT_EQ(shownPath, folder + "/out");
    EXPECT_EQ(shownText, folder + "/out/");

    // An empty box presets nothing: the dialog opens as it was left.
    p6("ProjectLocationTextBox").setText("");
    p6("LocationButton").userClick();
    EXPECT_EQ(shownPath, folder + "/out");
    // Cancelling must not carry the path left in the dialog back into the emptied box.
    EXPECT_EQ(p6("ProjectLocationTextBox").text(), "");
}

TEST_F(Page6, LayoutIsTidyAndTheNavigationRowMatchesPage1) {
    EXPECT_THAT(layoutProblems(page6()), IsEmpty());
    // FinshButton takes the exact place of page 1's NextButton, and with equal form sizes the row
    // does not jump between pages.
    EXPECT_EQ(p6("FinshButton").rect(), p1("NextButton").rect());
    EXPECT_EQ(p6("CancelButton").rect(), p1("CancelButton").rect());
    EXPECT_EQ(p6("HelpButton").rect(), p1("HelpButton").rect());
    EXPECT_EQ(page6().width(), page1().width());
    EXPECT_EQ(page6().height(), page1().height());
}

}  // namespace
}  // namespace qv::test
