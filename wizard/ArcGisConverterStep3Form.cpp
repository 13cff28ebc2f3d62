#include "wizard/ArcGisConverterStep3Form.h"

namespace qv {

using forms::ControlKind;
using forms::Rect;

namespace {

constexpr const char* FrameName = "PolygonFrame";

// Columns inside the frame: available list, included list, layer editors.
constexpr int AvailableLeft = 16;
constexpr int IncludedLeft = 232;
constexpr int ListWidth = 200;
constexpr int EditorLeft = 452;
constexpr int EditorWidth = 236;

forms::Control& put(forms::Form& form, const char* name, ControlKind kind, Rect rect,
                    std::string caption = {}, std::string toolTip = {}) {
    auto& control = form.add(name, kind, rect, FrameName);
    control.setCaption(std::move(caption));
    control.setToolTip(std::move(toolTip));
    return control;
}

}  // namespace

ArcGisConverterStep3Form::ArcGisConverterStep3Form(ConverterContext& context)
    : WizardPage(context, 3, "ArcGisConverterStep3Form", "Area Layers",
                 "Quarvel Converter, Step 3: Area Layers") {
    using namespace pageLayout;
    add(FrameName, ControlKind::Frame, {ContentLeft, ContentTop, ContentWidth, ContentHeight})
        .setCaption("Define Area Layers");

    // Groups.
    put(*this, "GroupListLabel", ControlKind::Label, {16, 28, 90, 18}, "Group ID :");
    put(*this, "GroupNumComboBox", ControlKind::ComboBox, {110, 26, 120, 21}, {},
        "Foreground: layers will always show on the map; optional: users will be able to turn "
        "layers on/off from the menu");
    put(*this, "GroupNameLabel", ControlKind::Label, {246, 28, 92, 18}, "Group Name :");
    put(*this, "GroupNameTextBox", ControlKind::TextBox, {342, 26, 200, 21}, {},
        "You can change names of optional groups; they will show in the menu");
    put(*this, "NewGroupButton", ControlKind::CommandButton, {556, 24, 64, 25}, "New",
        "Add a new optional group of layers");
    put(*this, "RemoveGroupButton", ControlKind::CommandButton, {628, 24, 64, 25}, "Remove",
        "Remove current optional group")
        .setEnabled(false);

    // Layers of the shown group.
    put(*this, "AvailableLabel", ControlKind::Label, {AvailableLeft, 64, ListWidth, 18},
        "Available layers :");
    put(*this, "AvailableListBox", ControlKind::ListBox, {AvailableLeft, 84, ListWidth, 320}, {},
        "List of available polygon layers");
    put(*this, "AddLayerButton", ControlKind::CommandButton, {AvailableLeft, 412, ListWidth, 26},
        "Add Layer", "Add one or more highlighted layers to the group");
    put(*this, "IncludeLabel", ControlKind::Label, {IncludedLeft, 64, ListWidth, 18},
        "Included layers :");
    put(*this, "IncludedListBox", ControlKind::ListBox, {IncludedLeft, 84, ListWidth, 320}, {},
        "Layers included in the current group");
    put(*this, "RemoveLayerButton", ControlKind::CommandButton, {IncludedLeft, 412, ListWidth, 26},
        "Remove Layer", "Remove one or more highlighted layers from the group")
        .setEnabled(false);

    // Editors of the selected layer.
    put(*this, "LayerNameLabel", ControlKind::Label, {EditorLeft, 64, EditorWidth, 18},
        "Layer Name :");
    put(*this, "NameTextBox", ControlKind::TextBox, {EditorLeft, 84, EditorWidth, 21}, {},
        "Layer name as it will appear in Quarvel menu");
    put(*this, "NameLabel", ControlKind::Label, {EditorLeft, 116, EditorWidth, 18}, "Name field :");
    put(*this, "NameComboBox", ControlKind::ComboBox, {EditorLeft, 136, EditorWidth, 21}, {},
        "Field with polygon labels for the current layer");
    put(*this, "OpacityLabel", ControlKind::Label, {EditorLeft, 220, EditorWidth, 18},
        "Layer opacity :");
    put(*this, "OpacityComboBox", ControlKind::ComboBox, {EditorLeft, 240, 100, 21}, {},
        "Set to value below 1 if to make the layer semi-transparent");
    put(*this, "StyleLabel", ControlKind::Label, {EditorLeft, 276, EditorWidth, 18},
        "Style selection :");
    auto& current = put(*this, "CurrentStyleButton", ControlKind::OptionButton,
                        {EditorLeft, 296, EditorWidth, 20}, "use current ArcMAP style",
                        "Select to carry over polygon rendering from ArcMap to Quarvel");
    current.setValue(true);
    current.setEnabled(false);
    put(*this, "CustomStyleButton", ControlKind::OptionButton, {EditorLeft, 320, EditorWidth, 20},
        "use custom style",
        "Define polygon fill color, outline color and outline width for the polygon layer")
        .setEnabled(false);
    put(*this, "ChooseStyleButton", ControlKind::CommandButton, {EditorLeft, 348, 120, 26},
        "Define Style", "Open the style definition dialog")
        .setEnabled(false);
    // The URL list comes last in the focus order, though it stands under the name list.
    put(*this, "URLLabel", ControlKind::Label, {EditorLeft, 168, EditorWidth, 18}, "URL Field :");
    put(*this, "URLComboBox", ControlKind::ComboBox, {EditorLeft, 188, EditorWidth, 21}, {},
        "Field with hyperlinks for the current layer");

    addNextButton("Next >>", "Continue to next dialog (defining line layers)");
    addBackButton("<< Back", "Go back to previous dialog (background layers)");
    addCancelButton("Cancel the Quarvel converter session");
    addHelpButton("Opens Internet Explorer with Help information about this screen");

    // Forms 2.0 controls: Tahoma throughout.
    for (const auto& control : controls()) {
        control->setFontName("Tahoma");
    }
}

}  // namespace qv
