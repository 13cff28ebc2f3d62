#pragma once

// Page 3: the area layers, sorted into the Foreground group and optional groups, each with
// its menu name, label and hyperlink fields, opacity and style.

#include "wizard/WizardPage.h"

namespace qv {

class ArcGisConverterStep3Form : public WizardPage {
public:
    explicit ArcGisConverterStep3Form(ConverterContext& context);
};

}  // namespace qv
