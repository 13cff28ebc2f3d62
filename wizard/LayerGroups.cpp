#include "wizard/LayerGroups.h"

#include "core/Inventory.h"
#include "platform/host/Host.h"
#include "wizard/WizardPage.h"

namespace qv {

namespace {

constexpr const char* ForegroundMessage =
    "Names of foreground layers are not retained and won't display in map menu.";
constexpr const char* NoGroupMessage = "You need to add a new layer group first.";

}  // namespace

// The names given here are the ones LayerGroups looks up later, so a renamed control must be
// renamed there too. NameTextBox, NameComboBox and URLComboBox are not created here, yet
// LayerGroups uses them, so the page has to add them itself.
void addGroupControls(forms::Form& page, const char* frame, const char* newGroupTip,
                      const char* availableTip) {
    using forms::ControlKind;
    // Columns of the two lists.
    constexpr int AvailableLeft = 16;
    // The left list ends at 16 + 200 = 216, which leaves a gap of 16 before this column.
    constexpr int IncludedLeft = 232;
    constexpr int ListWidth = 200;

    // Groups.
    addInside(page, "GroupListLabel", ControlKind::Label, {16, 28, 90, 18}, frame, -1,
              "Group ID :");
    addInside(
        page, "GroupNumComboBox", ControlKind::ComboBox, {110, 26, 120, 21}, frame, -1, {},
        "Foreground: layers will always show on the map; optional: users will be able to turn "
        "layers on/off from the menu");
    addInside(page, "GroupNameLabel", ControlKind::Label, {246, 28, 92, 18}, frame, -1,
              "Group Name :");
    addInside(page, "GroupNameTextBox", ControlKind::TextBox, {342, 26, 200, 21}, frame, -1, {},
              "You can change names of optional groups; they will show in the menu");
    addInside(page, "NewGroupButton", ControlKind::CommandButton, {556, 24, 64, 25}, frame, -1,
              "New", newGroupTip);
    // Starts disabled; NewGroupButton_Click enables it once there is a group to remove.
    addInside(page, "RemoveGroupButton", ControlKind::CommandButton, {628, 24, 64, 25}, frame, -1,
              "Remove", "Remove current optional group")
        .setEnabled(false);

    // Layers of the shown group.
    addInside(page, "AvailableLabel", ControlKind::Label, {AvailableLeft, 64, ListWidth, 18}, frame,
              -1, "Available layers :");
    addInside(page, "AvailableListBox", ControlKind::ListBox, {AvailableLeft, 84, ListWidth, 320},
              frame, -1, {}, availableTip);
    addInside(page, "AddLayerButton", ControlKind::CommandButton,
              {AvailableLeft, 412, ListWidth, 26}, frame, -1, "Add Layer",
              "Add one or more highlighted layers to the group");
    addInside(page, "IncludeLabel", ControlKind::Label, {IncludedLeft, 64, ListWidth, 18}, frame,
              -1, "Included layers :");
    addInside(page, "IncludedListBox", ControlKind::ListBox, {IncludedLeft, 84, ListWidth, 320},
              frame, -1, {}, "Layers included in the current group");
    addInside(page, "RemoveLayerButton", ControlKind::CommandButton,
              {IncludedLeft, 412, ListWidth, 26}, frame, -1, "Remove Layer",
              "Remove one or more highlighted layers from the group")
        .setEnabled(false);
}

GroupPageRules areaPageRules() {
    GroupPageRules rules;
    rules.disableRemoveWhenOnlyForeground = true;
    return rules;
}

// Takes the default values of GroupPageRules unchanged, so editing a default there alters this
// page, and also the other two wherever they do not set the value themselves.
GroupPageRules linePageRules() {
    return GroupPageRules{};
}

// With these rules the page must own controls named OvalStyleButton, AddFieldsListBox and
// URLComboBox, because showing a group sets the first and clears the other two.
GroupPageRules pointPageRules() {
    GroupPageRules rules;
    rules.shownGroupOption = "OvalStyleButton";
    rules.showingEmptiesPointLists = true;
    rules.menuNameByText = true;
    return rules;
}

std::optional<std::vector<std::string>> offeredFieldNames(const ArcGISVariables& vars,
                                                          const std::string& layerId) {
    try {
        auto layer = FindLayerById(vars, layerId);
        auto fields = layer ? layer->asLayerFields() : nullptr;
        if (!fields) {
            return std::nullopt;
        }
        std::vector<std::string> names;
        const int count = fields->fieldCount();
        for (int i = 2; i < count; ++i) {
            names.push_back(fields->field(i).displayName);
        }
        return names;
    } catch (const host::HostError&) {
        // A layer that cannot be read offers no fields; the page stays usable.
        return std::nullopt;
    }
}

std::shared_ptr<host::Symbol> firstFeatureSymbol(const ArcGISVariables& vars,
                                                 const std::string& layerId) {
    try {
        auto layer = FindLayerById(vars, layerId);
        auto rendered = layer ? layer->asRenderedFeatureLayer() : nullptr;
        auto featureClass = rendered ? rendered->featureClass() : nullptr;
        if (!featureClass) {
            return nullptr;
        }
        auto cursor = featureClass->search();
        auto first = cursor ? cursor->next() : nullptr;
        auto renderer = first ? rendered->renderer() : nullptr;
        return renderer ? renderer->symbolForFeature(*first) : nullptr;
    } catch (const host::HostError&) {
        // Read as a layer without features: the page gives the record a style of its own.
        return nullptr;
    }
}

// Context, page and record are held by reference and must outlive this object; edits go straight
// into the page's record.
template <class LayerRecord>
LayerGroups<LayerRecord>::LayerGroups(ConverterContext& context, forms::Form& page, Record& record,
                                      GroupPageRules rules)
    : context_(context), page_(page), record_(record), rules_(std::move(rules)) {}

// The handlers capture this, so the object must neither move nor die while the page can still
// raise events. The Add Layer and Remove Layer buttons get no handler here; beginAddLayer and
// removeSelectedLayer are the parts a page builds those on.
template <class LayerRecord>
void LayerGroups<LayerRecord>::wire() {
    // Forms 2.0 lists raise Change for a new selection; Click would run the handler twice.
    control("GroupNumComboBox").onChange = [this] { GroupNumComboBox_Change(); };
    auto& groupName = control("GroupNameTextBox");
    groupName.onChange = [this] { GroupNameTextBox_Change(); };
    groupName.onKeyDown = [this](int& keyCode, int shift) {
        GroupNameTextBox_KeyDown(keyCode, shift);
    };
    control("NewGroupButton").onClick = [this] { NewGroupButton_Click(); };
    control("RemoveGroupButton").onClick = [this] { RemoveGroupButton_Click(); };
    auto& menuName = control("NameTextBox");
    menuName.onChange = [this] { NameTextBox_Change(); };
    menuName.onKeyDown = [this](int& keyCode, int shift) { NameTextBox_KeyDown(keyCode, shift); };
}

// Gives -1 for no selection and also for an entry that has no group behind it yet, as happens
// briefly in NewGroupButton_Click.
template <class LayerRecord>
int LayerGroups<LayerRecord>::selectedGroup() const {
    const int index = control("GroupNumComboBox").listIndex();
    return index >= 0 && index < record_.GroupCount() ? index : -1;
}

template <class LayerRecord>
int LayerGroups<LayerRecord>::selectedRow() const {
    return control("IncludedListBox").listIndex();
}

template <class LayerRecord>
typename LayerGroups<LayerRecord>::Group* LayerGroups<LayerRecord>::group() {
    const int g = selectedGroup();
    return g < 0 ? nullptr : &record_.Groups[static_cast<std::size_t>(g)];
}

// Gives null unless both a group and a row with a record are selected. The pointer goes stale as
// soon as layers or groups are added or removed, so fetch it anew instead of keeping it.
template <class LayerRecord>
LayerRecord* LayerGroups<LayerRecord>::layer() {
    auto* shown = group();
    const int row = selectedRow();
    if (shown == nullptr || row < 0 || row >= shown->LayerCount()) {
        return nullptr;
    }
    return &shown->Layers[static_cast<std::size_t>(row)];
}

template <class LayerRecord>
void LayerGroups<LayerRecord>::GroupNumComboBox_Change() {
    if (!context_.vars.EventsEnabled || group() == nullptr) {
        return;
    }
    const int g = selectedGroup();
    // The handlers run below may not touch the group list, but copy what is shown anyway.
    const std::string name = record_.Groups[static_cast<std::size_t>(g)].GroupName;
    std::vector<std::string> menuNames;
    for (const auto& layerRecord : record_.Groups[static_cast<std::size_t>(g)].Layers) {
        menuNames.push_back(layerRecord.MenuName);
    }
    control("GroupNameTextBox").setText(name);
    auto& included = control("IncludedListBox");
    // This must come before NameTextBox is cleared. With a row still selected, NameTextBox_Change
    // would store the empty text as that layer's menu name, or show the foreground message for
    // group 0.
    included.clear();
    control("NameComboBox").clear();
    control("NameTextBox").setText("");  // no row: stores nothing, asks nothing
    if (rules_.showingEmptiesPointLists) {
        control("AddFieldsListBox").clear();
        control("URLComboBox").clear();
    }
    control(rules_.shownGroupOption.c_str()).setValue(true);
    for (const auto& menuName : menuNames) {
        included.addItem(menuName);
    }
}

template <class LayerRecord>
void LayerGroups<LayerRecord>::GroupNameTextBox_Change() {
    if (!context_.vars.EventsEnabled || control("GroupNumComboBox").text().empty() ||
        selectedGroup() <= 0) {
        return;
    }
    // group() cannot be null here: the test above lets only positions from 1 up to the last group
    // pass.
    group()->GroupName = control("GroupNameTextBox").text();
}

// Setting keyCode to 0 discards the key. That keeps the user from typing a name for the foreground
// group, which GroupNameTextBox_Change would not store.
template <class LayerRecord>
void LayerGroups<LayerRecord>::GroupNameTextBox_KeyDown(int& keyCode, int /*shift*/) {
    if (control("GroupNumComboBox").text().empty() || !context_.vars.EventsEnabled ||
        control("GroupNumComboBox").listIndex() <= 0) {
        keyCode = 0;
    }
}

template <class LayerRecord>
void LayerGroups<LayerRecord>::NewGroupButton_Click() {
    auto& vars = context_.vars;
    const int n = record_.GroupCount();
    // Entry n is added and selected before Groups[n] exists, so the handlers must stay quiet until
    // the push_back below.
    vars.EventsEnabled = false;
    auto& groupNum = control("GroupNumComboBox");
    // The count before the addition is the new position: with the foreground group and one
    // optional group, n is 2 and the new group becomes "Optional Group 2".
    groupNum.addItem(std::to_string(n));
    groupNum.setListIndex(groupNum.listCount() - 1);
    control("IncludedListBox").clear();
    auto& groupName = control("GroupNameTextBox");
    groupName.setText("Optional Group " + std::to_string(n));
    // A fresh element: nothing of a group removed before can come back.
    record_.Groups.push_back(Group{groupName.text(), {}});
    vars.EventsEnabled = true;
    control("RemoveGroupButton").setEnabled(true);
}

template <class LayerRecord>
void LayerGroups<LayerRecord>::RemoveGroupButton_Click() {
    auto& groupNum = control("GroupNumComboBox");
    const int k = groupNum.listIndex();
    // Covers both no selection (-1) and the foreground group (0), which cannot be removed.
    if (k <= 0) {
        return;
    }
    auto& vars = context_.vars;
    // Until the entry and its group are both gone, positions do not match, and a Change handler
    // would read the wrong group.
    vars.EventsEnabled = false;
    groupNum.removeItem(k);
    // Entries show their own position, so those after the gap are renumbered. Removing 1 from 0,
    // 1, 2, 3 leaves 0, 2, 3, and the loop turns that into 0, 1, 2. The group names stay as they
    // were.
    for (int i = k; i < groupNum.listCount(); ++i) {
        groupNum.setList(i, std::to_string(i));
    }
    if (k < record_.GroupCount()) {
        record_.Groups.erase(record_.Groups.begin() + k);
    }
    groupNum.setListIndex(-1);
    control("IncludedListBox").clear();
    control("GroupNameTextBox").setText("");
    vars.EventsEnabled = true;
    // Fewer than two entries means that at most the foreground group is left.
    if (rules_.disableRemoveWhenOnlyForeground && groupNum.listCount() < 2) {
        control("RemoveGroupButton").setEnabled(false);
    }
}

template <class LayerRecord>
void LayerGroups<LayerRecord>::NameTextBox_Change() {
    if (!context_.vars.EventsEnabled) {
        return;
    }
    const int g = selectedGroup();
    auto* selected = layer();
    if (g < 0 || selected == nullptr ||
        (rules_.menuNameByText && control("IncludedListBox").text().empty())) {
        return;
    }
    // Only optional groups keep a menu name. NameTextBox_KeyDown already drops keys for the
    // foreground group, so the message below answers a change that came without a key press.
    if (g > 0) {
        selected->MenuName = control("NameTextBox").text();
        return;
    }
    context_.desktop().messageBox(ForegroundMessage, desktop::MessageButtons::Ok, "");
}

template <class LayerRecord>
void LayerGroups<LayerRecord>::NameTextBox_KeyDown(int& keyCode, int /*shift*/) {
    if (control("IncludedListBox").text().empty() || control("GroupNumComboBox").listIndex() <= 0 ||
        !context_.vars.EventsEnabled) {
        keyCode = 0;
    }
}

// Starts adding the highlighted layer and returns its new record for the page to fill in. On
// success EventsEnabled is still false, and the caller must set it to true when done, or the
// handlers here keep ignoring input. When null is returned the flag has not been touched. Use the
// pointer before Layers changes again, since it points into that vector.
template <class LayerRecord>
LayerRecord* LayerGroups<LayerRecord>::beginAddLayer() {
    auto& groupNum = control("GroupNumComboBox");
    if (groupNum.listCount() == 0) {
        context_.desktop().messageBox(NoGroupMessage, desktop::MessageButtons::Ok, "");
        return nullptr;
    }
    const auto& available = control("AvailableListBox");
    auto* shown = group();
    if (available.listIndex() < 0 || available.text().empty() || shown == nullptr) {
        return nullptr;
    }
    const std::string name = available.text();
    const std::string id = selectedLayerId(available);
    // The same layer once per group; another layer of the same name is a layer of its own.
    for (const auto& existing : shown->Layers) {
        // Only the shown group is searched, so a layer may appear in several groups.
        if (existing.LayerId == id) {
            return nullptr;
        }
    }
    context_.vars.EventsEnabled = false;
    auto& added = shown->Layers.emplace_back();
    added.LayerName = name;
    added.LayerId = id;
    // The menu name starts as the layer name; NameTextBox_Change can replace it later in an
    // optional group.
    added.MenuName = name;
    auto& included = control("IncludedListBox");
    included.addItem(name);
    included.setListIndex(included.listCount() - 1);
    control("NameTextBox").setText(name);
    return &added;
}

// True tells the page that a row has gone from the list, so it can refresh what depends on the
// selection. With events off or no row selected, nothing changes and the result is false.
template <class LayerRecord>
bool LayerGroups<LayerRecord>::removeSelectedLayer() {
    auto& vars = context_.vars;
    const int row = selectedRow();
    auto* shown = group();
    if (!vars.EventsEnabled || row < 0) {
        return false;
    }
    vars.EventsEnabled = false;
    // The record is erased only if it exists, while the row goes in either case, so a row without
    // a record cannot linger.
    if (shown != nullptr && row < shown->LayerCount()) {
        shown->Layers.erase(shown->Layers.begin() + row);
    }
    control("IncludedListBox").removeItem(row);
    vars.EventsEnabled = true;
    return true;
}

// The lists are emptied before the layer is read, so on failure no fields of an earlier layer
// remain and URLComboBox holds just NotDefinedEntry.
template <class LayerRecord>
bool LayerGroups<LayerRecord>::fillFieldLists(const std::string& layerId,
                                              const std::vector<forms::Control*>& extra) {
    auto& names = control("NameComboBox");
    auto& urls = control("URLComboBox");
    names.clear();
    urls.clear();
    for (auto* list : extra) {
        list->clear();
    }
    // This entry shifts URLComboBox by one against the other lists: with fields A and B, B is at 1
    // in NameComboBox and at 2 here. An index must not be carried over from one to the other.
    urls.addItem(NotDefinedEntry);
    const auto fields = offeredFieldNames(context_.vars, layerId);
    if (!fields) {
        return false;
    }
    for (const auto& field : *fields) {
        names.addItem(field);
        urls.addItem(field);
        for (auto* list : extra) {
            list->addItem(field);
        }
    }
    return true;
}

// Compares the whole text exactly and takes the first match, so of two equal entries the later one
// is never picked. Without a match the selection is cleared, so no old choice stays behind.
template <class LayerRecord>
void LayerGroups<LayerRecord>::selectEntry(forms::Control& list, const std::string& text) {
    for (int i = 0; i < list.listCount(); ++i) {
        if (list.list(i) == text) {
            list.setListIndex(i);
            return;
        }
    }
    list.setListIndex(-1);
}

// The template bodies live in this source file, so each record type in use needs its instantiation
// here; without it, a page using another type would not link.
template class LayerGroups<AreaLayer>;
template class LayerGroups<LineLayer>;
template class LayerGroups<PointLayer>;

}  // namespace qv
