/*
 * Builds the line-layer wizard page and ties its editors to the LineLayer records in the shared
 * context variables. Adding a layer obtains a record from groups_, fills the field lists and seeds
 * label field and style; picking a layer loads its record back into the editors. Edits travel the
 * other way, through change handlers that ask editedLayer for the record and do nothing when it
 * gives none. EventsEnabled must be off while a record is being loaded and on again afterwards, or
 * edits would be lost or loading would be mistaken for editing.
 */
#include "wizard/ArcGisConverterStep4Form.h"

#include "core/Inventory.h"
#include "wizard/LayerStyle.h"
#include "wizard/WizardPage.h"

namespace qv {

using forms::ControlKind;
using forms::Rect;

namespace {

constexpr const char* FrameName = "LineFrame";

// The column of the layer editors, right of the lists.
constexpr int EditorLeft = 452;
// The right edge of the column is 452 + 236 = 688. There is no opacity editor on this page, so the
// style block starts at 224, just below the URL box, which ends at 188 + 21 = 209.
constexpr int EditorWidth = 236;

}  // namespace

// The WizardPage base is constructed before groups_, so the page passed to groups_ is already a
// usable WizardPage, though its controls are only added in the body below.
ArcGisConverterStep4Form::ArcGisConverterStep4Form(ConverterContext& context)
    : WizardPage(context, 4, "ArcGisConverterStep4Form", "Line Layers",
                 "Quarvel Converter, Step 4: Line Layers"),
      groups_(context, *this, context.vars.LineLayers, linePageRules()) {
    using namespace pageLayout;
    auto& frame =
        add(FrameName, ControlKind::Frame, {ContentLeft, ContentTop, ContentWidth, ContentHeight});
    frame.setCaption("Define Line Layers");

    addGroupControls(*this, FrameName, "Add a new optional group of layers ",
                     "List of available line layers");

    // Editors of the selected layer.
    addInside(*this, "LayerNameLabel", ControlKind::Label, {EditorLeft, 64, EditorWidth, 18},
              FrameName, -1, "Layer Name :");
    addInside(*this, "NameTextBox", ControlKind::TextBox, {EditorLeft, 84, EditorWidth, 21},
              FrameName, -1, {}, "Layer name as it will appear in Quarvel menu");
    addInside(*this, "NameLabel", ControlKind::Label, {EditorLeft, 116, EditorWidth, 18}, FrameName,
              -1, "Name field :");
    addInside(*this, "NameComboBox", ControlKind::ComboBox, {EditorLeft, 136, EditorWidth, 21},
              FrameName, -1, {}, "Field with line labels for the current layer");
    addInside(*this, "URLLabel", ControlKind::Label, {EditorLeft, 168, EditorWidth, 18}, FrameName,
              -1, "URL Field :");
    addInside(*this, "URLComboBox", ControlKind::ComboBox, {EditorLeft, 188, EditorWidth, 21},
              FrameName, -1, {}, "Field with hyperlinks for the current layer");
    addInside(*this, "StyleLabel", ControlKind::Label, {EditorLeft, 224, EditorWidth, 18},
              FrameName, -1, "Style selection :");
    auto& current =
        addInside(*this, "CurrentStyleButton", ControlKind::OptionButton,
                  {EditorLeft, 244, EditorWidth, 20}, FrameName, -1, "use current ArcMAP style",
                  "Select to carry over line rendering from ArcMap to Quarvel");
    // Preselected but disabled: the two style buttons become usable when the first layer is added,
    // and are disabled again when the last one is removed.
    current.setValue(true);
    current.setEnabled(false);
    addInside(*this, "CustomStyleButton", ControlKind::OptionButton,
              {EditorLeft, 268, EditorWidth, 20}, FrameName, -1, "use custom style",
              "Define line color and width for the line layer")
        .setEnabled(false);
    addInside(*this, "ChooseStyleButton", ControlKind::CommandButton, {EditorLeft, 296, 120, 26},
              FrameName, -1, "Define Style", "Open the style definition dialog")
        .setEnabled(false);

    addNextButton("Next >>", "Continue to next dialog (defining point layers)");
    addBackButton("<< Back", "Go back to previous dialog area layers)");
    addCancelButton("Cancel the Quarvel converter session");
    addHelpButton("Opens Internet Explorer with Help information about this screen");

    // Tahoma throughout, the frame's caption in Arial.
    for (const auto& control : controls()) {
        control->setFontName("Tahoma");
    }
    // Has to come after the loop, which would otherwise set the frame back to Tahoma.
    frame.setFontName("Arial");

    // The page's own handlers are assigned after wire(), so they take precedence over any it set
    // for the same events.
    groups_.wire();
    auto& self = *this;
    self["AddLayerButton"].onClick = [this] { AddLayerButton_Click(); };
    self["AvailableListBox"].onDblClick = [this] { AvailableListBox_DblClick(); };
    self["IncludedListBox"].onClick = [this] { IncludedListBox_Click(); };
    self["IncludedListBox"].onDblClick = [this] { IncludedListBox_DblClick(); };
    self["NameComboBox"].onChange = [this] { NameComboBox_Change(); };
    self["URLComboBox"].onChange = [this] { URLComboBox_Change(); };
    self["RemoveLayerButton"].onClick = [this] { RemoveLayerButton_Click(); };
    self["CurrentStyleButton"].onClick = [this] { CurrentStyleButton_Click(); };
    self["CustomStyleButton"].onClick = [this] { CustomStyleButton_Click(); };
    self["ChooseStyleButton"].onClick = [this] { ChooseStyleButton_Click(); };
}

// Returns the record that a user's edit applies to, or nullptr when events are off or no layer is
// current. Callers must test the result before using it.
LineLayer* ArcGisConverterStep4Form::editedLayer() {
    return context().vars.EventsEnabled ? groups_.layer() : nullptr;
}

// Sets up a layer that groups_.beginAddLayer has just created; on nullptr there is nothing to set
// up, and the method leaves at once. The values go directly into the record, because the change
// handlers store nothing while events are off.
void ArcGisConverterStep4Form::AddLayerButton_Click() {
    auto* added = groups_.beginAddLayer();
    if (added == nullptr) {
        return;
    }
    auto& self = *this;
    auto& vars = context().vars;
    const std::string id = added->LayerId;
    groups_.fillFieldLists(id);
    self["RemoveLayerButton"].setEnabled(true);
    self["CurrentStyleButton"].setEnabled(true);
    self["CustomStyleButton"].setEnabled(true);
    auto& names = self["NameComboBox"];
    // With an empty field list there is no entry 0 to select, so NameField keeps the value it
    // already had.
    if (names.listCount() != 0) {
        names.setListIndex(0);
        added->NameField = names.text();
    }
    self["URLComboBox"].setListIndex(0);
    // The symbol only seeds the style, so a HostError here does not stop the layer from being
    // added; it just leaves LayerSymbol null.
    try {
        const auto symbol = firstFeatureSymbol(vars, id);
        added->LayerSymbol = symbol ? symbol->asLineSymbol() : nullptr;
    } catch (const host::HostError&) {
        added->LayerSymbol = nullptr;
    }
    // Without a symbol: black, width 1.
    readCurrentStyle(*added);
    // LineColor tells whether a style was read. If it is unset, colour and width are replaced
    // together, so a width is not left paired with a colour from elsewhere.
    if (!added->LineColor) {
        added->LineColor = Rgb{0};
        added->LineWidth = 1.0F;
    }
    // A new layer begins with the current style, and the record and the option button are set to
    // match.
    added->StyleKind = 0;
    self["CurrentStyleButton"].setValue(true);
    vars.EventsEnabled = true;
}

void ArcGisConverterStep4Form::AvailableListBox_DblClick() {
    AddLayerButton_Click();
}

// Shows the current record in the editors, both on a click in the list and after a removal. It
// does nothing while events are off, so a click event raised during loading cannot start a second
// load.
void ArcGisConverterStep4Form::IncludedListBox_Click() {
    auto* shown = editedLayer();
    if (shown == nullptr) {
        return;
    }
    auto& self = *this;
    auto& vars = context().vars;
    // Setting texts and selections below can fire change events; with the flag off, editedLayer
    // returns nullptr and the record keeps its stored fields.
    vars.EventsEnabled = false;
    // The values are copied out before any control changes, so the steps below do not depend on
    // the record staying where it is.
    const std::string menuName = shown->MenuName;
    const std::string layerId = shown->LayerId;
    const std::string nameField = shown->NameField;
    const std::string urlField = shown->UrlField;
    const bool custom = shown->StyleKind != 0;
    self["NameTextBox"].setText(menuName);
    groups_.fillFieldLists(layerId);
    if (!nameField.empty()) {
        LayerGroups<LineLayer>::selectEntry(self["NameComboBox"], nameField);
    } else {
        // No stored label field is shown as no selection, so that the first field does not look
        // chosen.
        self["NameComboBox"].setListIndex(-1);
    }
    if (!urlField.empty()) {
        LayerGroups<LineLayer>::selectEntry(self["URLComboBox"], urlField);
    } else {
        // Entry 0 represents a layer without hyperlinks, the counterpart of the empty string
        // stored by URLComboBox_Change.
        self["URLComboBox"].setListIndex(0);
    }
    self[custom ? "CustomStyleButton" : "CurrentStyleButton"].setValue(true);
    // The style dialog applies to custom styles only: StyleKind 0 disables the button, any other
    // value enables it.
    self["ChooseStyleButton"].setEnabled(custom);
    vars.EventsEnabled = true;
}

void ArcGisConverterStep4Form::IncludedListBox_DblClick() {
    RemoveLayerButton_Click();
}

void ArcGisConverterStep4Form::NameComboBox_Change() {
    if (auto* edited = editedLayer()) {
        edited->NameField = (*this)["NameComboBox"].text();
    }
}

void ArcGisConverterStep4Form::URLComboBox_Change() {
    if (auto* edited = editedLayer()) {
        const auto& urls = (*this)["URLComboBox"];
        // For example, choosing entry 0 stores "", while choosing entry 3 stores that entry's text
        // as the field name.
        edited->UrlField = urls.listIndex() == 0 ? std::string() : urls.text();
    }
}

// Also reached by double-clicking a row in the included list. If groups_ reports that nothing was
// removed, the editors are left unchanged.
void ArcGisConverterStep4Form::RemoveLayerButton_Click() {
    if (!groups_.removeSelectedLayer()) {
        return;
    }
    auto& self = *this;
    // Only an empty list resets the editors; while layers remain, the reload at the end brings
    // them up to date.
    if (self["IncludedListBox"].listCount() == 0) {
        self["RemoveLayerButton"].setEnabled(false);
        self["NameTextBox"].setText("");
        self["NameComboBox"].clear();
        self["URLComboBox"].clear();
        self["CurrentStyleButton"].setEnabled(false);
        self["CustomStyleButton"].setEnabled(false);
        self["ChooseStyleButton"].setEnabled(false);
    }
    // Called directly, so the refresh does not depend on the list raising a click event after the
    // removal.
    IncludedListBox_Click();
}

void ArcGisConverterStep4Form::CurrentStyleButton_Click() {
    if (auto* edited = editedLayer()) {
        currentStyleClicked(*this, *edited);
    }
}

void ArcGisConverterStep4Form::CustomStyleButton_Click() {
    if (auto* edited = editedLayer()) {
        customStyleClicked(*this, *edited);
    }
}

void ArcGisConverterStep4Form::ChooseStyleButton_Click() {
    auto* edited = editedLayer();
    // The custom button is checked as well as the record, so the dialog cannot change a layer that
    // uses the current style.
    if (edited == nullptr || !(*this)["CustomStyleButton"].value()) {
        return;
    }
    openStyleDialog(context(), *edited);
}

}  // namespace qv
