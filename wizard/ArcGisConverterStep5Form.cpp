#include "wizard/ArcGisConverterStep5Form.h"

namespace qv {

using forms::ControlKind;
using forms::Rect;

namespace {

constexpr const char* FrameName = "PointFrame";

// Columns inside the frame: available list, included list, layer editors.
constexpr int AvailableLeft = 16;
constexpr int IncludedLeft = 232;
constexpr int ListWidth = 200;
constexpr int EditorLeft = 452;
constexpr int EditorWidth = 236;
// The editors' lower rows put their label to the left of the field.
constexpr int RowLabelWidth = 116;
constexpr int RowFieldLeft = EditorLeft + RowLabelWidth + 4;
constexpr int RowFieldWidth = EditorWidth - RowLabelWidth - 4;

forms::Control& put(forms::Form& form, const char* name, ControlKind kind, Rect rect,
                    std::string caption = {}, std::string toolTip = {}) {
    auto& control = form.add(name, kind, rect, FrameName);
    control.setCaption(std::move(caption));
    control.setToolTip(std::move(toolTip));
    return control;
}

}  // namespace

ArcGisConverterStep5Form::ArcGisConverterStep5Form(ConverterContext& context)
    : WizardPage(context, 5, "ArcGisConverterStep5Form", "Point Layers",
                 "Quarvel Converter, Step 5: Point Layers") {
    using namespace pageLayout;
    // On this page the navigation buttons come first in the focus order, then the frame.
    addNextButton("Next >>", "Continue to next dialog (defining project options)");
    addBackButton("<< Back", "Go back to previous dialog (line layers)");
    addCancelButton("Cancel the Quarvel converter session");
    addHelpButton("Opens Internet Explorer with Help information about this screen");

    add(FrameName, ControlKind::Frame, {ContentLeft, ContentTop, ContentWidth, ContentHeight})
        .setCaption("Define Point Layers");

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
        "List of available point layers");
    put(*this, "AddLayerButton", ControlKind::CommandButton, {AvailableLeft, 412, ListWidth, 26},
        "Add Layer", "Add one or more highlighted layers to the group");
    put(*this, "IncludeLabel", ControlKind::Label, {IncludedLeft, 64, ListWidth, 18},
        "Included layers :");
    put(*this, "IncludedListBox", ControlKind::ListBox, {IncludedLeft, 84, ListWidth, 320}, {},
        "Layers included in the current group");
    put(*this, "RemoveLayerButton", ControlKind::CommandButton, {IncludedLeft, 412, ListWidth, 26},
        "Remove Layer", "Remove one or more highlighted layers from the group")
        .setEnabled(false);

    // Editors of the selected layer, top to bottom.
    put(*this, "LayerNameLabel", ControlKind::Label, {EditorLeft, 64, EditorWidth, 18},
        "Layer Name :");
    put(*this, "NameTextBox", ControlKind::TextBox, {EditorLeft, 84, EditorWidth, 21}, {},
        "Layer name as it will appear in Quarvel menu");
    put(*this, "NameLabel", ControlKind::Label, {EditorLeft, 112, EditorWidth, 18}, "Name field :");
    put(*this, "NameComboBox", ControlKind::ComboBox, {EditorLeft, 130, EditorWidth, 21}, {},
        "Field with point labels for the current layer");
    put(*this, "URLLabel", ControlKind::Label, {EditorLeft, 158, EditorWidth, 18}, "URL Field :");
    put(*this, "URLComboBox", ControlKind::ComboBox, {EditorLeft, 176, EditorWidth, 21}, {},
        "Field with hyperlinks for the current layer");
    put(*this, "AdditionalLabel", ControlKind::Label, {EditorLeft, 204, EditorWidth, 18},
        "Additional Fields :");
    put(*this, "AddFieldsListBox", ControlKind::ListBox, {EditorLeft, 222, EditorWidth, 90}, {},
        "Additional point attributes to be exposed in Quarvel information window")
        .setSelectionMode(forms::SelectionMode::Extended);

    // The symbol kinds in a row under their shared caption.
    put(*this, "StyleLabel", ControlKind::Label, {EditorLeft, 320, EditorWidth, 18},
        "Style selection :");
    auto& oval =
        put(*this, "OvalStyleButton", ControlKind::OptionButton, {EditorLeft, 340, 60, 20}, "Oval",
            "Points in this layer will be shown as circles with color and size "
            "specified below");
    oval.setValue(true);
    oval.setEnabled(false);
    put(*this, "RectangleStyleButton", ControlKind::OptionButton, {EditorLeft + 64, 340, 90, 20},
        "Rectangle",
        "Points in this layer will be shown as squares with color and size specified below")
        .setEnabled(false);
    put(*this, "ImageStyleButton", ControlKind::OptionButton, {EditorLeft + 158, 340, 70, 20},
        "Image", "Point symbols for this layer will use icons specified below")
        .setEnabled(false);

    put(*this, "ImageFileLabel", ControlKind::Label, {EditorLeft, 368, EditorWidth - 40, 18},
        "Image File :");
    put(*this, "ImageFileTextBox", ControlKind::TextBox, {EditorLeft, 386, EditorWidth - 40, 21},
        {},
        "GIF or JPG file with point symbol for this layer (must be flipped, placed in "
        "\"/quarv/icons\" folder)")
        .setEnabled(false);
    put(*this, "ImageCommandButton", ControlKind::CommandButton,
        {EditorLeft + EditorWidth - 34, 384, 34, 25}, "...")
        .setEnabled(false);

    put(*this, "SizeLabel", ControlKind::Label, {EditorLeft, 420, RowLabelWidth, 18}, "Size :");
    put(*this, "SizeComboBox", ControlKind::ComboBox, {RowFieldLeft, 418, RowFieldWidth, 21}, {},
        "Size of point symbols: 0 is standard size; make it bigger (with positive) or smaller "
        "(with negative value)");
    put(*this, "ColorStyleLabel", ControlKind::Label, {EditorLeft, 452, RowLabelWidth, 18},
        "Color & Outline:");
    put(*this, "ChooseStyleButton", ControlKind::CommandButton,
        {RowFieldLeft, 448, RowFieldWidth, 26}, "Choose",
        "Open a dialog to define color and size of point outline, for circle and square symbols")
        .setEnabled(false);

    // Forms 2.0 controls: Tahoma throughout.
    for (const auto& control : controls()) {
        control->setFontName("Tahoma");
    }
}

}  // namespace qv
