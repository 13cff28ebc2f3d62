/*
 * Checks the desktop services that forms use under Qt: modeless frames, modal dialogs, message
 * boxes, starting programs and file filters. A frame is created for a form and owns its window
 * until it is released, while a modal call makes a window for its own duration. Calls that block
 * run an event loop of their own, so the tests queue the user's action with a zero timer before
 * they make the call. Windows are deleted through deferred events, which the tests flush
 * explicitly.
 */
#include "platform/qt/QtDesktop.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "platform/qt/QtDesktopFactory.h"
#include "tests/qt/QtTestSupport.h"

namespace qv::qtui {
namespace {

using forms::ControlKind;
using forms::Form;

// A dialog whose OK hides it and whose Close releases its own frame.
struct Dialog : Form {
    // With a desktop the form gets a modeless frame. Without one the frame stays null and the form
    // can be shown modally instead.
    explicit Dialog(QtDesktop* desktop = nullptr) : Form("Dialog", "Dialog caption", 240, 120) {
        auto& ok = add("OKButton", ControlKind::CommandButton, {150, 80, 80, 26});
        ok.setCaption("OK");
        ok.onClick = [this] { Hide(); };
        auto& close = add("CloseButton", ControlKind::CommandButton, {60, 80, 80, 26});
        close.setCaption("Close");
        // This destroys the frame while its own button's click is still being handled, so the
        // window cannot be deleted on the spot.
        close.onClick = [this] { frame.reset(); };
        add("NameTextBox", ControlKind::TextBox, {8, 8, 120, 21});
        if (desktop != nullptr) {
            frame = desktop->createFrame(*this);
        }
    }
    // The form owns the frame that shows it, so releasing the form releases the frame too.
    std::unique_ptr<desktop::ModelessFrame> frame;
};

class QtDesktopTest : public ::testing::Test {
protected:
    void SetUp() override { test::qtApp(); }
    void TearDown() override {
        // Deferred deletions of windows released in a test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QtDesktop desktop;
};

TEST_F(QtDesktopTest, FactoryGivesQtDesktopWhenAGuiApplicationRuns) {
    // The application made in SetUp is what lets the factory choose this implementation.
    EXPECT_NE(dynamic_cast<QtDesktop*>(makeDesktopIfGui().get()), nullptr);
}

TEST_F(QtDesktopTest, FrameShowsTheFormWithItsCaptionAtTheFormsSize) {
    auto form = std::make_shared<Dialog>(&desktop);
    form->frame->setCaption("Welcome to Quarvel Converter");
    EXPECT_EQ(desktop.windowOf(*form)->isVisible(), false);  // created, not yet shown

    form->frame->setVisible(true);
    FormWindow* window = desktop.windowOf(*form);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(form->visible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowTitle(), "Welcome to Quarvel Converter");
    EXPECT_EQ(window->objectName(), "Dialog");
    EXPECT_EQ(window->size(), QSize(240, 120));
    // Equal limits mean that the user cannot resize the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());

    // Hiding the form hides the window; the frame stays visible and shows it again.
    form->Hide();
    EXPECT_FALSE(window->isVisible());
    form->Show();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(QtDesktopTest, TitleBarCloseHidesTheFrameAndKeepsTheForm) {
    auto form = std::make_shared<Dialog>(&desktop);
    form->frame->setVisible(true);
    FormWindow* window = desktop.windowOf(*form);
    (*form)["NameTextBox"].setText("kept");
    window->close();
    EXPECT_FALSE(window->isVisible());
    // The close is recorded on the frame, so the following setVisible(true) is a real change and
    // shows the window again.
    EXPECT_FALSE(form->frame->visible());
    form->frame->setVisible(true);  // the next Frame call shows the same window again
    EXPECT_EQ(desktop.windowOf(*form), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->findChild<QLineEdit*>("NameTextBox")->text(), "kept");
}

TEST_F(QtDesktopTest, HandlerMayReleaseItsOwnFrame) {
    auto form = std::make_shared<Dialog>(&desktop);
    form->frame->setVisible(true);
    FormWindow* shown = desktop.windowOf(*form);
    ASSERT_NE(shown, nullptr);
    // A QPointer turns null when its object is deleted, which lets the test tell a hidden window
    // from a destroyed one.
    QPointer<FormWindow> window = shown;
    shown->findChild<QPushButton*>("CloseButton")->click();
    EXPECT_EQ(form->frame, nullptr);
    EXPECT_EQ(desktop.windowOf(*form), nullptr);
    ASSERT_FALSE(window.isNull());  // still inside its click when released
    EXPECT_FALSE(shown->isVisible());
    // The deletion takes place here, once the click handler has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(QtDesktopTest, ModalShowReturnsWhenTheFormIsHidden) {
    auto form = std::make_shared<Dialog>();
    bool wasModal = false;
    // The timer is set first because showModal does not return until the form is hidden. The
    // lambda runs inside that call, while the window exists, and its click on OK is what ends it.
    QTimer::singleShot(0, [&] {
        FormWindow* window = desktop.windowOf(*form);
        ASSERT_NE(window, nullptr);
        wasModal = window->isModal() && window->isVisible();
        EXPECT_EQ(window->windowTitle(), "Dialog caption");
        window->findChild<QPushButton*>("OKButton")->click();
    });
    desktop.showModal(*form);
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(form->visible());
    // The window lasted for the modal call alone; the form remains and can be shown again below.
    EXPECT_EQ(desktop.windowOf(*form), nullptr);

    // The title bar's close ends it too, hiding the form.
    QTimer::singleShot(0, [&] { desktop.windowOf(*form)->close(); });
    desktop.showModal(*form);
    EXPECT_FALSE(form->visible());
}

// Answers the next message box with the button of that role and records what it showed.
struct BoxAnswer {
    QString title, text;
    int buttons = 0;
};
// Call this before the message box opens, since the box blocks its caller. The record is captured
// by reference and must live until the box is answered; the button is captured by value, because
// this function has returned by then.
void answerNextBox(BoxAnswer& seen, QMessageBox::StandardButton answer) {
    QTimer::singleShot(0, [&seen, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.buttons = static_cast<int>(box->standardButtons());
        box->button(answer)->click();
    });
}

TEST_F(QtDesktopTest, MessageBoxesShowTextTitleAndButtons) {
    BoxAnswer seen;
    answerNextBox(seen, QMessageBox::Ok);
    // The message contains "\n\r", which has to appear as a single line break, and the empty title
    // is replaced by the default one.
    EXPECT_EQ(desktop.messageBox("Help file /x/qv0hlp.htm not found. \n\rHelp files must be in "
                                 "the converter's directory.",
                                 desktop::MessageButtons::Ok, ""),
              desktop::MessageResult::Ok);
    EXPECT_EQ(seen.title, desktop::DefaultMessageTitle);
    EXPECT_EQ(seen.text,
              "Help file /x/qv0hlp.htm not found. \nHelp files must be in the "
              "converter's directory.");
    EXPECT_EQ(seen.buttons, static_cast<int>(QMessageBox::Ok));

    answerNextBox(seen, QMessageBox::No);
    EXPECT_EQ(desktop.messageBox("Overwrite <layers.xml>?", desktop::MessageButtons::YesNo,
                                 "Quarvel Converter"),
              desktop::MessageResult::No);
    EXPECT_EQ(seen.title, "Quarvel Converter");
    EXPECT_EQ(seen.text, "Overwrite <layers.xml>?");
    EXPECT_EQ(seen.buttons, static_cast<int>(QMessageBox::Yes | QMessageBox::No));

    answerNextBox(seen, QMessageBox::Yes);
    EXPECT_EQ(desktop.messageBox("Go back?", desktop::MessageButtons::YesNo, "QuarvelConverter"),
              desktop::MessageResult::Yes);
}

TEST_F(QtDesktopTest, StartProgramPassesArgumentsWithoutAShell) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Through a shell this would also create "injected" in the working folder; as one
    // argument it is only the name of the file that touch creates.
    const QString name = dir.filePath("page; touch injected");
    EXPECT_TRUE(desktop.startProgram({"/usr/bin/touch", name.toStdString()}));
    // The call returns without waiting for the program to finish, so the file may appear later.
    // The loop waits for 100 times 20 ms at most, about two seconds, and ends as soon as the file
    // exists.
    for (int i = 0; i < 100 && !QFile::exists(name); ++i) {
        QThread::msleep(20);
    }
    EXPECT_TRUE(QFile::exists(name));
    EXPECT_FALSE(QFile::exists("injected"));
    // An empty command and a program that does not exist are both reported through the return
    // value.
    EXPECT_FALSE(desktop.startProgram({}));
    EXPECT_FALSE(desktop.startProgram({"/nonexistent/program"}));
}

// A frame released after the application ended (the library's own context ends at exit)
// neither crashes nor touches the window any more.
void releaseFrameAfterTheApplication() {
    auto form = std::make_shared<Form>("Late", "Late", 100, 60);
    // The desktop and the frame are declared outside the block, so both outlive the application
    // created inside it.
    QtDesktop desktop;
    std::unique_ptr<desktop::ModelessFrame> frame;
    {
        // QApplication keeps references to argc and argv, so these are declared before it and
        // remain valid until it is destroyed.
        int argc = 1;
        char name[] = "test_qt";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        frame = desktop.createFrame(*form);
        frame->setVisible(true);
    }
    frame.reset();
    // Leaves with the code that the test expects. std::exit does not destroy the local objects, so
    // the reset above is the release being tested.
    std::exit(0);
}

TEST(QtDesktopShutdownTest, FrameOutlivingTheApplicationIsReleasedQuietly) {
    // In this style the test binary is started again for the child, which does not inherit an
    // application object from the tests that ran before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child makes its own application
    EXPECT_EXIT(releaseFrameAfterTheApplication(), ::testing::ExitedWithCode(0), "");
}

// The original form alternates description and patterns, separated by bars. Patterns are split by
// spaces in Qt instead of semicolons, and filters by two semicolons. A description that already
// ends with its patterns does not get them twice, while "Icons" with *.png becomes "Icons
// (*.png)".
TEST(FileFilterTest, OriginalFilterBecomesQtFilter) {
    struct Case {
        const char* original;
        const char* qt;
    };
    const Case cases[] = {
        {"Images (*.gif)|*.gif", "Images (*.gif)"},
        {"Pictures (*.jpg;*.gif)|*.jpg;*.gif|All files (*.*)|*.*",
         "Pictures (*.jpg *.gif);;All files (*.*)"},
        {"Icons|*.png", "Icons (*.png)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toQtFileFilter(c.original).toStdString(), c.qt) << c.original;
    }
}

}  // namespace
}  // namespace qv::qtui
