#include "wizard/HideStyleDialog.h"

#include "core/ConverterContext.h"

#if __has_include("wizard/StyleSelectorForm.h")
#include "wizard/StyleSelectorForm.h"
#define QV_HAVE_STYLE_SELECTOR 1
#endif

namespace qv {

void HideStyleDialog(ConverterContext& context) {
#ifdef QV_HAVE_STYLE_SELECTOR
    if (auto* dialog = context.loaded<StyleSelectorForm>(); dialog && dialog->visible()) {
        dialog->Hide();
    }
#else
    (void)context;
#endif
}

}  // namespace qv
