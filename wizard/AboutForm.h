#pragma once

// The welcome box: what a click of the command shows. Continue starts the wizard, Cancel
// closes the box, Help opens the welcome help page. The command keeps one box for its whole
// life; closing only releases the box's window, so the next click shows the same box again.

#include <string>

#include "core/HostedForm.h"

namespace qv {

class AboutForm : public HostedForm {
public:
    explicit AboutForm(ConverterContext& context);
    ~AboutForm() override;

    void ContinueButton_Click();
    void CancelButton_Click();
    void HelpButton_Click();

    // "<AppPath>/qv0hlp.htm" and the message shown when it is missing.
    std::string helpPath() const;
    static std::string helpMissingText(const std::string& path);
};

// The pictures of the box, installed beside the library.
inline constexpr const char* AboutPictureFile = "qvabout.png";
inline constexpr const char* ToolPictureFile = "qvtool.png";

}  // namespace qv
