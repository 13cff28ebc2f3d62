#include "platform/forms/Control.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/forms/Form.h"
#include "platform/text/Utf8.h"

namespace qv::forms {

namespace {

namespace fs = std::filesystem;

// Handlers are copied before the call: a handler may assign a new one to its own slot.
template <class F, class... Args>
void callHandler(const F& handler, Args&&... args) {
    if (handler) {
        F copy = handler;
        copy(std::forward<Args>(args)...);
    }
}

std::string outOfRange(const std::string& control, const char* what, int index) {
    return control + ": " + what + " " + std::to_string(index) + " out of range";
}

// Number of code points in UTF-8 text (continuation bytes are not counted).
int codePointCount(std::string_view text) {
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The ranges fix the number of bytes; each byte after the first carries six bits. For 0xE9 the
// second branch gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string& out, int cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// What a text box takes as text: no control character (Backspace, Enter, Escape, Delete).
bool isPrintable(int ch) {
    return ch >= 32 && ch != 127;
}

// Drops continuation bytes up to and including the byte that starts the character, so C3 A9 goes
// as a whole. Empty text stays empty.
void removeLastCodePoint(std::string& text) {
    while (!text.empty()) {
        const char last = text.back();
        text.pop_back();
        if ((last & 0xC0) != 0x80) {
            break;
        }
    }
}

constexpr int Replacement = 0xFFFD;

// Decodes one code point; text that is no UTF-8 gives U+FFFD for each maximal subpart.
int nextCodePoint(std::string_view text, std::size_t& pos) {
    const text::Utf8Sequence sequence = text::decodeUtf8(text, pos);
    pos += sequence.length;
    return sequence.valid ? static_cast<int>(sequence.codePoint) : Replacement;
}

// The text with every sequence that is no UTF-8 replaced as nextCodePoint replaces it.
std::string wellFormed(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        appendUtf8(out, nextCodePoint(text, pos));
    }
    return out;
}

// The character a key gives when it reaches a text box.
int charForKey(int keyCode, int shift) {
    // Shift counts for letters alone; a digit or punctuation key gives the same character with or
    // without it. The result 0 means that the key types nothing, and filterKey then skips the key
    // press handler.
    if (keyCode >= KeyCode::Digit0 && keyCode <= KeyCode::Digit0 + 9) {
        return keyCode;
    }
    if (keyCode >= KeyCode::Numpad0 && keyCode <= KeyCode::Numpad0 + 9) {
        return '0' + keyCode - KeyCode::Numpad0;
    }
    if (keyCode >= KeyCode::A && keyCode <= KeyCode::A + 25) {
        return (shift & ShiftState::Shift) ? keyCode : keyCode + 32;
    }
    switch (keyCode) {
        case KeyCode::Backspace:
        case KeyCode::Enter:
        case KeyCode::Escape:
        case KeyCode::Space:
            return keyCode;
        case 188:
            return ',';
        case 189:
            return '-';
        case 190:
            return '.';
        case 191:
            return '/';
        default:
            return 0;
    }
}

// The key (and shift state) that types a character.
std::pair<int, int> keyForChar(int ch) {
    if (ch >= '0' && ch <= '9') {
        return {KeyCode::Digit0 + ch - '0', 0};
    }
    if (ch >= 'a' && ch <= 'z') {
        return {KeyCode::A + ch - 'a', 0};
    }
    if (ch >= 'A' && ch <= 'Z') {
        return {ch, ShiftState::Shift};
    }
    switch (ch) {
        case ' ':
            return {KeyCode::Space, 0};
        case '\b':
            return {KeyCode::Backspace, 0};
        case '\r':
        case '\n':
            return {KeyCode::Enter, 0};
        case ',':
            return {188, 0};
        case '-':
            return {189, 0};
        case '.':
            return {190, 0};
        case '/':
            return {191, 0};
        default:
            // The character still travels beside this code, so userKey can insert text that has no
            // key of its own here.
            return {KeyCode::OtherKey, 0};
    }
}

std::string currentFolder() {
    // The error_code form keeps a vanished current folder from throwing in the constructor; the
    // root stands in for it.
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    return ec ? std::string("/") : cwd.string();
}

// "/a/b/" -> "/a/b"; the root keeps its "/".
std::string normalFolder(const std::string& path) {
    std::error_code ec;
    // Works on the text alone, so ".." is folded without following symbolic links: "/a/./b/../c/"
    // becomes "/a/c/", and the loop below cuts the last slash.
    std::string normal = fs::absolute(fs::path(path), ec).lexically_normal().string();
    if (ec || normal.empty()) {
        return path;
    }
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

// The mount table writes a space in a path as \040: 0 * 64 + 4 * 8 + 0 = 32. A backslash without
// three octal digits after it is kept as it stands.
std::string unescapeMountField(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](std::size_t k) { return field[k] >= '0' && field[k] <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) &&
            octal(i + 3)) {
            const int value =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            out += static_cast<char>(value);
            // With the loop's own step this passes the four characters of the escape.
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The slash check keeps "/process" from counting as part of "/proc". For the root "/" an ordinary
// deeper path gives false, since its second character is no slash, so callers handle the root on
// their own.
bool under(const std::string& path, std::string_view root) {
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

}  // namespace

std::vector<std::string> parseDrives(std::string_view mounts) {
    static const char* const pseudo[] = {
        "proc",       "sysfs",   "cgroup",      "cgroup2",  "devpts", "devtmpfs",   "mqueue",
        "securityfs", "debugfs", "tracefs",     "pstore",   "bpf",    "configfs",   "fusectl",
        "hugetlbfs",  "autofs",  "binfmt_misc", "efivarfs", "nsfs",   "rpc_pipefs", "selinuxfs"};
    // The root comes first whatever the table says, so the result is never empty. The other mount
    // points follow in table order, without duplicates.
    std::vector<std::string> drives{"/"};
    std::istringstream lines{std::string(mounts)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        // A line with fewer than three fields names no usable mount.
        if (!(fields >> device >> mountPoint >> type)) {
            continue;
        }
        const std::string point = unescapeMountField(mountPoint);
        if (point.empty() || point[0] != '/') {
            continue;
        }
        // Filters by type first. tmpfs is not on the list, so such a mount counts as a drive
        // unless the folder check below drops it, as it does for /dev/shm.
        if (std::find(std::begin(pseudo), std::end(pseudo), type) != std::end(pseudo)) {
            continue;
        }
        if (under(point, "/proc") || under(point, "/sys") || under(point, "/dev")) {
            continue;
        }
        if (std::find(drives.begin(), drives.end(), point) == drives.end()) {
            drives.push_back(point);
        }
    }
    return drives;
}

std::vector<std::string> mountedDrives() {
    std::ifstream in("/proc/self/mounts");
    if (!in) {
        return {"/"};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseDrives(text.str());
}

// Fills drive and folder lists directly, without notify or handlers; other kinds start with empty
// lists.
Control::Control(Form& form, std::string name, ControlKind kind)
    : form_(form), name_(std::move(name)), kind_(kind) {
    if (kind_ == ControlKind::DriveListBox) {
        // The current drive: the mounted file system that holds the current folder.
        const std::string cwd = currentFolder();
        items_ = mountedDrives();
        itemData_.clear();
        drive_ = "/";
        for (const auto& d : items_) {
            // The deepest mount that holds the folder wins: for /mnt/data/x with drives /mnt and
            // /mnt/data it is /mnt/data. The root is the starting value because under does not
            // match it for deeper folders.
            if (under(cwd, d) && d.size() > drive_.size()) {
                drive_ = d;
            }
        }
        selected_.assign(items_.size(), false);
        // The search cannot fail: drive_ is either the root, which mountedDrives always lists, or
        // one of items_.
        listIndex_ =
            static_cast<int>(std::find(items_.begin(), items_.end(), drive_) - items_.begin());
        selected_[listIndex_] = true;
    } else if (kind_ == ControlKind::DirListBox) {
        // Must be set before the rows are filled, as they are derived from path_.
        path_ = normalFolder(currentFolder());
        fillFolderEntries();
    }
}

void Control::notify(Property what) {
    form_.notify(this, what);
}

// The handle covers this one call. A caller that touches members afterwards, or raises a second
// event, needs a handle of its own.
void Control::raise(const std::function<void()>& handler) {
    if (!handler) {
        return;
    }
    auto alive = form_.keepAlive();
    callHandler(handler);
}

void Control::listChanged() {
    auto alive = form_.keepAlive();  // the Change handler may unload the form
    raise(onChange);
    raise(onClick);
}

// A control can be used when it and its chain of containers are enabled and visible. An unknown
// container name ends the walk as if the top were reached, and the limit of 32 steps stops
// containers that name each other in a circle.
bool Control::usable() const {
    if (!enabled_ || !visible_) {
        return false;
    }
    const Control* c = this;
    for (int depth = 0; depth < 32 && !c->container_.empty(); ++depth) {
        c = form_.find(c->container_);
        if (c == nullptr) {
            break;
        }
        if (!c->enabled_ || !c->visible_) {
            return false;
        }
    }
    return true;
}

bool Control::isList() const {
    return kind_ == ControlKind::ListBox || kind_ == ControlKind::ComboBox ||
           kind_ == ControlKind::DriveListBox || kind_ == ControlKind::DirListBox;
}

// Answers false for a row that does not exist, where selected throws.
bool Control::hasSelection(int index) const {
    return index >= 0 && index < listCount() && selected_[index];
}

// Changes the flags and the current row together, so the form gets one notification for both.
// Handlers are left to the caller, which learns from the result whether to raise them. rows must
// hold one flag for each item.
bool Control::applySelection(const std::vector<bool>& rows, int current) {
    if (rows == selected_ && current == listIndex_) {
        return false;
    }
    selected_ = rows;
    listIndex_ = current;
    notify(Property::Selection);
    return true;
}

void Control::setContainer(std::string container, int page) {
    if (container == container_ && page == containerPage_) {
        return;
    }
    container_ = std::move(container);
    containerPage_ = page;
    notify(Property::Geometry);
}

// Like the other plain setters here, notifies on a real change alone, so a listener that writes
// the same value back starts no loop. No handler is raised.
void Control::setEnabled(bool on) {
    if (enabled_ != on) {
        enabled_ = on;
        notify(Property::Enabled);
    }
}

void Control::setVisible(bool on) {
    if (visible_ != on) {
        visible_ = on;
        notify(Property::Visible);
    }
}

void Control::setCaption(std::string caption) {
    if (caption_ != caption) {
        caption_ = std::move(caption);
        notify(Property::Caption);
    }
}

void Control::setToolTip(std::string tip) {
    if (toolTip_ != tip) {
        toolTip_ = std::move(tip);
        notify(Property::ToolTip);
    }
}

void Control::setRect(Rect rect) {
    if (!(rect_ == rect)) {
        rect_ = rect;
        notify(Property::Geometry);
    }
}

void Control::setBackColor(std::optional<Rgb> color) {
    if (backColor_ != color) {
        backColor_ = color;
        notify(Property::BackColor);
    }
}

void Control::setFontName(std::string font) {
    if (fontName_ != font) {
        fontName_ = std::move(font);
        notify(Property::Font);
    }
}

// --- Text --------------------------------------------------------------------------------

std::string Control::text() const {
    switch (kind_) {
        case ControlKind::TextBox:
            return text_;
        case ControlKind::ComboBox:
            // The editable combo may hold typed text that matches no row, so it keeps its own
            // text_. The other lists derive their text from the current row, and have none when no
            // row is current.
            if (comboStyle_ == ComboStyle::DropDownCombo) {
                return text_;
            }
            return listIndex_ >= 0 ? items_[listIndex_] : std::string();
        case ControlKind::ListBox:
            return listIndex_ >= 0 ? items_[listIndex_] : std::string();
        case ControlKind::DriveListBox:
            return drive_;
        case ControlKind::DirListBox:
            return path_;
        case ControlKind::CommandButton:
        case ControlKind::Label:
        case ControlKind::Frame:
        case ControlKind::CheckBox:
        case ControlKind::OptionButton:
            return caption_;
        default:
            return text_;
    }
}

void Control::setText(std::string text) {
    // The first exact match, or -1. It reads text, so it has to run before text is moved away.
    const auto entry = [&]() -> int {
        auto it = std::find(items_.begin(), items_.end(), text);
        return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
    };
    switch (kind_) {
        case ControlKind::TextBox:
            if (text != text_) {
                text_ = std::move(text);
                notify(Property::Text);
                raise(onChange);
            }
            return;
        case ControlKind::ComboBox:
            // Text and row are both settled before Change and Click. With rows Red and Blue,
            // setting "Blue" selects row 1 and raises both; cutting it to "Blu" drops the row and
            // again raises both; "Bl" after that changes the text alone and raises just Change.
            if (comboStyle_ == ComboStyle::DropDownCombo) {
                const int index = entry();
                std::vector<bool> rows(items_.size(), false);
                if (index >= 0) {
                    rows[index] = true;
                }
                const bool textChanged = text != text_;
                text_ = std::move(text);
                if (textChanged) {
                    notify(Property::Text);
                }
                const bool selectionChanged = applySelection(rows, index);
                auto alive = form_.keepAlive();
                if (textChanged || selectionChanged) {
                    raise(onChange);
                }
                if (selectionChanged) {
                    raise(onClick);
                }
                return;
            }
            // Text that matches no row gives -1 and so leaves no current row.
            setListIndex(entry());
            return;
        case ControlKind::ListBox:
            setListIndex(entry());
            return;
        case ControlKind::DriveListBox:
            setDrive(std::move(text));
            return;
        case ControlKind::DirListBox:
            setPath(std::move(text));
            return;
        case ControlKind::CommandButton:
        case ControlKind::Label:
        case ControlKind::Frame:
        case ControlKind::CheckBox:
        case ControlKind::OptionButton:
            setCaption(std::move(text));
            return;
        default:
            // Kinds without a case of their own store the text and notify, but raise no Change.
            if (text != text_) {
                text_ = std::move(text);
                notify(Property::Text);
            }
            return;
    }
}

// --- Lists -------------------------------------------------------------------------------

const std::string& Control::list(int index) const {
    if (index < 0 || index >= listCount()) {
        throw std::out_of_range(outOfRange(name_, "list index", index));
    }
    return items_[index];
}

void Control::setList(int index, std::string text) {
    if (index < 0 || index >= listCount()) {
        throw std::out_of_range(outOfRange(name_, "list index", index));
    }
    if (items_[index] == text) {
        return;
    }
    items_[index] = std::move(text);
    notify(Property::List);
    // The editable combo holds a copy of its current row's text, which has to follow the renamed
    // row. The other lists read the row itself.
    if (kind_ == ControlKind::ComboBox && comboStyle_ == ComboStyle::DropDownCombo &&
        index == listIndex_) {
        text_ = items_[index];
        notify(Property::Text);
    }
}

// Leaves itemData_ alone: a row past its end reads as having empty data.
void Control::addItem(std::string text) {
    items_.push_back(std::move(text));
    selected_.push_back(false);
    notify(Property::List);
}

void Control::addItem(std::string text, int index) {
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > listCount()) {
        throw std::out_of_range(outOfRange(name_, "insert index", index));
    }
    items_.insert(items_.begin() + index, std::move(text));
    // When the new row lies past the stored data, the rows from there on have none, so nothing
    // needs to move.
    if (static_cast<std::size_t>(index) < itemData_.size()) {
        itemData_.insert(itemData_.begin() + index, std::string());
    }
    selected_.insert(selected_.begin() + index, false);
    // Keeps the same row current: with row 2 current, an insert at 1 or at 2 makes it row 3. The
    // value -1 is below every valid index and stays.
    if (listIndex_ >= index) {
        ++listIndex_;
    }
    if (anchor_ >= index) {
        ++anchor_;
    }
    notify(Property::List);
}

void Control::removeItem(int index) {
    if (index < 0 || index >= listCount()) {
        throw std::out_of_range(outOfRange(name_, "list index", index));
    }
    items_.erase(items_.begin() + index);
    if (static_cast<std::size_t>(index) < itemData_.size()) {
        itemData_.erase(itemData_.begin() + index);
    }
    selected_.erase(selected_.begin() + index);
    // The anchor follows its row: from 3 it goes to 2 when row 1 is removed, and to -1 when row 3
    // itself is removed.
    anchor_ = anchor_ == index ? -1 : anchor_ > index ? anchor_ - 1 : anchor_;
    const bool wasCurrent = listIndex_ == index;
    // Removing the current row leaves none current instead of choosing a neighbour. The form is
    // told, but no Change or Click is raised.
    if (wasCurrent) {
        listIndex_ = -1;
        if (kind_ == ControlKind::ComboBox && comboStyle_ == ComboStyle::DropDownCombo) {
            text_.clear();
        }
    } else if (listIndex_ > index) {
        --listIndex_;
    }
    notify(Property::List);
    if (wasCurrent) {
        notify(Property::Selection);
    }
}

const std::string& Control::itemData(int index) const {
    // Static, so the returned reference stays valid for a row without data.
    static const std::string none;
    if (index < 0 || index >= listCount()) {
        throw std::out_of_range(outOfRange(name_, "list index", index));
    }
    return static_cast<std::size_t>(index) < itemData_.size() ? itemData_[index] : none;
}

void Control::setItemData(int index, std::string data) {
    if (index < 0 || index >= listCount()) {
        throw std::out_of_range(outOfRange(name_, "list index", index));
    }
    // Data is given room when first set; rows skipped on the way get empty strings.
    if (itemData_.size() < items_.size()) {
        itemData_.resize(items_.size());
    }
    itemData_[index] = std::move(data);
}

void Control::clear() {
    if (items_.empty() && listIndex_ < 0) {
        return;
    }
    // The lists, the current row and the anchor must go together, or an old index would point into
    // an empty list.
    items_.clear();
    itemData_.clear();
    selected_.clear();
    listIndex_ = -1;
    anchor_ = -1;
    if (kind_ == ControlKind::ComboBox && comboStyle_ == ComboStyle::DropDownCombo) {
        text_.clear();
    }
    notify(Property::List);
}

void Control::setListIndex(int index) {
    if (index < -1 || index >= listCount()) {
        throw std::out_of_range(outOfRange(name_, "list index", index));
    }
    // The drive and its row have to agree, so the choice goes through setDrive. A drive list
    // ignores -1, since there is always a drive.
    if (kind_ == ControlKind::DriveListBox) {
        if (index >= 0) {
            setDrive(items_[index]);
        }
        return;
    }
    // The selection mode counts for list boxes alone; other kinds select a single row whatever it
    // says.
    const bool single = selectionMode_ == SelectionMode::Single || kind_ != ControlKind::ListBox;
    // A multiple-selection list keeps the rows already marked. With -1 it loses its current row
    // but none of its marks.
    std::vector<bool> rows = single ? std::vector<bool>(items_.size(), false) : selected_;
    if (index >= 0) {
        rows[index] = true;
    }
    if (kind_ == ControlKind::DirListBox) {
        applySelection(rows, index);  // highlights a row; the path changes on a double-click
        return;
    }
    bool textChanged = false;
    if (kind_ == ControlKind::ComboBox && comboStyle_ == ComboStyle::DropDownCombo) {
        std::string text = index >= 0 ? items_[index] : std::string();
        textChanged = text != text_;
        text_ = std::move(text);
        if (textChanged) {
            notify(Property::Text);
        }
    }
    // The text can change without the row: after typing "Gre", which matches nothing, the row is
    // already -1, and setting -1 again just empties the text. applySelection stands first so that
    // it runs in either case.
    if (applySelection(rows, index) || textChanged) {
        listChanged();
    }
}

bool Control::selected(int index) const {
    if (index < 0 || index >= listCount()) {
        throw std::out_of_range(outOfRange(name_, "list index", index));
    }
    return selected_[index];
}

void Control::setSelected(int index, bool on) {
    if (index < 0 || index >= listCount()) {
        throw std::out_of_range(outOfRange(name_, "list index", index));
    }
    if (selectionMode_ == SelectionMode::Single || kind_ != ControlKind::ListBox) {
        // With single selection, turning a row on makes it current and so turns the others off.
        // Turning off a row that is not current changes nothing.
        if (on) {
            setListIndex(index);
        } else if (listIndex_ == index) {
            setListIndex(-1);
        }
        return;
    }
    std::vector<bool> rows = selected_;
    rows[index] = on;
    // Turning a row off leaves the current row where it was.
    if (applySelection(rows, on ? index : listIndex_)) {
        listChanged();
    }
}

int Control::selectedCount() const {
    return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

// --- Check box and option button ---------------------------------------------------------

void Control::setValueQuiet(bool on) {
    if (value_ != on) {
        value_ = on;
        notify(Property::Value);
    }
}

void Control::setValue(bool on) {
    if (value_ == on) {
        return;
    }
    auto alive = form_.keepAlive();
    if (kind_ == ControlKind::CheckBox) {
        setValueQuiet(on);
        raise(onChange);
        raise(onClick);
        return;
    }
    if (kind_ != ControlKind::OptionButton) {
        setValueQuiet(on);
        return;
    }
    // Every value of the group is settled before any handler runs.
    setValueQuiet(on);
    // A group is the option buttons with the same container and page. If A is on and B is set, B
    // goes on and A off; then A's Change, B's Change and B's Click run in that order. The buttons
    // are collected first because a handler may change values during the second loop.
    std::vector<Control*> cleared;
    if (on) {
        for (const auto& other : form_.controls()) {
            if (other.get() != this && other->kind_ == ControlKind::OptionButton && other->value_ &&
                other->container_ == container_ && other->containerPage_ == containerPage_) {
                other->setValueQuiet(false);
                cleared.push_back(other.get());
            }
        }
    }
    for (Control* other : cleared) {
        other->raise(other->onChange);
    }
    raise(onChange);
    // An option button that is turned off by code gets Change but no Click.
    if (on) {
        raise(onClick);
    }
}

// --- Multipage ---------------------------------------------------------------------------

void Control::addPage(std::string caption) {
    pages_.push_back(std::move(caption));
    notify(Property::List);
}

void Control::setPage(int index) {
    // An invalid page throws even before the comparison with the current one; setting the current
    // page again raises nothing.
    if (index < 0 || index >= pageCount()) {
        throw std::out_of_range(outOfRange(name_, "page", index));
    }
    if (index != page_) {
        page_ = index;
        notify(Property::Value);
        raise(onChange);
    }
}

// --- Progress bar ------------------------------------------------------------------------

void Control::setMinimum(float v) {
    // Minimum, maximum and progress are stored as given and not clamped to each other, so they may
    // be set in whatever order.
    if (v != minimum_) {
        minimum_ = v;
        notify(Property::Range);
    }
}

void Control::setMaximum(float v) {
    if (v != maximum_) {
        maximum_ = v;
        notify(Property::Range);
    }
}

void Control::setProgress(float v) {
    if (v != progress_) {
        progress_ = v;
        notify(Property::Range);
    }
}

// --- Drive and folder lists --------------------------------------------------------------

void Control::refreshDrives() {
    items_ = mountedDrives();
    itemData_.clear();
    selected_.assign(items_.size(), false);
    // Finds the current drive by its path, since mounts that came or went shift the rows. If it is
    // gone, no row is selected but drive_ keeps its value. No handler is raised.
    auto it = std::find(items_.begin(), items_.end(), drive_);
    listIndex_ = it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
    if (listIndex_ >= 0) {
        selected_[listIndex_] = true;
    }
    notify(Property::List);
}

// Takes the path by value because setListIndex passes an element of items_, which refreshDrives
// replaces.
void Control::setDrive(std::string drive) {
    while (drive.size() > 1 && drive.back() == '/') {
        drive.pop_back();
    }
    if (drive == drive_) {
        return;
    }
    auto find = [&] { return std::find(items_.begin(), items_.end(), drive); };
    // A drive missing from the list may have been mounted since it was read, so the table is read
    // once more before giving up.
    if (find() == items_.end()) {
        refreshDrives();
    }
    // Searched again because the refresh made earlier iterators invalid. On failure drive_ is
    // unchanged, though the rows may be new.
    auto it = find();
    if (it == items_.end()) {
        throw std::runtime_error("Drive is not available: " + drive);
    }
    const int index = static_cast<int>(it - items_.begin());
    drive_ = std::move(drive);
    std::vector<bool> rows(items_.size(), false);
    rows[index] = true;
    applySelection(rows, index);
    notify(Property::Path);
    raise(onChange);
}

void Control::setPath(std::string path) {
    if (path.empty()) {
        throw std::runtime_error("not a folder: (empty path)");
    }
    const std::string normal = normalFolder(path);
    std::error_code ec;
    // Checked before anything is stored, so a failed call leaves path and rows as they were. The
    // check also comes before the comparison, so setting the current path again throws when that
    // folder has disappeared.
    if (!fs::is_directory(fs::path(normal), ec)) {
        throw std::runtime_error("not a folder: " + path);
    }
    if (normal == path_) {
        return;
    }
    path_ = normal;
    // The rows belong to the new path and must be in place before the form and the Change handler
    // look at them.
    fillFolderEntries();
    notify(Property::Path);
    notify(Property::List);
    raise(onChange);
}

// Lists the root, each folder down to path_ and then its subfolders, as full paths that a double
// click can hand to setPath. Relies on path_ having no slash at its end. The caller notifies.
void Control::fillFolderEntries() {
    items_.clear();
    itemData_.clear();
    items_.push_back("/");
    std::size_t start = 1;
    // For /srv/maps/old the cuts are at 4, 9 and 13, giving /srv, /srv/maps and /srv/maps/old
    // after the root, so current is 3. For the root the loop does not run and current is 0.
    while (start < path_.size()) {
        std::size_t end = path_.find('/', start);
        if (end == std::string::npos) {
            end = path_.size();
        }
        items_.push_back(path_.substr(0, end));
        start = end + 1;
    }
    const int current = static_cast<int>(items_.size()) - 1;

    std::vector<std::string> subfolders;
    std::error_code ec;
    // A folder that cannot be read gives no exception, just no subfolders; the rows above them
    // remain.
    fs::directory_iterator it(fs::path(path_), fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Kept apart from ec, so one entry whose type cannot be read is passed over without ending
        // the loop. Links to folders count as folders.
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            subfolders.push_back(it->path().string());
        }
    }
    // The file system gives entries in no fixed order. Sorting before they are appended leaves the
    // path rows in front.
    std::sort(subfolders.begin(), subfolders.end());
    items_.insert(items_.end(), subfolders.begin(), subfolders.end());

    selected_.assign(items_.size(), false);
    selected_[current] = true;
    listIndex_ = current;
    anchor_ = -1;
}

// --- Picture -----------------------------------------------------------------------------

void Control::setPicture(std::string path) {
    if (picture_ != path) {
        picture_ = std::move(path);
        notify(Property::Picture);
    }
}

// --- User actions ------------------------------------------------------------------------

void Control::userClick() {
    if (!usable()) {
        return;
    }
    auto alive = form_.keepAlive();
    // Check boxes and option buttons raise their events inside setValue; clicking an option button
    // that is on therefore does nothing. Lists get their clicks through userSelectRow, and a text
    // box raises none.
    switch (kind_) {
        case ControlKind::CheckBox:
            setValue(!value_);
            return;
        case ControlKind::OptionButton:
            setValue(true);
            return;
        case ControlKind::ListBox:
        case ControlKind::ComboBox:
        case ControlKind::DriveListBox:
        case ControlKind::DirListBox:
        case ControlKind::TextBox:
            return;
        default:
            raise(onClick);
            return;
    }
}

void Control::userDoubleClick() {
    if (usable()) {
        raise(onDblClick);
    }
}

void Control::userSelectRow(int index, int shift) {
    if (!usable()) {
        return;
    }
    if (index < 0 || index >= listCount()) {
        throw std::out_of_range(outOfRange(name_, "list index", index));
    }
    auto alive = form_.keepAlive();
    if (kind_ != ControlKind::ListBox || selectionMode_ == SelectionMode::Single) {
        setListIndex(index);
        return;
    }
    std::vector<bool> rows = selected_;
    if (selectionMode_ == SelectionMode::Multi) {
        // Each click toggles its row and leaves the others.
        rows[index] = !rows[index];
    } else if ((shift & ShiftState::Shift) && anchor_ >= 0) {
        if (!(shift & ShiftState::Ctrl)) {
            rows.assign(items_.size(), false);
        }
        for (int i = std::min(anchor_, index); i <= std::max(anchor_, index); ++i) {
            rows[i] = true;
        }
    } else if (shift & ShiftState::Ctrl) {
        rows[index] = !rows[index];
        anchor_ = index;
    } else {
        rows.assign(items_.size(), false);
        rows[index] = true;
        anchor_ = index;
    }
    // The clicked row becomes current even when the click has just unmarked it.
    if (applySelection(rows, index)) {
        listChanged();
    }
}

void Control::userDoubleClickRow(int index) {
    if (!usable()) {
        return;
    }
    if (index < 0 || index >= listCount()) {
        throw std::out_of_range(outOfRange(name_, "list index", index));
    }
    auto alive = form_.keepAlive();
    if (kind_ == ControlKind::DirListBox) {
        // Opens the folder of the row. If it no longer exists, setPath throws and no double click
        // is raised.
        setPath(items_[index]);
    } else if (!(selectionMode_ == SelectionMode::Multi && selected_[index])) {
        // A double click never unselects the row of a multiple-selection list.
        userSelectRow(index);
    }
    raise(onDblClick);
}

void Control::userMouseUp(int button, int shift, float x, float y) {
    if (!usable() || !onMouseUp) {
        return;
    }
    auto alive = form_.keepAlive();
    // Called directly because raise takes handlers without arguments.
    callHandler(onMouseUp, button, shift, x, y);
}

// Runs KeyDown, then KeyPress when the key gives a character. Either handler swallows the key by
// setting its value to 0, and the result is then false. A changed ch goes back to the caller, so a
// handler can replace a character.
bool Control::filterKey(int& keyCode, int shift, int& ch) {
    auto alive = form_.keepAlive();
    if (onKeyDown) {
        callHandler(onKeyDown, keyCode, shift);
        if (keyCode == 0) {
            return false;
        }
    }
    if (ch != 0 && onKeyPress) {
        callHandler(onKeyPress, ch);
        if (ch == 0) {
            return false;
        }
    }
    return true;
}

bool Control::editable() const {
    return (kind_ == ControlKind::TextBox && !locked_) ||
           (kind_ == ControlKind::ComboBox && comboStyle_ == ComboStyle::DropDownCombo);
}

// True when the key clicked a button or got past the handlers, even if the text stays the same;
// false when the control is unusable or a handler swallowed the key.
bool Control::userKey(int keyCode, int shift, int ch) {
    if (!usable()) {
        return false;
    }
    auto alive = form_.keepAlive();
    // The form may give the key to one of its buttons; this control's key handlers then do not see
    // it.
    if (Control* button = form_.buttonForKey(this, keyCode)) {
        button->userClick();
        return true;
    }
    if (ch == 0) {
        ch = charForKey(keyCode, shift);
    }
    if (!filterKey(keyCode, shift, ch)) {
        return false;
    }
    // After the filter, so the key handlers of a locked text box still run.
    if (!editable()) {
        return true;
    }
    // Edits a copy, so setText can compare it with the old text and raise the events. Enter and
    // Escape leave the copy unchanged, which raises nothing in a text box.
    std::string edited = text_;
    if (ch == KeyCode::Backspace) {
        removeLastCodePoint(edited);
    } else if (isPrintable(ch)) {
        // The limit counts characters, not bytes, and 0 or less means none. A full box still takes
        // Backspace, which is handled above.
        if (maxLength_ > 0 && codePointCount(edited) >= maxLength_) {
            return true;
        }
        appendUtf8(edited, ch);
    }
    setText(std::move(edited));
    return true;
}

// Sends the text key by key, so each character meets the handlers and may raise its own Change.
// The result counts the keys for which userKey returned true.
int Control::userType(std::string_view text) {
    auto alive = form_.keepAlive();
    int passed = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        int ch = nextCodePoint(text, pos);
        if (ch == '\n') {
            ch = KeyCode::Enter;  // a line break is typed with Enter
        }
        const auto [keyCode, shift] = keyForChar(ch);
        if (userKey(keyCode, shift, ch)) {
            ++passed;
        }
    }
    return passed;
}

// Runs the key handlers for each character without touching the text, and returns what they let
// through. Buttons of the form are not considered, unlike in userKey.
std::string Control::filterTyped(std::string_view text) {
    auto alive = form_.keepAlive();
    std::string passed;
    std::size_t pos = 0;
    while (pos < text.size()) {
        int ch = nextCodePoint(text, pos);
        if (!isPrintable(ch)) {
            continue;  // line breaks and other control characters are no text of a box
        }
        auto [keyCode, shift] = keyForChar(ch);
        // Tested again because a handler may have replaced the character with a control character.
        if (filterKey(keyCode, shift, ch) && isPrintable(ch)) {
            appendUtf8(passed, ch);
        }
    }
    return passed;
}

// Inserts at the end as one edit: the handlers see each printable character, but the text changes
// once.
void Control::userInsertText(std::string_view text) {
    if (!usable() || !editable()) {
        return;
    }
    auto alive = form_.keepAlive();
    std::string edited = text_;
    const std::string passed = filterTyped(text);
    int length = codePointCount(edited);
    // Cuts what does not fit: with a limit of 5 and "abc" in the box, "wxyz" adds "wx". The cut
    // comes after the filter, so swallowed characters take no room.
    for (std::size_t pos = 0; pos < passed.size() && (maxLength_ <= 0 || length < maxLength_);
         ++length) {
        appendUtf8(edited, nextCodePoint(passed, pos));
    }
    setText(std::move(edited));
}

void Control::userSetText(std::string text) {
    if (!usable()) {
        return;
    }
    switch (kind_) {
        case ControlKind::TextBox:
            if (!locked_) {
                setText(wellFormed(text));
            }
            return;
        case ControlKind::ComboBox:
        case ControlKind::ListBox:
            if (kind_ == ControlKind::ComboBox && comboStyle_ == ComboStyle::DropDownCombo) {
                setText(wellFormed(text));
            } else if (std::find(items_.begin(), items_.end(), text) != items_.end()) {
                setText(std::move(text));
            }
            return;
        default:
            return;
    }
}

}  // namespace qv::forms
