#pragma once

// A window-shown dialog: a form that the desktop hosts in a modeless frame window, created
// on demand by Frame() with the dialog's frame caption. Releasing the frame closes the window.

#include <memory>
#include <string>

#include "platform/desktop/DesktopServices.h"
#include "platform/forms/Form.h"

namespace qv {

class ConverterContext;

class HostedForm : public forms::Form {
public:
    HostedForm(ConverterContext& context, std::string name, std::string formCaption,
               std::string frameCaption, int width, int height);
    ~HostedForm() override;

    // The dialog's host frame window; creates and captions it when the dialog holds none.
    // The caller makes it visible.
    desktop::ModelessFrame& Frame();
    bool hasFrame() const { return frame_ != nullptr; }
    void releaseFrame();
    const std::string& frameCaption() const { return frameCaption_; }

protected:
    ConverterContext& context() const { return context_; }

private:
    ConverterContext& context_;
    std::string frameCaption_;
    std::unique_ptr<desktop::ModelessFrame> frame_;
};

}  // namespace qv
