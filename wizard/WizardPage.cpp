/*
 * Runs the shared behaviour of the six wizard pages: moving between them, cancelling, help, and
 * the standard buttons. A page knows only its number; neighbours are reached through number_ - 1
 * and number_ + 1, and one switch turns a number into the form type. Going forward prepares the
 * next page before showing it, while going back shows the earlier page without preparing it again.
 * Cancel clears the records and unloads all six pages, beginning with the one it was pressed on.
 */
#include "wizard/WizardPage.h"

#include <stdexcept>

#include "core/ConverterContext.h"
#include "core/Inventory.h"
#include "core/Settings.h"
#include "platform/fso/FileSystemObject.h"
#include "wizard/ArcGISConverterStep1Form.h"
#include "wizard/ArcGisConverterStep2Form.h"
#include "wizard/ArcGisConverterStep3Form.h"
#include "wizard/ArcGisConverterStep4Form.h"
#include "wizard/ArcGisConverterStep5Form.h"
#include "wizard/ArcGisConverterStep6Form.h"
#include "wizard/HideStyleDialog.h"

namespace qv {

namespace {

// Calls f with a null pointer of the page type of that number, so that one switch serves
// creating, finding and unloading.
template <class F>
decltype(auto) withPageType(int number, F&& f) {
    // The pointer carries only a type and must never be dereferenced. The cases share one deduced
    // return type, so f has to return the same type for each page; that is why the callers below
    // spell out WizardPage& or WizardPage*. A new page needs a case here and another in
    // prepareWizardPage.
    switch (number) {
        case 1:
            return f(static_cast<ArcGISConverterStep1Form*>(nullptr));
        case 2:
            return f(static_cast<ArcGisConverterStep2Form*>(nullptr));
        case 3:
            return f(static_cast<ArcGisConverterStep3Form*>(nullptr));
        case 4:
            return f(static_cast<ArcGisConverterStep4Form*>(nullptr));
        case 5:
            return f(static_cast<ArcGisConverterStep5Form*>(nullptr));
        case 6:
            return f(static_cast<ArcGisConverterStep6Form*>(nullptr));
        default:
            throw std::out_of_range("no wizard page " + std::to_string(number));
    }
}

}  // namespace

WizardPage::WizardPage(ConverterContext& context, int number, std::string name,
                       std::string formCaption, std::string frameCaption)
    : HostedForm(context, std::move(name), std::move(formCaption), std::move(frameCaption),
                 pageLayout::PageWidth, pageLayout::PageHeight),
      number_(number) {}

WizardPage::~WizardPage() = default;

// Needs a page before this one: for page 1 the number would be 0, and wizardPage throws on it.
void WizardPage::BackButton_Click() {
    HideStyleDialog(context());
    releaseFrame();
    wizardPage(context(), number_ - 1).Frame().setVisible(true);
    Hide();
}

void WizardPage::NextButton_Click() {
    HideStyleDialog(context());
    releaseFrame();
    Hide();
    // Runs on every step forward, also when the user has been on that page before and came back.
    // It precedes setVisible so that the page is prepared by the time its frame appears.
    prepareWizardPage(context(), number_ + 1);
    wizardPage(context(), number_ + 1).Frame().setVisible(true);
}

void WizardPage::CancelButton_Click() {
    HideStyleDialog(context());
    ClearPageRecords(context().vars);
    releaseFrame();
    // Comes last because this very page is among those unloaded; no member may be used after it.
    // The number is passed by value and so outlasts the page.
    unloadWizardPages(context(), number_);
}

std::string WizardPage::helpPath() const {
    // Page 3, for example, looks for qv3hlp.htm in the application's directory.
    return context().vars.AppPath + "/qv" + std::to_string(number_) + "hlp.htm";
}

std::string WizardPage::helpMissingText(const std::string& path) const {
    if (number_ == 4) {
        return "Help file " + path + " not found. Help files must be in the converter's directory.";
    }
    return "Help file " + path + " not found.\n\rHelp files must be in the converter's directory.";
}

void WizardPage::HelpButton_Click() {
    const std::string path = helpPath();
    openHelpPage(context(), path, helpMissingText(path));
}

// Captions and tips are taken by value and moved on. The control is returned so that the caller
// can go on to set handlers or further properties.
forms::Control& addInside(forms::Form& form, const char* name, forms::ControlKind kind,
                          forms::Rect rect, const char* container, int page, std::string caption,
                          std::string toolTip) {
    auto& control = form.add(name, kind, rect, container, page);
    control.setCaption(std::move(caption));
    control.setToolTip(std::move(toolTip));
    return control;
}

void openHelpPage(ConverterContext& context, const std::string& path,
                  const std::string& missingText) {
    // Checked first, so the opener is not started for a missing file; the user gets the caller's
    // message instead.
    if (fso::FileSystemObject().FileExists(path)) {
        // The path is one argument: no shell ever reads it.
        context.desktop().startProgram({helpOpener(), path});
    } else {
        context.desktop().messageBox(missingText, desktop::MessageButtons::Ok, "");
    }
}

// The four standard buttons share top, width and height from pageLayout and differ in their left
// edge. Each handler captures this page, so the page must outlive its button's clicks.
forms::Control& WizardPage::addBackButton(std::string caption, std::string toolTip) {
    auto& button = add("BackButton", forms::ControlKind::CommandButton,
                       {pageLayout::BackLeft, pageLayout::ButtonTop, pageLayout::ButtonWidth,
                        pageLayout::ButtonHeight});
    button.setCaption(std::move(caption));
    button.setToolTip(std::move(toolTip));
    button.onClick = [this] { BackButton_Click(); };
    return button;
}

forms::Control& WizardPage::addNextButton(std::string caption, std::string toolTip) {
    auto& button = add("NextButton", forms::ControlKind::CommandButton,
                       {pageLayout::NextLeft, pageLayout::ButtonTop, pageLayout::ButtonWidth,
                        pageLayout::ButtonHeight});
    button.setCaption(std::move(caption));
    button.setToolTip(std::move(toolTip));
    button.onClick = [this] { NextButton_Click(); };
    return button;
}

// Unlike Back and Next, the caption is fixed here and only the tip varies by page; Help works the
// same way.
forms::Control& WizardPage::addCancelButton(std::string toolTip) {
    auto& button = add("CancelButton", forms::ControlKind::CommandButton,
                       {pageLayout::CancelLeft, pageLayout::ButtonTop, pageLayout::ButtonWidth,
                        pageLayout::ButtonHeight});
    button.setCaption("Cancel");
    button.setToolTip(std::move(toolTip));
    button.onClick = [this] { CancelButton_Click(); };
    return button;
}

forms::Control& WizardPage::addHelpButton(std::string toolTip) {
    auto& button = add("HelpButton", forms::ControlKind::CommandButton,
                       {pageLayout::HelpLeft, pageLayout::ButtonTop, pageLayout::ButtonWidth,
                        pageLayout::ButtonHeight});
    button.setCaption("Help");
    button.setToolTip(std::move(toolTip));
    button.onClick = [this] { HelpButton_Click(); };
    return button;
}

WizardPage& wizardPage(ConverterContext& context, int number) {
    // Only the type of the argument is used. An unknown number passes the out_of_range exception
    // on to the caller, whereas loadedWizardPage turns it into nullptr.
    return withPageType(number, [&](auto* type) -> WizardPage& {
        return context.form<std::remove_pointer_t<decltype(type)>>();
    });
}

// Callers have one test for both cases, a number without a page and a page that is not loaded. The
// style dialog relies on this when it looks for the record to write.
WizardPage* loadedWizardPage(const ConverterContext& context, int number) {
    try {
        return withPageType(number, [&](auto* type) -> WizardPage* {
            return context.loaded<std::remove_pointer_t<decltype(type)>>();
        });
    } catch (const std::out_of_range&) {
        return nullptr;
    }
}

void prepareWizardPage(ConverterContext& context, int number) {
    // A switch of its own, because the preparing functions are separate free functions and not
    // something a page type could select.
    switch (number) {
        case 1:
            PrepareStep1Page(context);
            break;
        case 2:
            PrepareStep2Page(context);
            break;
        case 3:
            PrepareStep3Page(context);
            break;
        case 4:
            PrepareStep4Page(context);
            break;
        case 5:
            PrepareStep5Page(context);
            break;
        case 6:
            PrepareStep6Page(context);
            break;
        default:
            throw std::out_of_range("no wizard page " + std::to_string(number));
    }
}

void unloadWizardPages(ConverterContext& context, int first) {
    auto unloadPage = [&](int number) {
        try {
            withPageType(number, [&](auto* type) {
                context.unload<std::remove_pointer_t<decltype(type)>>();
            });
        } catch (const std::out_of_range&) {
            // A page that does not exist (yet) has nothing to unload.
        }
    };
    // The given page goes first and the rest follow in ascending order: for 3 the order is 3, 1,
    // 2, 4, 5, 6. The test in the loop keeps that page from being unloaded a second time.
    unloadPage(first);
    for (int number = 1; number <= 6; ++number) {
        if (number != first) {
            unloadPage(number);
        }
    }
}

}  // namespace qv
