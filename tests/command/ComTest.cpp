/*
 * Checks the COM-style layer under the command host: GUID parsing, length-counted strings, the
 * application object handed to commands, and the registration stores with their lookup. Store
 * tests work on real files in a temporary folder, while path tests set environment variables
 * through scoped helpers. Several tests run a table of cases in a loop, with the expected result
 * beside each input. The last two check what the host itself relies on: which stores are searched,
 * and which entries survive overriding and missing libraries.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/com/Bstr.h"
#include "platform/com/Command.h"
#include "platform/com/Guid.h"
#include "platform/com/HostApplication.h"
#include "platform/com/Registry.h"
#include "tests/command/TestEnv.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FileBytes.h"

namespace qv {
namespace {

using com::Guid;
using com::Registration;
using com::RegistrationStore;
namespace fs = std::filesystem;

TEST(Guid, ParsesTheRegistryFormInEitherCaseAndPrintsUpperCase) {
    const std::optional<Guid> upper = com::parseGuid("{A9AD1B4E-E067-4EE5-8A01-1C8D5E44E6B7}");
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->Data1, 0xA9AD1B4Eu);
    EXPECT_EQ(upper->Data2, 0xE067u);
    EXPECT_EQ(upper->Data3, 0x4EE5u);
    // Data4 holds the last two groups byte by byte: 8A01 fills bytes 0 and 1, and the twelve final
    // digits fill bytes 2 to 7, ending in B7.
    EXPECT_EQ(upper->Data4[0], 0x8Au);
    EXPECT_EQ(upper->Data4[7], 0xB7u);
    // Compares the parsed values, so lower-case input must give the same GUID and not merely be
    // accepted.
    EXPECT_EQ(com::parseGuid("{a9ad1b4e-e067-4ee5-8a01-1c8d5e44e6b7}"), upper);
    EXPECT_EQ(upper->toString(), "{A9AD1B4E-E067-4EE5-8A01-1C8D5E44E6B7}");
    // Leading zeros must be printed in each group, or the text would not have the fixed width that
    // parseGuid demands.
    EXPECT_EQ(com::IID_IUnknown.toString(), "{00000000-0000-0000-C000-000000000046}");
}

TEST(Guid, RejectsAnythingButExactlyOneGuid) {
    // Most cases differ from a valid GUID in one detail. The misplaced dash keeps the full 38
    // characters, so a length check alone would let it through; the plus sign catches a parser
    // built on number conversions that accept a sign.
    for (const char* text : {
             "",
             "A9AD1B4E-E067-4EE5-8A01-1C8D5E44E6B7",     // no braces
             "{A9AD1B4E-E067-4EE5-8A01-1C8D5E44E6B}",    // one digit short
             "{A9AD1B4E-E067-4EE5-8A01-1C8D5E44E6B7A}",  // one digit long
             "{A9AD1B4E-E067-4EE5-8A011C8D-5E44E6B7}",   // dash misplaced
             "{G9AD1B4E-E067-4EE5-8A01-1C8D5E44E6B7}",   // not hexadecimal
             "{A9AD1B4E-E067-4EE5-8A01-1C8D5E44E6B7} ",  // trailing blank
             "{+9AD1B4E-E067-4EE5-8A01-1C8D5E44E6B7}",
         }) {
        EXPECT_FALSE(com::parseGuid(text)) << text;
    }
}

TEST(Bstr, KeepsUtf8BytesAndItsLength) {
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows: "\x9Fe" would be read as one escape. The bytes are G, r, two for ü, two for ß, and
    // e.
    com::BSTR text = com::SysAllocString(
        "Gr\xC3\xBC\xC3\x9F"
        "e");  // "Grüße": 7 bytes
    EXPECT_EQ(com::SysStringLen(text), 7u);
    EXPECT_EQ(com::bstrText(text),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    com::SysFreeString(text);

    // The length is passed explicitly, so the NUL in the middle counts as content; a strlen-style
    // reading would stop after "a".
    com::BSTR withNul = com::SysAllocStringLen("a\0b", 3);
    EXPECT_EQ(com::SysStringLen(withNul), 3u);
    EXPECT_EQ(com::bstrText(withNul), std::string("a\0b", 3));
    // A terminator follows the counted characters at index 3 and is not part of the length of 3.
    EXPECT_EQ(withNul[3], '\0');
    com::SysFreeString(withNul);

    // A null BSTR behaves as an empty string throughout, and freeing it is allowed.
    EXPECT_EQ(com::SysAllocString(nullptr), nullptr);
    EXPECT_EQ(com::SysStringLen(nullptr), 0u);
    EXPECT_EQ(com::bstrText(nullptr), "");
    com::SysFreeString(nullptr);
}

TEST(HostApplicationHook, YieldsTheApplicationOnlyThroughItsInterface) {
    auto app = fake::applicationWithoutDocument();
    com::IUnknown* hook = com::makeHostApplicationObject(app);
    EXPECT_EQ(com::hostApplicationOf(hook), app);

    // Starts out non-null, so the check for nullptr below proves that a failed QueryInterface
    // clears the caller's pointer.
    void* object = &object;
    EXPECT_EQ(hook->QueryInterface(com::IID_ICommand, &object), com::E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(hook->QueryInterface(com::IID_IUnknown, nullptr), com::E_POINTER);
    // A count of zero shows that neither hostApplicationOf nor the refused queries kept a
    // reference.
    EXPECT_EQ(hook->Release(), 0u);

    EXPECT_EQ(com::hostApplicationOf(nullptr), nullptr);
}

TEST(RegistrationStore, DefaultPlaceFollowsTheEnvironment) {
    struct Case {
        std::optional<std::string> registry, xdg, home;
        std::string expected;
    };
    // The columns stand in order of precedence: an explicit registry path wins, then
    // XDG_CONFIG_HOME, then .config under HOME. A relative XDG path is passed over, as the XDG
    // rules ask.
    const Case cases[] = {
        {"/r/commands.conf", "/x", "/h", "/r/commands.conf"},
        {"", "/x", "/h", "/x/quarvel/commands.conf"},  // empty counts as unset
        {std::nullopt, "/x", "/h", "/x/quarvel/commands.conf"},
        {std::nullopt, "relative", "/h", "/h/.config/quarvel/commands.conf"},
        {std::nullopt, std::nullopt, "/h", "/h/.config/quarvel/commands.conf"},
    };
    for (const Case& c : cases) {
        // The guards live for one pass of the loop, so each case starts from its own environment.
        test::ScopedEnv registry("QUARVEL_REGISTRY", c.registry);
        test::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        test::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(RegistrationStore::defaultPath(), c.expected);
    }
}

TEST(RegistrationStore, SystemStoresFollowXdgConfigDirsAndTheScopeChoosesWhichOneIsWritten) {
    struct Case {
        std::optional<std::string> dirs, scope;
        std::vector<std::string> system;
        std::string written;
    };
    const std::string user = "/u/commands.conf";
    // In "/a:relative::/b" the relative and the empty part are dropped, leaving /a and /b; system
    // scope writes to the first of them. If no usable folder remains, as with "relative" alone,
    // /etc/xdg takes its place.
    const Case cases[] = {
        {std::nullopt, std::nullopt, {"/etc/xdg/quarvel/commands.conf"}, user},
        {"", "system", {"/etc/xdg/quarvel/commands.conf"}, "/etc/xdg/quarvel/commands.conf"},
        {"/a:relative::/b",
         "system",
         {"/a/quarvel/commands.conf", "/b/quarvel/commands.conf"},
         "/a/quarvel/commands.conf"},
        {"relative",
         "system",
         {"/etc/xdg/quarvel/commands.conf"},
         "/etc/xdg/quarvel/commands.conf"},
        {"/a", "user", {"/a/quarvel/commands.conf"}, user},
    };
    // Fixes the user's store for all cases, so a written path that differs from it can come from
    // the scope alone.
    test::ScopedEnv registry("QUARVEL_REGISTRY", user);
    for (const Case& c : cases) {
        test::ScopedEnv dirs("XDG_CONFIG_DIRS", c.dirs);
        test::ScopedEnv scope("QUARVEL_REGISTRY_SCOPE", c.scope);
        EXPECT_EQ(RegistrationStore::systemPaths(), c.system) << c.dirs.value_or("(unset)");
        EXPECT_EQ(RegistrationStore::defaultPath(), c.written) << c.dirs.value_or("(unset)");
        // A store built without arguments must pick the same path as defaultPath().
        EXPECT_EQ(RegistrationStore().path(), c.written);
    }
}

const Guid ClassA = com::guid("{A9AD1B4E-E067-4EE5-8A01-1C8D5E44E6B7}");
// The tests below also write this GUID out as text in hand-made store content, so both have to
// change together.
const Guid ClassB = com::guid("{11111111-2222-3333-4444-555555555555}");

TEST(RegistrationStore, AddsReplacesAndRemovesEntriesKeepingTheOthers) {
    test::TempFolder temp;
    // Neither "new" nor "sub" exists yet; the first add has to create both.
    const std::string path = temp / "new/sub/commands.conf";
    RegistrationStore store(path);
    EXPECT_TRUE(store.entries().empty());  // no file yet

    // The blank in the library path must survive writing and reading back.
    const Registration a{ClassA, "Quarvel.QuarvelConverter", "/lib one/libquarvel.so", "Cat"};
    const Registration b{ClassB, "Other.Command", "/opt/libother.so", "Cat"};
    store.add(a);
    store.add(b);
    // Folders made for a user's store are open to their owner alone (0700). The mask drops mode
    // bits other than the nine permissions before comparing.
    EXPECT_EQ(fs::status(temp / "new").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(store.entries(), (std::vector<Registration>{a, b}));

    // The class id is the key: same id, other library means replacement, and the entry keeps its
    // place ahead of b.
    Registration moved = a;
    moved.library = "/elsewhere/libquarvel.so";
    store.add(moved);  // replaced in place, not added twice
    EXPECT_EQ(store.entries(), (std::vector<Registration>{moved, b}));

    EXPECT_TRUE(store.remove(ClassA));
    EXPECT_EQ(store.entries(), (std::vector<Registration>{b}));
    // Removing an absent class must return false and leave the file the same byte for byte.
    const std::string before = test::fileBytes(path);
    EXPECT_FALSE(store.remove(ClassA));
    EXPECT_EQ(test::fileBytes(path), before);

    // Every write went through a temporary file that is gone again.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp / "new/sub")) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"commands.conf"});
}

TEST(RegistrationStore, ReadsPastLinesItDoesNotUnderstand) {
    test::TempFolder temp;
    const std::string path = temp / "commands.conf";
    // Binary mode keeps the \r\n endings exactly as written, so the reader has to strip the \r.
    // The temporary stream closes at the end of this statement, which puts the content on disk
    // before the store reads it.
    std::ofstream(path, std::ios::binary) << "# comment\r\n"
                                          << "stray=line\r\n"
                                          << "[not a guid]\r\n"
                                          << "Library=/ignored.so\r\n"
                                          << "[{11111111-2222-3333-4444-555555555555}]\r\n"
                                          << "ProgID=Other.Command\r\n"
                                          << "Unknown=x\r\n"
                                          << "Library=/opt/lib=with=equals.so\r\n"
                                          << "Category=Cat\r\n";
    // One entry remains. The Library line under the malformed header belongs to no entry, the
    // unknown key is passed over, and values are split at the first "=", so the later ones stay in
    // the path.
    EXPECT_EQ(
        RegistrationStore(path).entries(),
        (std::vector<Registration>{{ClassB, "Other.Command", "/opt/lib=with=equals.so", "Cat"}}));
}

TEST(RegistrationStore, RefusesWhatItCannotStoreAndLeavesTheFileAlone) {
    test::TempFolder temp;
    const std::string path = temp / "commands.conf";
    RegistrationStore store(path);
    store.add({ClassB, "Other.Command", "/opt/libother.so", "Cat"});
    const std::string before = test::fileBytes(path);

    // Written out as it is, the line break would end the Library value, and the rest would be read
    // back as the header of another entry. The store has to refuse it before touching the file.
    EXPECT_THROW(store.add({ClassA, "P", "/evil\n[{11111111-2222-3333-4444-555555555555}]", "C"}),
                 com::RegistryError);
    EXPECT_EQ(test::fileBytes(path), before);

    // A folder that cannot be made (its parent is a file), whoever runs the test.
    std::ofstream(temp / "file") << "x";
    EXPECT_THROW(RegistrationStore(temp / "file/commands.conf").add({ClassA, "P", "/l.so", "C"}),
                 com::RegistryError);
    // A store that is a folder cannot be read.
    EXPECT_THROW(RegistrationStore(temp.path().string()).entries(), com::RegistryError);
}

TEST(RegistrationStore, SystemScopeWritesAStoreThatEveryUserCanRead) {
    test::TempFolder temp;
    const std::string path = temp / "xdg/quarvel/commands.conf";
    RegistrationStore store(path, com::StoreScope::System);
    const Registration a{ClassA, "Quarvel.QuarvelConverter", "/l.so", "Cat", "What it does"};
    // With this mask a plainly created 0644 file would end up as 0600, so the store has to set the
    // modes itself. The mask belongs to the whole process and is therefore put back right after
    // the add.
    const mode_t callersMask = ::umask(077);  // a strict caller must not close it to others
    store.add(a);
    ::umask(callersMask);
    using fs::perms;
    // This is 0644; the folder check below adds the three execute bits, giving 0755, because
    // others need them to enter the folder.
    const perms readable =
        perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
    EXPECT_EQ(fs::status(path).permissions() & perms::all, readable);
    EXPECT_EQ(fs::status(temp / "xdg/quarvel").permissions() & perms::all,
              readable | perms::owner_exec | perms::group_exec | perms::others_exec);
    // Reading back also covers the description, the optional fifth field that the other tests
    // leave out.
    EXPECT_EQ(RegistrationStore(path).entries(), std::vector<Registration>{a});
}

TEST(RegisteredCommands, UserEntriesOverrideSystemEntriesAndBadOnesAreSkippedWithALine) {
    test::TempFolder temp;
    const std::string userLibrary = temp / "user.so", systemLibrary = temp / "system.so";
    // The content doesn't matter: the lookup checks that a library is there and does not load it.
    std::ofstream(userLibrary) << "x";
    std::ofstream(systemLibrary) << "x";
    const std::string user = temp / "user/commands.conf", system = temp / "system/commands.conf";
    // Never created, so entries that point here have a missing library.
    const std::string gone = temp / "gone.so";

    struct Case {
        const char* name;
        std::vector<Registration> inUser, inSystem;
        bool userStoreIsAFolder;
        std::vector<std::string> expectedLibraries;  // of the commands offered, in order
        std::vector<std::string> skipLinesName;      // one text in each skip line
    };
    // An entry hidden by the user's own is dropped without a line, as in "both with the same
    // class". A user entry whose library is missing does not hide the system's: A is reported as
    // skipped and still offered from the system store, while B has no other source and is lost.
    const Case cases[] = {
        {"user only", {{ClassA, "A", userLibrary, "Cat"}}, {}, false, {userLibrary}, {}},
        {"system only", {}, {{ClassA, "A", systemLibrary, "Cat"}}, false, {systemLibrary}, {}},
        {"both with the same class",
         {{ClassA, "A", userLibrary, "Cat"}},
         {{ClassA, "A", systemLibrary, "Cat"}, {ClassB, "B", systemLibrary, "Cat"}},
         false,
         {userLibrary, systemLibrary},
         {}},
        {"a missing library",
         {{ClassA, "A", gone, "Cat"}},
         {{ClassA, "A", systemLibrary, "Cat"}, {ClassB, "B", gone, "Cat"}},
         false,
         {systemLibrary},
         {"Skipping A " + ClassA.toString() + " of " + user + ": its library \"" + gone +
              "\" is missing",
          "Skipping B"}},
        {"an unreadable store",
         {},
         {{ClassA, "A", systemLibrary, "Cat"}},
         true,
         {systemLibrary},
         {"Skipping a registration store: Cannot read the command registry " + user}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears both stores, so no case sees the entries of the one before. The two library files
        // lie beside these folders and stay.
        fs::remove_all(temp / "user");
        fs::remove_all(temp / "system");
        if (c.userStoreIsAFolder) {
            // Makes a folder at the very path where the store file is expected.
            fs::create_directories(user);  // whoever runs the test cannot read it as a file
        }
        for (const Registration& r : c.inUser) {
            RegistrationStore(user).add(r);
        }
        for (const Registration& r : c.inSystem) {
            RegistrationStore(system, com::StoreScope::System).add(r);
        }
        std::vector<std::string> lines;
        const std::vector<Registration> offered = com::registeredCommands(
            {user, system}, [&](const std::string& line) { lines.push_back(line); });
        std::vector<std::string> libraries;
        for (const Registration& r : offered) {
            libraries.push_back(r.library);
        }
        EXPECT_EQ(libraries, c.expectedLibraries);
        // Has to be an ASSERT, because the loop below uses the same index for both lists and would
        // run past the end of the shorter one.
        ASSERT_EQ(lines.size(), c.skipLinesName.size()) << testing::PrintToString(lines);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Looks for a part of the line, so a case may give the whole message or just its
            // start, such as "Skipping B".
            EXPECT_NE(lines[i].find(c.skipLinesName[i]), std::string::npos) << lines[i];
        }
    }
}

TEST(RegisteredCommands, SearchesTheUserStoreFirstThenEverySystemStore) {
    test::ScopedEnv registry("QUARVEL_REGISTRY", "/u/commands.conf");
    test::ScopedEnv dirs("XDG_CONFIG_DIRS", "/a:/b");
    std::vector<std::string> lines;
    // The order matters, since registeredCommands lets earlier stores win. The test creates none
    // of these files and still expects no line, so a store that does not exist is no problem to
    // report.
    EXPECT_EQ(com::searchedStores([&](const std::string& line) { lines.push_back(line); }),
              (std::vector<std::string>{"/u/commands.conf", "/a/quarvel/commands.conf",
                                        "/b/quarvel/commands.conf"}));
    EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace qv
