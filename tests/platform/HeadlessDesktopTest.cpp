/*
 * Checks the desktop that stands in for a real one in tests: answers to dialogs are queued
 * beforehand, calls are logged as events, and a question without an answer goes to a failure
 * handler. Modal forms are driven by scripts registered under the form's name. Modeless frames log
 * their life from creation to closing and show or hide the form they carry.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/HeadlessDesktop.h"
#include "tests/support/TestDesktop.h"

namespace qv::desktop {
namespace {

using Kind = RecordedEvent::Kind;

// Reduces the log to its kinds in order, so that one comparison covers both which calls were
// recorded and their sequence.
std::vector<Kind> kinds(const HeadlessDesktop& desktop) {
    std::vector<Kind> out;
    for (const auto& e : desktop.events()) {
        out.push_back(e.kind);
    }
    return out;
}

// A desktop whose failures are recorded, so that the test can look at them.
struct Recording {
    HeadlessDesktop desktop;
    std::vector<std::string> failures;
    Recording() {
        // The handler keeps a pointer to this object, so a Recording must stay where it was built
        // and not be copied or moved.
        desktop.setFailureHandler([this](const std::string& what) { failures.push_back(what); });
    }
};

TEST(HeadlessDesktop, AnswersQuestionsFromTheQueuesAndRecordsThem) {
    Recording r;
    auto& d = r.desktop;
    d.queueMessageAnswer(MessageResult::Yes);
    d.queueMessageAnswer(MessageResult::No);
    d.queueColor(Rgb{0x123456});
    // A queued nullopt is a real answer, the user cancelling. Unlike an empty queue it reports no
    // failure.
    d.queueColor(std::nullopt);
    d.queueOpenFile(std::string("/tmp/logo.gif"));
    EXPECT_TRUE(d.pendingAnswers());

    // A box with only an Ok button takes nothing from the queue: the Yes queued first is still
    // there for the next question.
    EXPECT_EQ(d.messageBox("Just so you know", MessageButtons::Ok, ""), MessageResult::Ok);
    EXPECT_EQ(d.messageBox("Overwrite?", MessageButtons::YesNo, "Quarvel Converter"),
              MessageResult::Yes);
    EXPECT_EQ(d.messageBox("Return?", MessageButtons::YesNo, "QuarvelConverter"),
              MessageResult::No);
    EXPECT_EQ(d.chooseColor(Rgb{1}), Rgb{0x123456});
    EXPECT_EQ(d.chooseColor(Rgb{2}), std::nullopt);
    EXPECT_EQ(d.openFile("Logo", "GIF (*.gif)|*.gif", "old.gif"), "/tmp/logo.gif");
    d.setStartProgramResult(false);
    // The program is reported as not started, yet the call is logged. Each argument stays one
    // string, so the spaces and the semicolon split nothing.
    EXPECT_FALSE(d.startProgram({"xdg-open", "a b; rm -rf x"}));

    EXPECT_FALSE(d.pendingAnswers());
    EXPECT_TRUE(r.failures.empty());
    EXPECT_EQ(kinds(d), (std::vector<Kind>{Kind::MessageBox, Kind::MessageBox, Kind::MessageBox,
                                           Kind::ChooseColor, Kind::ChooseColor, Kind::OpenFile,
                                           Kind::StartProgram}));
    // Filtering by kind keeps the order, so index 1 is the second box, the first one with a
    // question.
    const auto boxes = d.events(Kind::MessageBox);
    EXPECT_EQ(boxes[1].text, "Overwrite?");
    EXPECT_EQ(boxes[1].title, "Quarvel Converter");
    EXPECT_EQ(boxes[1].buttons, MessageButtons::YesNo);
    // For a file dialog the event's title field holds the filter, not the dialog's own title.
    EXPECT_EQ(d.events(Kind::OpenFile)[0].title, "GIF (*.gif)|*.gif");
    EXPECT_EQ(d.events(Kind::StartProgram)[0].arguments,
              (std::vector<std::string>{"xdg-open", "a b; rm -rf x"}));
}

TEST(HeadlessDesktop, AnUnansweredQuestionIsAFailureAndThenACancel) {
    Recording r;
    auto& d = r.desktop;
    // The recording handler returns instead of aborting, so the call goes on and yields the
    // cancelling answer: No here, nullopt below, and a hidden form for the modal case.
    EXPECT_EQ(d.messageBox("Overwrite?", MessageButtons::YesNo, "T"), MessageResult::No);
    EXPECT_EQ(d.chooseColor(Rgb{}), std::nullopt);
    EXPECT_EQ(d.openFile("Pick", "", ""), std::nullopt);
    auto form = std::make_shared<forms::Form>("StyleSelectorForm", "Style", 10, 10);
    d.showModal(*form);
    EXPECT_FALSE(form->visible());
    // One failure for each of the four calls, in call order. ASSERT stops here on a mismatch,
    // since the indexes below need all four.
    ASSERT_EQ(r.failures.size(), 4u);
    EXPECT_NE(r.failures[0].find("Overwrite?"), std::string::npos);
    EXPECT_NE(r.failures[3].find("StyleSelectorForm"), std::string::npos);
}

TEST(HeadlessDesktopDeathTest, DefaultFailureAborts) {
    HeadlessDesktop d;
    // The call runs in a child process, whose error output must match the pattern. The question
    // mark is escaped because it is a regex operator.
    EXPECT_DEATH(d.messageBox("Really?", MessageButtons::YesNo, ""), "Really\\?");
}

TEST(HeadlessDesktop, ModalScriptRunsWhileTheFormIsShown) {
    test::TestDesktop d;
    auto form = std::make_shared<forms::Form>("FolderDialogForm", "Select Folder", 10, 10);
    auto& ok = form->add("OKButton", forms::ControlKind::CommandButton, {});
    int clicks = 0;
    // The handler counts and leaves the form open, so the hiding checked later comes from
    // showModal itself.
    ok.onClick = [&] { ++clicks; };

    bool shownDuringScript = false;
    // The script runs inside showModal and stays registered afterwards, so whatever it captures by
    // reference must live until the last showing of this form.
    d.setModalScript("FolderDialogForm", [&](forms::Form& f) {
        shownDuringScript = f.visible();
        f["OKButton"].userClick();
    });
    d.showModal(*form);
    EXPECT_TRUE(shownDuringScript);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(form->visible());  // hidden after the script, as closing it would

    // A script that hides the form itself, and the script stays for the next opening.
    d.setModalScript("FolderDialogForm", [](forms::Form& f) { f.Hide(); });
    d.showModal(*form);
    d.showModal(*form);
    // One opening with the first script and two with the second.
    EXPECT_EQ(d.events(Kind::Modal).size(), 3u);
}

TEST(HeadlessDesktop, FramesRecordTheirLifeAndShowTheirForm) {
    test::TestDesktop d;
    auto form = std::make_shared<forms::Form>("ArcGisConverterStep3Form", "Step 3", 10, 10);
    {
        // Creating the frame leaves the form hidden until setVisible(true). The frame is found by
        // its form's name only while it lives: the end of this block destroys it, which logs
        // FrameClosed and ends the lookup.
        auto frame = d.createFrame(*form);
        frame->setCaption("Quarvel Converter, Step 3: Area Layers");
        EXPECT_EQ(d.frameOf("ArcGisConverterStep3Form"), frame.get());
        EXPECT_FALSE(form->visible());
        frame->setVisible(true);
        EXPECT_TRUE(form->visible());
        EXPECT_TRUE(frame->visible());
        frame->setVisible(false);
        EXPECT_EQ(&frame->form(), form.get());
        EXPECT_EQ(frame->caption(), "Quarvel Converter, Step 3: Area Layers");
    }
    EXPECT_EQ(d.frameOf("ArcGisConverterStep3Form"), nullptr);
    EXPECT_TRUE(d.openFrames().empty());
    EXPECT_EQ(kinds(d), (std::vector<Kind>{Kind::FrameCreated, Kind::FrameCaption, Kind::FrameShown,
                                           Kind::FrameHidden, Kind::FrameClosed}));
    for (const auto& e : d.events()) {
        EXPECT_EQ(e.form, "ArcGisConverterStep3Form");
    }
    EXPECT_EQ(d.events(Kind::FrameCaption)[0].text, "Quarvel Converter, Step 3: Area Layers");

    // Comes after the comparison of the whole log, as it adds an event. It also shows that a form
    // without an open frame can be refreshed.
    d.refresh(*form);
    EXPECT_EQ(d.events().back().kind, Kind::Refresh);
}

TEST(HeadlessDesktop, AFrameMayOutliveItsDesktop) {
    auto form = std::make_shared<forms::Form>("F", "F", 10, 10);
    // Declared outside the block so that the desktop is destroyed first. The form is declared
    // earlier still and outlives both.
    std::unique_ptr<ModelessFrame> frame;
    {
        HeadlessDesktop d;
        frame = d.createFrame(*form);
    }
    // There is nothing to compare: the test passes if neither this call nor the frame's
    // destruction crashes.
    frame->setCaption("late");
    frame.reset();  // must not touch the destroyed desktop
}

}  // namespace
}  // namespace qv::desktop
