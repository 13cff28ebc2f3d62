#pragma once

// The command host's registration store: a small per-user text file that lists the command
// classes, each with its programmatic identifier, the library that serves it and the host
// command category it belongs to. Its place is $QUARVEL_REGISTRY when set, else
// $XDG_CONFIG_HOME/quarvel/commands.conf (~/.config when XDG_CONFIG_HOME is unset or not
// absolute). Every change rewrites the file atomically (a temporary file, then rename), so a
// reader never sees half a file.
//
// Format: one section per class, in the order they were first registered.
//
//     [{A9AD1B4E-E067-4EE5-8A01-1C8D5E44E6B7}]
//     ProgID=Quarvel.QuarvelConverter
//     Library=/opt/quarvel/lib/libquarvel.so
//     Category=QGIS Desktop Commands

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
    friend bool operator==(const Registration&, const Registration&) = default;
};

struct RegistryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class RegistrationStore {
public:
    explicit RegistrationStore(std::string path = defaultPath());

    // Where the store lives by the environment (see above). Throws RegistryError when
    // neither QUARVEL_REGISTRY, XDG_CONFIG_HOME nor a home folder gives a place.
    static std::string defaultPath();
    const std::string& path() const { return path_; }

    // The registrations; none when the file does not exist. Lines that are not understood
    // are skipped. Throws RegistryError when the file exists but cannot be read.
    std::vector<Registration> entries() const;
    // Adds the class, or replaces its entry. Creates the folder (mode 0700) when missing.
    // Throws RegistryError on a value with a line break or when the file cannot be written.
    void add(const Registration& registration);
    // Removes the class's entry; false (and the file untouched) when it has none.
    bool remove(const CLSID& classId);

private:
    void write(const std::vector<Registration>& entries) const;

    std::string path_;
};

}  // namespace qv::com
