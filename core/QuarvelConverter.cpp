/*
 * Offers the converter to its host as a COM command, together with the class factory that creates
 * it. The interface slots wrap the ICommand_ methods and turn their plain results into HRESULTs
 * and out values. OnCreate must succeed before OnClick can: it stores the host application and
 * builds the about form that a click shows. Both classes share two counters, from which
 * canUnloadNow tells whether the library is still in use. The library's own path is taken while it
 * loads and becomes AppPath on a click.
 */
#include "core/QuarvelConverter.h"

#include <dlfcn.h>

#include <atomic>
#include <climits>

#include "platform/com/HostApplication.h"
#include "wizard/AboutForm.h"

namespace qv {

namespace {

// Commands and factories alive, and LockServer locks: what keeps the library loaded.
std::atomic<long> liveObjects{0};
std::atomic<long> serverLocks{0};

// The text is a fresh allocation that passes to the caller, who frees it by the COM rules. A
// failed allocation is reported as E_FAIL.
com::HRESULT putText(com::BSTR* out, const std::string& text) {
    if (out == nullptr) {
        return com::E_POINTER;
    }
    *out = com::allocBstr(text);
    return *out == nullptr ? com::E_FAIL : com::S_OK;
}

// T is deduced from both arguments, so the value must have exactly the type the slot points to; a
// different integer width does not compile.
template <class T>
com::HRESULT putValue(T* out, T value) {
    if (out == nullptr) {
        return com::E_POINTER;
    }
    *out = value;
    return com::S_OK;
}

// COM's true is -1, not 1, so a C++ bool cannot be handed over unconverted.
com::VARIANT_BOOL variantBool(bool on) {
    return on ? com::VARIANT_TRUE : com::VARIANT_FALSE;
}

// A host must never see an exception cross the slot.
template <class F>
com::HRESULT guarded(F&& f) {
    try {
        return f() ? com::S_OK : com::E_FAIL;
    } catch (...) {
        return com::E_FAIL;
    }
}

}  // namespace

QuarvelConverter::QuarvelConverter(ConverterContext& context) : context_(context) {
    ++liveObjects;
}

// The count drops only after the cleanup, so canUnloadNow cannot report the library as free while
// this object is still releasing what it holds.
QuarvelConverter::~QuarvelConverter() {
    Class_Terminate();
    --liveObjects;
}

// A successful query adds a reference that the caller must release; an unknown interface leaves
// null in the slot and the count unchanged.
com::HRESULT QuarvelConverter::QueryInterface(const com::IID& iid, void** object) {
    if (object == nullptr) {
        return com::E_POINTER;
    }
    if (iid == com::IID_IUnknown || iid == com::IID_ICommand) {
        *object = static_cast<com::ICommand*>(this);
        AddRef();
        return com::S_OK;
    }
    *object = nullptr;
    return com::E_NOINTERFACE;
}

std::uint32_t QuarvelConverter::AddRef() {
    return ++references_;
}

std::uint32_t QuarvelConverter::Release() {
    // Kept in a local, because the members are gone after the delete.
    const std::uint32_t left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

com::HRESULT QuarvelConverter::get_Enabled(com::VARIANT_BOOL* enabled) {
    return putValue(enabled, variantBool(ICommand_Enabled()));
}
com::HRESULT QuarvelConverter::get_Checked(com::VARIANT_BOOL* checked) {
    return putValue(checked, variantBool(ICommand_Checked()));
}
com::HRESULT QuarvelConverter::get_Name(com::BSTR* name) {
    return putText(name, ICommand_Name());
}
com::HRESULT QuarvelConverter::get_Caption(com::BSTR* caption) {
    return putText(caption, ICommand_Caption());
}
com::HRESULT QuarvelConverter::get_Tooltip(com::BSTR* tooltip) {
    return putText(tooltip, ICommand_Tooltip());
}
com::HRESULT QuarvelConverter::get_Message(com::BSTR* message) {
    return putText(message, ICommand_Message());
}
com::HRESULT QuarvelConverter::get_HelpFile(com::BSTR* helpFile) {
    return putText(helpFile, ICommand_HelpFile());
}
com::HRESULT QuarvelConverter::get_HelpContextID(std::int32_t* helpContextId) {
    return putValue(helpContextId, ICommand_HelpContextID());
}
com::HRESULT QuarvelConverter::get_Bitmap(com::OLE_HANDLE* bitmap) {
    return putValue(bitmap, ICommand_Bitmap());
}
com::HRESULT QuarvelConverter::get_Category(com::BSTR* category) {
    return putText(category, ICommand_Category());
}

// Has its own try block instead of guarded, since a refused hook must answer E_NOINTERFACE and
// only an exception E_FAIL.
com::HRESULT QuarvelConverter::OnCreate(com::IUnknown* hook) {
    try {
        return ICommand_OnCreate(hook) ? com::S_OK : com::E_NOINTERFACE;
    } catch (...) {
        return com::E_FAIL;
    }
}

com::HRESULT QuarvelConverter::OnClick() {
    // A false result and an exception both reach the host as E_FAIL.
    return guarded([this] { return ICommand_OnClick(); });
}

// A null hook is not refused, and the about form is built for it too. A refused hook leaves the
// stored application and an earlier form as they were.
bool QuarvelConverter::ICommand_OnCreate(com::IUnknown* hook) {
    std::shared_ptr<host::Application> application = com::hostApplicationOf(hook);
    if (hook != nullptr && application == nullptr) {
        return false;  // some other object: it cannot stand for the application
    }
    // Stored before the form is built, so the context the form receives already holds the
    // application.
    context_.vars.HostApplication = std::move(application);
    aboutForm_ = std::make_shared<AboutForm>(context_);
    return true;
}

bool QuarvelConverter::ICommand_OnClick() {
    // No form exists before a successful OnCreate or after Class_Terminate.
    if (!aboutForm_) {
        return false;
    }
    aboutForm_->Frame().setVisible(true);
    context_.vars.AppPath = AppPathOf(ownLibraryFile());
    return true;
}

// Works without a form as well, as when OnCreate never ran or refused its hook. The frame is
// released while the form still exists.
void QuarvelConverter::Class_Terminate() {
    if (aboutForm_) {
        aboutForm_->releaseFrame();
        aboutForm_.reset();
    }
    ReleaseArcObjects(context_.vars);
}

// A factory counts like a command, so holding just the factory keeps the library loaded.
QuarvelConverterFactory::QuarvelConverterFactory(ConverterContext& context) : context_(context) {
    ++liveObjects;
}

QuarvelConverterFactory::~QuarvelConverterFactory() {
    --liveObjects;
}

com::HRESULT QuarvelConverterFactory::QueryInterface(const com::IID& iid, void** object) {
    if (object == nullptr) {
        return com::E_POINTER;
    }
    if (iid == com::IID_IUnknown || iid == com::IID_IClassFactory) {
        *object = static_cast<com::IClassFactory*>(this);
        AddRef();
        return com::S_OK;
    }
    *object = nullptr;
    return com::E_NOINTERFACE;
}

std::uint32_t QuarvelConverterFactory::AddRef() {
    return ++references_;
}

std::uint32_t QuarvelConverterFactory::Release() {
    const std::uint32_t left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

// Aggregation is refused, so the command is its own outer object.
com::HRESULT QuarvelConverterFactory::CreateInstance(com::IUnknown* outer, const com::IID& iid,
                                                     void** object) {
    if (object == nullptr) {
        return com::E_POINTER;
    }
    *object = nullptr;
    if (outer != nullptr) {
        return com::CLASS_E_NOAGGREGATION;
    }
    auto* command = new QuarvelConverter(context_);
    const com::HRESULT hr = command->QueryInterface(iid, object);
    // Gives up the creator's reference, which counts on references_ starting at 1. After a
    // successful query the caller's reference remains; after a failed one this call deletes the
    // command.
    command->Release();
    return hr;
}

com::HRESULT QuarvelConverterFactory::LockServer(bool lock) {
    if (lock) {
        ++serverLocks;
    } else if (serverLocks > 0) {
        --serverLocks;
    }
    return com::S_OK;
}

bool canUnloadNow() {
    return liveObjects == 0 && serverLocks == 0;
}

namespace {

// The file that holds this code, as an absolute path. A library loaded by a relative name is
// resolved against the working folder of that moment, so this runs once, while it loads.
std::string resolveOwnLibraryFile() {
    Dl_info info{};
    // The address of this very function lies inside the library, so dladdr names the file it was
    // loaded from.
    if (dladdr(reinterpret_cast<void*>(&resolveOwnLibraryFile), &info) == 0 ||
        info.dli_fname == nullptr) {
        // An empty path has no slash, so AppPathOf turns it into ".".
        return {};
    }
    std::string file = info.dli_fname;
    if (!file.empty() && file.front() != '/') {
        char resolved[PATH_MAX];
        // If the path cannot be resolved, the relative name is kept.
        if (realpath(file.c_str(), resolved) != nullptr) {
            file = resolved;
        }
    }
    return file;
}

// Set during static initialisation, so a later change of the working folder does not affect it.
const std::string libraryFileAtLoad = resolveOwnLibraryFile();

}  // namespace

std::string ownLibraryFile() {
    return libraryFileAtLoad;
}

// "/opt/qv/lib.so" gives "/opt/qv", a name without a slash gives ".", and a file directly under
// the root gives an empty text.
std::string AppPathOf(const std::string& libraryFile) {
    const std::size_t slash = libraryFile.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    std::string folder = libraryFile.substr(0, slash + 1);
    folder.pop_back();  // the one trailing "/"
    return folder;
}

}  // namespace qv
