// The C entry points of libquarvel.so, as an in-process command server offers them, plus one
// for tests (QuarvelUseDesktopForTesting). Everything else in the library is hidden.

#include <cstdio>
#include <memory>
#include <mutex>

#include "core/ConverterContext.h"
#include "core/QuarvelConverter.h"
#include "platform/com/Registry.h"
#include "platform/desktop/HeadlessDesktop.h"
#include "platform/qt/QtDesktopFactory.h"

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace qv;

// Real windows inside a GUI process (QGIS Desktop), else the headless desktop.
std::shared_ptr<desktop::DesktopServices> chooseDesktop() {
    if (std::shared_ptr<desktop::DesktopServices> qt = qtui::makeDesktopIfGui()) {
        return qt;
    }
    // A host without a GUI can show nothing: questions get their default answer (No, or
    // cancel) with a line on stderr, instead of the test desktop's abort.
    auto headless = std::make_shared<desktop::HeadlessDesktop>();
    headless->setFailureHandler([](const std::string& what) {
        std::fprintf(stderr, "quarvel: no window system to ask: %s\n", what.c_str());
    });
    return headless;
}

ConverterContext& libraryContext() {
    static std::once_flag once;
    std::call_once(once, [] { ConverterContext::makeProcessDesktop = chooseDesktop; });
    return ConverterContext::process();
}

}  // namespace

QV_EXPORT com::HRESULT DllGetClassObject(const com::CLSID& classId, const com::IID& iid,
                                         void** object) {
    if (object == nullptr) {
        return com::E_POINTER;
    }
    *object = nullptr;
    if (!(classId == CLSID_QuarvelConverter)) {
        return com::CLASS_E_CLASSNOTAVAILABLE;
    }
    try {
        auto* factory = new QuarvelConverterFactory(libraryContext());
        const com::HRESULT hr = factory->QueryInterface(iid, object);
        factory->Release();
        return hr;
    } catch (...) {
        return com::E_FAIL;
    }
}

QV_EXPORT com::HRESULT DllCanUnloadNow() {
    return canUnloadNow() ? com::S_OK : com::S_FALSE;
}

QV_EXPORT com::HRESULT DllRegisterServer() {
    try {
        const std::string library = ownLibraryFile();
        if (library.empty()) {
            return com::SELFREG_E_CLASS;
        }
        com::RegistrationStore().add(
            com::Registration{CLSID_QuarvelConverter, QuarvelConverterProgId, library,
                              com::HostCommandCategory, QuarvelLibraryDescription});
        return com::S_OK;
    } catch (...) {
        return com::SELFREG_E_CLASS;
    }
}

QV_EXPORT com::HRESULT DllUnregisterServer() {
    try {
        com::RegistrationStore().remove(CLSID_QuarvelConverter);
        return com::S_OK;
    } catch (...) {
        return com::SELFREG_E_CLASS;
    }
}

// For tests only: the library's windows, boxes and program starts go to `desktop` (owned by
// the caller, who keeps it alive while the library may use it); nullptr returns to a fresh
// headless desktop. A process that dlopens the library has no other way to watch them.
QV_EXPORT void QuarvelUseDesktopForTesting(desktop::DesktopServices* desktop) {
    if (desktop == nullptr) {
        libraryContext().setDesktop(std::make_shared<desktop::HeadlessDesktop>());
    } else {
        libraryContext().setDesktop(
            std::shared_ptr<desktop::DesktopServices>(std::shared_ptr<void>(), desktop));
    }
}
