#pragma once

// The control model: headless dialog controls with the event behaviour the dialogs rely on.
//
// Event rules
//  - A change of a value, from code (set...) or by the user (user...), raises the control's
//    event synchronously, once, and only when the value really changed.
//      list box / combo box: selection (listIndex, selected(i)) or text -> Change, then Click
//      text box: text -> Change
//      check box: value -> Change, then Click
//      option button: set to true -> Change, then Click, and clears the other options of its
//        group (same form and same container) which raise Change only
//      multipage: shown page -> Change
//      drive list: drive -> Change; folder list: path -> Change
//    A form wires the handlers its dialog is given (onClick, onChange or both).
//  - addItem, removeItem and clear never raise events. removeItem of the selected row leaves
//    no selection (listIndex -1); a row before the selection moves the selection up with it.
//  - User actions are separate calls. Keys run the filters first: onKeyDown with a writable key
//    code and the shift state, then onKeyPress with a writable character; code 0 discards the
//    key and nothing changes. Enter and Escape go to the form's default and cancel buttons
//    before any filter sees them (Form::buttonForKey). Text that comes without keys (an input
//    method's text, a paste, a drop) runs each character through the filters as the key that
//    types it. Programmatic changes bypass the filters.
//  - Handlers may re-enter (a handler's own change raises further events) and may unload their
//    own form: the form is kept alive until the outermost event on it has returned.
//
// Key codes are the original's virtual-key codes (KeyCode below).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/Color.h"

namespace qv::forms {

class Form;

// The drive list's entries: "/" and the mount points of the mount table text (the format of
// /proc/self/mounts), without pseudo file systems and mounts under /proc, /sys and /dev.
std::vector<std::string> parseDrives(std::string_view mounts);
// The same, read from /proc/self/mounts; "/" alone when it cannot be read.
std::vector<std::string> mountedDrives();

enum class ControlKind {
    CommandButton,
    Label,
    Frame,
    TextBox,
    ListBox,
    ComboBox,
    CheckBox,
    OptionButton,
    MultiPage,
    ProgressBar,
    DriveListBox,
    DirListBox,
    Picture,
};

// List-box selection modes: single, multiple (a click toggles a row) and extended (a click
// selects one row, Ctrl toggles, Shift extends).
enum class SelectionMode { Single, Multi, Extended };

// Combo box flavours: a drop-down list takes only its entries, a drop-down combo also typed text.
enum class ComboStyle { DropDownList, DropDownCombo };

// What changed, for the observer (the Qt renderer keeps its widgets in step through it).
enum class Property {
    Enabled,
    Visible,
    Caption,
    Text,
    ToolTip,
    Geometry,
    BackColor,
    Font,
    List,       // entries added, removed or cleared
    Selection,  // listIndex or selected(i)
    Value,      // check box, option button, multipage page
    Range,      // progress bar minimum, maximum, value
    Picture,
    Path,  // drive or folder of the drive and folder lists
};

// Virtual-key codes used by the key filters.
namespace KeyCode {
constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int Enter = 13;
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int Left = 37;
constexpr int Up = 38;
constexpr int Right = 39;
constexpr int Down = 40;
constexpr int Delete = 46;
constexpr int Digit0 = 48;   // 48..57 main keyboard digits
constexpr int A = 65;        // 65..90 letters
constexpr int Numpad0 = 96;  // 96..105 keypad digits
// A key or character without a virtual-key code of its own: letters outside ASCII, dead
// keys, keys of other layouts, an input method's text. Nonzero, so that it is no discard,
// and outside every range that a filter takes for a digit or a control key.
constexpr int OtherKey = 229;
}  // namespace KeyCode

// Shift-state bits of onKeyDown and onMouseUp.
namespace ShiftState {
constexpr int Shift = 1;
constexpr int Ctrl = 2;
constexpr int Alt = 4;
}  // namespace ShiftState

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

class Control {
public:
    Control(Form& form, std::string name, ControlKind kind);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Form& form() const { return form_; }
    const std::string& name() const { return name_; }
    ControlKind kind() const { return kind_; }

    // Placement: the frame or multipage that contains the control (empty: the form itself),
    // and for a multipage the index of its page.
    const std::string& container() const { return container_; }
    int containerPage() const { return containerPage_; }
    void setContainer(std::string container, int page = -1);

    // --- Common properties -------------------------------------------------------------
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool visible() const { return visible_; }
    void setVisible(bool on);
    const std::string& caption() const { return caption_; }  // button, label, frame, check,
    void setCaption(std::string caption);                    // option, picture alt text
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string tip);
    const Rect& rect() const { return rect_; }
    void setRect(Rect rect);
    std::optional<Rgb> backColor() const { return backColor_; }
    void setBackColor(std::optional<Rgb> color);
    const std::string& fontName() const { return fontName_; }
    void setFontName(std::string font);
    bool isDefault() const { return default_; }  // command button activated by Enter
    void setDefault(bool on) { default_ = on; }
    bool isCancel() const { return cancel_; }  // command button activated by Escape
    void setCancel(bool on) { cancel_ = on; }
    bool locked() const { return locked_; }  // text box shown but not editable by the user
    void setLocked(bool on) { locked_ = on; }
    int maxLength() const { return maxLength_; }  // text box, 0: no limit (user typing only)
    void setMaxLength(int length) { maxLength_ = length; }

    // --- Text: text box, combo box (the selected entry or typed text), list box (the
    // selected entry). On a drop-down list setText selects the first entry equal to the text,
    // or clears the selection when none is.
    std::string text() const;
    void setText(std::string text);

    // --- Lists: list box, combo box, drive list and folder list ---------------------------
    int listCount() const { return static_cast<int>(items_.size()); }
    const std::string& list(int index) const;  // throws std::out_of_range
    const std::vector<std::string>& items() const { return items_; }
    void setList(int index, std::string text);
    void addItem(std::string text);
    void addItem(std::string text, int index);  // inserts before index
    void removeItem(int index);                 // throws std::out_of_range
    void clear();
    // A hidden value kept with each entry (empty unless set), moving with its entry when
    // entries are inserted or removed: a row can stand for an object, not just a text.
    const std::string& itemData(int index) const;   // throws std::out_of_range
    void setItemData(int index, std::string data);  // throws std::out_of_range
    int listIndex() const { return listIndex_; }    // -1: no selection
    void setListIndex(int index);                   // -1 clears; throws std::out_of_range
    bool selected(int index) const;                 // multi and extended lists
    void setSelected(int index, bool on);
    int selectedCount() const;
    SelectionMode selectionMode() const { return selectionMode_; }
    void setSelectionMode(SelectionMode mode) { selectionMode_ = mode; }
    ComboStyle comboStyle() const { return comboStyle_; }
    void setComboStyle(ComboStyle style) { comboStyle_ = style; }

    // --- Check box and option button ----------------------------------------------------
    bool value() const { return value_; }
    void setValue(bool on);

    // --- Multipage ----------------------------------------------------------------------
    int pageCount() const { return static_cast<int>(pages_.size()); }
    const std::string& pageCaption(int index) const { return pages_.at(index); }
    void addPage(std::string caption);
    int page() const { return page_; }
    void setPage(int index);

    // --- Progress bar -------------------------------------------------------------------
    float minimum() const { return minimum_; }
    float maximum() const { return maximum_; }
    float progress() const { return progress_; }
    void setMinimum(float v);
    void setMaximum(float v);
    void setProgress(float v);

    // --- Drive and folder lists. The drive list offers "/" and the mounted file systems;
    // the folder list's entries are the folders on the way down to its path, then the
    // path's subfolders. Setting the path reads the file system.
    const std::string& drive() const { return drive_; }
    void setDrive(std::string drive);  // throws std::runtime_error when not available
    const std::string& path() const { return path_; }
    void setPath(std::string path);  // throws std::runtime_error when not a folder
    void refreshDrives();

    // --- Picture ------------------------------------------------------------------------
    const std::string& picture() const { return picture_; }  // image file path
    void setPicture(std::string path);

    // --- Events -------------------------------------------------------------------------
    std::function<void()> onClick;
    std::function<void()> onChange;
    std::function<void()> onDblClick;
    std::function<void(int& keyCode, int shift)> onKeyDown;
    std::function<void(int& keyAscii)> onKeyPress;
    std::function<void(int button, int shift, float x, float y)> onMouseUp;

    // --- User actions (what a person does; the Qt renderer calls these too) -------------
    // Click: a button raises Click; a check box toggles; an option button is set; a list row
    // is not selected by this (use userSelectRow). Disabled or invisible controls ignore it.
    void userClick();
    void userDoubleClick();
    // Selects a row as a click on it would, by selection mode and shift state.
    void userSelectRow(int index, int shift = 0);
    // A double click on a row: selects it as a click, then raises DblClick.
    void userDoubleClickRow(int index);
    void userMouseUp(int button = 1, int shift = 0, float x = 0, float y = 0);
    // Runs the key filters; returns whether the key survived. keyCode/ch are updated.
    bool filterKey(int& keyCode, int shift, int& ch);
    // One key press on a text box or editable combo: filters, then the edit (a character is
    // appended, Backspace removes the last one; other keys do not change the text).
    bool userKey(int keyCode, int shift = 0, int ch = 0);
    // Types each character as a key press (digits with the main keyboard's codes, letters
    // with their upper-case codes, shift for upper case, OtherKey for characters without a
    // key of their own). Returns the number that passed.
    int userType(std::string_view text);
    // The printable characters of text that the key filters let through, each run through
    // them as userType would type it (a key-press filter's replacement kept).
    std::string filterTyped(std::string_view text);
    // Text that arrives without keys on a text box or editable combo (an input method's text,
    // a paste, a drop): what filterTyped lets through is appended, with one Change. Here, in
    // filterTyped and in userSetText, text that is no UTF-8 enters as U+FFFD, one for each
    // maximal subpart of a broken sequence.
    void userInsertText(std::string_view text);
    // A text edit that a widget made after the filters passed (drop-down lists refuse text
    // that is none of their entries).
    void userSetText(std::string text);

private:
    friend class Form;  // buttonForKey asks usable()
    void notify(Property what);
    void raise(const std::function<void()>& handler);
    void listChanged();  // Change then Click
    void fillFolderEntries();
    bool usable() const;    // enabled and visible, with every container
    bool editable() const;  // a text box or editable combo that takes typed text
    bool isList() const;
    bool hasSelection(int index) const;
    // Replaces the whole selection; returns whether anything changed.
    bool applySelection(const std::vector<bool>& rows, int current);
    void setValueQuiet(bool on);

    Form& form_;
    std::string name_;
    ControlKind kind_;
    std::string container_;
    int containerPage_ = -1;

    bool enabled_ = true;
    bool visible_ = true;
    std::string caption_;
    std::string toolTip_;
    Rect rect_;
    std::optional<Rgb> backColor_;
    std::string fontName_;
    bool default_ = false;
    bool cancel_ = false;
    bool locked_ = false;
    int maxLength_ = 0;

    std::string text_;
    std::vector<std::string> items_;
    std::vector<std::string> itemData_;  // as long as items_, or shorter: the rest is empty
    std::vector<bool> selected_;
    int listIndex_ = -1;
    SelectionMode selectionMode_ = SelectionMode::Single;
    ComboStyle comboStyle_ = ComboStyle::DropDownList;
    int anchor_ = -1;  // extended selection: the row that Shift extends from

    bool value_ = false;
    std::vector<std::string> pages_;
    int page_ = 0;
    float minimum_ = 0, maximum_ = 100, progress_ = 0;
    std::string drive_;
    std::string path_;
    std::string picture_;
};

}  // namespace qv::forms
