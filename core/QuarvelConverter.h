#pragma once

// The command class: the one creatable class of libquarvel.so. The command host creates it
// through the class factory, reads its properties to make a toolbar button, calls OnCreate
// once with the host application and OnClick on every click. A click shows the command's own
// welcome box; releasing the last reference runs Class_Terminate.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/ConverterContext.h"
#include "platform/com/Command.h"

namespace qv {

class AboutForm;

inline constexpr com::CLSID CLSID_QuarvelConverter =
    com::guid("{A9AD1B4E-E067-4EE5-8A01-1C8D5E44E6B7}");
inline constexpr const char* QuarvelConverterProgId = "Quarvel.QuarvelConverter";
// What the library does, as its registration describes it.
inline constexpr const char* QuarvelLibraryDescription =
    "Converts ArcGIS into XML files for Quarvel";

class QuarvelConverter final : public com::ICommand {
public:
    // One reference, owned by the caller. The context outlives the command.
    explicit QuarvelConverter(ConverterContext& context);

    // IUnknown: IUnknown and ICommand only.
    com::HRESULT QueryInterface(const com::IID& iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    // ICommand slots; each forwards to its ICommand_ implementation.
    com::HRESULT get_Enabled(com::VARIANT_BOOL* enabled) override;
    com::HRESULT get_Checked(com::VARIANT_BOOL* checked) override;
    com::HRESULT get_Name(com::BSTR* name) override;
    com::HRESULT get_Caption(com::BSTR* caption) override;
    com::HRESULT get_Tooltip(com::BSTR* tooltip) override;
    com::HRESULT get_Message(com::BSTR* message) override;
    com::HRESULT get_HelpFile(com::BSTR* helpFile) override;
    com::HRESULT get_HelpContextID(std::int32_t* helpContextId) override;
    com::HRESULT get_Bitmap(com::OLE_HANDLE* bitmap) override;
    com::HRESULT get_Category(com::BSTR* category) override;
    com::HRESULT OnCreate(com::IUnknown* hook) override;
    com::HRESULT OnClick() override;

    bool ICommand_Enabled() const { return true; }
    bool ICommand_Checked() const { return false; }
    std::string ICommand_Name() const { return "Quarvel"; }
    std::string ICommand_Caption() const { return "[Quarvel]"; }
    std::string ICommand_Tooltip() const { return "Launch Quarvel converter"; }
    std::string ICommand_Message() const {
        return "Converts ArcMAP Layers into XML Documents for Use with Quarvel";
    }
    std::string ICommand_HelpFile() const { return {}; }
    std::int32_t ICommand_HelpContextID() const { return 0; }
    com::OLE_HANDLE ICommand_Bitmap() const { return 0; }
    std::string ICommand_Category() const { return "Quarvel Converter"; }
    // Keeps the host application and creates the welcome box. Returns false, changing
    // nothing, when the hook is an object that is no host application.
    bool ICommand_OnCreate(com::IUnknown* hook);
    // Shows the welcome box's window and sets AppPath. Returns false when OnCreate never
    // made a welcome box.
    bool ICommand_OnClick();

    // The command's own welcome box; nullptr before OnCreate.
    AboutForm* welcomeBox() const { return aboutForm_.get(); }

private:
    ~QuarvelConverter();
    void Class_Terminate();

    ConverterContext& context_;
    std::atomic<std::uint32_t> references_{1};
    std::shared_ptr<AboutForm> aboutForm_;
};

// The class factory of QuarvelConverter; its commands work on the given context.
class QuarvelConverterFactory final : public com::IClassFactory {
public:
    explicit QuarvelConverterFactory(ConverterContext& context);  // one reference

    com::HRESULT QueryInterface(const com::IID& iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    com::HRESULT CreateInstance(com::IUnknown* outer, const com::IID& iid, void** object) override;
    com::HRESULT LockServer(bool lock) override;

private:
    ~QuarvelConverterFactory();

    ConverterContext& context_;
    std::atomic<std::uint32_t> references_{1};
};

// True when no command or factory is alive and no server lock is held.
bool canUnloadNow();

// The file that holds this code (libquarvel.so when loaded as the library), as an absolute
// path resolved when the code was loaded; empty when it cannot be found.
std::string ownLibraryFile();
// The folder of a file: everything before the last "/", so "/usr/lib/x.so" gives "/usr/lib"
// and a file at the root gives "" (help paths then read "/qv0hlp.htm"); "." for a bare name.
std::string AppPathOf(const std::string& libraryFile);

}  // namespace qv
