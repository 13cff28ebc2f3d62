/*
 * Builds the area-layer wizard page and keeps its editors in step with the AreaLayer records in
 * the shared context variables. groups_ manages the grouped lists; the handlers here fill the
 * editors when a layer is added or picked, and write edits back to the record that editedLayer
 * returns. The EventsEnabled flag separates the two directions: loading a record switches it off,
 * so the change handlers store nothing, and then on again. Adding a layer also reads a feature
 * symbol to seed its style, while the style buttons pass the record on to shared style functions.
 */
#include "wizard/ArcGisConverterStep3Form.h"

#include "core/Inventory.h"
#include "wizard/LayerStyle.h"
#include "wizard/WizardPage.h"

namespace qv {

using forms::ControlKind;
using forms::Rect;

namespace {

constexpr const char* FrameName = "PolygonFrame";

// The column of the layer editors, right of the lists.
constexpr int EditorLeft = 452;
// A full-width editor ends at x = 452 + 236 = 688. Labels are 18 high and their boxes start 20
// below the label's top, so a label at 64 ends at 82 and its box begins at 84.
constexpr int EditorWidth = 236;

}  // namespace

// Controls are created first, then given their font, then wired. Initial values are therefore set
// before the handlers below are attached, and none of those handlers runs during layout.
ArcGisConverterStep3Form::ArcGisConverterStep3Form(ConverterContext& context)
    : WizardPage(context, 3, "ArcGisConverterStep3Form", "Area Layers",
                 "Quarvel Converter, Step 3: Area Layers"),
      groups_(context, *this, context.vars.AreaLayers, areaPageRules()) {
    using namespace pageLayout;
    add(FrameName, ControlKind::Frame, {ContentLeft, ContentTop, ContentWidth, ContentHeight})
        .setCaption("Define Area Layers");

    addGroupControls(*this, FrameName, "Add a new optional group of layers",
                     "List of available polygon layers");

    // Editors of the selected layer.
    addInside(*this, "LayerNameLabel", ControlKind::Label, {EditorLeft, 64, EditorWidth, 18},
              FrameName, -1, "Layer Name :");
    addInside(*this, "NameTextBox", ControlKind::TextBox, {EditorLeft, 84, EditorWidth, 21},
              FrameName, -1, {}, "Layer name as it will appear in Quarvel menu");
    addInside(*this, "NameLabel", ControlKind::Label, {EditorLeft, 116, EditorWidth, 18}, FrameName,
              -1, "Name field :");
    addInside(*this, "NameComboBox", ControlKind::ComboBox, {EditorLeft, 136, EditorWidth, 21},
              FrameName, -1, {}, "Field with polygon labels for the current layer");
    addInside(*this, "OpacityLabel", ControlKind::Label, {EditorLeft, 220, EditorWidth, 18},
              FrameName, -1, "Layer opacity :");
    addInside(*this, "OpacityComboBox", ControlKind::ComboBox, {EditorLeft, 240, 100, 21},
              FrameName, -1, {}, "Set to value below 1 if to make the layer semi-transparent");
    addInside(*this, "StyleLabel", ControlKind::Label, {EditorLeft, 276, EditorWidth, 18},
              FrameName, -1, "Style selection :");
    auto& current =
        addInside(*this, "CurrentStyleButton", ControlKind::OptionButton,
                  {EditorLeft, 296, EditorWidth, 20}, FrameName, -1, "use current ArcMAP style",
                  "Select to carry over polygon rendering from ArcMap to Quarvel");
    // The style choice starts on the current style but disabled, because there is no layer to
    // apply it to until one is added.
    current.setValue(true);
    current.setEnabled(false);
    addInside(*this, "CustomStyleButton", ControlKind::OptionButton,
              {EditorLeft, 320, EditorWidth, 20}, FrameName, -1, "use custom style",
              "Define polygon fill color, outline color and outline width for the polygon layer")
        .setEnabled(false);
    addInside(*this, "ChooseStyleButton", ControlKind::CommandButton, {EditorLeft, 348, 120, 26},
              FrameName, -1, "Define Style", "Open the style definition dialog")
        .setEnabled(false);
    // The URL list comes last in the focus order, though it stands under the name list.
    addInside(*this, "URLLabel", ControlKind::Label, {EditorLeft, 168, EditorWidth, 18}, FrameName,
              -1, "URL Field :");
    addInside(*this, "URLComboBox", ControlKind::ComboBox, {EditorLeft, 188, EditorWidth, 21},
              FrameName, -1, {}, "Field with hyperlinks for the current layer");

    addNextButton("Next >>", "Continue to next dialog (defining line layers)");
    addBackButton("<< Back", "Go back to previous dialog (background layers)");
    addCancelButton("Cancel the Quarvel converter session");
    addHelpButton("Opens Internet Explorer with Help information about this screen");

    // Forms 2.0 controls: Tahoma throughout.
    for (const auto& control : controls()) {
        // Must follow the last control added, since the loop reaches only controls that already
        // exist.
        control->setFontName("Tahoma");
    }

    // Runs before the assignments below, so a handler assigned here replaces any that wire() put
    // on the same event. The lambdas capture this, so the page must stay at its address while its
    // controls can fire.
    groups_.wire();
    auto& self = *this;
    self["AddLayerButton"].onClick = [this] { AddLayerButton_Click(); };
    self["AvailableListBox"].onDblClick = [this] { AvailableListBox_DblClick(); };
    self["IncludedListBox"].onClick = [this] { IncludedListBox_Click(); };
    self["IncludedListBox"].onDblClick = [this] { IncludedListBox_DblClick(); };
    self["NameComboBox"].onChange = [this] { NameComboBox_Change(); };
    self["URLComboBox"].onChange = [this] { URLComboBox_Change(); };
    self["OpacityComboBox"].onChange = [this] { OpacityComboBox_Change(); };
    self["RemoveLayerButton"].onClick = [this] { RemoveLayerButton_Click(); };
    self["CurrentStyleButton"].onClick = [this] { CurrentStyleButton_Click(); };
    self["CustomStyleButton"].onClick = [this] { CustomStyleButton_Click(); };
    self["ChooseStyleButton"].onClick = [this] { ChooseStyleButton_Click(); };
}

// Gate for the handlers that edit a record: it yields nullptr while events are off or when groups_
// has no current layer. Handlers that go through it do nothing while code is filling the controls.
AreaLayer* ArcGisConverterStep3Form::editedLayer() {
    return context().vars.EventsEnabled ? groups_.layer() : nullptr;
}

// Takes the new record from groups_.beginAddLayer, fills the field lists for it and stores
// starting values straight into it. A null result means nothing was added, and the editors stay as
// they are.
void ArcGisConverterStep3Form::AddLayerButton_Click() {
    auto* added = groups_.beginAddLayer();
    if (added == nullptr) {
        return;
    }
    auto& self = *this;
    auto& vars = context().vars;
    const std::string id = added->LayerId;
    groups_.fillFieldLists(id);
    auto& names = self["NameComboBox"];
    // A layer without label fields leaves the list empty, and then NameField is not touched.
    // Otherwise the first entry is stored directly, without relying on NameComboBox_Change, which
    // ignores changes while events are off.
    if (names.listCount() != 0) {
        names.setListIndex(0);
        added->NameField = names.text();
    }
    self["URLComboBox"].setListIndex(0);
    self["CurrentStyleButton"].setEnabled(true);
    self["CustomStyleButton"].setEnabled(true);
    self["CurrentStyleButton"].setValue(true);
    // A layer with no symbol and a host failure end the same way, with a null LayerSymbol, so the
    // layer is still added.
    try {
        const auto symbol = firstFeatureSymbol(vars, id);
        added->LayerSymbol = symbol ? symbol->asFillSymbol() : nullptr;
    } catch (const host::HostError&) {
        added->LayerSymbol = nullptr;
    }
    if (added->LayerSymbol) {
        readCurrentStyle(*added);
    }
    if (!added->FillColor) {
        // Nothing to read (no feature, or a symbol that failed): a plain black style of its own.
        added->FillColor = Rgb{0};
        added->BorderColor = Rgb{0};
        added->LineWidth = 1.0F;
    }
    // The new layer takes over whatever opacity the box shows at that moment, kept as text: if it
    // reads 0.5, the record gets "0.5".
    added->Opacity = self["OpacityComboBox"].text();
    added->StyleKind = 0;
    self["RemoveLayerButton"].setEnabled(true);
    // Comes last, so that edits reach the record only once its starting values are complete.
    vars.EventsEnabled = true;
}

void ArcGisConverterStep3Form::AvailableListBox_DblClick() {
    AddLayerButton_Click();
}

// Loads the current record into the editors. RemoveLayerButton_Click calls it too, to show the
// layer that is current after a removal.
void ArcGisConverterStep3Form::IncludedListBox_Click() {
    auto* shown = editedLayer();
    if (shown == nullptr) {
        return;
    }
    auto& self = *this;
    auto& vars = context().vars;
    // Filling the boxes below can raise their change events. With events on, those handlers would
    // write half-loaded control contents back into the record.
    vars.EventsEnabled = false;
    const AreaLayer record = *shown;  // the controls below must not see a moved record
    self["NameTextBox"].setText(record.MenuName);
    groups_.fillFieldLists(record.LayerId);
    if (!record.NameField.empty()) {
        LayerGroups<AreaLayer>::selectEntry(self["NameComboBox"], record.NameField);
    } else {
        self["NameComboBox"].setListIndex(-1);
    }
    // An empty UrlField maps to entry 0, the "no hyperlink" entry, whereas an empty NameField
    // means no selection at all (-1).
    if (!record.UrlField.empty()) {
        LayerGroups<AreaLayer>::selectEntry(self["URLComboBox"], record.UrlField);
    } else {
        self["URLComboBox"].setListIndex(0);
    }
    if (!record.Opacity.empty()) {
        self["OpacityComboBox"].setText(record.Opacity);
    }
    // StyleKind 0 is the current style and any other value the custom one. With 1,
    // CustomStyleButton is set and ChooseStyleButton enabled; with 0, CurrentStyleButton is set
    // and ChooseStyleButton disabled.
    const bool custom = record.StyleKind != 0;
    self[custom ? "CustomStyleButton" : "CurrentStyleButton"].setValue(true);
    self["ChooseStyleButton"].setEnabled(custom);
    vars.EventsEnabled = true;
}

void ArcGisConverterStep3Form::IncludedListBox_DblClick() {
    RemoveLayerButton_Click();
}

void ArcGisConverterStep3Form::NameComboBox_Change() {
    if (auto* edited = editedLayer()) {
        edited->NameField = (*this)["NameComboBox"].text();
    }
}

void ArcGisConverterStep3Form::URLComboBox_Change() {
    if (auto* edited = editedLayer()) {
        const auto& urls = (*this)["URLComboBox"];
        // Entry 0 is stored as an empty string instead of its text, which is what
        // IncludedListBox_Click expects when it restores the selection.
        edited->UrlField = urls.listIndex() == 0 ? std::string() : urls.text();
    }
}

void ArcGisConverterStep3Form::OpacityComboBox_Change() {
    if (auto* edited = editedLayer()) {
        edited->Opacity = (*this)["OpacityComboBox"].text();
    }
}

// Stops when groups_ removed nothing. Once the list is empty, the editors are cleared and
// disabled, since no layer is left for them to describe.
void ArcGisConverterStep3Form::RemoveLayerButton_Click() {
    if (!groups_.removeSelectedLayer()) {
        return;
    }
    auto& self = *this;
    if (self["IncludedListBox"].listCount() == 0) {
        self["RemoveLayerButton"].setEnabled(false);
        self["NameTextBox"].setText("");
        self["NameComboBox"].clear();
        self["URLComboBox"].clear();
        auto& opacity = self["OpacityComboBox"];
        // Index 2 exists only from three entries up; with two entries the valid indexes are 0 and
        // 1, and the box is left alone.
        if (opacity.listCount() > 2) {
            opacity.setListIndex(2);
        }
        self["CurrentStyleButton"].setEnabled(false);
        self["CustomStyleButton"].setEnabled(false);
        self["ChooseStyleButton"].setEnabled(false);
    }
    // Reloads the editors from the record that is now current; with no current record it returns
    // at once.
    IncludedListBox_Click();
}

void ArcGisConverterStep3Form::CurrentStyleButton_Click() {
    if (auto* edited = editedLayer()) {
        currentStyleClicked(*this, *edited);
    }
}

void ArcGisConverterStep3Form::CustomStyleButton_Click() {
    if (auto* edited = editedLayer()) {
        customStyleClicked(*this, *edited);
    }
}

void ArcGisConverterStep3Form::ChooseStyleButton_Click() {
    auto* edited = editedLayer();
    // The dialog opens only for a layer that can be edited and while the custom style is chosen.
    if (edited == nullptr || !(*this)["CustomStyleButton"].value()) {
        return;
    }
    openStyleDialog(context(), *edited);
}

}  // namespace qv
