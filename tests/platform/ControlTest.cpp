#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Form.h"

namespace qv::forms {
namespace {

// Records the events of every control it wires, as "Name.Event".
struct EventLog {
    std::vector<std::string> events;
    // The handlers hold a pointer to this log, so it must stay in place while controls can raise
    // events. The name is captured by value. A test that assigns its own handler later replaces
    // the recording one, and that event no longer appears in the log.
    void wire(Control& c) {
        const std::string name = c.name();
        c.onClick = [this, name] { events.push_back(name + ".Click"); };
        c.onChange = [this, name] { events.push_back(name + ".Change"); };
        c.onDblClick = [this, name] { events.push_back(name + ".DblClick"); };
    }
    // Returns the events and leaves the list empty, so each check sees only what happened since
    // the one before.
    std::vector<std::string> take() { return std::exchange(events, {}); }
};

using Events = std::vector<std::string>;

class ControlTest : public testing::Test {
protected:
    std::shared_ptr<Form> form = std::make_shared<Form>("TestForm", "Test", 400, 300);
    EventLog log;

    // An empty container puts the control directly on the form. The rectangle is the same for all,
    // as these tests do not depend on layout.
    Control& add(const std::string& name, ControlKind kind, std::string container = {}) {
        Control& c = form->add(name, kind, {0, 0, 10, 10}, std::move(container));
        log.wire(c);
        return c;
    }
    Control& list(const std::string& name, ControlKind kind, int rows) {
        Control& c = add(name, kind);
        for (int i = 0; i < rows; ++i) {
            // Adding rows raises no event, so a test starts with an empty log.
            c.addItem("row" + std::to_string(i));
        }
        return c;
    }
};

TEST_F(ControlTest, ChangesRaiseTheirEventOnceAndOnlyOnRealChange) {
    auto& text = add("Text", ControlKind::TextBox);
    auto& check = add("Check", ControlKind::CheckBox);
    auto& lst = list("List", ControlKind::ListBox, 3);
    auto& combo = list("Combo", ControlKind::ComboBox, 3);
    auto& pages = add("Pages", ControlKind::MultiPage);
    pages.addPage("one");
    pages.addPage("two");
    auto& button = add("Button", ControlKind::CommandButton);

    struct Case {
        const char* what;
        std::function<void()> action;
        Events expected;
    };
    // The cases run in order on the same controls, and each starts from the state the last one
    // left. For example, the double click moves the selection from row 0 to row 1 and so raises
    // Change and Click before DblClick. Reordering the rows would change the expected events.
    const std::vector<Case> cases = {
        {"text from code", [&] { text.setText("12"); }, {"Text.Change"}},
        {"same text again", [&] { text.setText("12"); }, {}},
        {"check from code", [&] { check.setValue(true); }, {"Check.Change", "Check.Click"}},
        {"same check value", [&] { check.setValue(true); }, {}},
        {"check by the user", [&] { check.userClick(); }, {"Check.Change", "Check.Click"}},
        {"list index from code", [&] { lst.setListIndex(1); }, {"List.Change", "List.Click"}},
        {"same list index", [&] { lst.setListIndex(1); }, {}},
        {"row by the user", [&] { lst.userSelectRow(2); }, {"List.Change", "List.Click"}},
        {"selected row again", [&] { lst.userSelectRow(2); }, {}},
        {"list text selects entry", [&] { lst.setText("row0"); }, {"List.Change", "List.Click"}},
        {"double click on a row",
         [&] { lst.userDoubleClickRow(1); },
         {"List.Change", "List.Click", "List.DblClick"}},
        {"combo text from code", [&] { combo.setText("row2"); }, {"Combo.Change", "Combo.Click"}},
        {"list index -1 clears", [&] { combo.setListIndex(-1); }, {"Combo.Change", "Combo.Click"}},
        {"page from code", [&] { pages.setPage(1); }, {"Pages.Change"}},
        {"same page", [&] { pages.setPage(1); }, {}},
        {"button by the user", [&] { button.userClick(); }, {"Button.Click"}},
        {"list edits raise nothing",
         [&] {
             // Row 1 is selected at this point. Removing row 0 shifts the selected index to 0, and
             // the rename then hits the selected row itself; neither counts as a change of
             // selection.
             lst.addItem("new");
             lst.removeItem(0);
             lst.setList(0, "renamed");
         },
         {}},
    };
    for (const auto& c : cases) {
        c.action();
        EXPECT_EQ(log.take(), c.expected) << c.what;
    }
}

TEST_F(ControlTest, RemovingAndInsertingRowsKeepsTheSelectionOnItsRow) {
    auto& lst = list("List", ControlKind::ListBox, 4);
    // The index follows the row "row2": 2, then 1 after the removal before it, then 2 again after
    // the insertion. Removing the selected row itself leaves no selection instead of passing it to
    // a neighbour.
    lst.setListIndex(2);
    lst.removeItem(0);
    EXPECT_EQ(lst.listIndex(), 1);
    EXPECT_EQ(lst.text(), "row2");
    lst.addItem("first", 0);
    EXPECT_EQ(lst.listIndex(), 2);
    EXPECT_EQ(lst.text(), "row2");
    lst.removeItem(2);
    EXPECT_EQ(lst.listIndex(), -1);
    EXPECT_EQ(lst.text(), "");
    // Three rows are left, so 3 is the first index out of range.
    EXPECT_THROW(lst.removeItem(3), std::out_of_range);
    EXPECT_THROW(lst.setListIndex(3), std::out_of_range);
    log.take();
    lst.clear();
    EXPECT_EQ(lst.listCount(), 0);
    EXPECT_TRUE(log.take().empty());
}

TEST_F(ControlTest, ItemDataMovesWithItsRow) {
    auto& lst = list("List", ControlKind::ListBox, 3);
    // The insertion at the front moves this row to index 3 and the removal brings it back to 2;
    // its data must go along both times.
    lst.setItemData(2, "id2");
    lst.addItem("late");  // no data of its own
    lst.addItem("first", 0);
    lst.setItemData(0, "id-first");
    lst.removeItem(1);  // row0
    std::vector<std::string> data;
    for (int i = 0; i < lst.listCount(); ++i) {
        data.push_back(lst.itemData(i));
    }
    EXPECT_EQ(lst.items(), (std::vector<std::string>{"first", "row1", "row2", "late"}));
    EXPECT_EQ(data, (std::vector<std::string>{"id-first", "", "id2", ""}));
    EXPECT_THROW(lst.itemData(4), std::out_of_range);
    EXPECT_THROW(lst.setItemData(-1, "x"), std::out_of_range);
    lst.clear();
    lst.addItem("again");
    EXPECT_EQ(lst.itemData(0), "");  // nothing left over from a cleared row
}

TEST_F(ControlTest, DropDownListTakesOnlyEntriesAndEditableComboTakesTypedText) {
    auto& fixed = list("Fixed", ControlKind::ComboBox, 2);
    fixed.setListIndex(0);
    fixed.userSetText("typed");
    EXPECT_EQ(fixed.text(), "row0");
    EXPECT_EQ(fixed.userType("7"), 1);  // the key passes, but nothing can be typed
    EXPECT_EQ(fixed.text(), "row0");
    // An unknown text set from code does not keep the old entry: it clears the selection.
    fixed.setText("none of them");
    EXPECT_EQ(fixed.listIndex(), -1);
    EXPECT_EQ(fixed.text(), "");

    auto& editable = list("Editable", ControlKind::ComboBox, 2);
    editable.setComboStyle(ComboStyle::DropDownCombo);
    editable.setListIndex(1);
    log.take();
    // The result counts the keys that passed, and the characters go behind the selected entry's
    // text: "row1" becomes "row10.5".
    EXPECT_EQ(editable.userType("0.5"), 3);
    EXPECT_EQ(editable.text(), "row10.5");
    EXPECT_EQ(editable.listIndex(), -1);
    // The first key ends the selection of entry 1, which raises Change and Click; the two later
    // keys only change the text.
    EXPECT_EQ(log.take(),
              (Events{"Editable.Change", "Editable.Click", "Editable.Change", "Editable.Change"}));
    // Typed text equal to an entry selects that entry again.
    editable.userSetText("row0");
    EXPECT_EQ(editable.listIndex(), 0);
}

TEST_F(ControlTest, KeyFiltersDiscardWithZeroAndCodeBypassesThem) {
    auto& text = add("Text", ControlKind::TextBox);
    // The digit filter of the pages: only the main keyboard's digits pass.
    text.onKeyDown = [](int& key, int) {
        if (key < KeyCode::Digit0 || key > KeyCode::Digit0 + 9) {
            key = 0;
        }
    };
    std::vector<int> pressed;
    // Runs after onKeyDown and gets the character instead of the key code; setting it to 0
    // discards it here too.
    text.onKeyPress = [&](int& ch) {
        pressed.push_back(ch);
        if (ch == '7') {
            ch = 0;
        }
    };

    struct Case {
        int key;
        bool passes;
    };
    // The number pad's 3 is refused because its key code differs from the main keyboard's, though
    // the digit is the same. Backspace, Delete and Left are refused as well, so this filter also
    // blocks editing. The 7 passes KeyDown and is stopped by KeyPress.
    for (const Case c :
         {Case{KeyCode::Digit0 + 3, true}, Case{KeyCode::Numpad0 + 3, false},
          Case{KeyCode::Backspace, false}, Case{KeyCode::Delete, false}, Case{KeyCode::Left, false},
          Case{KeyCode::A, false}, Case{KeyCode::Digit0 + 7, false}}) {
        EXPECT_EQ(text.userKey(c.key), c.passes) << c.key;
    }
    EXPECT_EQ(text.text(), "3");
    EXPECT_EQ(pressed, (std::vector<int>{'3', '7'}));  // KeyPress only for keys KeyDown let by
    EXPECT_EQ(log.take(), Events{"Text.Change"});

    // 1 and 2 pass, "a" fails in KeyDown and 7 in KeyPress, so two keys count and "3" grows to
    // "312".
    EXPECT_EQ(text.userType("12a7"), 2);
    EXPECT_EQ(text.text(), "312");

    text.setText("x7");  // from code, as pasting would
    EXPECT_EQ(text.text(), "x7");

    // A filter may rewrite the key rather than discard it.
    text.onKeyDown = nullptr;
    text.onKeyPress = [](int& ch) { ch = 'Z'; };
    text.userType("a");
    EXPECT_EQ(text.text(), "x7Z");
}

TEST_F(ControlTest, TypingEditsTheText) {
    auto& text = add("Text", ControlKind::TextBox);
    // The limit counts characters, not bytes: "Größ" has four characters but six bytes in UTF-8.
    // userType still reports 5, since its result counts keys that passed the filters and not
    // characters that fitted in.
    text.setMaxLength(4);
    EXPECT_EQ(text.userType("Größe"), 5);
    EXPECT_EQ(text.text(), "Größ");
    // Removes the whole two-byte character; taking one byte would leave broken UTF-8.
    text.userKey(KeyCode::Backspace);
    EXPECT_EQ(text.text(), "Grö");
    text.userKey(KeyCode::Backspace);
    EXPECT_EQ(text.text(), "Gr");
    text.userKey(KeyCode::Enter);
    EXPECT_EQ(text.text(), "Gr");
    text.setLocked(true);
    text.userType("x");
    EXPECT_EQ(text.text(), "Gr");
}

// Enter goes to a focused button, else to the default button, and Escape to the cancel
// button, before the focused control's filters see them; with no such button the key goes
// to the control as any other.
TEST_F(ControlTest, DefaultAndCancelButtonsTakeTheirKeysBeforeTheFilters) {
    auto& ok = add("OK", ControlKind::CommandButton);
    auto& cancel = add("Cancel", ControlKind::CommandButton);
    auto& other = add("Other", ControlKind::CommandButton);
    auto& text = add("Text", ControlKind::TextBox);
    std::vector<int> filtered;
    // Records each key that reaches the box and then discards it, so the list shows which way a
    // key went and the text stays empty.
    text.onKeyDown = [&](int& key, int) {
        filtered.push_back(key);
        key = 0;
    };
    struct Case {
        bool withButtons;
        Control* focused;
        int key;
        Events clicks;
        std::vector<int> filtered;
    };
    const Case cases[] = {
        {true, &text, KeyCode::Enter, {"OK.Click"}, {}},
        {true, &text, KeyCode::Escape, {"Cancel.Click"}, {}},
        {true, &other, KeyCode::Enter, {"Other.Click"}, {}},
        {true, &other, KeyCode::Escape, {"Cancel.Click"}, {}},
        {true, &text, KeyCode::A, {}, {KeyCode::A}},
        {false, &text, KeyCode::Enter, {}, {KeyCode::Enter}},
        {false, &text, KeyCode::Escape, {}, {KeyCode::Escape}},
    };
    for (const Case& c : cases) {
        // Set anew for each case, because the rows differ in whether the two buttons have their
        // roles.
        ok.setDefault(c.withButtons);
        cancel.setCancel(c.withButtons);
        filtered.clear();
        c.focused->userKey(c.key);
        EXPECT_EQ(log.take(), c.clicks) << c.focused->name() << " " << c.key;
        EXPECT_EQ(filtered, c.filtered) << c.focused->name() << " " << c.key;
    }
    // A disabled default button takes nothing: the key reaches the box.
    ok.setDefault(true);
    ok.setEnabled(false);
    filtered.clear();
    text.userKey(KeyCode::Enter);
    EXPECT_EQ(filtered, std::vector<int>{KeyCode::Enter});
    EXPECT_EQ(log.take(), Events{});
}

// Letters outside ASCII reach the filters with a nonzero code of their own, and text that
// comes without keys passes the same filters character by character, with one Change.
TEST_F(ControlTest, LettersOutsideAsciiAndTextWithoutKeysPassTheFilters) {
    auto& text = add("Text", ControlKind::TextBox);
    std::vector<int> codes;
    bool discardAll = false;
    text.onKeyDown = [&](int& key, int) {
        codes.push_back(key);
        if (discardAll) {
            key = 0;
        }
    };
    EXPECT_EQ(text.userType("Ñandú"), 5);
    EXPECT_EQ(text.text(), "Ñandú");
    // 65, 78 and 68 are the codes of A, N and D: a letter key has its upper-case code even when a
    // small letter is typed.
    EXPECT_EQ(codes, (std::vector<int>{KeyCode::OtherKey, 65, 78, 68, KeyCode::OtherKey}));
    log.take();

    text.setText("");
    log.take();
    // Eight characters go in, but the box reports them as one change; userType, by contrast, acts
    // key by key.
    text.userInsertText("東京\nStraße");  // a line break is no text of a box
    EXPECT_EQ(text.text(), "東京Straße");
    EXPECT_EQ(log.take(), Events{"Text.Change"});

    discardAll = true;
    text.userInsertText("Øresund");
    EXPECT_EQ(text.text(), "東京Straße");
    EXPECT_EQ(log.take(), Events{});

    // The digit filters take a letter outside ASCII as they take any other letter.
    text.onKeyDown = [](int& key, int) {
        if (key < KeyCode::Digit0 || key > KeyCode::Digit0 + 9) {
            key = 0;
        }
    };
    text.setText("");
    text.setMaxLength(3);
    // The filter works before the length limit: the two letters are dropped without using up a
    // place, 1, 2 and 3 fill the box, and 4 no longer fits. Counting the letters first would leave
    // only "12".
    text.userInsertText("1ä2é34");
    EXPECT_EQ(text.text(), "123");
    EXPECT_EQ(text.userType("ä"), 0);
}

// Text without keys that is no UTF-8 enters as U+FFFD, one for each maximal subpart of a
// broken sequence, however it arrives.
TEST_F(ControlTest, TextWithoutKeysThatIsNoUtf8EntersAsReplacementCharacters) {
    auto& text = add("Text", ControlKind::TextBox);
    int filtered = 0;
    text.onKeyDown = [&](int&, int) { ++filtered; };
    auto& combo = add("Combo", ControlKind::ComboBox);
    combo.setComboStyle(forms::ComboStyle::DropDownCombo);
    const std::string R = "\xEF\xBF\xBD";  // U+FFFD
    const auto codePoints = [](const std::string& utf8) {
        return std::count_if(utf8.begin(), utf8.end(), [](char b) { return (b & 0xC0) != 0x80; });
    };
    const struct {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"well-formed", "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",
         "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"lone surrogate", "a\xED\xA0\x80z", "a" + R + R + R + "z"},
        {"surrogate pair in CESU form", "\xED\xA0\xBD\xED\xB8\x80", R + R + R + R + R + R},
        {"above U+10FFFF", "a\xF4\x90\x80\x80z", "a" + R + R + R + R + "z"},
        {"lead byte beyond F4", "\xF5\x80", R + R},
        {"overlong slash", "\xC0\xAF", R + R},
        {"overlong three bytes", "\xE0\x80\xAF", R + R + R},
        {"overlong four bytes", "\xF0\x80\x80\xAF", R + R + R + R},
        {"stray continuation bytes", "a\x80\xBFz", "a" + R + R + "z"},
        {"Latin-1 byte", "caf\xE9!", "caf" + R + "!"},
        {"truncated at the end", "x\xE2\x82", "x" + R},
        {"truncated four bytes", "x\xF0\x9F\x98", "x" + R},
        {"truncated before ASCII", "\xE2\x82z\xF0\x9Fz", R + "z" + R + "z"},
        {"two truncated in a row", "\xE2\x82\xE2\x82", R + R},
        {"FF and FE", "\xFF\xFE", R + R},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        text.setText("");
        filtered = 0;
        text.userInsertText(c.in);
        EXPECT_EQ(text.text(), c.out);
        EXPECT_EQ(filtered, codePoints(c.out));  // each replacement passed the filters too
        text.userSetText(c.in);
        EXPECT_EQ(text.text(), c.out);
        combo.userSetText(c.in);
        EXPECT_EQ(combo.text(), c.out);
    }
}

TEST_F(ControlTest, DisabledOrHiddenControlsIgnoreUserActions) {
    auto& frame = add("Frame", ControlKind::Frame);
    auto& inside = add("Inside", ControlKind::CommandButton, "Frame");
    auto& text = add("Text", ControlKind::TextBox);
    auto& lst = list("List", ControlKind::ListBox, 2);

    // Tries every kind of user action on the three targets and returns what was raised, so one
    // call checks them together.
    const auto act = [&] {
        inside.userClick();
        text.userType("1");
        text.userSetText("2");
        lst.userSelectRow(1);
        lst.userDoubleClickRow(0);
        lst.userMouseUp();
        return log.take();
    };
    // Three different reasons block input here: a disabled container, a disabled control and a
    // hidden control. The button itself stays enabled, so its silence shows that the container's
    // state counts for what is inside.
    frame.setEnabled(false);
    text.setEnabled(false);
    lst.setVisible(false);
    EXPECT_TRUE(act().empty());
    EXPECT_EQ(text.text(), "");
    EXPECT_EQ(lst.listIndex(), -1);

    // Code still changes them.
    lst.setListIndex(1);
    EXPECT_EQ(log.take(), (Events{"List.Change", "List.Click"}));

    frame.setEnabled(true);
    inside.setVisible(false);
    inside.userClick();
    EXPECT_TRUE(log.take().empty());
    inside.setVisible(true);
    inside.userClick();
    EXPECT_EQ(log.take(), Events{"Inside.Click"});
}

TEST_F(ControlTest, OptionButtonsClearTheirGroupOnly) {
    auto& a = add("A", ControlKind::OptionButton, "Frame1");
    auto& b = add("B", ControlKind::OptionButton, "Frame1");
    auto& c = add("C", ControlKind::OptionButton);
    auto& d = add("D", ControlKind::OptionButton);
    // C and D have no container and form a group of their own, so C and A can both be set.
    c.setValue(true);
    a.setValue(true);
    log.take();

    // Each handler sees the group already settled.
    bool settled = false;
    // This replaces the recording handler, which is why no "B.Click" is expected below. It reads
    // both buttons to show that A is cleared before B's handler runs.
    b.onClick = [&] { settled = b.value() && !a.value(); };
    b.userClick();
    EXPECT_TRUE(settled);
    EXPECT_TRUE(c.value());  // another container: untouched
    EXPECT_EQ(log.take(), (Events{"A.Change", "B.Change"}));

    // The button that loses its value reports first, with Change only; the one that gains it then
    // raises Change and Click.
    d.setValue(true);
    EXPECT_FALSE(c.value());
    EXPECT_TRUE(b.value());
    EXPECT_EQ(log.take(), (Events{"C.Change", "D.Change", "D.Click"}));

    d.userClick();  // already set: nothing changes
    EXPECT_TRUE(log.take().empty());
    // Clearing from code raises no Click and may leave the group with no button set.
    d.setValue(false);
    EXPECT_EQ(log.take(), Events{"D.Change"});
}

TEST_F(ControlTest, MultipleAndExtendedSelection) {
    struct Click {
        int row;
        int shift;
    };
    struct Case {
        const char* what;
        SelectionMode mode;
        std::vector<Click> clicks;
        std::vector<bool> selected;
        int listIndex;
    };
    constexpr int ctrl = ShiftState::Ctrl;
    constexpr int shift = ShiftState::Shift;
    // The list index is the row clicked last, even if that click deselected it: in the first case
    // rows 1, 3, 1 leave only 3 selected, yet the index is 1. A shift range runs from the anchor
    // and replaces the earlier one: from 2, the range 0 to 2 gives way to 2 to 4. A ctrl click
    // moves the anchor, so in the last case ctrl with shift adds 3 to 4 and keeps row 0.
    const std::vector<Case> cases = {
        {"multi toggles",
         SelectionMode::Multi,
         {{1, 0}, {3, 0}, {1, 0}},
         {false, false, false, true, false},
         1},
        {"extended click selects one",
         SelectionMode::Extended,
         {{1, 0}, {3, 0}},
         {false, false, false, true, false},
         3},
        {"extended ctrl toggles",
         SelectionMode::Extended,
         {{1, 0}, {3, ctrl}, {4, ctrl}, {3, ctrl}},
         {false, true, false, false, true},
         3},
        {"extended shift range",
         SelectionMode::Extended,
         {{3, 0}, {1, shift}},
         {false, true, true, true, false},
         1},
        {"extended shift moves from anchor",
         SelectionMode::Extended,
         {{2, 0}, {0, shift}, {4, shift}},
         {false, false, true, true, true},
         4},
        {"extended ctrl shift adds range",
         SelectionMode::Extended,
         {{0, 0}, {3, ctrl}, {4, ctrl | shift}},
         {true, false, false, true, true},
         4},
    };
    for (const auto& c : cases) {
        // A new form for each case, so that no selection or anchor is carried over from the one
        // before.
        auto target = std::make_shared<Form>("F", "F", 10, 10);
        auto& lst = target->add("List", ControlKind::ListBox, {});
        lst.setSelectionMode(c.mode);
        for (int i = 0; i < 5; ++i) {
            lst.addItem("r" + std::to_string(i));
        }
        int changes = 0;
        lst.onChange = [&] { ++changes; };
        for (const auto& click : c.clicks) {
            lst.userSelectRow(click.row, click.shift);
        }
        std::vector<bool> selected;
        for (int i = 0; i < 5; ++i) {
            selected.push_back(lst.selected(i));
        }
        EXPECT_EQ(selected, c.selected) << c.what;
        EXPECT_EQ(lst.listIndex(), c.listIndex) << c.what;
        // One Change for each click, even when a range alters several rows at once.
        EXPECT_EQ(changes, static_cast<int>(c.clicks.size())) << c.what;
    }
}

TEST_F(ControlTest, SelectedFromCodeAndMouseUpOnAMultiList) {
    auto& lst = list("List", ControlKind::ListBox, 3);
    lst.setSelectionMode(SelectionMode::Extended);
    std::vector<int> seen;
    lst.onMouseUp = [&](int button, int shift, float, float) {
        // Reads the count inside the handler, so the selection has to be up to date when MouseUp
        // arrives.
        seen = {button, shift, lst.selectedCount()};
    };
    lst.setSelected(0, true);
    lst.setSelected(2, true);
    // Row 2 is selected already, so this call adds no events to the two pairs below.
    lst.setSelected(2, true);
    EXPECT_EQ(log.take(), (Events{"List.Change", "List.Click", "List.Change", "List.Click"}));
    EXPECT_EQ(lst.selectedCount(), 2);
    lst.userMouseUp(1, ShiftState::Ctrl, 3.5f, 4.0f);
    EXPECT_EQ(seen, (std::vector<int>{1, ShiftState::Ctrl, 2}));

    // A double click on a selected row of a multiple-selection list keeps it selected.
    lst.setSelectionMode(SelectionMode::Multi);
    // A single click would toggle the row off in this mode; the double click must not, and raises
    // DblClick alone.
    lst.userDoubleClickRow(2);
    EXPECT_TRUE(lst.selected(2));
    EXPECT_EQ(log.take(), Events{"List.DblClick"});
}

TEST_F(ControlTest, HandlersMayReenterAndReplaceThemselves) {
    auto& lst = list("List", ControlKind::ListBox, 3);
    auto& text = add("Text", ControlKind::TextBox);
    // A list click fills the text box, whose change selects another row: the nested events
    // run at once, inside the outer handler.
    lst.onClick = [&] {
        log.events.push_back("List.Click");
        text.setText(lst.text());
    };
    text.onChange = [&] {
        log.events.push_back("Text.Change");
        // Ends the chain: "row0" selects row 2, whose click sets the text to "row2", and that text
        // selects nothing more.
        if (text.text() == "row0") {
            lst.setListIndex(2);
        }
    };
    lst.setListIndex(0);
    EXPECT_EQ(log.take(), (Events{"List.Change", "List.Click", "Text.Change", "List.Change",
                                  "List.Click", "Text.Change"}));
    EXPECT_EQ(text.text(), "row2");

    auto& button = add("Button", ControlKind::CommandButton);
    int first = 0, second = 0;
    button.onClick = [&] {
        ++first;
        // Replaces the handler while it is running. The first click must finish with the old one,
        // and the second click goes to the new one.
        button.onClick = [&] { ++second; };
    };
    button.userClick();
    button.userClick();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(FormLifetime, AHandlerMayUnloadItsOwnForm) {
    std::shared_ptr<Form> owner = std::make_shared<Form>("Page", "Page", 100, 100);
    // Watches the form without keeping it alive, so it tells exactly when the form is destroyed.
    std::weak_ptr<Form> watch = owner;
    auto& lst = owner->add("List", ControlKind::ListBox, {});
    lst.addItem("a");
    auto& cancel = owner->add("Cancel", ControlKind::CommandButton, {});
    std::string after;
    cancel.onClick = [&] {
        // Fetched before the reset, because owner is null afterwards.
        Control& self = (*owner)["Cancel"];
        // Drops the test's only owning pointer. The form has to last until the handler returns,
        // which the watch checks here and again after the click.
        owner.reset();  // the unload
        EXPECT_FALSE(watch.expired());
        after = self.name() + " " + self.form().name();  // still usable inside the handler
    };
    cancel.userClick();
    EXPECT_EQ(after, "Cancel Page");
    EXPECT_TRUE(watch.expired());

    // Change then Click: the Click must not run on a form that the Change released.
    owner = std::make_shared<Form>("Page", "Page", 100, 100);
    auto& other = owner->add("List", ControlKind::ListBox, {});
    other.addItem("a");
    int clicks = 0;
    other.onChange = [&] { owner.reset(); };
    other.onClick = [&] { ++clicks; };
    other.userSelectRow(0);
    // The Click still follows, although the Change handler has already dropped the last outside
    // pointer: events of one user action belong together.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(owner, nullptr);
}

TEST(FormTest, ControlsByNameInTabOrder) {
    Form form("F", "Caption", 100, 50);
    form.add("First", ControlKind::Label, {});
    form.add("Second", ControlKind::TextBox, {});
    EXPECT_EQ(form.controls()[1]->name(), "Second");
    // Lookup by name gives the same object as the list, not a copy.
    EXPECT_EQ(&form["First"], form.controls()[0].get());
    EXPECT_EQ(form.find("Third"), nullptr);
    try {
        // Unlike find, which answers null, the index operator throws, and its message must name
        // the missing control.
        form["Third"];
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("Third"), std::string::npos);
    }
    // Names are the lookup keys, so a second control with the same name is refused.
    EXPECT_THROW(form.add("First", ControlKind::Label, {}), std::invalid_argument);
}

TEST(FormTest, ObserverHearsEveryChangeWithItsProperty) {
    auto form = std::make_shared<Form>("F", "Caption", 100, 50);
    auto& lst = form->add("List", ControlKind::ListBox, {});
    auto& bar = form->add("Bar", ControlKind::ProgressBar, {});
    auto& text = form->add("Text", ControlKind::TextBox, {});
    std::vector<std::pair<std::string, Property>> heard;
    // A null control means that the form itself changed; it is recorded under an empty name.
    form->setObserver([&](Control* c, Property p) { heard.emplace_back(c ? c->name() : "", p); });
    std::vector<bool> shown;
    form->onVisibilityChanged = [&](bool v) { shown.push_back(v); };

    form->setCaption("New");
    form->setSize(200, 80);
    form->Show();
    // The form is visible already, so this is not reported; the same holds for the second
    // setEnabled(false) below.
    form->Show();
    lst.addItem("x");
    lst.setListIndex(0);
    lst.setEnabled(false);
    lst.setEnabled(false);
    lst.setToolTip("tip");
    lst.setRect({1, 2, 3, 4});
    lst.setBackColor(Rgb::fromComponents(1, 2, 3));
    bar.setMaximum(7);
    bar.setProgress(3);
    text.setText("t");
    text.setVisible(false);
    form->Hide();

    using P = Property;
    // Sixteen calls give fourteen entries, as the two repeated ones are silent. The maximum and
    // the progress of a bar are both reported as Range.
    const std::vector<std::pair<std::string, Property>> expected = {
        {"", P::Caption},       {"", P::Geometry},    {"", P::Visible},     {"List", P::List},
        {"List", P::Selection}, {"List", P::Enabled}, {"List", P::ToolTip}, {"List", P::Geometry},
        {"List", P::BackColor}, {"Bar", P::Range},    {"Bar", P::Range},    {"Text", P::Text},
        {"Text", P::Visible},   {"", P::Visible},
    };
    EXPECT_EQ(heard, expected);
    // Only the form's own Show and Hide count here, not the hiding of the text box.
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
}

TEST(DriveList, MountTableGivesRootAndRealFileSystems) {
    const char* mounts =
        "/dev/sda1 / ext4 rw 0 0\n"
        "proc /proc proc rw 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
        "tmpfs /sys/firmware tmpfs ro 0 0\n"
        "devpts /dev/pts devpts rw 0 0\n"
        "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "/dev/sda2 /home ext4 rw 0 0\n"
        "broken line\n";
    // The mount table writes a blank as the octal escape \040, which has to be decoded. The type
    // alone does not decide: tmpfs is kept at /tmp but left out below /sys. A line with too few
    // fields is skipped, and the root is offered even for an empty table.
    EXPECT_EQ(parseDrives(mounts),
              (std::vector<std::string>{"/", "/media/usb stick", "/tmp", "/home"}));
    EXPECT_EQ(parseDrives(""), std::vector<std::string>{"/"});
    // Reads the machine's real mounts, so nothing more exact can be expected.
    EXPECT_FALSE(mountedDrives().empty());
}

TEST(DriveList, OffersTheCurrentDriveAndRefusesAnUnknownOne) {
    auto form = std::make_shared<Form>("F", "F", 10, 10);
    auto& drives = form->add("DriveBox", ControlKind::DriveListBox, {});
    EXPECT_EQ(drives.list(0), "/");
    // The box has a selection from the start; the checks below would have no drive to compare
    // without it.
    ASSERT_GE(drives.listIndex(), 0);
    EXPECT_EQ(drives.text(), drives.drive());
    const int expected = drives.drive() == "/" ? 0 : 1;  // moving to "/" is a change or not
    int changes = 0;
    drives.onChange = [&] { ++changes; };
    // The second, equal call must not raise another Change.
    drives.setDrive("/");
    drives.setDrive("/");
    EXPECT_EQ(changes, expected);
    EXPECT_THROW(drives.setDrive("/no/such/drive"), std::runtime_error);
    // The refused drive leaves the earlier choice in place.
    EXPECT_EQ(drives.drive(), "/");
}

TEST(FolderList, ShowsTheWayDownAndTheSubfolders) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(testing::TempDir()) / "folderlist";
    // Clears what an interrupted earlier run may have left, since extra folders would spoil the
    // expected list.
    fs::remove_all(root);
    // Created before "a", so that creation order alone does not give the sorted order expected
    // below. The plain file must not appear among the subfolders.
    fs::create_directories(root / "b");
    fs::create_directories(root / "a");
    std::ofstream(root / "file.txt") << "x";

    auto form = std::make_shared<Form>("F", "F", 10, 10);
    auto& folders = form->add("FolderBox", ControlKind::DirListBox, {});
    std::vector<std::string> seen;
    folders.onChange = [&] { seen.push_back(folders.path()); };
    // The temporary folder may be reached through a symbolic link, so the expected paths are built
    // from the resolved one.
    const std::string base = fs::weakly_canonical(root).string();
    folders.setPath(base + "/");
    // Differs from the call before only by the separator at the end. Both name the same folder, so
    // one Change is expected.
    folders.setPath(base);
    EXPECT_EQ(seen, std::vector<std::string>{base});

    const auto& items = folders.items();
    // The root and the two subfolders make at least three rows. The check also guards the step
    // back by two from the end further down.
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items.front(), "/");
    // The selected row is the current folder; its subfolders follow as the last rows.
    EXPECT_EQ(folders.list(folders.listIndex()), base);
    EXPECT_EQ(std::vector<std::string>(items.end() - 2, items.end()),
              (std::vector<std::string>{base + "/a", base + "/b"}));

    // Opening a subfolder by a double click moves the path.
    folders.userDoubleClickRow(folders.listCount() - 1);
    EXPECT_EQ(folders.path(), base + "/b");
    folders.setPath("/");
    EXPECT_EQ(folders.path(), "/");
    EXPECT_EQ(folders.list(folders.listIndex()), "/");

    // A file and a missing folder are both refused, and the path stays at the root where it was.
    EXPECT_THROW(folders.setPath((root / "file.txt").string()), std::runtime_error);
    EXPECT_THROW(folders.setPath((root / "missing").string()), std::runtime_error);
    EXPECT_EQ(folders.path(), "/");
    fs::remove_all(root);
}

}  // namespace
}  // namespace qv::forms
