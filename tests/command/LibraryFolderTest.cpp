// The library's own folder when a host loads it by a relative name and then changes its
// working folder: help pages and pictures are still found beside the library.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "core/QuarvelConverter.h"
#include "platform/com/HostApplication.h"
#include "tests/command/TestEnv.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestDesktop.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using desktop::RecordedEvent;

using GetClassObject = com::HRESULT(const com::CLSID&, const com::IID&, void**);
using UseDesktop = void(desktop::DesktopServices*);

// Restores the working folder when the test ends, whatever happens.
class WorkingFolder {
public:
    WorkingFolder() : saved_(fs::current_path()) {}
    ~WorkingFolder() {
        std::error_code ignored;
        fs::current_path(saved_, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    fs::path saved_;
};

TEST(LibraryFolder, StaysTheFolderOfLoadingAfterTheWorkingFolderChanges) {
    // A library already loaded keeps the name of its first load; only a fresh process shows
    // the relative load (CTest runs each test in one).
    if (void* loaded = dlopen(QV_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(loaded);
        GTEST_SKIP() << "the library was loaded earlier in this process";
    }
    const fs::path library = fs::canonical(QV_LIBRARY_PATH);
    test::TempFolder elsewhere;
    test::ScopedEnv opener("QUARVEL_HELP_OPENER", "help-opener");
    WorkingFolder restore;

    fs::current_path(library.parent_path());
    const std::string relativeName = "./" + library.filename().string();
    void* handle = dlopen(relativeName.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    fs::current_path(elsewhere.path());

    auto desktop = test::makeTestDesktop();
    auto* useDesktop = reinterpret_cast<UseDesktop*>(dlsym(handle, "QuarvelUseDesktopForTesting"));
    auto* getClassObject = reinterpret_cast<GetClassObject*>(dlsym(handle, "DllGetClassObject"));
    ASSERT_TRUE(useDesktop && getClassObject);
    useDesktop(desktop.get());
    void* object = nullptr;
    ASSERT_EQ(getClassObject(CLSID_QuarvelConverter, com::IID_IClassFactory, &object), com::S_OK);
    auto* factory = static_cast<com::IClassFactory*>(object);
    ASSERT_EQ(factory->CreateInstance(nullptr, com::IID_ICommand, &object), com::S_OK);
    factory->Release();
    auto* command = static_cast<com::ICommand*>(object);
    com::IUnknown* hook =
        com::makeHostApplicationObject(fake::application(std::make_shared<fake::Map>()));
    EXPECT_EQ(command->OnCreate(hook), com::S_OK);
    hook->Release();
    EXPECT_EQ(command->OnClick(), com::S_OK);

    desktop::ModelessFrame* frame = desktop->frameOf("AboutForm");
    ASSERT_NE(frame, nullptr);
    const std::string folder = library.parent_path().string();
    EXPECT_EQ(frame->form()["ToolImage"].picture(), folder + "/qvtool.png");
    frame->form()["HelpButton"].userClick();
    EXPECT_TRUE(desktop->events(RecordedEvent::Kind::MessageBox).empty());
    const auto starts = desktop->events(RecordedEvent::Kind::StartProgram);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].arguments.back(), folder + "/qv0hlp.htm");

    command->Release();
    useDesktop(nullptr);
    dlclose(handle);
}

}  // namespace
}  // namespace qv
