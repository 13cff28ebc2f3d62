#pragma once

// The style dialog "Style Selection": a fill (or line) colour, an outline colour and a width
// for the layer being edited on pages 1 to 5. Shown modally and only ever hidden, so it keeps
// its swatches, width text, captions and rows between openings. The colour chooser is the
// desktop's (DesktopServices::chooseColor).

#include <string>

#include "platform/forms/Form.h"

namespace qv {

class ConverterContext;

class StyleSelectorForm : public forms::Form {
public:
    explicit StyleSelectorForm(ConverterContext& context);

    // The most digits the width box takes from the keyboard.
    static constexpr int WidthDigits = 6;

    void FillColorButton_Click();
    void BorderColorButton_Click();
    void LineWidthTextBox_KeyDown(int& keyCode, int shift);
    void LineWidthTextBox_KeyPress(int& keyAscii);
    void OKButton_Click();
    void CancelButton_Click();

    // The outline row (swatch, button, label) shown or hidden, and the standard captions.
    void showOutlineRow(bool visible);
    void restoreCaptions();

    // Set by OK and Cancel; an opening clears it, so that a return without it tells a close
    // through the title bar.
    bool answered() const { return answered_; }
    void beginOpening() { answered_ = false; }

    // The width box's text read as a number: blanks, tabs and line feeds ignored, reading
    // stops at the first character that cannot continue the number, 0 when none begins it.
    static float readWidth(const std::string& text);

protected:
    ConverterContext& context() const { return context_; }

private:
    void chooseSwatchColor(const char* swatch);
    // The layout back after an opening from page 3, 4 or 5.
    void restoreLayout();
    void writeRecord();

    ConverterContext& context_;
    bool answered_ = false;
};

}  // namespace qv
