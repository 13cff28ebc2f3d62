/*
 * Builds the progress log window and the way lines reach it. Its controls belong to the form, and
 * the constructor keeps references to them.
 */
#include "core/ConvertionLogForm.h"

#include "core/ConverterContext.h"
#include "core/XmlText.h"

namespace qv {

namespace {
constexpr const char* Caption = "Conversion Progress Info";
}

ConvertionLogForm::ConvertionLogForm(ConverterContext& context)
    // Wide enough for the writers' longest lines at 96 dpi.
    : HostedForm(context, "ConvertionLogForm", Caption, Caption, 640, 360),
      list_(add("ListBox", forms::ControlKind::ListBox, {8, 8, 624, 276})),
      bar_(add("ProgressBar1", forms::ControlKind::ProgressBar, {8, 292, 624, 18})),
      close_(add("CloseButton", forms::ControlKind::CommandButton, {552, 322, 80, 26})) {
    list_.setFontName("Arial");
    close_.setCaption("Close");
    close_.onClick = [this] { CloseButton_Click(); };
}

void ConvertionLogForm::CloseButton_Click() {
    ConverterContext& owner = context();
    // While events are disabled a click does nothing, so the log stays loaded.
    if (!owner.vars.EventsEnabled) {
        return;
    }
    releaseFrame();
    // Discards this instance: nothing of it may be touched after this call.
    owner.unload<ConvertionLogForm>();
}

void ConvertionLogForm::refresh() {
    context().desktop().refresh(*this);
}

// For kind "line feature", name "Lake" and file "l3.xml" the log gets "Error converting line
// feature Lake in l3.xml. Skipping...". Only the name is escaped.
void LogConversionError(ConverterContext& context, std::string_view kind, std::string_view name,
                        std::string_view file) {
    std::string line = "Error converting ";
    line += kind;
    line += ' ';
    appendEscapedXml(line, name);
    line += " in ";
    line += file;
    line += ". Skipping...";
    // Creates the form if it is not loaded, so a skip can be logged without an open window.
    ConvertionLogForm& log = context.form<ConvertionLogForm>();
    log.addLine(std::move(line));
    log.refresh();
}

}  // namespace qv
