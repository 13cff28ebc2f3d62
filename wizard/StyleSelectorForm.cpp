#include "wizard/StyleSelectorForm.h"

#include "core/ConverterContext.h"

namespace qv {

using forms::ControlKind;

namespace {
// Three rows inside the frame: label, swatch or width box, Change button.
constexpr int LabelLeft = 12;
constexpr int LabelWidth = 112;
constexpr int BoxLeft = 132;
constexpr int BoxWidth = 96;
constexpr int ButtonLeft = 240;
constexpr int ButtonWidth = 80;
constexpr int RowTop[] = {24, 62, 100};
}  // namespace

StyleSelectorForm::StyleSelectorForm(ConverterContext& context)
    : Form("StyleSelectorForm", "Style Selection", 350, 200), context_(context) {
    // Focus order: OK, Cancel, the width box, then the two Change buttons.
    auto& ok = add("OKButton", ControlKind::CommandButton, {258, 162, 80, 26});
    ok.setCaption("OK");
    ok.setDefault(true);
    auto& cancel = add("CancelButton", ControlKind::CommandButton, {170, 162, 80, 26});
    cancel.setCaption("Cancel");

    add("StyleFrame", ControlKind::Frame, {8, 8, 334, 144}).setCaption("Select style for item");

    add("LineWidthTextBox", ControlKind::TextBox, {BoxLeft, RowTop[2] - 2, BoxWidth, 21},
        "StyleFrame");
    add("FillColorButton", ControlKind::CommandButton, {ButtonLeft, RowTop[0] - 4, ButtonWidth, 25},
        "StyleFrame")
        .setCaption("Change");
    add("BorderColorButton", ControlKind::CommandButton,
        {ButtonLeft, RowTop[1] - 4, ButtonWidth, 25}, "StyleFrame")
        .setCaption("Change");

    add("FillColorLabel", ControlKind::Label, {LabelLeft, RowTop[0], LabelWidth, 18}, "StyleFrame")
        .setCaption("Fill Color :");
    add("BorderColorLabel", ControlKind::Label, {LabelLeft, RowTop[1], LabelWidth, 18},
        "StyleFrame")
        .setCaption("Outline Color :");
    add("BorderLineLabel", ControlKind::Label, {LabelLeft, RowTop[2], LabelWidth, 18}, "StyleFrame")
        .setCaption("Outline Width :");

    // The swatches show their colour as background; disabled, so they take no typing or focus.
    add("FillColorTextBox", ControlKind::TextBox, {BoxLeft, RowTop[0] - 2, BoxWidth, 21},
        "StyleFrame")
        .setEnabled(false);
    add("BorderColorTextBox", ControlKind::TextBox, {BoxLeft, RowTop[1] - 2, BoxWidth, 21},
        "StyleFrame")
        .setEnabled(false);
}

}  // namespace qv
