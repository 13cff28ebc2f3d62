#pragma once

// Page 6: the project options. They live in the page's controls until Finish copies them
// into ProjectOptions and runs the export.

#include <string>

#include "wizard/WizardPage.h"

namespace qv {

class ArcGisConverterStep6Form : public WizardPage {
public:
    explicit ArcGisConverterStep6Form(ConverterContext& context);

    void FinshButton_Click();
    void LocationButton_Click();
    void LogoCommandButton_Click();
    void AppearanceComboBox_Change() {}

    // Copies the page's controls into ProjectOptions.
    void copyProjectOptions();

private:
    // The open-file dialog's file name: it opens on the file chosen last.
    std::string logoDialogFileName_;
};

// The present local date and time in the user's locale, without surrounding blanks.
std::string LocalDateTimeText();

}  // namespace qv
