#pragma once

// The layer groups of pages 3 to 5: the group list (entry 0 "Foreground", then the optional
// groups by number), the group name box, New and Remove, the included list of the shown
// group, the menu-name box and the key filters of both name boxes. One implementation over
// the three page records; the pages differ only in the rules below.
//
// The controls it works on, by name: GroupNumComboBox, GroupNameTextBox, NewGroupButton,
// RemoveGroupButton, AvailableListBox, IncludedListBox, RemoveLayerButton, NameTextBox,
// NameComboBox, URLComboBox (and, on page 5, AddFieldsListBox).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ConverterContext.h"

namespace qv {

// What pages 3, 4 and 5 do differently.
struct GroupPageRules {
    // The option button selected whenever a group is shown.
    std::string shownGroupOption = "CurrentStyleButton";
    // Showing a group also empties AddFieldsListBox and URLComboBox (page 5).
    bool showingEmptiesPointLists = false;
    // A removal that leaves only "Foreground" disables RemoveGroupButton (page 3).
    bool disableRemoveWhenOnlyForeground = false;
    // The menu name is stored only while the included list's text is not empty (page 5),
    // rather than whenever a row is selected (pages 3 and 4).
    bool menuNameByText = false;
};

GroupPageRules areaPageRules();
GroupPageRules linePageRules();
GroupPageRules pointPageRules();

// Adds the group row and the two layer lists with their buttons, in that focus order, into
// `frame` of the page; the pages word only the New button's and the available list's tips.
void addGroupControls(forms::Form& page, const char* frame, const char* newGroupTip,
                      const char* availableTip);

// The entry "-not defined-" that heads every URL-field list and stands for no URL field.
inline constexpr const char* NotDefinedEntry = "-not defined-";

// The display names of the fields a chosen map layer offers (field index 2 on), the layer
// found by its id (FindLayerById); nothing when it offers no field list, cannot be read or
// is no longer in the map.
std::optional<std::vector<std::string>> offeredFieldNames(const ArcGISVariables& vars,
                                                          const std::string& layerId);

// The renderer's symbol for the first feature of a chosen map layer found by its id (a search
// over all features); nullptr when the layer has no feature or renderer, cannot be read or
// is gone.
std::shared_ptr<host::Symbol> firstFeatureSymbol(const ArcGISVariables& vars,
                                                 const std::string& layerId);

template <class LayerRecord>
class LayerGroups {
public:
    using Group = LayerGroup<LayerRecord>;
    using Record = GroupedLayers<Group>;

    // `record` is the page's record in context.vars; page and record outlive this object.
    LayerGroups(ConverterContext& context, forms::Form& page, Record& record, GroupPageRules rules);

    // Wires the handlers below to the group controls and the menu-name box.
    void wire();

    // The selected group's position, -1 when none is selected (or it has no record).
    int selectedGroup() const;
    // The selected row of the included list, -1 when none is.
    int selectedRow() const;
    // The selected group and the selected row's record, nullptr when there is none.
    Group* group();
    LayerRecord* layer();

    // Group list, group name, New, Remove.
    void GroupNumComboBox_Change();
    void GroupNameTextBox_Change();
    void GroupNameTextBox_KeyDown(int& keyCode, int shift);
    void NewGroupButton_Click();
    void RemoveGroupButton_Click();
    // Menu name of the selected layer.
    void NameTextBox_Change();
    void NameTextBox_KeyDown(int& keyCode, int shift);

    // The steps of Add Layer that the pages share: the message when the group list holds
    // no entry; a silent refusal without an available row or a group, or when the group
    // already holds a record of that very layer. Otherwise EventsEnabled is cleared, a new
    // empty record with LayerName, LayerId and MenuName is appended, its row added and selected and
    // NameTextBox shows the name. Returns the new record (the caller finishes it and sets
    // EventsEnabled again), or nullptr when nothing was added.
    LayerRecord* beginAddLayer();

    // The steps of Remove Layer that the pages share: only while EventsEnabled is set and a
    // row is selected. Moves the later records up (each with all its values), removes the
    // row, and sets EventsEnabled again. Returns whether a layer was removed.
    bool removeSelectedLayer();

    // Empties NameComboBox, URLComboBox and the `extra` lists, puts "-not defined-" into
    // URLComboBox and adds the layer's offered fields to all of them. Returns whether the
    // layer offers a field list.
    bool fillFieldLists(const std::string& layerId, const std::vector<forms::Control*>& extra = {});

    // Selects `text` in a drop-down list; no selection when it is not an entry.
    static void selectEntry(forms::Control& list, const std::string& text);

private:
    forms::Control& control(const char* name) const { return page_[name]; }

    ConverterContext& context_;
    forms::Form& page_;
    Record& record_;
    GroupPageRules rules_;
};

extern template class LayerGroups<AreaLayer>;
extern template class LayerGroups<LineLayer>;
extern template class LayerGroups<PointLayer>;

}  // namespace qv
