/*
 * Lays out the welcome box once, in the constructor, and ties its three buttons to their handlers.
 * Continue and Cancel both release the window; Continue then passes the shared context on to
 * StartWizard. Help works out its path when clicked and gives it to openHelpPage together with the
 * text to show if the page is missing.
 */
#include "wizard/AboutForm.h"

#include "core/ConverterContext.h"
#include "core/QuarvelConverter.h"
#include "core/StartWizard.h"
#include "wizard/WizardPage.h"

namespace qv {

namespace {

using forms::ControlKind;

constexpr int FormWidth = 420;
constexpr int FormHeight = 300;
constexpr int ButtonWidth = 88;
constexpr int ButtonHeight = 26;
// The row starts 12 below the frame, which ends at 4 + 244 = 248. Buttons of width 88 at 128, 224
// and 320 leave gaps of 8.
constexpr int ButtonTop = 260;

// Returns the new control so that the caller can attach a handler. An empty container puts it on
// the form itself, as for the buttons outside AboutFrame.
forms::Control& addArialControl(forms::Form& form, std::string name, ControlKind kind,
                                forms::Rect rect, std::string caption, std::string container) {
    auto& control = form.add(std::move(name), kind, rect, std::move(container));
    control.setCaption(std::move(caption));
    control.setFontName("Arial");
    return control;
}

}  // namespace

AboutForm::AboutForm(ConverterContext& context)
    : HostedForm(context, "AboutForm", "Quarvel Converter", "Welcome to Quarvel Converter",
                 FormWidth, FormHeight) {
    // The pictures ship beside the library; AppPath is only known after the first click.
    const std::string pictures = AppPathOf(ownLibraryFile()) + "/";

    addArialControl(*this, "AboutFrame", ControlKind::Frame, {8, 4, 404, 244}, "", {});
    auto& aboutImage = add("AboutImage", ControlKind::Picture, {20, 24, 160, 120}, "AboutFrame");
    aboutImage.setPicture(pictures + AboutPictureFile);
    auto& toolImage = add("ToolImage", ControlKind::Picture, {364, 24, 32, 32}, "AboutFrame");
    toolImage.setPicture(pictures + ToolPictureFile);
    addArialControl(*this, "QuarvelLabel", ControlKind::Label, {196, 72, 200, 28},
                    "Quarvel 1.5 Converter", "AboutFrame");
    addArialControl(*this, "Label1", ControlKind::Label, {196, 108, 200, 20},
                    "Version for ArcGIS 9", "AboutFrame");

    auto& continueButton =
        addArialControl(*this, "ContinueButton", ControlKind::CommandButton,
                        {128, ButtonTop, ButtonWidth, ButtonHeight}, "Continue", {});
    continueButton.onClick = [this] { ContinueButton_Click(); };
    auto& cancelButton = addArialControl(*this, "CancelButton", ControlKind::CommandButton,
                                         {224, ButtonTop, ButtonWidth, ButtonHeight}, "Cancel", {});
    cancelButton.onClick = [this] { CancelButton_Click(); };
    auto& helpButton = addArialControl(*this, "HelpButton", ControlKind::CommandButton,
                                       {320, ButtonTop, ButtonWidth, ButtonHeight}, "Help", {});
    helpButton.onClick = [this] { HelpButton_Click(); };
}

AboutForm::~AboutForm() = default;

void AboutForm::ContinueButton_Click() {
    // The box goes before the wizard starts, so it does not stay open beside page 1.
    releaseFrame();
    StartWizard(context());
}

void AboutForm::CancelButton_Click() {
    releaseFrame();
}

// Reads AppPath on each call, because it may still be unset when the box is built.
std::string AboutForm::helpPath() const {
    return context().vars.AppPath + "/qv0hlp.htm";
}

std::string AboutForm::helpMissingText(const std::string& path) {
    return "Help file " + path + " not found. \n\rHelp files must be in the converter's directory.";
}

void AboutForm::HelpButton_Click() {
    // One local path serves both calls, so the message names the very file that was looked for.
    const std::string path = helpPath();
    openHelpPage(context(), path, helpMissingText(path));
}

}  // namespace qv
