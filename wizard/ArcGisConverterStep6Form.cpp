#include "wizard/ArcGisConverterStep6Form.h"

namespace qv {

ArcGisConverterStep6Form::ArcGisConverterStep6Form(ConverterContext& context)
    : WizardPage(context, 6, "ArcGisConverterStep6Form", "Project Options",
                 "Quarvel Converter, Step 6: Project Options") {
    addBackButton("<< Back", "Go back to previous dialog (point layers)");
    addCancelButton("Cancel the Quarvel converter session");
    addHelpButton("Opens Internet Explorer with Help information about this screen");
}

}  // namespace qv
