/*
 * Carries style values from a layer's stored map symbol into its record, and from the record into
 * the style dialog. The overloads for each record type are thin fronts: two templates serve the
 * style options, a third reads fill symbols, and one routine opens the dialog with a caller number
 * from 1 to 5. Nothing here brings the dialog's answer back; on OK the dialog writes the record
 * itself, finding it through StyleCaller and the page's selection.
 */
#include "wizard/LayerStyle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "core/ConverterContext.h"
#include "wizard/StyleSelectorForm.h"

namespace qv {

namespace {

// Fill style of a stored fill symbol; nothing changes when the symbol cannot be read.
template <class Record>
void readFillStyle(Record& record) {
    if (!record.LayerSymbol) {
        return;
    }
    // The host calls all come before the first assignment, so an error halfway, say in
    // outline->width() after the fill was read, leaves the old values together instead of a
    // mixture. The empty catch relies on this order.
    try {
        const Rgb fill = record.LayerSymbol->color();
        Rgb border = fill;
        float width = 0;
        if (auto outline = record.LayerSymbol->outline()) {
            border = outline->color();
            width = widthFromHost(outline->width());
        }
        record.FillColor = fill;
        record.BorderColor = border;
        record.LineWidth = width;
    } catch (const host::HostError&) {
    }
}

// The option buttons decide the record's StyleKind and whether Define Style is offered.
template <class Record>
void setStyleKind(forms::Form& page, Record& record, bool custom) {
    record.StyleKind = custom ? 1 : 0;
    page["ChooseStyleButton"].setEnabled(custom);
}

template <class Record>
void currentClicked(forms::Form& page, Record& record) {
    if (page["CurrentStyleButton"].value()) {
        setStyleKind(page, record, false);
        readCurrentStyle(record);
    } else {
        setStyleKind(page, record, true);
    }
}

// What openDialog needs from a record, whatever its type. For lines, fill carries the line colour
// and border stays unset.
struct Preset {
    std::int16_t caller;
    Colour fill;
    Colour border;
    float width;
};

void openDialog(ConverterContext& context, const Preset& preset) {
    auto& vars = context.vars;
    // Cleared before the first control is touched, so page code that tests EventsEnabled stays
    // quiet during the presets and while the dialog is up.
    vars.EventsEnabled = false;
    auto& dialog = context.form<StyleSelectorForm>();
    if (preset.caller == 4) {
        // Lines have one colour: only the colour row and the width row, captioned for lines.
        dialog.showOutlineRow(false);
        dialog["FillColorLabel"].setCaption("Line Color :");
        dialog["BorderLineLabel"].setCaption("Line Width :");
    } else if (preset.caller == 5) {
        dialog.showOutlineRow(true);
        dialog.restoreCaptions();
    }
    dialog["FillColorTextBox"].setBackColor(preset.fill);
    if (preset.caller != 4) {
        dialog["BorderColorTextBox"].setBackColor(preset.border);
    }
    dialog["LineWidthTextBox"].setText(styleWidthText(preset.width, preset.caller != 1));
    // Must be set before the dialog shows: OK and Cancel read it to choose the record and to
    // decide which rows and captions to put back.
    vars.StyleCaller = preset.caller;
    dialog.beginOpening();
    context.desktop().showModal(dialog);
    if (!dialog.answered()) {
        // Closed through its title bar: the dialog is discarded, so a page 4 layout does not
        // linger into the next opening.
        context.unload<StyleSelectorForm>();
    }
    // Every page gets its events back, whatever closed the dialog.
    vars.EventsEnabled = true;
}

}  // namespace

// NaN is sorted out first because clamp would hand it through unchanged. Infinity and 1e300 both
// end at FLT_MAX.
float widthFromHost(double width) {
    if (std::isnan(width)) {
        return 0;
    }
    // Held at the largest float, not left to an undefined conversion.
    return static_cast<float>(
        std::clamp(width, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

void readCurrentStyle(Step1Data& record) {
    readFillStyle(record);
}

void readCurrentStyle(BackgroundPolygon& record) {
    readFillStyle(record);
}

void readCurrentStyle(AreaLayer& record) {
    readFillStyle(record);
}

void readCurrentStyle(LineLayer& record) {
    if (!record.LayerSymbol) {
        record.LineColor = Rgb{0};
        record.LineWidth = 1;
        return;
    }
    // Colour and width are both read before either is stored, as in readFillStyle, so a failing
    // symbol changes neither.
    try {
        const Rgb color = record.LayerSymbol->color();
        const float width = widthFromHost(record.LayerSymbol->width());
        record.LineColor = color;
        record.LineWidth = width;
    } catch (const host::HostError&) {
    }
}

void currentStyleClicked(forms::Form& page, BackgroundPolygon& record) {
    currentClicked(page, record);
}

void currentStyleClicked(forms::Form& page, AreaLayer& record) {
    currentClicked(page, record);
}

void currentStyleClicked(forms::Form& page, LineLayer& record) {
    currentClicked(page, record);
}

void customStyleClicked(forms::Form& page, BackgroundPolygon& record) {
    setStyleKind(page, record, !page["CurrentStyleButton"].value());
}

void customStyleClicked(forms::Form& page, AreaLayer& record) {
    setStyleKind(page, record, page["CustomStyleButton"].value());
}

void customStyleClicked(forms::Form& page, LineLayer& record) {
    setStyleKind(page, record, page["CustomStyleButton"].value());
}

void openStyleDialog(ConverterContext& context, const Step1Data& record) {
    openDialog(context, {1, record.FillColor, record.BorderColor, record.LineWidth});
}

void openStyleDialog(ConverterContext& context, const BackgroundPolygon& record) {
    openDialog(context, {2, record.FillColor, record.BorderColor, record.LineWidth});
}

void openStyleDialog(ConverterContext& context, const AreaLayer& record) {
    openDialog(context, {3, record.FillColor, record.BorderColor, record.LineWidth});
}

void openStyleDialog(ConverterContext& context, const LineLayer& record) {
    // The border is unset because openDialog skips that swatch for caller 4.
    openDialog(context, {4, record.LineColor, std::nullopt, record.LineWidth});
}

void openStyleDialog(ConverterContext& context, const PointLayer& record) {
    openDialog(context, {5, record.FillColor, record.BorderColor, record.LineWidth});
}

std::string styleWidthText(float width, bool signBlank) {
    // Examples: 2.5 gives "2", 3.5 gives "4", and 0.4 with signBlank gives " 0". The dialog reads
    // its number back from this text, so OK stores the rounded width even when the box was not
    // edited.
    double rounded = std::nearbyint(static_cast<double>(width));  // ties to even
    if (!std::isfinite(rounded)) {
        rounded = 0;
    }
    if (rounded == 0) {
        rounded = 0;  // no "-0"
    }
    char text[64];
    // The largest float has 39 digits, so sign and terminator fit well within 64 characters.
    std::snprintf(text, sizeof text, "%.0f", rounded);
    return (signBlank && rounded >= 0 ? " " : "") + std::string(text);
}

}  // namespace qv
