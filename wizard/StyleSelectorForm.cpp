/*
 * Lets the user pick two colours and a width and writes them to the record being edited. The
 * swatches' background colours and the width text are the only working state; records stay
 * untouched until OK, which reads both and stores them by StyleCaller. For page 1 the target is
 * the one base layer; for the others it is found from the rows selected on the loaded page at that
 * moment. OK and Cancel both undo the page-specific layout before hiding, since the same form
 * serves the next opening.
 */
#include "wizard/StyleSelectorForm.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <string_view>
#include <system_error>

#include "core/ConverterContext.h"
#include "wizard/WizardPage.h"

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
// Boxes start 2 above the row's top and buttons 4 above, which centres the differing heights on
// one line: in the first row the box spans 22 to 43 and the button 20 to 45, both centred at 32.5.
constexpr int RowTop[] = {24, 62, 100};
}  // namespace

StyleSelectorForm::StyleSelectorForm(ConverterContext& context)
    : Form("StyleSelectorForm", "Style Selection", 350, 200), context_(context) {
    // Focus order: OK, Cancel, the width box, then the two Change buttons.
    auto& ok = add("OKButton", ControlKind::CommandButton, {258, 162, 80, 26});
    ok.setCaption("OK");
    ok.setDefault(true);
    ok.onClick = [this] { OKButton_Click(); };
    auto& cancel = add("CancelButton", ControlKind::CommandButton, {170, 162, 80, 26});
    cancel.setCaption("Cancel");
    cancel.onClick = [this] { CancelButton_Click(); };

    add("StyleFrame", ControlKind::Frame, {8, 8, 334, 144}).setCaption("Select style for item");

    auto& width = add("LineWidthTextBox", ControlKind::TextBox,
                      {BoxLeft, RowTop[2] - 2, BoxWidth, 21}, "StyleFrame");
    // A bound on the typed digits keeps every typed width far inside single precision.
    width.setMaxLength(WidthDigits);
    width.onKeyDown = [this](int& keyCode, int shift) { LineWidthTextBox_KeyDown(keyCode, shift); };
    width.onKeyPress = [this](int& keyAscii) { LineWidthTextBox_KeyPress(keyAscii); };
    auto& fill = add("FillColorButton", ControlKind::CommandButton,
                     {ButtonLeft, RowTop[0] - 4, ButtonWidth, 25}, "StyleFrame");
    fill.setCaption("Change");
    fill.onClick = [this] { FillColorButton_Click(); };
    auto& border = add("BorderColorButton", ControlKind::CommandButton,
                       {ButtonLeft, RowTop[1] - 4, ButtonWidth, 25}, "StyleFrame");
    border.setCaption("Change");
    border.onClick = [this] { BorderColorButton_Click(); };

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

void StyleSelectorForm::FillColorButton_Click() {
    chooseSwatchColor("FillColorTextBox");
}

void StyleSelectorForm::BorderColorButton_Click() {
    chooseSwatchColor("BorderColorTextBox");
}

void StyleSelectorForm::chooseSwatchColor(const char* swatchName) {
    // Only the swatch changes here, so Cancel can drop the choice simply by not writing it. An
    // unset swatch opens the chooser at the default Rgb value.
    auto& swatch = (*this)[swatchName];
    // A cancelled chooser leaves the swatch as it was, unset included.
    if (auto chosen = context().desktop().chooseColor(swatch.backColor().value_or(Rgb{}))) {
        swatch.setBackColor(*chosen);
    }
}

void StyleSelectorForm::LineWidthTextBox_KeyDown(int& keyCode, int /*shift*/) {
    if (keyCode < 48 || keyCode > 57) {
        keyCode = 0;
    }
}

// Filters typed characters only. Text set by code, such as the blank that openDialog may put
// before the width, does not pass through here, so readWidth has to cope with more than digits.
void StyleSelectorForm::LineWidthTextBox_KeyPress(int& keyAscii) {
    if (keyAscii < '0' || keyAscii > '9') {
        keyAscii = 0;
    }
}

void StyleSelectorForm::showOutlineRow(bool visible) {
    (*this)["BorderColorTextBox"].setVisible(visible);
    (*this)["BorderColorButton"].setVisible(visible);
    (*this)["BorderColorLabel"].setVisible(visible);
}

void StyleSelectorForm::restoreCaptions() {
    (*this)["FillColorLabel"].setCaption("Fill Color :");
    (*this)["BorderColorLabel"].setCaption("Outline Color :");
    (*this)["BorderLineLabel"].setCaption("Outline Width :");
}

void StyleSelectorForm::restoreLayout() {
    // Reads StyleCaller, so it must run before another opening changes it. Page 4 is the one that
    // hides the outline row; openings from pages 1 and 2 alter neither rows nor captions and need
    // nothing back.
    const auto caller = context().vars.StyleCaller;
    if (caller == 4) {
        showOutlineRow(true);
    }
    if (caller >= 3 && caller <= 5) {
        restoreCaptions();
    }
}

// Examples: " 12" gives 12, "1 2" gives 12 because blanks are dropped first, "1.5e3x" gives 1500,
// "1,5" gives 1, and "abc" gives 0.
float StyleSelectorForm::readWidth(const std::string& text) {
    std::string number;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n') {
            number += c;
        }
    }
    // The longest number that begins the text, read without the locale's separators.
    std::size_t start = 0;
    // The sign is taken off by hand because from_chars accepts a minus but no plus.
    bool negative = false;
    if (start < number.size() && (number[start] == '+' || number[start] == '-')) {
        negative = number[start] == '-';
        ++start;
    }
    double value = 0;
    const char* first = number.data() + start;
    const char* last = number.data() + number.size();
    // After the sign only a digit or a point may follow. This turns away a second sign, as in
    // "--3", and also "inf" and "nan", which from_chars would otherwise accept as numbers.
    if (first == last || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '.')) {
        return 0;
    }
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::invalid_argument || end == first) {
        return 0;
    }
    // from_chars leaves value unchanged in this case, so the text itself must tell which end of
    // the range was passed. "1e-400" has a negative exponent and becomes 0; "1e400" becomes
    // FLT_MAX.
    if (error == std::errc::result_out_of_range) {
        // Beyond double: tiny (a negative exponent, or no digit before the point) or huge.
        const std::string_view read(first, static_cast<std::size_t>(end - first));
        const auto exponent = read.find_first_of("eE");
        const auto point = read.find('.');
        // A missing point or exponent is npos, the largest position, so min picks whichever
        // exists, and with neither the whole text is taken.
        const std::string_view whole = read.substr(0, std::min(point, exponent));
        const bool tiny =
            (exponent != std::string_view::npos && read.substr(exponent + 1, 1) == "-") ||
            (exponent == std::string_view::npos &&
             whole.find_first_not_of('0') == std::string_view::npos);
        value = tiny ? 0 : FLT_MAX;
    }
    if (negative) {
        value = -value;
    }
    // A number can fit a double and still exceed a float, as 1e39 does; converting it unchecked
    // would be undefined.
    if (value > FLT_MAX) {
        return FLT_MAX;
    }
    if (value < -FLT_MAX) {
        return -FLT_MAX;
    }
    return static_cast<float>(value);
}

void StyleSelectorForm::writeRecord() {
    auto& vars = context().vars;
    // A swatch without a colour gives an unset value, which is stored as such.
    const auto fill = (*this)["FillColorTextBox"].backColor();
    const auto border = (*this)["BorderColorTextBox"].backColor();
    const float width = readWidth((*this)["LineWidthTextBox"].text());

    if (vars.StyleCaller == 1) {
        auto& record = vars.BaseLayer;
        record.BorderColor = border;
        record.FillColor = fill;
        record.LineWidth = width;
        return;
    }
    // The page is only looked up, not created: a page that is not loaded has no selection, so
    // nothing is written.
    const WizardPage* page = vars.StyleCaller >= 2 && vars.StyleCaller <= 5
                                 ? loadedWizardPage(context(), vars.StyleCaller)
                                 : nullptr;
    if (!page) {
        return;
    }
    // The record that the opening page shows selected now; none selected writes nothing.
    auto row = [page](const char* list) { return (*page)[list].listIndex(); };
    // The negative test comes before the cast, because -1, meaning no selection, would turn into a
    // huge unsigned index.
    auto inRange = [](int index, std::size_t size) {
        return index >= 0 && static_cast<std::size_t>(index) < size;
    };
    if (vars.StyleCaller == 2) {
        const int i = row("IncludedPolygonsListBox");
        auto& polygons = vars.Background.Polygons;
        if (inRange(i, polygons.size())) {
            auto& record = polygons[static_cast<std::size_t>(i)];
            record.BorderColor = border;
            record.FillColor = fill;
            record.LineWidth = width;
        }
        return;
    }
    const int g = row("GroupNumComboBox");
    const int i = row("IncludedListBox");
    // Takes list positions as vector positions: group row 1 and layer row 2 mean
    // Groups[1].Layers[2]. The group is checked before its layers are touched. The index 0 in the
    // return type is never evaluated, so empty vectors do no harm. The pointer holds only until
    // the vector changes.
    auto layerOf = [&](auto& groups) -> decltype(&groups.Groups[0].Layers[0]) {
        if (!inRange(g, groups.Groups.size())) {
            return nullptr;
        }
        auto& layers = groups.Groups[static_cast<std::size_t>(g)].Layers;
        return inRange(i, layers.size()) ? &layers[static_cast<std::size_t>(i)] : nullptr;
    };
    if (vars.StyleCaller == 3) {
        if (auto* record = layerOf(vars.AreaLayers)) {
            record->BorderColor = border;
            record->FillColor = fill;
            record->LineWidth = width;
        }
    } else if (vars.StyleCaller == 4) {
        if (auto* record = layerOf(vars.LineLayers)) {
            // The line colour comes from the fill swatch, the only one page 4 shows; the hidden
            // outline swatch is ignored.
            record->LineColor = fill;
            record->LineWidth = width;
        }
    } else if (auto* record = layerOf(vars.PointLayers)) {
        record->FillColor = fill;
        record->BorderColor = border;
        record->LineWidth = width;
    }
}

void StyleSelectorForm::OKButton_Click() {
    // The record is written while StyleCaller still names the opening page, and answered_ is set
    // before hiding because openDialog tests it once the modal call returns; without it the form
    // would be unloaded.
    writeRecord();
    restoreLayout();
    answered_ = true;
    context().vars.EventsEnabled = true;
    Hide();
}

// The same ending as OK without the write. Setting answered_ here keeps the form loaded, because
// Cancel has already restored the layout.
void StyleSelectorForm::CancelButton_Click() {
    restoreLayout();
    answered_ = true;
    context().vars.EventsEnabled = true;
    Hide();
}

}  // namespace qv
