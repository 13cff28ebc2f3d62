#pragma once

// The converter context: the converter state, the forms (created on first use, discarded
// by unload), the desktop services and the host application. The library keeps one for as
// long as it stays loaded (process()); tests make their own, so that no test sees another's.

#include <map>
#include <memory>
#include <typeindex>

#include "core/ArcGISVariables.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/forms/Form.h"

namespace qv {

class ConverterContext {
public:
    explicit ConverterContext(std::shared_ptr<desktop::DesktopServices> desktop);
    ~ConverterContext();
    ConverterContext(const ConverterContext&) = delete;
    ConverterContext& operator=(const ConverterContext&) = delete;

    ArcGISVariables vars;

    desktop::DesktopServices& desktop() const { return *desktop_; }
    const std::shared_ptr<desktop::DesktopServices>& desktopPtr() const { return desktop_; }
    void setDesktop(std::shared_ptr<desktop::DesktopServices> desktop);

    // The form of type F (constructed as F(ConverterContext&)), created on first use with
    // its design-time state.
    template <class F>
    F& form() {
        auto& slot = forms_[std::type_index(typeid(F))];
        if (!slot) {
            slot = std::make_shared<F>(*this);
        }
        return static_cast<F&>(*slot);
    }
    // The loaded form of type F, nullptr when it is not loaded.
    template <class F>
    F* loaded() const {
        auto it = forms_.find(std::type_index(typeid(F)));
        return it == forms_.end() ? nullptr : static_cast<F*>(it->second.get());
    }
    // Unloads the form of type F: its frame is released (the window closes), its controls
    // and state are discarded. A handler of the form that is running keeps the object alive
    // until it returns.
    template <class F>
    void unload() {
        unload(std::type_index(typeid(F)));
    }

    // The context of the loaded library, created on first use with the desktop that
    // makeProcessDesktop gives (set it before the first use; headless by default).
    static ConverterContext& process();
    static std::shared_ptr<desktop::DesktopServices> (*makeProcessDesktop)();

private:
    void unload(std::type_index type);

    std::shared_ptr<desktop::DesktopServices> desktop_;
    std::map<std::type_index, std::shared_ptr<forms::Form>> forms_;
};

}  // namespace qv
