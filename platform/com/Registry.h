#pragma once

// The command host's registration stores: small text files that list the command classes,
// each with its programmatic identifier, the library that serves it with that library's
// description, and the host command category it belongs to.
//
// The user's store is $QUARVEL_REGISTRY when set, else $XDG_CONFIG_HOME/quarvel/commands.conf
// (~/.config when XDG_CONFIG_HOME is unset or not absolute). The system stores are
// quarvel/commands.conf in each absolute folder of $XDG_CONFIG_DIRS (default /etc/xdg), the
// first of them being the one registration writes. Registration writes the user's store, or
// the system store when $QUARVEL_REGISTRY_SCOPE is "system". Every change rewrites the file
// atomically (a temporary file, then rename), so a reader never sees half a file.
//
// Format: one section per class, in the order they were first registered.
//
//     [{A9AD1B4E-E067-4EE5-8A01-1C8D5E44E6B7}]
//     ProgID=Quarvel.QuarvelConverter
//     Library=/opt/quarvel/lib/libquarvel.so
//     Description=What the library does
//     Category=QGIS Desktop Commands

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/Guid.h"

namespace qv::com {

// The category of the commands that the command host puts on its toolbar.
inline constexpr const char* HostCommandCategory = "QGIS Desktop Commands";

struct Registration {
    CLSID classId;
    std::string progId;
    std::string library;
    std::string category;
    std::string description;  // of the library
    friend bool operator==(const Registration&, const Registration&) = default;
};

struct RegistryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Who reads a store: the user alone, or every user of the machine.
enum class StoreScope { User, System };

class RegistrationStore {
public:
    // The store that registration writes by the environment (see above).
    RegistrationStore();
    explicit RegistrationStore(std::string path, StoreScope scope = StoreScope::User);

    // The user's store. Throws RegistryError when neither QUARVEL_REGISTRY, XDG_CONFIG_HOME
    // nor a home folder gives a place.
    static std::string userPath();
    // The system stores, most important first; never empty.
    static std::vector<std::string> systemPaths();
    // The scope that registration writes by the environment, and its store's place.
    static StoreScope defaultScope();
    static std::string defaultPath();
    const std::string& path() const { return path_; }

    // The registrations; none when the file does not exist. Lines that are not understood
    // are skipped. Throws RegistryError when the file exists but cannot be read.
    std::vector<Registration> entries() const;
    // Adds the class, or replaces its entry. Creates the folder when missing: private to the
    // user in the user scope (0700); in the system scope, folder and file are readable by all.
    // Throws RegistryError on a value with a line break or when the file cannot be written.
    void add(const Registration& registration);
    // Removes the class's entry; false (and the file untouched) when it has none.
    bool remove(const CLSID& classId);

private:
    void write(const std::vector<Registration>& entries) const;

    std::string path_;
    StoreScope scope_;
};

// The command host's view of the stores, searched in the given order (the user's store, then
// the system stores): the first usable entry of each class counts, so a user's entry overrides
// a system entry. A store that cannot be read, and an entry whose library file is missing, are
// left out, each with one line to `skipped`; a later store's entry for that class may serve.
std::vector<Registration> registeredCommands(
    const std::vector<std::string>& stores, const std::function<void(const std::string&)>& skipped);
// The stores that the command host searches, in that order; a user's store that has no place
// is left out with a line to `skipped`.
std::vector<std::string> searchedStores(const std::function<void(const std::string&)>& skipped);

}  // namespace qv::com
