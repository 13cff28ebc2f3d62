// Keys and text through the real windows of the wizard: letters of every layout reach the
// boxes that the filters let the user type into, the digit boxes keep refusing letters,
// and the style dialog's default button takes Enter.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "platform/qt/QtDesktop.h"
#include "tests/qt/QtTestSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/wizard/WizardFixture.h"
#include "wizard/AboutForm.h"
#include "wizard/ArcGisConverterStep2Form.h"
#include "wizard/ArcGisConverterStep3Form.h"
#include "wizard/StyleSelectorForm.h"
#include "wizard/WizardPage.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;

// Types text into a widget as a keyboard does, one key event per character: a letter's
// key is its upper-case form (Qt's key codes for Latin-1), Shift for an upper-case letter.
void typeKeys(QWidget* widget, const QString& text) {
    for (const uint ch : text.toUcs4()) {
        const QString typed = QString::fromUcs4(&ch, 1);
        const QString upper = typed.toUpper();
        const bool shifted = typed != typed.toLower();
        sendKey(widget, static_cast<int>(upper.toUcs4().at(0)),
                shifted ? Qt::ShiftModifier : Qt::NoModifier, typed);
    }
}

// Text that an input method commits (Chinese or Japanese input, a compose sequence).
void commitText(QWidget* widget, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

// Text pasted as the context menu's Paste does.
void pasteText(QLineEdit* edit, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    edit->paste();
}

class WizardKeys : public WizardFixture {
protected:
    WizardKeys() : qt(std::make_shared<qtui::QtDesktop>()) {
        qtApp();
        context.setDesktop(qt);
        buildMap();
    }
    QLineEdit* edit(const forms::Form& form, const char* name) const {
        qtui::FormWindow* window = qt->windowOf(form);
        EXPECT_NE(window, nullptr) << form.name();
        return window == nullptr ? nullptr : window->findChild<QLineEdit*>(name);
    }
    QLineEdit* edit(int page, const char* name) { return edit(wizardPage(context, page), name); }

    void startWizard() {
        continueFromWelcomeBox();
        on(1, "BaseLayerComboBox").userSelectRow(0);
    }
    // Page 3 with an optional group that holds Districts, its row selected.
    void optionalGroupOnPage3() {
        on(1, "NextButton").userClick();
        on(2, "NextButton").userClick();
        on(3, "NewGroupButton").userClick();
        auto& available = on(3, "AvailableListBox");
        for (int i = 0; i < available.listCount(); ++i) {
            if (available.list(i) == "Districts") {
                available.userSelectRow(i);
            }
        }
        on(3, "AddLayerButton").userClick();
        on(3, "IncludedListBox").userSelectRow(0);
    }

    std::shared_ptr<qtui::QtDesktop> qt;
};

struct Typed {
    const char* text;
    bool inputMethod;
};
const Typed Names[] = {
    {"Länder", false}, {"Øresund", false},       {"Ñandú", false},
    {"Straße", false}, {"Île-de-France", false}, {"東京", true},
};

TEST_F(WizardKeys, EveryLetterReachesTheBoxesThatTakeTyping) {
    startWizard();
    struct Box {
        int page;
        const char* name;
        std::function<std::string()> stored;  // where the box's change stores the text
    };
    auto& vars = context.vars;
    const Box page2Box{2, "ServiceCaptionTextBox",
                       [&] { return vars.Background.ImageServices.at(0).ServiceCaption; }};
    const Box page3Boxes[] = {
        {3, "GroupNameTextBox", [&] { return vars.AreaLayers.Groups.at(1).GroupName; }},
        {3, "NameTextBox", [&] { return vars.AreaLayers.Groups.at(1).Layers.at(0).MenuName; }},
    };
    const Box page6Box{6, "MapTitleTextBox", [&] { return on(6, "MapTitleTextBox").text(); }};

    const auto typeInto = [&](const Box& box) {
        for (const Typed& t : Names) {
            SCOPED_TRACE(std::string(box.name) + " " + t.text);
            on(box.page, box.name).setText("");
            QLineEdit* widget = edit(box.page, box.name);
            ASSERT_NE(widget, nullptr);
            int changes = 0;
            auto& control = on(box.page, box.name);
            auto handler = control.onChange;
            control.onChange = [&] {
                ++changes;
                if (handler) {
                    handler();
                }
            };
            if (t.inputMethod) {
                commitText(widget, QString::fromUtf8(t.text));
                EXPECT_EQ(changes, 1);  // the committed text arrives at once
            } else {
                typeKeys(widget, QString::fromUtf8(t.text));
            }
            control.onChange = handler;
            EXPECT_EQ(widget->text().toStdString(), t.text);
            EXPECT_EQ(control.text(), t.text);
            EXPECT_EQ(box.stored(), t.text);
            // The headless model types the same text to the same result.
            control.setText("");
            control.userType(t.text);
            EXPECT_EQ(box.stored(), t.text);
        }
    };

    on(1, "NextButton").userClick();
    on(2, "NewServiceButton").userClick();
    typeInto(page2Box);
    on(2, "BackButton").userClick();
    optionalGroupOnPage3();
    for (const Box& box : page3Boxes) {
        typeInto(box);
    }
    for (int p = 3; p < 6; ++p) {
        on(p, "NextButton").userClick();
    }
    typeInto(page6Box);
}

TEST_F(WizardKeys, BoxesThatDiscardEveryKeyDiscardTextWithoutKeysToo) {
    startWizard();
    optionalGroupOnPage3();
    on(3, "GroupNumComboBox").userSelectRow(0);  // Foreground: its names cannot be typed
    for (const char* name : {"GroupNameTextBox", "NameTextBox"}) {
        SCOPED_TRACE(name);
        QLineEdit* widget = edit(3, name);
        const std::string before = on(3, name).text();
        typeKeys(widget, "Länder");
        commitText(widget, "東京");
        pasteText(widget, "Straße");
        widget->selectAll();
        widget->del();  // the context menu's Delete: refused as the Delete key is
        EXPECT_EQ(widget->text().toStdString(), before);
        EXPECT_EQ(on(3, name).text(), before);
    }
    EXPECT_EQ(context.vars.AreaLayers.Groups.at(0).GroupName, "Foreground");
}

TEST_F(WizardKeys, DigitBoxesRefuseLettersOfEveryLayout) {
    startWizard();
    on(1, "NextButton").userClick();
    auto& style = context.form<StyleSelectorForm>();
    const std::function<QLineEdit*()> boxes[] = {
        [&] { return edit(2, "ProjectionTextBox"); },
        [&] { return edit(style, "LineWidthTextBox"); },
    };
    const std::function<forms::Control&()> controls[] = {
        [&]() -> forms::Control& { return on(2, "ProjectionTextBox"); },
        [&]() -> forms::Control& { return style["LineWidthTextBox"]; },
    };
    for (int b = 0; b < 2; ++b) {
        const auto check = [&] {
            QLineEdit* widget = boxes[b]();
            ASSERT_NE(widget, nullptr);
            controls[b]().setText("12");
            widget->setText("12");
            for (const char* refused : {"a", "ä", "é", "É"}) {
                typeKeys(widget, QString::fromUtf8(refused));
                commitText(widget, QString::fromUtf8(refused));
                EXPECT_EQ(widget->text(), "12") << refused;
                EXPECT_EQ(controls[b]().text(), "12") << refused;
            }
            typeKeys(widget, "3");
            // Text without keys: its digits pass, as they would typed.
            commitText(widget, QString::fromUtf8("4ä5"));
            pasteText(widget, QString::fromUtf8("é6"));
            EXPECT_EQ(controls[b]().text(), "123456");
            EXPECT_EQ(widget->text(), "123456");
            if (b == 1) {  // the width box takes six digits at most, however they come
                typeKeys(widget, "7");
                pasteText(widget, "8");
                EXPECT_EQ(widget->text(), "123456");
            }
        };
        if (b == 0) {
            check();
        } else {
            QTimer::singleShot(0, [&] {
                check();
                style["CancelButton"].userClick();
            });
            qt->showModal(style);
        }
    }
}

// The style dialog through its real window: the default button OK takes Enter before the
// width box's digit filter; no key is bound to Cancel, so Escape does nothing anywhere.
TEST_F(WizardKeys, EnterActsAsOkInTheStyleDialogAndEscapeDoesNothing) {
    enum class Result { Ok, Cancel, StaysOpen };
    struct Case {
        const char* focused;
        int key;
        const char* text;
        Result result;
    };
    const Case cases[] = {
        {"LineWidthTextBox", Qt::Key_Return, "\r", Result::Ok},
        {"LineWidthTextBox", Qt::Key_Enter, "\r", Result::Ok},
        {"LineWidthTextBox", Qt::Key_Escape, "\x1b", Result::StaysOpen},
        {"OKButton", Qt::Key_Return, "\r", Result::Ok},
        {"OKButton", Qt::Key_Escape, "\x1b", Result::StaysOpen},
        {"CancelButton", Qt::Key_Return, "\r", Result::Cancel},
        {"CancelButton", Qt::Key_Escape, "\x1b", Result::StaysOpen},
    };
    auto& vars = context.vars;
    auto& style = context.form<StyleSelectorForm>();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.focused) + " key " + std::to_string(c.key));
        vars.BaseLayer.LineWidth = 1;
        vars.StyleCaller = 1;
        vars.EventsEnabled = false;
        style["LineWidthTextBox"].setText("7");
        bool open = false;
        QTimer::singleShot(0, [&] {
            QWidget* target = qt->windowOf(style)->findChild<QWidget*>(c.focused);
            ASSERT_NE(target, nullptr);
            target->setFocus();
            sendKey(target, c.key, Qt::NoModifier, c.text);
            open = style.visible();
            if (open) {
                EXPECT_FALSE(vars.EventsEnabled);
                EXPECT_EQ(style["LineWidthTextBox"].text(), "7");
                style["CancelButton"].userClick();
            }
        });
        qt->showModal(style);
        EXPECT_EQ(open, c.result == Result::StaysOpen);
        EXPECT_FLOAT_EQ(vars.BaseLayer.LineWidth, c.result == Result::Ok ? 7.f : 1.f);
        EXPECT_TRUE(vars.EventsEnabled);
    }
}

// The welcome box has three plain buttons: neither Enter nor Escape presses one of them.
TEST_F(WizardKeys, TheWelcomeBoxBindsNoKeyToItsButtons) {
    auto& about = context.form<AboutForm>();
    about.Frame().setVisible(true);
    qtui::FormWindow* window = qt->windowOf(about);
    ASSERT_NE(window, nullptr);
    for (const char* button : {"ContinueButton", "CancelButton", "HelpButton"}) {
        sendKey(window->findChild<QPushButton*>(button), Qt::Key_Escape, Qt::NoModifier, "\x1b");
    }
    if (QWidget* focused = window->focusWidget()) {
        focused->clearFocus();
    }
    sendKey(window, Qt::Key_Return, Qt::NoModifier, "\r");
    sendKey(window, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_TRUE(about.Frame().visible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(loadedWizardPage(context, 1), nullptr);  // Continue was not pressed
}

// Typed names reach layers.xml: Latin-1 letters as their bytes, others as references.
TEST_F(WizardKeys, TypedNamesReachTheProjectFile) {
    std::filesystem::create_directory(folder + "/out");
    startWizard();
    optionalGroupOnPage3();
    on(3, "GroupNameTextBox").setText("");
    typeKeys(edit(3, "GroupNameTextBox"), QString::fromUtf8("Regions & <Länder>"));
    on(3, "NameTextBox").setText("");
    typeKeys(edit(3, "NameTextBox"), QString::fromUtf8("Øresund "));
    commitText(edit(3, "NameTextBox"), QString::fromUtf8("東京"));
    for (int p = 3; p < 6; ++p) {
        on(p, "NextButton").userClick();
    }
    on(6, "ProjectLocationTextBox").setText(folder + "/out/");
    on(6, "FinshButton").userClick();

    const std::string layers = fileBytes(folder + "/out/layers.xml");
    EXPECT_THAT(layers, HasSubstr("<name>\xD8resund &#26481;&#20140;</name>"));
    EXPECT_THAT(layers, HasSubstr("<g gt=\"region\"><name>Regions &amp; &lt;L\xE4nder&gt;</name>"));
}

}  // namespace
}  // namespace qv::test
