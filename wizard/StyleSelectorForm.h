#pragma once

// The style dialog "Style Selection": a fill (or line) colour, an outline colour and a width
// for the layer being edited on pages 1 to 5. Shown modally and only ever hidden, so it keeps
// its swatches, width text, captions and rows between openings. The colour chooser is the
// desktop's (DesktopServices::chooseColor).

#include "platform/forms/Form.h"

namespace qv {

class ConverterContext;

class StyleSelectorForm : public forms::Form {
public:
    explicit StyleSelectorForm(ConverterContext& context);

protected:
    ConverterContext& context() const { return context_; }

private:
    ConverterContext& context_;
};

}  // namespace qv
