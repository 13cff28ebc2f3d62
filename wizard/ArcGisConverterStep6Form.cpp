/*
 * Builds the project options page and, on Finish, starts the conversion. The constructor lays out
 * the controls with small local helpers and wires the buttons last. Finish first makes sure that a
 * base layer was chosen; then it copies the controls into ProjectOptions in the shared context,
 * unloads the wizard pages and runs the conversion, which is handed that context and not the page.
 * The copy has to come before the unloading, and the page records are cleared only after the
 * conversion has run. Start and end are reported in the log form.
 */
#include "wizard/ArcGisConverterStep6Form.h"

#include <ctime>

#include "core/ConverterContext.h"
#include "core/ConvertionLogForm.h"
#include "core/Export.h"
#include "core/Inventory.h"
#include "platform/fso/FileSystemObject.h"
#include "wizard/FolderForm.h"
#include "wizard/HideStyleDialog.h"

namespace qv {

using forms::ControlKind;

namespace {

constexpr const char* Font = "Tahoma";
// Serves both as the text the logo box starts with and as the mark for no logo:
// copyProjectOptions() compares against it, so the two uses have to share this one constant.
constexpr const char* NotSpecified = "-not specified-";

constexpr int LabelLeft = 16;
constexpr int LabelWidth = 184;
constexpr int LabelHeight = 17;
constexpr int FieldLeft = 204;
constexpr int RowHeight = 21;
constexpr int WideField = 440;   // text boxes with a "..." button after them
constexpr int FullField = 484;   // text boxes that reach the frame's right column
constexpr int ListField = 220;   // drop-down lists of texts
constexpr int ShortField = 100;  // drop-down lists of short numbers
// A wide field ends at 204 + 440 = 644, 8 before the button; the button ends at 652 + 36 = 688,
// level with a full field at 204 + 484.
constexpr int DotsLeft = 652;
constexpr int DotsWidth = 36;

std::int16_t checkValue(const forms::Control& box) {
    return box.value() ? 1 : 0;
}

// Strips spaces and tabs from both ends; text made of nothing else gives an empty string. For "
// 10:15 " first is 1 and last is 5, so the 5 characters from index 1 remain. Once first is found,
// last exists too.
std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

// Formats the current local time with %x and %X, so the look of date and time follows the C locale
// in force. If the result doesn't fit the buffer, strftime returns 0 and the text is empty,
// because only the reported length is read.
std::string LocalDateTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[128];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%x %X", &local);
    return trimmed(std::string(buffer, length));
}

ArcGisConverterStep6Form::ArcGisConverterStep6Form(ConverterContext& context)
    : WizardPage(context, 6, "ArcGisConverterStep6Form", "Project Options",
                 "Quarvel Converter, Step 6: Project Options") {
    using namespace pageLayout;
    const std::string frame = "BaseLevelFrame";
    auto& optionsFrame =
        add(frame, ControlKind::Frame, {ContentLeft, ContentTop, ContentWidth, ContentHeight});
    optionsFrame.setCaption("Define Project Options");
    optionsFrame.setFontName("Arial");

    // The helpers below go through this one, so that each control they make gets the frame as
    // parent and the same font. They capture locals by reference and must not outlive the
    // constructor.
    auto place = [&](const char* name, ControlKind kind, forms::Rect rect) -> forms::Control& {
        auto& control = add(name, kind, rect, frame);
        control.setFontName(Font);
        return control;
    };
    auto label = [&](const char* name, const char* caption, int rowTop) {
        place(name, ControlKind::Label, {LabelLeft, rowTop + 3, LabelWidth, LabelHeight})
            .setCaption(caption);
    };
    auto text = [&](const char* name, const char* value, const char* tip, int rowTop,
                    int width) -> forms::Control& {
        auto& box = place(name, ControlKind::TextBox, {FieldLeft, rowTop, width, RowHeight});
        box.setText(value);
        box.setToolTip(tip);
        return box;
    };
    auto list = [&](const char* name, const char* tip, int rowTop, int width) -> forms::Control& {
        auto& box = place(name, ControlKind::ComboBox, {FieldLeft, rowTop, width, RowHeight});
        box.setComboStyle(forms::ComboStyle::DropDownList);
        box.setToolTip(tip);
        return box;
    };
    auto check = [&](const char* name, const char* caption, bool ticked, const char* tip,
                     forms::Rect rect) {
        auto& box = place(name, ControlKind::CheckBox, rect);
        box.setCaption(caption);
        box.setValue(ticked);
        box.setToolTip(tip);
    };

    // Rows stand 32 apart, from 26 to 218 here and from 292 to 356 below the check boxes. A browse
    // button is 23 high and starts 1 above its row, so it reaches 1 beyond the field at top and
    // bottom.
    label("LocationLabel", "Location of project file :", 26);
    text("ProjectLocationTextBox", "", "Converter will place XML files here", 26, WideField);
    auto& location =
        place("LocationButton", ControlKind::CommandButton, {DotsLeft, 25, DotsWidth, 23});
    location.setCaption("...");
    label("MapTitleLabel", "Map Title :", 58);
    text("MapTitleTextBox", "Sample Map", "This text will appear above the map area in Quarvel", 58,
         FullField);
    label("AnnotationLabel", "Annotation :", 90);
    text("AnnotationTextBox", "Map created by...   Data sources...   Credits...",
         "Always a good idea to have it on your map", 90, FullField);
    label("AppearanceLabel", "Title Appearance", 122);
    auto& appearance =
        list("AppearanceComboBox",
             "You can also change this setting in layers.xml after conversion", 122, ListField);
    label("ColorPaletteLabel", "Color palette :", 154);
    list("ColorPaletteComboBox", "Colors can be later edited in layers.xml - see the Manual", 154,
         ListField);
    label("LogoLabel", "Optional Logo :", 186);
    text("LogoTextBox", NotSpecified, "An icon to be shown near map title, perhaps a company logo",
         186, WideField);
    auto& logo =
        place("LogoCommandButton", ControlKind::CommandButton, {DotsLeft, 185, DotsWidth, 23});
    logo.setCaption("...");
    label("MapExtentLabel", "Map Extent :", 218);
    list("MapExtentComboBox", "Initial extent of the map", 218, ListField);

    check("LegendVisibleCheckBox", "Legend Visible", true,
          "Intial visibility of choropleth legend ", {LabelLeft, 256, 160, 20});
    check("LabelsVisibleCheckBox", "Labels Visible", false,
          "Initial visibility of labels in Quarvel", {184, 256, 160, 20});
    check("AnnotationVisibleCheckBox", "Annotation Visible", true,
          "Initial visibility of annotation frame", {352, 256, 170, 20});
    check("SpeechEnabledCheckBox", "Speech Enabled", false,
          "Sets whether speech is enabled when the map opens; speech needs a plug-in from an "
          "outside vendor (see www.quarvel.org/speech)",
          {530, 256, 158, 20});

    label("ObjectOpacityLabel", "Mouseover opacity :", 292);
    list("ObjectOpacityComboBox",
         "To simulate feature highlighting, this opacity value must differ from base layer "
         "opacity set in the first screen",
         292, ShortField);
    label("MethodLabel", "Classification method :", 324);
    list("MethodComboBox",
         "Select a choropleth classification method to be used as default; users can later "
         "change it",
         324, ListField);
    label("IntervalsLabel", "Number of intervals :", 356);
    list("IntervalsComboBox",
         "Number of intervals to be used as default; users can later change it", 356, ShortField);

    // The navigation row; Finish stands where Next stands on the other pages.
    auto& finish = add("FinshButton", ControlKind::CommandButton,
                       {NextLeft, ButtonTop, ButtonWidth, ButtonHeight});
    finish.setCaption("Finish");
    finish.setToolTip("Finish defining the project, and start processing ");
    finish.setFontName(Font);
    addBackButton("<< Back", "Go back to previous dialog (point layers)").setFontName(Font);
    addCancelButton("Cancel the Quarvel converter session").setFontName(Font);
    addHelpButton("Opens Internet Explorer with Help information about this screen")
        .setFontName(Font);

    finish.onClick = [this] { FinshButton_Click(); };
    location.onClick = [this] { LocationButton_Click(); };
    logo.onClick = [this] { LogoCommandButton_Click(); };
    appearance.onChange = [this] { AppearanceComboBox_Change(); };
}

// Has to run while the page is still loaded, as later steps get these values from the context.
// List indexes are stored as they are, so a list without a choice gives -1; opacity and interval
// count stay text.
void ArcGisConverterStep6Form::copyProjectOptions() {
    auto& options = context().vars.ProjectOptions;
    const auto& page = *this;
    options.ProjectFolder = page["ProjectLocationTextBox"].text();
    options.MapTitle = page["MapTitleTextBox"].text();
    options.Annotation = page["AnnotationTextBox"].text();
    options.AppearanceIndex = static_cast<std::int16_t>(page["AppearanceComboBox"].listIndex());
    options.MapExtentLayer = page["MapExtentComboBox"].text();
    options.MapExtentLayerId = selectedLayerId(page["MapExtentComboBox"]);
    options.ColorPaletteIndex = static_cast<std::int16_t>(page["ColorPaletteComboBox"].listIndex());
    // The starting text means no logo and is stored as an empty name. Anything else is cut to the
    // file name, so a typed C:\art\logo.gif becomes logo.gif.
    const std::string logo = page["LogoTextBox"].text();
    options.LogoFile =
        logo == NotSpecified ? std::string() : fso::FileSystemObject::GetFileName(logo);
    options.LegendVisible = checkValue(page["LegendVisibleCheckBox"]);
    options.LabelsVisible = checkValue(page["LabelsVisibleCheckBox"]);
    options.AnnotationVisible = checkValue(page["AnnotationVisibleCheckBox"]);
    options.SpeechEnabled = checkValue(page["SpeechEnabledCheckBox"]);
    options.ObjectOpacity = page["ObjectOpacityComboBox"].text();
    options.ClassMethodIndex = static_cast<std::int16_t>(page["MethodComboBox"].listIndex());
    options.IntervalCount = page["IntervalsComboBox"].text();
}

void ArcGisConverterStep6Form::FinshButton_Click() {
    // The page may be unloaded below; keep it alive until the handler returns.
    auto keepAlive = shared_from_this();
    ConverterContext& ctx = context();
    HideStyleDialog(ctx);

    // Both answers end the handler before any option is copied. Yes clears no records and shows
    // page 1 again, so the user can go on from what was entered; No unloads the pages and clears
    // the records.
    if (ctx.vars.BaseLayer.LayerName.empty()) {
        const auto answer =
            ctx.desktop().messageBox("Base Layer was not selected. Do you want to correct this?",
                                     desktop::MessageButtons::YesNo, "QuarvelConverter");
        if (answer == desktop::MessageResult::Yes) {
            releaseFrame();
            Hide();
            wizardPage(ctx, 1).Frame().setVisible(true);
        } else {
            ctx.desktop().messageBox("Converter will shutdown now", desktop::MessageButtons::Ok,
                                     "");
            releaseFrame();
            unloadWizardPages(ctx, 6);
            ClearPageRecords(ctx.vars);
        }
        return;
    }

    copyProjectOptions();
    releaseFrame();
    unloadWizardPages(ctx, 1);

    auto& log = ctx.form<ConvertionLogForm>();
    log.Frame().setVisible(true);
    // Closing by this button is blocked while lines are still to be added to the log, and allowed
    // again once the last one is written.
    log.CloseButton().setEnabled(false);
    log.addLine("ArcMAP to Quarvel XML Converter v.1.1");
    log.addLine("");
    log.addLine("Conversion started " + LocalDateTimeText());
    // The conversion runs inside this handler, so the log is refreshed before the call to bring up
    // the start lines.
    log.refresh();

    RunConversion(ctx);
    ClearPageRecords(ctx.vars);

    log.addLine("");
    log.addLine("Conversion completed  " + LocalDateTimeText() + " .");
    log.addLine("");
    log.addLine("Copy program files from the copy_to_map folder,");
    log.addLine("and load index.htm to see your map.");
    log.addLine("See User's Manual for customization options.");
    log.CloseButton().setEnabled(true);
    ctx.vars.EventsEnabled = true;
}

// A folder already in the text box is handed to the dialog as its preset; an empty box presets
// nothing. The handler doesn't use what showModal() returns and leaves the text box itself alone.
void ArcGisConverterStep6Form::LocationButton_Click() {
    auto& dialog = context().form<FolderDialogForm>();
    const std::string preset = (*this)["ProjectLocationTextBox"].text();
    if (!preset.empty()) {
        dialog.preset(preset);
    }
    context().desktop().showModal(dialog);
}

// The dialog gets the full path of the last pick, while the box shows just the file name: after
// C:\art\logo.gif the box holds logo.gif and logoDialogFileName_ the whole path. A cancel or a
// failed dialog changes neither.
void ArcGisConverterStep6Form::LogoCommandButton_Click() {
    try {
        const auto chosen = context().desktop().openFile(
            "Select image for Logo",
            "JPEG Files (*.jpg)|*.jpg|GIF Images (*.gif)|*.gif|PNG Graphic (*.png)|*.png",
            logoDialogFileName_);
        if (!chosen) {
            return;  // cancelled: the box keeps its text
        }
        logoDialogFileName_ = *chosen;
        (*this)["LogoTextBox"].setText(fso::FileSystemObject::GetFileName(*chosen));
    } catch (const std::exception&) {
        // Any failure of the dialog ends the handler silently.
    }
}

}  // namespace qv
