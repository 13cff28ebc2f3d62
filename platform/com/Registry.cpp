/*
 * Keeps command registrations in a text file with one section per class ID, and merges several
 * such files into one list. add() and remove() load the file through entries(), change the list
 * and pass it to write(), which builds a complete new file and renames it over the old one.
 * registeredCommands() takes stores in the order given, and searchedStores() puts the user's
 * first, so that order decides which entry wins. File errors are thrown as RegistryError; the two
 * listing functions turn them into messages for their callback and carry on.
 */
#include "platform/com/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/fso/FileSystemObject.h"

namespace qv::com {

namespace {

std::string envValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// HOME wins over the password database; the result is empty when neither names a folder.
std::string homeFolder() {
    std::string home = envValue("HOME");
    if (!home.empty()) {
        return home;
    }
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return {};
}

std::string systemReason(int error) {
    return std::strerror(error);
}

RegistryError failure(const std::string& what, const std::string& path, int error) {
    return RegistryError(what + " " + path + ": " + systemReason(error));
}

// "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".".
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// mkdir -p with the given mode for the folders made here.
void makeFolders(const std::string& folder, mode_t mode) {
    struct stat info {};
    // The recursion stops at the nearest ancestor that exists, and folders already there keep
    // their mode.
    if (folder.empty() || stat(folder.c_str(), &info) == 0) {
        return;
    }
    makeFolders(parentOf(folder), mode);
    if (mkdir(folder.c_str(), mode) != 0) {
        // Another process may make the folder between stat and mkdir; its mode is then left alone.
        if (errno == EEXIST) {
            return;
        }
        throw failure("Cannot create the folder of the command registry", folder, errno);
    }
    // mkdir filters the mode through the umask: a strict one would close a system store's
    // folders to the other users, whose command hosts must read it.
    if (chmod(folder.c_str(), mode) != 0) {
        throw failure("Cannot create the folder of the command registry", folder, errno);
    }
}

bool hasLineBreak(const std::string& text) {
    // The explicit length 3 brings the NUL into the set; without it the string would end before
    // that character.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

void writeAll(int fd, const std::string& text, const std::string& path) {
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text, so the loop continues from the bytes already
        // written.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw failure("Cannot write the command registry", path, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

// false when the file does not exist.
bool readFile(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file counts as an empty store. An unreadable one throws, or add() would
        // replace it with a file holding just the new entry.
        if (errno == ENOENT) {
            return false;
        }
        throw failure("Cannot read the command registry", path, errno);
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Saved first, because close may change errno.
            const int error = errno;
            ::close(fd);
            throw failure("Cannot read the command registry", path, error);
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

constexpr const char* StoreInFolder = "/quarvel/commands.conf";

}  // namespace

RegistrationStore::RegistrationStore() : RegistrationStore(defaultPath(), defaultScope()) {}

RegistrationStore::RegistrationStore(std::string path, StoreScope scope)
    : path_(std::move(path)), scope_(scope) {}

StoreScope RegistrationStore::defaultScope() {
    // Only the exact value "system" selects the system scope; anything else, unset included, means
    // the user's.
    return envValue("QUARVEL_REGISTRY_SCOPE") == "system" ? StoreScope::System : StoreScope::User;
}

std::string RegistrationStore::defaultPath() {
    // front() is valid because systemPaths() never returns an empty list.
    return defaultScope() == StoreScope::System ? systemPaths().front() : userPath();
}

std::vector<std::string> RegistrationStore::systemPaths() {
    std::vector<std::string> paths;
    // "/a::b:/c" yields the stores under "/a" and "/c"; the empty and the relative entry are
    // dropped.
    std::istringstream folders(envValue("XDG_CONFIG_DIRS"));
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && folder.front() == '/') {  // relative entries mean nothing here
            paths.push_back(folder + StoreInFolder);
        }
    }
    if (paths.empty()) {
        paths.push_back(std::string("/etc/xdg") + StoreInFolder);
    }
    return paths;
}

std::string RegistrationStore::userPath() {
    // QUARVEL_REGISTRY names the store file itself and is used as it stands, while the two
    // fallbacks name a configuration folder to which StoreInFolder is added.
    if (std::string path = envValue("QUARVEL_REGISTRY"); !path.empty()) {
        return path;
    }
    std::string config = envValue("XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/') {
        const std::string home = homeFolder();
        if (home.empty()) {
            throw RegistryError("No place for the command registry: set QUARVEL_REGISTRY or HOME");
        }
        config = home + "/.config";
    }
    return config + StoreInFolder;
}

std::vector<Registration> RegistrationStore::entries() const {
    std::string text;
    if (!readFile(path_, text)) {
        return {};
    }
    std::istringstream in(text);
    std::vector<Registration> result;
    bool inSection = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // A lone "[" fails the test for "]", so substr sees at least two characters and size()
            // - 2 cannot wrap around.
            const std::optional<Guid> id =
                line.back() == ']' ? parseGuid(line.substr(1, line.size() - 2)) : std::nullopt;
            // A malformed header closes the section, which keeps the keys below it from landing in
            // the previous entry.
            inSection = id.has_value();
            if (inSection) {
                result.push_back(Registration{*id, {}, {}, {}});
            }
            continue;
        }
        // The first "=" splits the line, so a value may contain more: "Library=/a=b.so" gives
        // "/a=b.so".
        const std::size_t equals = line.find('=');
        if (!inSection || equals == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        Registration& entry = result.back();
        if (key == "ProgID") {
            entry.progId = std::move(value);
        } else if (key == "Library") {
            entry.library = std::move(value);
        } else if (key == "Category") {
            entry.category = std::move(value);
        } else if (key == "Description") {
            entry.description = std::move(value);
        }
    }
    return result;
}

void RegistrationStore::add(const Registration& registration) {
    // A line break inside a value would be read back as a further key or section. The check comes
    // before any file access, so a refused registration leaves the store as it was.
    if (hasLineBreak(registration.progId) || hasLineBreak(registration.library) ||
        hasLineBreak(registration.category) || hasLineBreak(registration.description)) {
        throw RegistryError("A registration may not hold a line break: " + registration.library);
    }
    std::vector<Registration> all = entries();
    auto it = std::find_if(all.begin(), all.end(), [&](const Registration& r) {
        return r.classId == registration.classId;
    });
    // A known class ID is replaced in place and keeps its position; a new one goes to the end.
    if (it != all.end()) {
        *it = registration;
    } else {
        all.push_back(registration);
    }
    write(all);
}

bool RegistrationStore::remove(const CLSID& classId) {
    std::vector<Registration> all = entries();
    const auto end = std::remove_if(all.begin(), all.end(),
                                    [&](const Registration& r) { return r.classId == classId; });
    // With no match the file is not rewritten; otherwise every entry with this ID goes, duplicates
    // included.
    if (end == all.end()) {
        return false;
    }
    all.erase(end, all.end());
    write(all);
    return true;
}

void RegistrationStore::write(const std::vector<Registration>& all) const {
    // The text is made from the parsed entries alone, so comments and unknown keys of the old file
    // are not carried over.
    std::ostringstream text;
    text << "# Commands registered with the Quarvel command host (quarvel-register).\n";
    for (const Registration& r : all) {
        text << '[' << r.classId.toString() << "]\n"
             << "ProgID=" << r.progId << '\n'
             << "Library=" << r.library << '\n'
             << "Description=" << r.description << '\n'
             << "Category=" << r.category << '\n';
    }

    const bool shared = scope_ == StoreScope::System;
    makeFolders(parentOf(path_), shared ? 0755 : 0700);
    // The temporary file lies in the store's own folder, because rename cannot cross file systems.
    // mkstemp replaces the X's in this string, which later calls use as the file's name.
    std::string temp = path_ + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        throw failure("Cannot write the command registry", path_, errno);
    }
    try {
        writeAll(fd, text.str(), path_);
        // mkstemp makes the file private; every user's command host reads a system store.
        if ((shared && fchmod(fd, 0644) != 0) || fsync(fd) != 0) {
            throw failure("Cannot write the command registry", path_, errno);
        }
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    // Outside the try block, so that the handler cannot close the descriptor a second time. A
    // failed close can report a late write error, so the old store is kept.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw failure("Cannot write the command registry", path_, error);
    }
    // The rename swaps the file in one step, so a reader finds either the old store or the
    // complete new one. The fsync before it puts the contents on disk before the name points to
    // them.
    if (std::rename(temp.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw failure("Cannot write the command registry", path_, error);
    }
}

std::vector<Registration> registeredCommands(
    const std::vector<std::string>& stores,
    const std::function<void(const std::string&)>& skipped) {
    std::vector<Registration> result;
    for (const std::string& path : stores) {
        std::vector<Registration> entries;
        // A store that cannot be read is reported and passed over, so it does not hide the
        // commands of the others.
        try {
            entries = RegistrationStore(path).entries();
        } catch (const RegistryError& error) {
            skipped(std::string("Skipping a registration store: ") + error.what());
            continue;
        }
        for (Registration& entry : entries) {
            // Only accepted entries are in result, so an entry whose library is missing does not
            // block a later store's entry for the same class. Within one store the first usable
            // duplicate wins.
            const bool known =
                std::any_of(result.begin(), result.end(),
                            [&](const Registration& r) { return r.classId == entry.classId; });
            if (known) {
                continue;  // an earlier store's entry overrides this one
            }
            if (!fso::FileSystemObject().FileExists(entry.library)) {
                skipped("Skipping " + entry.progId + " " + entry.classId.toString() + " of " +
                        path + ": its library \"" + entry.library + "\" is missing");
                continue;
            }
            result.push_back(std::move(entry));
        }
    }
    return result;
}

std::vector<std::string> searchedStores(const std::function<void(const std::string&)>& skipped) {
    std::vector<std::string> stores;
    // Having no place for a user store is not fatal here: the system stores are still searched.
    try {
        stores.push_back(RegistrationStore::userPath());
    } catch (const RegistryError& error) {
        skipped(std::string("Skipping the user's registration store: ") + error.what());
    }
    for (std::string& path : RegistrationStore::systemPaths()) {
        stores.push_back(std::move(path));
    }
    return stores;
}

}  // namespace qv::com
