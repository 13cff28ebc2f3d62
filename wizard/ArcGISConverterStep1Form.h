#pragma once

// Page 1: the base thematic layer and its attribute groups.

#include "wizard/WizardPage.h"

namespace qv {

class ArcGISConverterStep1Form : public WizardPage {
public:
    explicit ArcGISConverterStep1Form(ConverterContext& context);

    void NextButton_Click() override;
};

}  // namespace qv
