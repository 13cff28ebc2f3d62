#pragma once

// IUnknown and IClassFactory. Interfaces are abstract classes whose virtual functions are the
// slots, in declaration order. An object dies by Release, never by delete, so the interfaces
// have no virtual destructor (it would add slots).

#include <cstdint>

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

namespace qv::com {

inline constexpr IID IID_IUnknown = guid("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IClassFactory = guid("{00000001-0000-0000-C000-000000000046}");

class IUnknown {
public:
    // On success *object holds the interface with one reference added; otherwise nullptr.
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

}  // namespace qv::com
