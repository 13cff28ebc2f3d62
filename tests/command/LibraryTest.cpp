// libquarvel.so as the command host and quarvel-register use it: loaded with dlopen, reached
// only through its C exports. The library keeps its own converter context; the test hands it
// a headless desktop through QuarvelUseDesktopForTesting to see its windows.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "core/QuarvelConverter.h"
#include "platform/com/HostApplication.h"
#include "platform/com/Registry.h"
#include "tests/command/TestEnv.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestDesktop.h"

// Declared outside the namespace so that it names the C library's own variable, which runTool
// copies for the child process.
extern char** environ;

namespace qv {
namespace {

namespace fs = std::filesystem;
using desktop::RecordedEvent;

// Resolves symbolic links and relative parts, for comparison with the path the library registers
// for itself. If the path cannot be resolved it comes back unchanged, and the buffer is not read.
std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

// Holds one dlopen reference for the length of a test. Entry points and objects taken from the
// library must not be used after this is destroyed, since their code may be unmapped by then.
class Library {
public:
    // RTLD_NOW resolves the library's functions at load, so a missing one fails here and not in
    // the middle of a test. RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    Library() : handle_(dlopen(QV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    // A copy would close the same handle twice.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // Returns null for a name that is not exported. Nothing checks that F matches the real
    // signature, so the caller has to name the right one; void gives just the address.
    template <class F>
    F* entry(const char* name) const {
        return reinterpret_cast<F*>(dlsym(handle_, name));
    }

private:
    void* handle_;
};

using GetClassObject = com::HRESULT(const com::CLSID&, const com::IID&, void**);
using NoArguments = com::HRESULT();
using UseDesktop = void(desktop::DesktopServices*);

TEST(Library, RegistersServesTheCommandShowsTheWelcomeBoxAndUnloads) {
    test::TempFolder temp;
    // The test does not create the config folder, so registering has to make it.
    const std::string registry = temp / "config/commands.conf";
    // Set before DllRegisterServer is called, so that the entries go to the temporary file.
    test::ScopedEnv env("QUARVEL_REGISTRY", registry);

    Library library;
    ASSERT_TRUE(library.loaded()) << dlerror();
    auto* getClassObject = library.entry<GetClassObject>("DllGetClassObject");
    auto* canUnloadNow = library.entry<NoArguments>("DllCanUnloadNow");
    auto* registerServer = library.entry<NoArguments>("DllRegisterServer");
    auto* unregisterServer = library.entry<NoArguments>("DllUnregisterServer");
    auto* useDesktop = library.entry<UseDesktop>("QuarvelUseDesktopForTesting");
    ASSERT_TRUE(getClassObject && canUnloadNow && registerServer && unregisterServer && useDesktop);
    // Only the exports are visible; the library's own code stays inside it.
    EXPECT_EQ(library.entry<void>("_ZN2qv16PrepareStep1PageERNS_16ConverterContextE"), nullptr);

    ASSERT_EQ(registerServer(), com::S_OK);
    const com::Registration expected{CLSID_QuarvelConverter, "Quarvel.QuarvelConverter",
                                     realPath(QV_LIBRARY_PATH), com::HostCommandCategory,
                                     "Converts ArcGIS into XML files for Quarvel"};
    EXPECT_EQ(com::RegistrationStore(registry).entries(), std::vector<com::Registration>{expected});

    auto desktop = test::makeTestDesktop();
    // The library is given a plain pointer and no share in the desktop, so the desktop must live
    // until the pointer is withdrawn at the end of the test.
    useDesktop(desktop.get());

    void* object = nullptr;
    ASSERT_EQ(getClassObject(CLSID_QuarvelConverter, com::IID_IClassFactory, &object), com::S_OK);
    auto* factory = static_cast<com::IClassFactory*>(object);
    ASSERT_EQ(factory->CreateInstance(nullptr, com::IID_ICommand, &object), com::S_OK);
    auto* command = static_cast<com::ICommand*>(object);
    factory->Release();
    // The factory has been released, so the command alone is what keeps the library loaded.
    EXPECT_EQ(canUnloadNow(), com::S_FALSE);

    // Each variable starts with a value other than the expected one, so a getter that writes
    // nothing is noticed.
    com::VARIANT_BOOL enabled = 0, checked = -1;
    std::int32_t helpContext = -1, bitmap = -1;
    EXPECT_EQ(command->get_Enabled(&enabled), com::S_OK);
    EXPECT_EQ(command->get_Checked(&checked), com::S_OK);
    EXPECT_EQ(command->get_HelpContextID(&helpContext), com::S_OK);
    EXPECT_EQ(command->get_Bitmap(&bitmap), com::S_OK);
    EXPECT_EQ(std::vector<int>({enabled, checked, helpContext, bitmap}),
              std::vector<int>({com::VARIANT_TRUE, com::VARIANT_FALSE, 0, 0}));
    com::Bstr name, caption, tooltip, message, helpFile, category;
    EXPECT_EQ(command->get_Name(name.out()), com::S_OK);
    EXPECT_EQ(command->get_Caption(caption.out()), com::S_OK);
    EXPECT_EQ(command->get_Tooltip(tooltip.out()), com::S_OK);
    EXPECT_EQ(command->get_Message(message.out()), com::S_OK);
    EXPECT_EQ(command->get_HelpFile(helpFile.out()), com::S_OK);
    EXPECT_EQ(command->get_Category(category.out()), com::S_OK);
    EXPECT_EQ(
        std::vector<std::string>({name.text(), caption.text(), tooltip.text(), message.text(),
                                  helpFile.text(), category.text()}),
        std::vector<std::string>({"Quarvel", "[Quarvel]", "Launch Quarvel converter",
                                  "Converts ArcMAP Layers into XML Documents for Use with Quarvel",
                                  "", "Quarvel Converter"}));

    auto map = std::make_shared<fake::Map>();
    map->addLayer("Districts").field("NAME");
    com::IUnknown* hook = com::makeHostApplicationObject(fake::application(map));
    EXPECT_EQ(command->OnCreate(hook), com::S_OK);
    hook->Release();
    EXPECT_EQ(command->OnClick(), com::S_OK);
    desktop::ModelessFrame* frame = desktop->frameOf("AboutForm");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->caption(), "Welcome to Quarvel Converter");
    EXPECT_TRUE(frame->visible());
    // Taken from the resolved path, as the library reports its real location even when it was
    // loaded through a link.
    const std::string folder = fs::path(realPath(QV_LIBRARY_PATH)).parent_path().string();
    EXPECT_EQ(frame->form()["AboutImage"].picture(), folder + "/qvabout.png");
    EXPECT_EQ(frame->form()["ToolImage"].picture(), folder + "/qvtool.png");

    EXPECT_EQ(command->Release(), 0u);  // Class_Terminate: the box's window closes
    EXPECT_EQ(desktop->frameOf("AboutForm"), nullptr);
    ASSERT_EQ(desktop->events(RecordedEvent::Kind::FrameClosed).size(), 1u);
    // The same question got S_FALSE while the command lived; its release was the last thing
    // needed.
    EXPECT_EQ(canUnloadNow(), com::S_OK);

    ASSERT_EQ(unregisterServer(), com::S_OK);
    EXPECT_TRUE(com::RegistrationStore(registry).entries().empty());
    // The desktop is declared after the library and so is destroyed before it. Withdrawing the
    // pointer keeps the library from holding one to a destroyed object while it unloads.
    useDesktop(nullptr);
}

TEST(Library, ClassObjectServesOnlyItsClassAndFactory) {
    Library library;
    ASSERT_TRUE(library.loaded()) << dlerror();
    auto* getClassObject = library.entry<GetClassObject>("DllGetClassObject");
    ASSERT_NE(getClassObject, nullptr);

    // Starts non-null, so that the refused calls can be seen to clear it.
    void* object = &object;
    // An interface id is passed as the class id, simply as an identifier that is not the
    // converter's class.
    EXPECT_EQ(getClassObject(com::IID_ICommand, com::IID_IClassFactory, &object),
              com::CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(getClassObject(CLSID_QuarvelConverter, com::IID_ICommand, &object),
              com::E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(getClassObject(CLSID_QuarvelConverter, com::IID_IClassFactory, nullptr),
              com::E_POINTER);
    // The refused requests must leave no object behind that would keep the library loaded.
    EXPECT_EQ(library.entry<NoArguments>("DllCanUnloadNow")(), com::S_OK);
}

TEST(Library, HelpPagesAndPicturesLieBesideTheLibrary) {
    const fs::path folder = fs::path(QV_LIBRARY_PATH).parent_path();
    for (const char* file : {"qv0hlp.htm", "qv1hlp.htm", "qv2hlp.htm", "qv3hlp.htm", "qv4hlp.htm",
                             "qv5hlp.htm", "qv6hlp.htm", "qvabout.png", "qvtool.png"}) {
        EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
    }
}

struct ToolRun {
    // Stays -1 when the pipe cannot be made, and is set to -1 when the child did not exit
    // normally. Real exit codes run from 0 to 255, so the two cannot be confused.
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

// Runs quarvel-register with an argument vector in `workdir`, with QUARVEL_REGISTRY set.
ToolRun runTool(const std::vector<std::string>& arguments, const std::string& registry,
                const std::string& workdir) {
    // The child's environment is a copy without the old registry setting. With two entries of the
    // same name, which one the tool reads would be uncertain.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        // The 17 characters compared include the equals sign, so a variable whose name only begins
        // with QUARVEL_REGISTRY is kept.
        if (std::string_view(*e).substr(0, 17) != "QUARVEL_REGISTRY=") {
            env.emplace_back(*e);
        }
    }
    env.push_back("QUARVEL_REGISTRY=" + registry);
    std::vector<std::string> args{QV_REGISTER_TOOL};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings themselves, so neither list may change or go away before
    // execve. The null at the end is how execve finds the end of a list.
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> result;
        for (std::string& s : strings) {
            result.push_back(s.data());
        }
        result.push_back(nullptr);
        return result;
    };
    // Built before the fork, so that the child has no memory to allocate and makes only plain
    // system calls before execve.
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // The tool is started after the change of folder and without a PATH search, so a relative
        // tool path would be taken from workdir.
        if (chdir(workdir.c_str()) == 0) {
            execve(argv[0], argv.data(), envp.data());
        }
        // Reached only if chdir or execve failed. _exit leaves without flushing output buffers or
        // running exit handlers copied from the test program.
        _exit(127);
    }
    // While the parent held this end open, read would not report the end of the output and the
    // loop below would hang.
    close(pipeFds[1]);
    ToolRun run;
    char buffer[512];
    // Reads to the end before waiting. In the other order, a child that filled the pipe would
    // block on writing while the parent waited for it to exit.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(RegisterTool, RegistersAndUnregistersALibraryNamedRelativeToTheWorkingFolder) {
    test::TempFolder temp;
    const std::string registry = temp / "commands.conf";
    const fs::path library = fs::path(QV_LIBRARY_PATH);
    const std::string folder = library.parent_path().string();

    // The name has no slash, and dlopen looks such names up on its search path, not in the working
    // folder. Success here shows that the tool finds the file in the folder it was started from.
    ToolRun run = runTool({library.filename().string()}, registry, folder);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const auto entries = com::RegistrationStore(registry).entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].library, realPath(QV_LIBRARY_PATH));  // absolute, not as typed
    EXPECT_EQ(entries[0].progId, "Quarvel.QuarvelConverter");

    // Started from another folder, the tool must still match the entry that the first run stored.
    run = runTool({"-u", QV_LIBRARY_PATH}, registry, "/");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(com::RegistrationStore(registry).entries().empty());
}

TEST(RegisterTool, FailsWithAClearMessageAndItsOwnExitCode) {
    test::TempFolder temp;
    std::ofstream(temp / "file") << "not a library";
    // Finds the file that holds dlopen itself: a real library that loads but has no
    // DllRegisterServer, which tells exit code 3 apart from the load failures.
    Dl_info libc{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&dlopen), &libc), 0);

    struct Case {
        std::vector<std::string> arguments;
        std::string registry;
        int exitCode;
        std::string says;
    };
    const std::string good = temp / "commands.conf";
    const std::string unwritable = temp / "file/commands.conf";  // its folder is a file
    // The codes follow how far the tool got: 1 for wrong arguments, 2 when the library does not
    // load, 3 when it lacks the entry point, and 4 when the entry point was called and failed.
    const Case cases[] = {
        {{}, good, 1, "Usage: quarvel-register [-u] LIBRARY"},
        {{"-x", QV_LIBRARY_PATH}, good, 1, "unknown option -x"},
        {{QV_LIBRARY_PATH, QV_LIBRARY_PATH}, good, 1, "Usage"},
        {{temp / "missing.so"}, good, 2, "cannot load"},
        {{temp / "file"}, good, 2, "cannot load"},
        {{libc.dli_fname}, good, 3, "entry point DllRegisterServer was not found"},
        {{QV_LIBRARY_PATH}, unwritable, 4, "DllRegisterServer in"},
        {{"-u", QV_LIBRARY_PATH}, unwritable, 4, unwritable},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.arguments, c.registry, temp.path().string());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        // Looks for a part of the output only, so the expected text may be as short as "Usage" or
        // just the registry path.
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace qv
