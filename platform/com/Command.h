#pragma once

// The host's command contract: what a toolbar button asks of the command behind it. The slots
// follow the host's interface, in its order.

#include <cstdint>

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

namespace qv::com {

using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;
using OLE_HANDLE = std::int32_t;

inline constexpr IID IID_ICommand = guid("{36B06538-4437-11D1-B970-080009EE4E51}");

class ICommand : public IUnknown {
public:
    virtual HRESULT get_Enabled(VARIANT_BOOL* enabled) = 0;
    virtual HRESULT get_Checked(VARIANT_BOOL* checked) = 0;
    // Text slots hand out a new BSTR that the caller frees with SysFreeString.
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Caption(BSTR* caption) = 0;
    virtual HRESULT get_Tooltip(BSTR* tooltip) = 0;
    virtual HRESULT get_Message(BSTR* message) = 0;
    virtual HRESULT get_HelpFile(BSTR* helpFile) = 0;
    virtual HRESULT get_HelpContextID(std::int32_t* helpContextId) = 0;
    virtual HRESULT get_Bitmap(OLE_HANDLE* bitmap) = 0;
    virtual HRESULT get_Category(BSTR* category) = 0;
    // The hook is the host's application object (see IHostApplication).
    virtual HRESULT OnCreate(IUnknown* hook) = 0;
    virtual HRESULT OnClick() = 0;

protected:
    ~ICommand() = default;
};

}  // namespace qv::com
