#pragma once

// Page 5: the point layers, sorted into the Foreground group and optional groups, each with
// its menu name, label, hyperlink and additional fields and its point symbol.

#include "wizard/WizardPage.h"

namespace qv {

class ArcGisConverterStep5Form : public WizardPage {
public:
    explicit ArcGisConverterStep5Form(ConverterContext& context);
};

}  // namespace qv
