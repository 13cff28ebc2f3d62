/*
 * Wraps the host's application in a reference-counted object and gets it back out of a hook. The
 * application itself is shared through shared_ptr, so it can outlive the wrapper.
 */
#include "platform/com/HostApplication.h"

#include <atomic>

namespace qv::com {

namespace {

class HostApplicationObject final : public IHostApplication {
public:
    explicit HostApplicationObject(std::shared_ptr<host::Application> application)
        : application_(std::move(application)) {}

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IHostApplication) {
            *object = static_cast<IHostApplication*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++references_; }
    std::uint32_t Release() override {
        // The count comes from the atomic decrement itself, because no member may be read once the
        // object is deleted.
        const std::uint32_t left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    std::shared_ptr<host::Application> application() override { return application_; }

private:
    // Private, so that the object can end only through Release.
    ~HostApplicationObject() = default;

    std::atomic<std::uint32_t> references_{1};
    std::shared_ptr<host::Application> application_;
};

}  // namespace

IUnknown* makeHostApplicationObject(std::shared_ptr<host::Application> application) {
    // The count starts at 1, and that reference passes to the caller without an AddRef.
    return new HostApplicationObject(std::move(application));
}

std::shared_ptr<host::Application> hostApplicationOf(IUnknown* hook) {
    if (hook == nullptr) {
        return nullptr;
    }
    void* object = nullptr;
    if (failed(hook->QueryInterface(IID_IHostApplication, &object)) || object == nullptr) {
        return nullptr;
    }
    auto* app = static_cast<IHostApplication*>(object);
    // The pointer is copied before Release, which may destroy the object holding it.
    std::shared_ptr<host::Application> result = app->application();
    app->Release();
    return result;
}

}  // namespace qv::com
