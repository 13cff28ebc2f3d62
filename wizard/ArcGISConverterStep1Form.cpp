#include "wizard/ArcGISConverterStep1Form.h"

#include "core/ConverterContext.h"
#include "core/Inventory.h"
#include "wizard/HideStyleDialog.h"

namespace qv {

ArcGISConverterStep1Form::ArcGISConverterStep1Form(ConverterContext& context)
    : WizardPage(context, 1, "ArcGISConverterStep1Form", "Base Thematic Layer",
                 "Quarvel Converter, Step 1: Base Thematic Layer") {
    addNextButton("Next >>", "Continue to next dialog (defining background layers)");
    addCancelButton("Cancel the Quarvel converter session");
    addHelpButton("Opens Internet Explorer with Help information about this screen");
}

void ArcGISConverterStep1Form::NextButton_Click() {
    HideStyleDialog(context());
    wizardPage(context(), 2).Frame().setVisible(true);
    PrepareStep2Page(context());
    Hide();
}

}  // namespace qv
