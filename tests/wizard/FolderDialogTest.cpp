// The folder dialog: the folder text it writes back to page 6, the overwrite question,
// Cancel, the drive list's fallback and its memory between openings.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Inventory.h"
#include "tests/wizard/LayoutCheck.h"
#include "tests/wizard/WizardFixture.h"
#include "wizard/FolderForm.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gives each test a prepared page 6 and an existing out/sub under the test folder. Tests drive the
// dialog through open() and then look at the location box to see what was written back.
class FolderDialog : public WizardFixture {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder + "/out/sub");
        PrepareStep6Page(context);
    }
    FolderDialogForm& dialog() { return context.form<FolderDialogForm>(); }
    forms::Control& location() { return page6()["ProjectLocationTextBox"]; }
    // Opens the dialog from page 6 and runs `script` in it.
    void open(std::function<void(forms::Form&)> script) {
        // The script must be in place before the click, because the click runs the dialog. The
        // script has finished when open() returns, so results captured by reference can be checked
        // right after it.
        desktop->setModalScript("FolderDialogForm", std::move(script));
        page6()["LocationButton"].userClick();
    }
};

TEST(FolderText, EndsInExactlyOneSeparator) {
    // The root is already a separator, so blindly adding one would give "//"; "/tmp//" shows that
    // surplus separators are dropped.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/", "/"}, {"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}, {"/tmp//", "/tmp/"}};
    for (const auto& [path, text] : cases) {
        EXPECT_EQ(FolderDialogForm::folderText(path), text) << path;
    }
}

TEST_F(FolderDialog, OkWritesTheChosenFolderAndCloses) {
    location().setText(folder + "/out");
    // Starts as true so that the check after open() also fails if the script never runs or its
    // ASSERT_NE returns early.
    bool stillOpen = true;
    open([&](forms::Form& d) {
        EXPECT_EQ(d["FolderTextBox"].text(), folder + "/out");
        EXPECT_FALSE(d["FolderTextBox"].enabled());
        auto& folders = d["FolderBox"];
        const auto& rows = folders.items();
        // The rows hold full paths, so the search uses the whole path and its offset gives the row
        // to double-click.
        const auto sub = std::find(rows.begin(), rows.end(), folder + "/out/sub");
        ASSERT_NE(sub, rows.end());
        folders.userDoubleClickRow(static_cast<int>(sub - rows.begin()));
        EXPECT_EQ(d["FolderTextBox"].text(), folder + "/out/sub");
        d["OKButton"].userClick();
        stillOpen = d.visible();
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(location().text(), folder + "/out/sub/");
}

TEST_F(FolderDialog, TheRootKeepsItsSingleSeparator) {
    open([](forms::Form& d) {
        d["FolderBox"].setPath("/");
        d["OKButton"].userClick();
    });
    EXPECT_EQ(location().text(), "/");
}

TEST_F(FolderDialog, ExistingProjectFileAsksBeforeOverwriting) {
    writeFile(folder + "/out/layers.xml", "<project/>");
    // An XML file with another name in the accepted folder shows that only layers.xml raises the
    // question.
    writeFile(folder + "/out/sub/other.xml", "<ls/>");
    location().setText(folder + "/out/sub");
    // Only the accepted folder counts, not its subfolders or parents.
    open([](forms::Form& d) { d["OKButton"].userClick(); });
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(location().text(), folder + "/out/sub/");

    location().setText(folder + "/out");
    // The answer is queued before opening because the question comes up during the OK click inside
    // the script.
    desktop->queueMessageAnswer(desktop::MessageResult::No);
    bool openAfterNo = false;
    open([&](forms::Form& d) {
        d["OKButton"].userClick();
        openAfterNo = d.visible();
        // OK would have added a final separator, so the unchanged text proves that nothing was
        // written back after No.
        EXPECT_EQ(location().text(), folder + "/out");
        d["CancelButton"].userClick();  // Cancel after a No changes nothing either
    });
    EXPECT_TRUE(openAfterNo);
    EXPECT_EQ(location().text(), folder + "/out");

    desktop->queueMessageAnswer(desktop::MessageResult::Yes);
    open([](forms::Form& d) { d["OKButton"].userClick(); });
    EXPECT_EQ(location().text(), folder + "/out/");
    const auto boxes = desktop->events(desktop::RecordedEvent::Kind::MessageBox);
    // One box comes from the No run and one from the Yes run; the opening on out/sub added none.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "File LAYERS.XML already exists in this folder. Overwrite?");
    EXPECT_EQ(boxes[1].title, "Quarvel Converter");
    EXPECT_EQ(boxes[1].buttons, desktop::MessageButtons::YesNo);
}

// A link in place of layers.xml is no file of ours: nothing to overwrite, and Finish refuses
// it with its cause. A folder reached through a link holds a file like any other.
TEST_F(FolderDialog, ALinkForTheProjectFileAsksNothingButALinkedFolderDoes) {
    writeFile(folder + "/elsewhere.xml", "<theirs/>");
    std::filesystem::create_symlink(folder + "/elsewhere.xml", folder + "/out/layers.xml");
    location().setText(folder + "/out");
    open([](forms::Form& d) { d["OKButton"].userClick(); });
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(location().text(), folder + "/out/");

    writeFile(folder + "/out/sub/layers.xml", "<project/>");
    std::filesystem::create_directory_symlink(folder + "/out/sub", folder + "/web");
    location().setText(folder + "/web");
    desktop->queueMessageAnswer(desktop::MessageResult::Yes);
    open([](forms::Form& d) { d["OKButton"].userClick(); });
    EXPECT_THAT(messages(),
                ElementsAre("File LAYERS.XML already exists in this folder. Overwrite?"));
    EXPECT_EQ(location().text(), folder + "/web/");
}

TEST_F(FolderDialog, FirstOpeningWithAnEmptyLocationShowsNoFolderText) {
    // A start value other than the expected empty text tells an empty box from a script that never
    // ran.
    std::string shown = "unset";
    open([&](forms::Form& d) {
        shown = d["FolderTextBox"].text();
        d["CancelButton"].userClick();
    });
    EXPECT_EQ(shown, "");
    EXPECT_EQ(location().text(), "");
}

TEST_F(FolderDialog, KeepsItsFolderBetweenOpeningsAndIsNeverUnloaded) {
    location().setText(folder + "/out");
    open([](forms::Form& d) { d["CancelButton"].userClick(); });
    // With the location cleared, the path seen at the second opening can only come from the
    // dialog's own memory of the first, even though that one was cancelled.
    location().setText("");
    std::string shown;
    open([&](forms::Form& d) {
        shown = d["FolderBox"].path();
        d["CancelButton"].userClick();
    });
    EXPECT_EQ(shown, folder + "/out");
    EXPECT_EQ(location().text(), "");
    // Cancel on a page leaves the dialog loaded.
    page6()["CancelButton"].userClick();
    // loaded() can return null, so it shows whether the form still exists.
    EXPECT_NE(context.loaded<FolderDialogForm>(), nullptr);
}

TEST_F(FolderDialog, ADriveThatCannotBeReadFallsBackToTheRoot) {
    auto& drives = dialog()["DriveBox"];
    ASSERT_GT(drives.listCount(), 0);
    // The last row is pointed at a folder that is never created, and selecting it as a user would
    // sets off the failed drive change.
    const int row = drives.listCount() - 1;
    drives.setList(row, folder + "/not-mounted");
    drives.userSelectRow(row);
    EXPECT_THAT(messages(), ElementsAre("Drive is not available"));
    // After the single message, the drive list, folder list and text box must all agree on the
    // root, so that no part still shows the unreadable drive.
    EXPECT_EQ(drives.drive(), "/");
    EXPECT_EQ(dialog()["FolderBox"].path(), "/");
    EXPECT_EQ(dialog()["FolderTextBox"].text(), "/");
}

TEST_F(FolderDialog, LayoutIsTidy) {
    EXPECT_THAT(layoutProblems(dialog()), IsEmpty());
}

}  // namespace
}  // namespace qv::test
