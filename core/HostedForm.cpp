/*
 * Asks the context's desktop for a host window on the first Frame() call, then hands back that
 * same window until releaseFrame() drops it.
 */
#include "core/HostedForm.h"

#include "core/ConverterContext.h"

namespace qv {

HostedForm::HostedForm(ConverterContext& context, std::string name, std::string formCaption,
                       std::string frameCaption, int width, int height)
    : Form(std::move(name), std::move(formCaption), width, height),
      context_(context),
      frameCaption_(std::move(frameCaption)) {}

HostedForm::~HostedForm() = default;

desktop::ModelessFrame& HostedForm::Frame() {
    if (!frame_) {
        frame_ = context_.desktop().createFrame(*this);
        frame_->setCaption(frameCaption_);
    }
    return *frame_;
}

// Does nothing when no frame is held; a later Frame() call creates and captions a new one.
void HostedForm::releaseFrame() {
    frame_.reset();
}

}  // namespace qv
