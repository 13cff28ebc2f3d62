/*
 * Walks from the host application to its document and focused map, storing each link in the shared
 * context, and ends with a message box at the first gap; page 1 is prepared and shown only when
 * the whole chain holds.
 */
#include "core/StartWizard.h"

#include "core/Inventory.h"
#include "wizard/ArcGISConverterStep1Form.h"

namespace qv {

void StartWizard(ConverterContext& context) {
    ArcGISVariables& vars = context.vars;
    // Without an application (OnCreate was given none) there is no document either.
    vars.HostDocument = vars.HostApplication ? vars.HostApplication->document() : nullptr;
    if (!vars.HostDocument) {
        context.desktop().messageBox("There are no open documents in the ArcMAP project ",
                                     desktop::MessageButtons::Ok, "");
        return;
    }
    // A document that yields no map document leaves FocusMap null, so it ends in the second
    // message below.
    vars.HostMapDocument = vars.HostDocument->asMapDocument();
    vars.FocusMap = vars.HostMapDocument ? vars.HostMapDocument->focusMap() : nullptr;
    if (!vars.FocusMap) {
        context.desktop().messageBox("There is no focused map in the ArcMAP project",
                                     desktop::MessageButtons::Ok, "");
        return;
    }
    vars.EventsEnabled = true;
    PrepareStep1Page(context);
    context.form<ArcGISConverterStep1Form>().Frame().setVisible(true);
}

}  // namespace qv
