#include "platform/qt/FormRenderer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/qt/QtKeys.h"
#include "tests/qt/QtTestSupport.h"

namespace qv::qtui {
namespace {

using forms::ControlKind;
using forms::Form;

// A small dialog with one control of each kind the pages use.
struct SampleForm : Form {
    SampleForm() : Form("SampleForm", "Sample", 400, 300) {
        add("TitleLabel", ControlKind::Label, {8, 8, 200, 18}).setCaption("Layers");
        auto& ok = add("OKButton", ControlKind::CommandButton, {300, 260, 80, 26});
        ok.setCaption("OK");
        ok.setToolTip("Accept the choice");
        // The default button is the one that Enter presses from another control, and the cancel
        // button below is the one that Escape presses.
        ok.setDefault(true);
        ok.onClick = [this] { ++okClicks; };
        auto& cancel = add("CancelButton", ControlKind::CommandButton, {210, 260, 80, 26});
        cancel.setCaption("Cancel");
        cancel.setCancel(true);
        cancel.onClick = [this] { ++cancelClicks; };
        add("StyleFrame", ControlKind::Frame, {8, 30, 180, 120}).setCaption("Style");
        // The fourth argument names the containing control, so this rectangle is measured from the
        // frame's corner and not from the form's.
        auto& current =
            add("CurrentOption", ControlKind::OptionButton, {8, 20, 150, 20}, "StyleFrame");
        current.setCaption("Current style");
        // The value is set before onClick is assigned. Setting a value from code runs the handler
        // too, so the other order would leave an entry in clicks before a test begins.
        current.setValue(true);
        current.onClick = [this] { clicks.push_back("CurrentOption"); };
        auto& custom =
            add("CustomOption", ControlKind::OptionButton, {8, 44, 150, 20}, "StyleFrame");
        custom.setCaption("Custom style");
        custom.onClick = [this] { clicks.push_back("CustomOption"); };
        auto& check = add("DefaultCheckBox", ControlKind::CheckBox, {8, 160, 150, 20});
        check.setCaption("Default");
        check.onClick = [this] { clicks.push_back("DefaultCheckBox"); };
        auto& name = add("NameTextBox", ControlKind::TextBox, {200, 8, 150, 21});
        name.onChange = [this] { ++nameChanges; };
        auto& list = add("LayerListBox", ControlKind::ListBox, {200, 40, 150, 100});
        for (const char* row : {"Rivers", "Roads", "Towns"}) {
            list.addItem(row);
        }
        list.onClick = [this] { clicks.push_back("LayerListBox"); };
        auto& fields = add("FieldListBox", ControlKind::ListBox, {200, 150, 150, 80});
        fields.setSelectionMode(forms::SelectionMode::Extended);
        for (const char* row : {"POP", "AREA", "GDP", "DENS"}) {
            fields.addItem(row);
        }
        auto& combo = add("OpacityComboBox", ControlKind::ComboBox, {8, 190, 80, 22});
        for (const char* row : {"0", "0.5", "1"}) {
            combo.addItem(row);
        }
        // As with the option above, the index is chosen before the handler exists, so the form
        // starts with an empty click record.
        combo.setListIndex(2);
        combo.onClick = [this] { clicks.push_back("OpacityComboBox"); };
        auto& pages = add("TabMultiPage", ControlKind::MultiPage, {8, 220, 180, 40});
        pages.addPage("Local");
        pages.addPage("Services");
        // The last argument is the page index, counted from zero, so the label goes on "Services".
        add("ServiceLabel", ControlKind::Label, {4, 4, 100, 18}, "TabMultiPage", 1)
            .setCaption("Service");
        auto& bar = add("ProgressBar1", ControlKind::ProgressBar, {100, 190, 90, 16});
        bar.setMinimum(1);
        bar.setMaximum(5);
        // 3 lies halfway between 1 and 5, which the test of the bar's initial value relies on.
        bar.setProgress(3);
        auto& swatch = add("FillColorTextBox", ControlKind::TextBox, {360, 8, 30, 21});
        swatch.setEnabled(false);
        swatch.setBackColor(Rgb::fromComponents(255, 0, 0));
    }
    int okClicks = 0;
    int cancelClicks = 0;
    int nameChanges = 0;
    // Names in the order in which the handlers ran, shared by several controls, so one comparison
    // shows missing, repeated and misplaced events.
    std::vector<std::string> clicks;
};

class FormRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before any QWidget is constructed.
        test::qtApp();
        form = std::make_shared<SampleForm>();
        root = std::make_unique<QWidget>();
        renderer = new FormRenderer(*form, root.get());
    }
    // Finds a widget by type and by object name, which the renderer sets to the control's name.
    // The search also covers nested widgets, such as options inside their frame.
    template <class W>
    W* widget(const char* name) {
        auto* found = root->findChild<W*>(QString::fromLatin1(name));
        // The fatal ASSERT macros need a function that returns void, so a failed lookup is
        // recorded here and the caller receives null.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The form is declared before the root widget and is therefore destroyed after it, so it
    // outlives the widgets built from it.
    std::shared_ptr<SampleForm> form;
    std::unique_ptr<QWidget> root;
    FormRenderer* renderer = nullptr;
};

TEST_F(FormRendererTest, ShowsEveryControlWithItsDesignTimeState) {
    EXPECT_EQ(root->objectName(), "SampleForm");
    EXPECT_EQ(root->size(), QSize(400, 300));
    EXPECT_EQ(widget<QLabel>("TitleLabel")->text(), "Layers");
    auto* ok = widget<QPushButton>("OKButton");
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(ok->toolTip(), "Accept the choice");
    // Form units map one to one to pixels.
    EXPECT_EQ(ok->geometry(), QRect(300, 260, 80, 26));

    // Options sit in their frame, at positions relative to it.
    auto* frame = widget<QGroupBox>("StyleFrame");
    EXPECT_EQ(frame->title(), "Style");
    auto* current = widget<QRadioButton>("CurrentOption");
    EXPECT_EQ(current->parentWidget(), frame);
    EXPECT_EQ(current->geometry(), QRect(8, 20, 150, 20));
    EXPECT_TRUE(current->isChecked());
    EXPECT_FALSE(widget<QRadioButton>("CustomOption")->isChecked());

    auto* list = widget<QListWidget>("LayerListBox");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), "Roads");
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(widget<QListWidget>("FieldListBox")->selectionMode(),
              QAbstractItemView::ExtendedSelection);

    auto* combo = widget<QComboBox>("OpacityComboBox");
    EXPECT_FALSE(combo->isEditable());
    // Index 2 was chosen among "0", "0.5" and "1", so the text is that of the third entry.
    EXPECT_EQ(combo->currentText(), "1");

    // The multipage shows no tabs; its page controls live on their page.
    auto* stack = widget<QStackedWidget>("TabMultiPage");
    EXPECT_EQ(stack->count(), 2);
    EXPECT_EQ(widget<QLabel>("ServiceLabel")->parentWidget(), stack->widget(1));

    auto* bar = widget<QProgressBar>("ProgressBar1");
    // The model's 3 in the range 1 to 5 is (3 - 1) / (5 - 1), or one half. The formula suits a
    // widget whose own range starts at 0; a bar that copied 1 to 5 would hold 3, while (5 - 1) / 2
    // gives 2.
    EXPECT_EQ(bar->value(), (bar->maximum() - bar->minimum()) / 2);

    // A disabled swatch still shows its colour.
    auto* swatch = widget<QLineEdit>("FillColorTextBox");
    EXPECT_FALSE(swatch->isEnabled());
    // Qt paints a disabled widget from the Disabled colour group, so a colour set for the active
    // group alone would not show here.
    EXPECT_EQ(swatch->palette().color(QPalette::Disabled, QPalette::Base), QColor(255, 0, 0));
}

TEST_F(FormRendererTest, UserClicksRunTheModelsHandlers) {
    widget<QPushButton>("OKButton")->click();
    EXPECT_EQ(form->okClicks, 1);

    test::clickRow(widget<QListWidget>("LayerListBox"), 2);
    // The model has to follow the click as well as the widget, because handlers read the selection
    // from the model.
    EXPECT_EQ((*form)["LayerListBox"].listIndex(), 2);
    EXPECT_TRUE(widget<QListWidget>("LayerListBox")->item(2)->isSelected());

    widget<QRadioButton>("CustomOption")->click();
    EXPECT_TRUE((*form)["CustomOption"].value());
    // Choosing one option clears the other in the same frame, in the model as well as on the
    // screen.
    EXPECT_FALSE((*form)["CurrentOption"].value());
    EXPECT_FALSE(widget<QRadioButton>("CurrentOption")->isChecked());

    widget<QCheckBox>("DefaultCheckBox")->click();
    EXPECT_TRUE((*form)["DefaultCheckBox"].value());

    // A click on the option already set changes nothing; the widget stays set.
    widget<QRadioButton>("CustomOption")->click();
    EXPECT_TRUE(widget<QRadioButton>("CustomOption")->isChecked());

    // Three entries for four clicks: the repeated click on the option adds none, and neither does
    // CurrentOption when it loses its value.
    EXPECT_EQ(form->clicks,
              (std::vector<std::string>{"LayerListBox", "CustomOption", "DefaultCheckBox"}));
}

TEST_F(FormRendererTest, ExtendedListFollowsCtrlAndShiftClicks) {
    auto* list = widget<QListWidget>("FieldListBox");
    test::clickRow(list, 0);
    // A Shift click selects from the last plain click to this row, so rows 0, 1 and 2 are selected
    // and the count is 3.
    test::clickRow(list, 2, Qt::ShiftModifier);
    auto& fields = (*form)["FieldListBox"];
    EXPECT_EQ(fields.selectedCount(), 3);
    // A Ctrl click toggles its own row and leaves the others alone, so rows 0 and 2 remain.
    test::clickRow(list, 1, Qt::ControlModifier);
    EXPECT_FALSE(fields.selected(1));
    EXPECT_TRUE(fields.selected(2));
    // All four rows are compared, including row 3, which no click touched, so a stray selection on
    // either side would show.
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(list->item(row)->isSelected(), fields.selected(row)) << row;
    }
}

TEST_F(FormRendererTest, ComboSelectionByTheUserRunsClick) {
    auto* combo = widget<QComboBox>("OpacityComboBox");
    // What the combo emits when the user picks an entry from its list.
    combo->setCurrentIndex(1);
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex, so the test has
    // to emit it by hand. One entry in clicks shows that the two steps together count as a single
    // event.
    emit combo->activated(1);
    EXPECT_EQ((*form)["OpacityComboBox"].text(), "0.5");
    EXPECT_EQ(form->clicks, std::vector<std::string>{"OpacityComboBox"});
}

TEST_F(FormRendererTest, ModelChangesShowAtOnceWithoutASecondEvent) {
    auto& name = (*form)["NameTextBox"];
    name.setText("Rivers");
    EXPECT_EQ(widget<QLineEdit>("NameTextBox")->text(), "Rivers");
    // Setting the text from code raises one change. The widget's own change signal, caused by the
    // update, must not come back as a second one.
    EXPECT_EQ(form->nameChanges, 1);

    auto& list = (*form)["LayerListBox"];
    list.setListIndex(1);
    EXPECT_EQ(widget<QListWidget>("LayerListBox")->currentRow(), 1);
    // Adding a row must not disturb the selection made just before, which is checked two lines
    // further down.
    list.addItem("Lakes");
    EXPECT_EQ(widget<QListWidget>("LayerListBox")->count(), 4);
    EXPECT_TRUE(widget<QListWidget>("LayerListBox")->item(1)->isSelected());

    (*form)["DefaultCheckBox"].setValue(true);
    EXPECT_TRUE(widget<QCheckBox>("DefaultCheckBox")->isChecked());
    (*form)["CustomOption"].setValue(true);
    EXPECT_FALSE(widget<QRadioButton>("CurrentOption")->isChecked());
    // Each change made from code runs its handler once, and the option that was switched off as a
    // result adds no entry.
    EXPECT_EQ(form->clicks,
              (std::vector<std::string>{"LayerListBox", "DefaultCheckBox", "CustomOption"}));

    (*form)["OKButton"].setEnabled(false);
    EXPECT_FALSE(widget<QPushButton>("OKButton")->isEnabled());
    (*form)["OKButton"].setCaption("Close");
    EXPECT_EQ(widget<QPushButton>("OKButton")->text(), "Close");
    (*form)["TabMultiPage"].setPage(1);
    EXPECT_EQ(widget<QStackedWidget>("TabMultiPage")->currentIndex(), 1);
    (*form)["ProgressBar1"].setProgress(5);
    EXPECT_EQ(widget<QProgressBar>("ProgressBar1")->value(),
              widget<QProgressBar>("ProgressBar1")->maximum());
    (*form)["FillColorTextBox"].setBackColor(Rgb::fromComponents(0, 0, 255));
    EXPECT_EQ(
        widget<QLineEdit>("FillColorTextBox")->palette().color(QPalette::Disabled, QPalette::Base),
        QColor(0, 0, 255));
}

// A widget's text may hold an unpaired surrogate (a broken paste): it reaches the model as
// U+FFFD, with and without key filters.
TEST_F(FormRendererTest, AnUnpairedSurrogateReachesTheModelAsReplacementCharacter) {
    auto& name = (*form)["NameTextBox"];
    auto* edit = widget<QLineEdit>("NameTextBox");
    const QString broken = QString("a") + QChar(0xD800) + QString("z");
    edit->insert(broken);
    EXPECT_EQ(name.text(), "a\xEF\xBF\xBDz");

    std::vector<int> filtered;
    name.onKeyDown = [&](int& key, int) { filtered.push_back(key); };
    name.setText("");
    edit->insert(broken);
    EXPECT_EQ(name.text(), "a\xEF\xBF\xBDz");
    EXPECT_EQ(filtered.size(), 3u);
}

TEST_F(FormRendererTest, EnterAndEscapePressTheDefaultAndCancelButtons) {
    // The key goes to the text box, not to the button, so it has to be passed on to the form's
    // default button.
    test::sendKey(widget<QLineEdit>("NameTextBox"), Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(form->okClicks, 1);
    test::sendKey(widget<QLineEdit>("NameTextBox"), Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_EQ(form->cancelClicks, 1);
}

TEST_F(FormRendererTest, DetachedRendererNoLongerReachesTheForm) {
    renderer->detach();
    // The widgets outlive the detachment and can still be clicked, but the click no longer reaches
    // the handler.
    widget<QPushButton>("OKButton")->click();
    EXPECT_EQ(form->okClicks, 0);
    (*form)["NameTextBox"].setText("after");  // no observer left: must not touch the widgets
    EXPECT_EQ(widget<QLineEdit>("NameTextBox")->text(), "");
}

// --- Key filters ----------------------------------------------------------------------------

struct DigitBox : Form {
    // A key filter that accepts the codes 48 to 57, the digits of the main row. The code is passed
    // by reference, and setting it to 0 discards the key. It is recorded before that, so codes
    // holds what the filter received and not what it returned.
    DigitBox() : Form("DigitBox", "Digits", 200, 60) {
        auto& box = add("WidthTextBox", ControlKind::TextBox, {8, 8, 100, 21});
        box.onKeyDown = [this](int& keyCode, int) {
            codes.push_back(keyCode);
            if (keyCode < 48 || keyCode > 57) {
                keyCode = 0;
            }
        };
        box.onChange = [this] { ++changes; };
    }
    std::vector<int> codes;
    int changes = 0;
};

// A handler that throws, whatever it throws, ends its own event only: nothing unwinds
// through Qt, the widget shows the model again and the next event runs as usual.
TEST(FailingHandlerTest, StaysInsideItsEvent) {
    test::qtApp();
    auto form = std::make_shared<Form>("FailingForm", "Failing", 200, 120);
    auto& button = form->add("GoButton", ControlKind::CommandButton, {8, 8, 80, 26});
    int clicks = 0;
    // The counter goes up before the throw, so the failed first click counts too and two clicks
    // give 2.
    button.onClick = [&clicks] {
        if (++clicks == 1) {
            throw std::runtime_error("no data source");
        }
    };
    auto& check = form->add("OnCheckBox", ControlKind::CheckBox, {8, 40, 100, 20});
    // This handler throws an int and the key filter below throws a string literal. Neither derives
    // from std::exception, so catching that type alone would not hold them.
    check.onClick = [] { throw 42; };
    auto& box = form->add("WidthTextBox", ControlKind::TextBox, {8, 70, 100, 21});
    box.onKeyDown = [](int&, int) { throw "filter"; };
    QWidget root;
    FormRenderer renderer(*form, &root);

    auto* push = root.findChild<QPushButton*>("GoButton");
    push->click();
    // The busy state must be cleared on the way out of a failed handler as well; this and the
    // second click show that later events still run.
    EXPECT_FALSE(renderer.busy());
    push->click();
    EXPECT_EQ(clicks, 2);

    root.findChild<QCheckBox*>("OnCheckBox")->click();
    // The new value was stored before the handler ran, and the failure does not take it back.
    EXPECT_TRUE(check.value());
    EXPECT_TRUE(root.findChild<QCheckBox*>("OnCheckBox")->isChecked());

    auto* edit = root.findChild<QLineEdit*>("WidthTextBox");
    test::sendKey(edit, Qt::Key_1, Qt::NoModifier, "1");
    // A filter that fails lets nothing through: the character appears neither in the widget nor in
    // the model.
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(box.text(), "");
    EXPECT_FALSE(renderer.busy());
}

// Digits of the main row have the codes 48 to 57, so 5 gives 48 + 5 = 53 and passes. Those of the
// keypad start at 96, so the same digit gives 101 and is refused, as are Delete at 46, just below
// the range, and A at 65, above it.
TEST(KeyFilterTest, DigitFilterPassesMainDigitsOnlyWithTheOriginalsKeyCodes) {
    test::qtApp();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        int code;
        bool passes;
    };
    const Case cases[] = {
        {Qt::Key_5, Qt::NoModifier, "5", 53, true},
        {Qt::Key_0, Qt::NoModifier, "0", 48, true},
        {Qt::Key_5, Qt::KeypadModifier, "5", 101, false},
        {Qt::Key_0, Qt::KeypadModifier, "0", 96, false},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", 8, false},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", 46, false},
        {Qt::Key_Left, Qt::NoModifier, "", 37, false},
        {Qt::Key_Down, Qt::NoModifier, "", 40, false},
        {Qt::Key_A, Qt::NoModifier, "a", 65, false},
        {Qt::Key_Return, Qt::NoModifier, "\r", 13, false},
    };
    for (const Case& c : cases) {
        auto form = std::make_shared<DigitBox>();
        QWidget root;
        FormRenderer renderer(*form, &root);
        auto* edit = root.findChild<QLineEdit*>("WidthTextBox");
        edit->setText("12");  // what the user had typed before
        // This follows setText, which moves the cursor to the end. At position 1 an accepted digit
        // lands between the two characters, so the cursor must also survive the model being given
        // the same text.
        edit->setCursorPosition(1);
        (*form)["WidthTextBox"].setText("12");
        // Setting the starting text may itself count as a change, so counting begins after it.
        form->changes = 0;
        test::sendKey(edit, c.key, c.modifiers, QString::fromLatin1(c.text));
        // One key press has to reach the filter exactly once; the assertion also guards the access
        // to the first element.
        ASSERT_EQ(form->codes.size(), 1u) << c.code;
        EXPECT_EQ(form->codes[0], c.code);
        if (c.passes) {
            // With the key 5 the result is "1" + "5" + "2", or "152".
            EXPECT_EQ(edit->text(), QString("1") + c.text + "2");
            EXPECT_EQ((*form)["WidthTextBox"].text(), edit->text().toStdString());
            EXPECT_EQ(form->changes, 1);
        } else {
            EXPECT_EQ(edit->text(), "12") << c.code;
            EXPECT_EQ((*form)["WidthTextBox"].text(), "12");
            EXPECT_EQ(form->changes, 0);
        }
    }
}

TEST(KeyFilterTest, KeyPressFilterMayReplaceTheCharacter) {
    test::qtApp();
    auto form = std::make_shared<Form>("UpperBox", "Upper", 200, 60);
    auto& box = form->add("NameTextBox", ControlKind::TextBox, {8, 8, 100, 21});
    // The character comes by reference, and what is left in it is what gets inserted: 'q' is 113,
    // and 113 - 32 = 81 is 'Q'. The digit '1' is outside the range and goes in unchanged.
    box.onKeyPress = [](int& ch) {
        if (ch >= 'a' && ch <= 'z') {
            ch -= 32;
        }
    };
    QWidget root;
    FormRenderer renderer(*form, &root);
    auto* edit = root.findChild<QLineEdit*>("NameTextBox");
    test::sendKey(edit, Qt::Key_Q, Qt::NoModifier, "q");
    test::sendKey(edit, Qt::Key_1, Qt::NoModifier, "1");
    EXPECT_EQ(edit->text(), "Q1");
    EXPECT_EQ(box.text(), "Q1");
}

TEST(KeyCodeTest, ShiftedSymbolsAndModifiers) {
    // The code belongs to the key and not to the character, so an exclamation mark typed with
    // Shift gives 49, the code of the 1 key.
    EXPECT_EQ(virtualKeyCode(Qt::Key_Exclam, Qt::ShiftModifier), 49);
    EXPECT_EQ(virtualKeyCode(Qt::Key_Period, Qt::KeypadModifier), 110);
    EXPECT_EQ(virtualKeyCode(Qt::Key_Home, Qt::KeypadModifier), 36);  // keypad with NumLock off
    // Each modifier has a bit of its own, and the three together give 1 + 2 + 4 = 7.
    EXPECT_EQ(shiftState(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), 7);
    // Keys that have no virtual-key code still reach the filters, with a code of their own.
    for (int key : {int(Qt::Key_Adiaeresis), int(Qt::Key_ssharp), int(Qt::Key_Ooblique),
                    int(Qt::Key_Dead_Acute), 0x416 /* Cyrillic Zhe */, int(Qt::Key_unknown)}) {
        EXPECT_EQ(virtualKeyCode(key, Qt::NoModifier), forms::KeyCode::OtherKey) << key;
    }
}

}  // namespace
}  // namespace qv::qtui
