// A command library whose one command cannot start: OnCreate fails. The install smoke test
// registers it beside the converter; the command host must give it no button.

#include "platform/com/Bstr.h"
#include "platform/com/Command.h"

// C linkage keeps the function name unmangled and default visibility exports it, so a host can
// look it up by name.
#define QV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace qv::com;

inline constexpr CLSID CLSID_FailingCommand = guid("{0F0F0F0F-1111-4222-8333-444444444444}");

// One object, which lives as long as the library, serves every request.
class FailingCommand final : public ICommand {
public:
    // Both known ids yield the same ICommand pointer; any other id sets the result to null. The
    // caller must pass a valid object pointer, since it is written without a test.
    HRESULT QueryInterface(const IID& iid, void** object) override {
        const bool known = iid == IID_IUnknown || iid == IID_ICommand;
        *object = known ? static_cast<ICommand*>(this) : nullptr;
        return known ? S_OK : E_NOINTERFACE;
    }
    // No count is kept: the object is a static, so Release must never destroy it.
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    HRESULT get_Enabled(VARIANT_BOOL* value) override { return flag(value, VARIANT_TRUE); }
    HRESULT get_Checked(VARIANT_BOOL* value) override { return flag(value, VARIANT_FALSE); }
    HRESULT get_Name(BSTR* text) override { return give(text, "Failing"); }
    HRESULT get_Caption(BSTR* text) override { return give(text, "[Failing]"); }
    HRESULT get_Tooltip(BSTR* text) override { return give(text, "Never starts"); }
    HRESULT get_Message(BSTR* text) override { return give(text, ""); }
    HRESULT get_HelpFile(BSTR* text) override { return give(text, ""); }
    HRESULT get_HelpContextID(std::int32_t* value) override {
        *value = 0;
        return S_OK;
    }
    HRESULT get_Bitmap(OLE_HANDLE* value) override {
        *value = 0;
        return S_OK;
    }
    HRESULT get_Category(BSTR* text) override { return give(text, "Tests"); }
    // Creating the object and reading its properties succeed, so a host meets the failure only at
    // this call.
    HRESULT OnCreate(IUnknown*) override { return E_FAIL; }
    HRESULT OnClick() override { return S_OK; }

private:
    // Shared by the two state getters; value must point to a writable place.
    static HRESULT flag(VARIANT_BOOL* value, VARIANT_BOOL constant) {
        *value = constant;
        return S_OK;
    }
    // Each call allocates a new string, which by the COM rule for returned strings belongs to the
    // caller.
    static HRESULT give(BSTR* text, const char* value) {
        *text = allocBstr(value);
        return S_OK;
    }
};

class Factory final : public IClassFactory {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return 1; }  // lives as long as the library
    std::uint32_t Release() override { return 1; }
    HRESULT CreateInstance(IUnknown*, const IID& iid, void** object) override {
        // Built on the first request and handed out again on later ones. The outer object is
        // ignored, so aggregation is not supported.
        static FailingCommand command;
        return command.QueryInterface(iid, object);
    }
    HRESULT LockServer(bool) override { return S_OK; }
};

}  // namespace

QV_EXPORT HRESULT DllGetClassObject(const CLSID& classId, const IID& iid, void** object) {
    static Factory factory;
    // An unknown class id leaves null in the result, so the caller never sees an old pointer.
    if (!(classId == CLSID_FailingCommand)) {
        *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return factory.QueryInterface(iid, object);
}

QV_EXPORT HRESULT DllCanUnloadNow() {
    // Keeps the library loaded: the static factory and command are handed out without a count, and
    // their pointers would dangle after an unload.
    return S_FALSE;
}
