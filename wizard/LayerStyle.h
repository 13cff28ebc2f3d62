#pragma once

// The layer style options that pages 1 to 5 share: reading a record's current style from its
// stored symbol, the two style options of pages 2 to 4, and opening the style dialog preset
// from a record. The pages keep their own guards (EventsEnabled, which rows are selected)
// and call these once the guard has passed, with the record that their selection names.

#include <cstdint>
#include <string>

#include "core/ArcGISVariables.h"
#include "platform/forms/Form.h"

namespace qv {

class ConverterContext;

// A width or size that the host gives as a double, in the records' single precision: NaN
// gives 0, a value beyond single precision is held at its largest.
float widthFromHost(double width);

// --- Current style from the stored symbol (LayerSymbol) ---
// Fill records: fill := symbol colour; with an outline, outline colour and width from it,
// without one, outline := fill colour and width 0. A record without a stored symbol keeps
// its colours and width. Line records: line colour and width from the symbol; without a
// stored symbol black and width 1. A symbol that fails to answer leaves the record as it was.
void readCurrentStyle(Step1Data& record);
void readCurrentStyle(BackgroundPolygon& record);
void readCurrentStyle(AreaLayer& record);
void readCurrentStyle(LineLayer& record);

// --- The style options of pages 2 to 4 ---
// `page` is the page form with its CurrentStyleButton, CustomStyleButton and
// ChooseStyleButton. Call only when the page's guard passed (EventsEnabled and the record
// selected).
// CurrentStyleButton_Click: with "use current ArcMAP style" selected, StyleKind 0, the
// current style re-read, ChooseStyleButton disabled; otherwise StyleKind 1 and
// ChooseStyleButton enabled (colours kept).
void currentStyleClicked(forms::Form& page, BackgroundPolygon& record);
void currentStyleClicked(forms::Form& page, AreaLayer& record);
void currentStyleClicked(forms::Form& page, LineLayer& record);
// CustomStyleButton_Click: StyleKind and ChooseStyleButton follow the options; colours and
// width never change. Page 2 decides by its current option, pages 3 and 4 by the custom one.
void customStyleClicked(forms::Form& page, BackgroundPolygon& record);
void customStyleClicked(forms::Form& page, AreaLayer& record);
void customStyleClicked(forms::Form& page, LineLayer& record);

// --- Opening the style dialog (ChooseStyleButton_Click after the page's guard) ---
// Clears EventsEnabled, presets the dialog from the record (page 4: only the line row with
// "Line Color :" / "Line Width :"; page 5: all rows with the standard captions), sets
// StyleCaller to the page (1 Step1Data, 2 BackgroundPolygon, 3 AreaLayer, 4 LineLayer,
// 5 PointLayer), shows the dialog modally and sets EventsEnabled True when it returns, also
// after a close through its title bar (then the dialog is discarded and the next opening
// starts from its design state). The dialog's OK writes the record that the page's
// selection names when OK is pressed; the record passed here is only read, before the
// dialog shows.
void openStyleDialog(ConverterContext& context, const Step1Data& record);
void openStyleDialog(ConverterContext& context, const BackgroundPolygon& record);
void openStyleDialog(ConverterContext& context, const AreaLayer& record);
void openStyleDialog(ConverterContext& context, const LineLayer& record);
void openStyleDialog(ConverterContext& context, const PointLayer& record);

// The width as the dialog's box shows it: rounded to a whole number, a half to the even
// neighbour; `signBlank` puts a blank before a width of 0 or more (pages 2 to 5).
std::string styleWidthText(float width, bool signBlank);

}  // namespace qv
