// quarvel-register [--system] [-u] LIBRARY: registers a command library with the command host
// by calling its DllRegisterServer (or, with -u, DllUnregisterServer), as regsvr32 does on
// Windows; --system has the library write the system store instead of the user's.
//
// Exit codes: 0 done, 1 usage, 2 the library cannot be loaded, 3 it lacks the entry point,
// 4 the entry point reported a failure.

#include <dlfcn.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/com/HResult.h"
#include "platform/com/Registry.h"

namespace {

constexpr int ExitUsage = 1;
constexpr int ExitCannotLoad = 2;
constexpr int ExitNoEntryPoint = 3;
constexpr int ExitFailed = 4;

void usage(std::FILE* out) {
    std::fputs(
        "Usage: quarvel-register [-u] LIBRARY\n"
        "       quarvel-register --system [-u] LIBRARY\n"
        "Registers the commands of LIBRARY with the Quarvel command host (DllRegisterServer),\n"
        "or with -u removes them (DllUnregisterServer).\n"
        "\n"
        "  --system    write the store of every user of this machine instead of your own\n"
        "  -u          unregister\n"
        "  -h, --help  show this text\n"
        "\n"
        "Your own store is $QUARVEL_REGISTRY, else $XDG_CONFIG_HOME/quarvel/commands.conf\n"
        "(~/.config/quarvel/commands.conf). The system store is quarvel/commands.conf in the\n"
        "first folder of $XDG_CONFIG_DIRS (/etc/xdg/quarvel/commands.conf). The command host\n"
        "reads your store first: your entry for a command overrides the system's.\n"
        "\n"
        "Exit status: 0 done, 1 wrong usage, 2 LIBRARY cannot be loaded, 3 it has no such\n"
        "entry point, 4 the entry point failed (for example, the store cannot be written).\n",
        out);
}

std::string storePath() {
    try {
        return qv::com::RegistrationStore::defaultPath();
    } catch (const qv::com::RegistryError& e) {
        return e.what();
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    bool system = false;
    const char* library = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return 0;
        }
        if (arg == "-u") {
            unregister = true;
        } else if (arg == "--system") {
            system = true;
        } else if (arg == "--") {
            if (i + 1 < argc && library == nullptr) {
                library = argv[++i];
            }
            if (i + 1 != argc) {
                usage(stderr);
                return ExitUsage;
            }
        } else if (!arg.empty() && arg.front() == '-') {
            std::fprintf(stderr, "quarvel-register: unknown option %s\n", arg.c_str());
            usage(stderr);
            return ExitUsage;
        } else if (library == nullptr) {
            library = argv[i];
        } else {
            usage(stderr);
            return ExitUsage;
        }
    }
    if (library == nullptr) {
        usage(stderr);
        return ExitUsage;
    }

    // The argument names a file: resolve it, so that dlopen never searches the library path
    // and the library registers the place it really lives at.
    char resolved[PATH_MAX];
    if (realpath(library, resolved) == nullptr) {
        std::fprintf(stderr, "quarvel-register: cannot load %s: %s\n", library,
                     std::strerror(errno));
        return ExitCannotLoad;
    }
    void* handle = dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "quarvel-register: cannot load %s: %s\n", resolved, dlerror());
        return ExitCannotLoad;
    }
    // The library's entry points take no arguments; the environment tells it which store.
    if (system) {
        setenv("QUARVEL_REGISTRY_SCOPE", "system", 1);
    } else {
        unsetenv("QUARVEL_REGISTRY_SCOPE");
    }
    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    using EntryPoint = qv::com::HRESULT (*)();
    auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, entryName));
    if (entry == nullptr) {
        std::fprintf(stderr,
                     "quarvel-register: %s was loaded, but the entry point %s was not found.\n",
                     resolved, entryName);
        dlclose(handle);
        return ExitNoEntryPoint;
    }
    const qv::com::HRESULT hr = entry();
    dlclose(handle);
    if (qv::com::failed(hr)) {
        std::fprintf(stderr,
                     "quarvel-register: %s in %s failed with code 0x%08X.\n"
                     "The registry is %s; check that it can be written.\n",
                     entryName, resolved, static_cast<unsigned>(hr), storePath().c_str());
        return ExitFailed;
    }
    std::printf("%s in %s succeeded.\nThe registry is %s.\n", entryName, resolved,
                storePath().c_str());
    return 0;
}
