/*
 * Keeps at most one form per type and takes forms down in a fixed order: out of the map, frame
 * released, hidden, marked unloaded.
 */
#include "core/ConverterContext.h"

#include "core/HostedForm.h"
#include "platform/desktop/HeadlessDesktop.h"

namespace qv {

namespace {
std::shared_ptr<desktop::DesktopServices> makeHeadlessDesktop() {
    return std::make_shared<desktop::HeadlessDesktop>();
}
}  // namespace

std::shared_ptr<desktop::DesktopServices> (*ConverterContext::makeProcessDesktop)() =
    makeHeadlessDesktop;

ConverterContext::ConverterContext(std::shared_ptr<desktop::DesktopServices> desktop)
    : desktop_(std::move(desktop)) {}

ConverterContext::~ConverterContext() {
    // Forms refer to the context; release their frames while the desktop is still there.
    while (!forms_.empty()) {
        // Each call erases its entry, so the loop ends; begin() is fetched anew because the old
        // iterator is then invalid.
        unload(forms_.begin()->first);
    }
}

void ConverterContext::setDesktop(std::shared_ptr<desktop::DesktopServices> desktop) {
    desktop_ = std::move(desktop);
}

void ConverterContext::unload(std::type_index type) {
    auto it = forms_.find(type);
    if (it == forms_.end()) {
        return;
    }
    // The local pointer keeps the form alive for the steps after the erase.
    std::shared_ptr<forms::Form> form = std::move(it->second);
    forms_.erase(it);
    if (auto* hosted = dynamic_cast<HostedForm*>(form.get())) {
        hosted->releaseFrame();
    }
    form->Hide();
    form->markUnloaded();
}

ConverterContext& ConverterContext::process() {
    // makeProcessDesktop is read once, at the first call; changing it later has no effect here.
    static ConverterContext context(makeProcessDesktop());
    return context;
}

}  // namespace qv
