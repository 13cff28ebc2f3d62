/*
 * Collects the base layer, its label and link fields, opacity, style and groups of fields into
 * vars.BaseLayer, which the later steps share. Handlers store several choices as they are made,
 * and Next copies the layer and the row choices again before opening page 2. The group list, name
 * box and included list show AttributeGroups: row i of GroupNumComboBox stands for record i, so
 * both must change together. EventsEnabled is switched off while code changes them in steps, to
 * keep the change handlers from acting on a half-made state.
 */
#include "wizard/ArcGISConverterStep1Form.h"

#include "core/ConverterContext.h"
#include "core/Inventory.h"
#include "wizard/HideStyleDialog.h"
#include "wizard/LayerStyle.h"

namespace qv {

using forms::ControlKind;

namespace {

constexpr const char* LabelFont = "Tahoma";

// Columns of the base rows and of the group block, relative to BaseLayerFrame.
constexpr int LabelLeft = 16;
constexpr int LabelWidth = 150;
// Leaves a gap of 6 after the labels, which end at 16 + 150 = 166.
constexpr int FieldLeft = 172;
constexpr int FieldWidth = 210;
constexpr int RowHeight = 21;
constexpr int LabelHeight = 17;
constexpr int ListTop = 220;
// The lists span 16 to 286 and 418 to 688, and the buttons between them 298 to 406, so each gap is
// 12. A new width means moving the buttons and the right list too.
constexpr int ListWidth = 270;
constexpr int ListHeight = 250;

}  // namespace

// Numbers are counted from 1 while rows count from 0, so row 0 reads " 1". The leading space is
// part of the entry.
std::string ArcGISConverterStep1Form::groupEntryText(int number) {
    return " " + std::to_string(number);
}

// Builds all controls first and attaches the handlers last, so setting up initial values runs none
// of this page's handlers. The helper lambdas capture locals by reference and are used only inside
// the constructor.
ArcGISConverterStep1Form::ArcGISConverterStep1Form(ConverterContext& context)
    : WizardPage(context, 1, "ArcGISConverterStep1Form", "Base Thematic Layer",
                 "Quarvel Converter, Step 1: Base Thematic Layer") {
    using namespace pageLayout;
    const std::string frame = "BaseLayerFrame";
    auto& baseFrame =
        add(frame, ControlKind::Frame, {ContentLeft, ContentTop, ContentWidth, ContentHeight});
    baseFrame.setCaption("Define Base Layer and Thematic Attributes");

    auto label = [&](const char* name, const char* caption, forms::Rect rect,
                     const std::string& container) -> forms::Control& {
        auto& control = add(name, ControlKind::Label, rect, container);
        control.setCaption(caption);
        control.setFontName(LabelFont);
        return control;
    };
    auto combo = [&](const char* name, const char* tip, forms::Rect rect) -> forms::Control& {
        auto& control = add(name, ControlKind::ComboBox, rect, frame);
        // The user can pick a row but not type, so the text stored from these boxes is that of a
        // row, or empty when nothing is selected.
        control.setComboStyle(forms::ComboStyle::DropDownList);
        control.setToolTip(tip);
        return control;
    };
    auto button = [&](const char* name, const char* caption, forms::Rect rect,
                      const std::string& container) -> forms::Control& {
        auto& control = add(name, ControlKind::CommandButton, rect, container);
        control.setCaption(caption);
        return control;
    };

    // The four base rows on the left.
    label("BaseLayerLabel", "Base layer name :", {LabelLeft, 31, LabelWidth, LabelHeight}, frame);
    auto& baseLayer = combo("BaseLayerComboBox", "Select base layer for choropleth mapping",
                            {FieldLeft, 28, FieldWidth, RowHeight});
    label("NameLabel", "Name field :", {LabelLeft, 63, LabelWidth, LabelHeight}, frame);
    combo("NameComboBox", "Select field with polygon labels",
          {FieldLeft, 60, FieldWidth, RowHeight});
    label("URLLabel", "URL field :", {LabelLeft, 95, LabelWidth, LabelHeight}, frame);
    auto& url = combo("URLComboBox", "Select field with with polygon hotlinks ",
                      {FieldLeft, 92, FieldWidth, RowHeight});
    label("OpacityLabel", "Base layer opacity :", {LabelLeft, 127, LabelWidth, LabelHeight}, frame);
    auto& opacity = combo("OpacityComboBox",
                          "Set to value below 1 if you want to make background layers visible "
                          "(such as images retrieved from remote servers)",
                          {FieldLeft, 124, FieldWidth, RowHeight});

    // The style block on the right.
    const std::string styleFrameName = "StyleFrame";
    auto& styleFrame = add(styleFrameName, ControlKind::Frame, {404, 22, 284, 130}, frame);
    styleFrame.setCaption("Style selection");
    auto& current =
        add("CurrentStyleButton", ControlKind::OptionButton, {16, 24, 240, 20}, styleFrameName);
    current.setCaption("use current ArcMAP style");
    current.setToolTip("Select to carry over polygon rendering from ArcMap to Quarvel");
    // Set before onClick is attached, so this first choice does not read the map's style.
    // ChooseStyleButton starts disabled to match it.
    current.setValue(true);
    auto& custom =
        add("CustomStyleButton", ControlKind::OptionButton, {16, 52, 240, 20}, styleFrameName);
    custom.setCaption("use custom style");
    custom.setToolTip(
        "Define initial rendering for the base layer: polygon fill color, outline "
        "color and outline width");
    auto& choose = button("ChooseStyleButton", "Define Style", {16, 86, 110, 26}, styleFrameName);
    choose.setToolTip("Open the style definition dialog");
    choose.setEnabled(false);

    // The group row.
    label("GroupListLabel", "Group#:", {LabelLeft, 175, 60, LabelHeight}, frame);
    auto& groupNum = combo("GroupNumComboBox",
                           "Sequential number of group of numeric variables for choropleth mapping",
                           {80, 172, 70, RowHeight});
    label("GroupNameLabel", "Group name:", {166, 175, 90, LabelHeight}, frame);
    auto& groupName =
        add("GroupNameTextBox", ControlKind::TextBox, {258, 172, 290, RowHeight}, frame);
    groupName.setToolTip("Name of the group of variables as it will appear on Quarvel menu");
    auto& newGroup = button("NewGroupButton", "New", {560, 170, 60, 26}, frame);
    auto& removeGroup = button("RemoveGroupButton", "Remove", {628, 170, 64, 26}, frame);

    // The two field lists with their buttons between them.
    label("AvailableLabel", "Available fields :", {LabelLeft, 200, ListWidth, LabelHeight}, frame);
    auto& available = add("AvailableListBox", ControlKind::ListBox,
                          {LabelLeft, ListTop, ListWidth, ListHeight}, frame);
    // In this mode a plain click replaces the selection, and Ctrl or Shift extends it. The
    // included list uses Multi instead, where each click switches one row on or off.
    available.setSelectionMode(forms::SelectionMode::Extended);
    available.setToolTip("Numeric fields available for the current layer");
    auto& addField = button("AddFieldButton", "Add Field", {298, 300, 108, 26}, frame);
    addField.setToolTip("Add highlighted variable or group of variables to the current group ");
    auto& removeField = button("RemoveFieldButton", "Remove Field", {298, 336, 108, 26}, frame);
    removeField.setToolTip(
        "Remove highlighted variable or group of variables from the current group ");
    label("IncludeLabel", "Included fields :", {418, 200, ListWidth, LabelHeight}, frame);
    auto& included =
        add("IncludedListBox", ControlKind::ListBox, {418, ListTop, ListWidth, ListHeight}, frame);
    included.setSelectionMode(forms::SelectionMode::Multi);
    included.setToolTip("Numeric fields included in the current group of variables");

    // The navigation row.
    addNextButton("Next >>", "Continue to next dialog (defining background layers)");
    // The first page gets Next, Cancel and Help but no Back button.
    addCancelButton("Cancel the Quarvel converter session");
    addHelpButton("Opens Internet Explorer with Help information about this screen");

    baseLayer.onClick = [this] { BaseLayerComboBox_Click(); };
    // Change and click share one handler here and for the URL and group lists. Running it twice
    // for one choice does no harm, since it only copies or shows the current state again.
    opacity.onChange = [this] { OpacityComboBox_Change(); };
    opacity.onClick = [this] { OpacityComboBox_Change(); };
    url.onChange = [this] { URLComboBox_Change(); };
    url.onClick = [this] { URLComboBox_Change(); };
    current.onClick = [this] { CurrentStyleButton_Click(); };
    custom.onClick = [this] { CustomStyleButton_Click(); };
    choose.onClick = [this] { ChooseStyleButton_Click(); };
    groupNum.onChange = [this] { GroupNumComboBox_Change(); };
    groupNum.onClick = [this] { GroupNumComboBox_Change(); };
    groupName.onChange = [this] { GroupNameTextBox_Change(); };
    // The key code comes by reference so that the handler can cancel the key.
    groupName.onKeyDown = [this](int& keyCode, int shift) {
        GroupNameTextBox_KeyDown(keyCode, shift);
    };
    newGroup.onClick = [this] { NewGroupButton_Click(); };
    removeGroup.onClick = [this] { RemoveGroupButton_Click(); };
    addField.onClick = [this] { AddFieldButton_Click(); };
    removeField.onClick = [this] { RemoveFieldButton_Click(); };
    available.onDblClick = [this] { AvailableListBox_DblClick(); };
    included.onDblClick = [this] { IncludedListBox_DblClick(); };
}

void ArcGISConverterStep1Form::NextButton_Click() {
    HideStyleDialog(context());
    auto& base = context().vars.BaseLayer;
    // Takes the layer, opacity and field choices from the controls once more, so BaseLayer agrees
    // with the screen even where no handler stored a choice: the name field has none on this page.
    base.LayerName = (*this)["BaseLayerComboBox"].text();
    base.LayerId = selectedLayerId((*this)["BaseLayerComboBox"]);
    base.Opacity = (*this)["OpacityComboBox"].text();
    base.NameField = (*this)["NameComboBox"].text();
    base.UrlField = (*this)["URLComboBox"].text();
    // Asking for page 2 creates it on a first visit. It is shown and prepared before this page
    // hides, and Hide keeps this page's window and lists for a later Back.
    wizardPage(context(), 2).Frame().setVisible(true);
    PrepareStep2Page(context());
    Hide();
}

void ArcGISConverterStep1Form::BaseLayerComboBox_Click() {
    LoadBaseLayer(context());
}

void ArcGISConverterStep1Form::OpacityComboBox_Change() {
    // Opacity is kept as the row's text, such as "0.3", not as a number.
    context().vars.BaseLayer.Opacity = (*this)["OpacityComboBox"].text();
}

void ArcGISConverterStep1Form::URLComboBox_Change() {
    const auto& url = (*this)["URLComboBox"];
    // Row 0 means no link field and is stored as an empty string; a later row stores its field
    // name.
    context().vars.BaseLayer.UrlField = url.listIndex() == 0 ? std::string() : url.text();
}

void ArcGISConverterStep1Form::CurrentStyleButton_Click() {
    // Acts only when the option is really on, so a click event that leaves it off does not replace
    // the style.
    if (!(*this)["CurrentStyleButton"].value()) {
        return;
    }
    (*this)["ChooseStyleButton"].setEnabled(false);
    readCurrentStyle(context().vars.BaseLayer);  // keeps the values without a stored symbol
}

void ArcGISConverterStep1Form::CustomStyleButton_Click() {
    // Only makes the dialog reachable; this handler leaves the style in BaseLayer as it is.
    if ((*this)["CustomStyleButton"].value()) {
        (*this)["ChooseStyleButton"].setEnabled(true);
    }
}

void ArcGISConverterStep1Form::ChooseStyleButton_Click() {
    const auto& baseLayer = (*this)["BaseLayerComboBox"];
    // Needs both a chosen layer and the custom option, and checks them here instead of relying on
    // the button being disabled.
    if (baseLayer.text().empty() || baseLayer.listIndex() == -1 ||
        !(*this)["CustomStyleButton"].value()) {
        return;
    }
    openStyleDialog(context(), context().vars.BaseLayer);
}

// Gives the index of the selected record, or -1 with no rows, no selection or a row that has no
// record yet. The last case occurs in NewGroupButton_Click: with no groups, row 0 is selected
// while AttributeGroups is still empty.
int ArcGISConverterStep1Form::selectedGroup() const {
    const auto& groupNum = (*this)["GroupNumComboBox"];
    const int index = groupNum.listIndex();
    if (groupNum.listCount() == 0 || index < 0 ||
        index >= static_cast<int>(context().vars.BaseLayer.AttributeGroups.size())) {
        return -1;
    }
    return index;
}

void ArcGISConverterStep1Form::NewGroupButton_Click() {
    auto& vars = context().vars;
    auto& groups = vars.BaseLayer.AttributeGroups;
    const int n = static_cast<int>(groups.size());
    // Selecting the new row and setting the name would otherwise run the change handlers before
    // the record exists. The flag is a plain switch, not a counter: code that runs with it off
    // must not call a method that turns it on again.
    vars.EventsEnabled = false;
    auto& groupNum = (*this)["GroupNumComboBox"];
    // With two groups the entry is " 3" and the name becomes "NewGroup  3", with two spaces, since
    // the entry brings its own.
    const std::string entry = groupEntryText(n + 1);
    groupNum.addItem(entry);
    groupNum.setListIndex(groupNum.listCount() - 1);
    auto& groupName = (*this)["GroupNameTextBox"];
    groupName.setText("NewGroup " + entry);
    // The record goes to the end, like the new row, and starts without fields, which is why the
    // included list is cleared.
    groups.push_back(AttributeGroup{groupName.text(), {}});
    (*this)["IncludedListBox"].clear();
    (*this)["RemoveGroupButton"].setEnabled(true);
    (*this)["AddFieldButton"].setEnabled(true);
    vars.EventsEnabled = true;
}

void ArcGISConverterStep1Form::RemoveGroupButton_Click() {
    auto& groupNum = (*this)["GroupNumComboBox"];
    // Remembered before the row is removed, because the removal can change the list's selection.
    const int s = groupNum.listIndex();
    if (groupNum.listCount() == 0 || s < 0) {
        return;
    }
    auto& vars = context().vars;
    auto& groups = vars.BaseLayer.AttributeGroups;
    vars.EventsEnabled = false;
    groupNum.removeItem(s);
    // Closes the gap in the numbers: removing row 1 from " 1", " 2", " 3" leaves " 1", " 3", and
    // the loop rewrites the last as " 2". The groups keep their names.
    for (int i = s; i < groupNum.listCount(); ++i) {
        groupNum.setList(i, groupEntryText(i + 1));
    }
    if (s < static_cast<int>(groups.size())) {
        groups.erase(groups.begin() + s);
    }
    // With the last group gone there is nothing to select, so the controls that need a group are
    // disabled and the name and field list emptied while events are still off.
    if (groupNum.listCount() == 0) {
        (*this)["AddFieldButton"].setEnabled(false);
        (*this)["RemoveGroupButton"].setEnabled(false);
        (*this)["RemoveFieldButton"].setEnabled(false);
        groupNum.setListIndex(-1);
        (*this)["GroupNameTextBox"].setText("");
        (*this)["IncludedListBox"].clear();
        vars.EventsEnabled = true;
        return;
    }
    // Must come before the selection and the call below: GroupNumComboBox_Change returns at once
    // while events are off, and the removed group would stay on show.
    vars.EventsEnabled = true;
    // Selects the row above the removed one, or the new first row: removing row 2 selects row 1,
    // removing row 0 selects row 0.
    groupNum.setListIndex(s > 0 ? s - 1 : 0);
    // Selecting from no selection already showed it; showing again leaves the same state.
    GroupNumComboBox_Change();
}

void ArcGISConverterStep1Form::GroupNumComboBox_Change() {
    const int group = selectedGroup();
    if (!context().vars.EventsEnabled || group < 0) {
        return;
    }
    // Refers into the vector, so it holds only as long as no group is added or removed. If setting
    // the name runs GroupNameTextBox_Change, that writes the same name back to the same record.
    const auto& record = context().vars.BaseLayer.AttributeGroups[group];
    const std::vector<std::string> names = record.FieldNames;  // the name box's Change may run
    (*this)["GroupNameTextBox"].setText(record.GroupName);
    auto& included = (*this)["IncludedListBox"];
    included.clear();
    for (const auto& name : names) {
        included.addItem(name);
    }
}

void ArcGISConverterStep1Form::GroupNameTextBox_Change() {
    // Without a selected group the text is not stored. With one, each change goes straight into
    // the record, so there is no separate step to save the name.
    const int group = selectedGroup();
    if (group < 0 || !context().vars.EventsEnabled) {
        return;
    }
    context().vars.BaseLayer.AttributeGroups[group].GroupName = (*this)["GroupNameTextBox"].text();
}

void ArcGISConverterStep1Form::GroupNameTextBox_KeyDown(int& keyCode, int /*shift*/) {
    if (selectedGroup() < 0 || !context().vars.EventsEnabled) {
        // A zero key code swallows the key, so nothing can be typed while there is no group to
        // hold the name.
        keyCode = 0;
    }
}

void ArcGISConverterStep1Form::AddFieldButton_Click() {
    // Only a complete lack of groups brings a message; a missing selection or an empty list ends
    // the call quietly further down.
    if ((*this)["GroupNumComboBox"].listCount() == 0) {
        context().desktop().messageBox("You need to add a new attribure group first.",
                                       desktop::MessageButtons::Ok, "");
        return;
    }
    const int group = selectedGroup();
    const auto& available = (*this)["AvailableListBox"];
    if (group < 0 || available.listCount() == 0 || available.listIndex() == -1 ||
        !context().vars.EventsEnabled) {
        return;
    }
    auto& included = (*this)["IncludedListBox"];
    auto& fieldNames = context().vars.BaseLayer.AttributeGroups[group].FieldNames;
    // Goes through the rows from top to bottom, so fields are added in list order, whatever order
    // they were clicked in.
    for (int i = 0; i < available.listCount(); ++i) {
        if (!available.selected(i)) {
            continue;
        }
        const std::string& text = available.list(i);
        // A field already in the group is skipped, so adding it twice leaves a single entry.
        bool present = false;
        for (const auto& row : included.items()) {
            present = present || row == text;
        }
        if (!present) {
            // The list and the record grow together, so they keep the same names in the same
            // order.
            included.addItem(text);
            fieldNames.push_back(text);
        }
        // Tested even when the field was already there, so the button is enabled for a group that
        // was filled earlier.
        if (included.listCount() > 0) {
            (*this)["RemoveFieldButton"].setEnabled(true);
        }
    }
}

void ArcGISConverterStep1Form::RemoveFieldButton_Click() {
    const int group = selectedGroup();
    auto& included = (*this)["IncludedListBox"];
    if (group < 0 || included.listCount() == 0 || included.listIndex() == -1) {
        return;
    }
    auto& vars = context().vars;
    vars.EventsEnabled = false;
    // Runs from the end because a removal moves the later rows up. With rows 1 and 2 selected it
    // removes 2, then 1; going upwards, the old row 2 would slip into place 1 and be missed.
    for (int i = included.listCount() - 1; i >= 0; --i) {
        if (included.selected(i)) {
            included.removeItem(i);
        }
    }
    // Replaces the record's names with the rows that are left, in their order, instead of erasing
    // them one by one.
    vars.BaseLayer.AttributeGroups[group].FieldNames = included.items();
    if (included.listCount() == 0) {
        (*this)["RemoveFieldButton"].setEnabled(false);
    }
    vars.EventsEnabled = true;
}

void ArcGISConverterStep1Form::AvailableListBox_DblClick() {
    AddFieldButton_Click();
}

// Takes out all selected rows, not just the one double-clicked, since it follows the same path as
// the button.
void ArcGISConverterStep1Form::IncludedListBox_DblClick() {
    RemoveFieldButton_Click();
}

}  // namespace qv
