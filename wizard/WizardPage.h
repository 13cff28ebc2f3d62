#pragma once

// The shared base of the six wizard pages: a window-shown form with its page number and the
// navigation handlers (Back, Next, Cancel, Help), plus the one layout of the navigation row
// so that the buttons sit at the same place on every page.

#include <string>

#include "core/HostedForm.h"

namespace qv {

namespace pageLayout {
// Client size of every page, in pixels at 96 dpi.
constexpr int PageWidth = 720;
constexpr int PageHeight = 540;
constexpr int Margin = 8;
// The navigation row: one size for all its buttons; Help on the left, Back, Next (Finish on
// page 6) and Cancel on the right.
constexpr int ButtonWidth = 88;
constexpr int ButtonHeight = 26;
constexpr int ButtonGap = 8;
constexpr int ButtonTop = PageHeight - Margin - ButtonHeight;
constexpr int HelpLeft = Margin;
constexpr int CancelLeft = PageWidth - Margin - ButtonWidth;
constexpr int NextLeft = CancelLeft - ButtonGap - ButtonWidth;
constexpr int BackLeft = NextLeft - ButtonGap - ButtonWidth;
// The page's own frame fills the space above the row.
constexpr int ContentLeft = Margin;
constexpr int ContentTop = Margin;
constexpr int ContentWidth = PageWidth - 2 * Margin;
constexpr int ContentHeight = ButtonTop - Margin - ContentTop;
}  // namespace pageLayout

class WizardPage : public HostedForm {
public:
    // number: 1 to 6. The help file is "qv<number>hlp.htm" in AppPath.
    WizardPage(ConverterContext& context, int number, std::string name, std::string formCaption,
               std::string frameCaption);
    ~WizardPage() override;

    int pageNumber() const { return number_; }

    // Navigation, never guarded by EventsEnabled.
    // Back (pages 2 to 6): closes this page's window and shows the previous page's.
    void BackButton_Click();
    // Next (pages 2 to 5): closes this page's window, prepares and shows the next page.
    // Page 1 stores its base texts first and keeps its window (it overrides this).
    virtual void NextButton_Click();
    // Cancel (pages 1 to 6): ends the run's page records and unloads every page.
    void CancelButton_Click();
    // Help: opens the page's help file, or tells that it is missing.
    void HelpButton_Click();

    // The help file's path ("<AppPath>/qv<n>hlp.htm") and the missing-file message.
    std::string helpPath() const;
    std::string helpMissingText(const std::string& path) const;

protected:
    // The navigation buttons at their places in the row, wired to the handlers above.
    forms::Control& addBackButton(std::string caption, std::string toolTip);
    forms::Control& addNextButton(std::string caption, std::string toolTip);
    forms::Control& addCancelButton(std::string toolTip);
    forms::Control& addHelpButton(std::string toolTip);

private:
    int number_;
};

// Adds a control inside `container` (a frame, or page `page` of a multipage; -1 for a frame)
// with its caption and tool tip: how the page forms declare their controls.
forms::Control& addInside(forms::Form& form, const char* name, forms::ControlKind kind,
                          forms::Rect rect, const char* container, int page,
                          std::string caption = {}, std::string toolTip = {});

// Opens the help page at `path` with the help opener, or shows `missingText` when it does not
// exist. The welcome box and every page use it.
void openHelpPage(ConverterContext& context, const std::string& path,
                  const std::string& missingText);

// The page of that number (1 to 6), created on first use; nullptr from loadedWizardPage
// when it is not loaded.
WizardPage& wizardPage(ConverterContext& context, int number);
WizardPage* loadedWizardPage(const ConverterContext& context, int number);
// Runs PrepareStep<number>Page.
void prepareWizardPage(ConverterContext& context, int number);
// Unloads the loaded pages among 1 to 6, in the order given by `first` and then ascending
// (so unloadWizardPages(context, 6) unloads 6, 1, 2, 3, 4, 5).
void unloadWizardPages(ConverterContext& context, int first = 1);

}  // namespace qv
