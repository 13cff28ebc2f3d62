#pragma once

// How the command host hands its application object to a command: OnCreate receives an
// IUnknown whose QueryInterface for IID_IHostApplication yields IHostApplication.

#include <memory>

#include "platform/com/Unknown.h"
#include "platform/host/Host.h"

namespace qv::com {

inline constexpr IID IID_IHostApplication = guid("{FDE8E8A4-5EE5-4FBB-A3DD-1B9354AF1459}");

class IHostApplication : public IUnknown {
public:
    virtual std::shared_ptr<host::Application> application() = 0;

protected:
    ~IHostApplication() = default;
};

// A new object (one reference, owned by the caller) that hands out `application`.
IUnknown* makeHostApplicationObject(std::shared_ptr<host::Application> application);

// The application behind a hook: nullptr when the hook is null or offers no IHostApplication.
std::shared_ptr<host::Application> hostApplicationOf(IUnknown* hook);

}  // namespace qv::com
