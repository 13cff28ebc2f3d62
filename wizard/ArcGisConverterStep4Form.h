#pragma once

// Page 4: the line layers, sorted into the Foreground group and optional groups, each with
// its menu name, label and hyperlink fields and style.

#include "wizard/WizardPage.h"

namespace qv {

class ArcGisConverterStep4Form : public WizardPage {
public:
    explicit ArcGisConverterStep4Form(ConverterContext& context);
};

}  // namespace qv
