/*
 * Looks up the style dialog and hides it only if it is loaded and visible.
 */
#include "wizard/HideStyleDialog.h"

#include "core/ConverterContext.h"
#include "wizard/StyleSelectorForm.h"

namespace qv {

void HideStyleDialog(ConverterContext& context) {
    if (auto* dialog = context.loaded<StyleSelectorForm>(); dialog && dialog->visible()) {
        dialog->Hide();
    }
}

}  // namespace qv
