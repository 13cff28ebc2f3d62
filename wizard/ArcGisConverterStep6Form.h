#pragma once

// Page 6: the project options and Finish.

#include "wizard/WizardPage.h"

namespace qv {

class ArcGisConverterStep6Form : public WizardPage {
public:
    explicit ArcGisConverterStep6Form(ConverterContext& context);
};

}  // namespace qv
