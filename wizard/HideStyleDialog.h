#pragma once

namespace qv {

class ConverterContext;

// Hides the style dialog when it is shown; it stays loaded with its values. Every Back, Next,
// Cancel and Finish handler calls this first.
void HideStyleDialog(ConverterContext& context);

}  // namespace qv
