#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fso/FileSystemObject.h"

namespace qv::fso {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
    // The size is taken first and fixes how much is read. A missing file makes file_size throw, so
    // it can't pass for an empty one.
    std::string bytes(fs::file_size(path), '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<long>(bytes.size()));
    return bytes;
}

class FsoTest : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes that run at the same time out of
        // each other's directory.
        dir = fs::path(testing::TempDir()) /
              ("fso-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        // A killed run may have left a directory behind under a reused process id.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    FileSystemObject fso;
};

TEST_F(FsoTest, WritesLatin1LinesEndedByCrLf) {
    const auto path = (dir / "a.xml").string();
    // é is U+00E9 and fits one byte, E9. The euro sign is U+20AC, beyond FF, and becomes the
    // decimal reference &#8364;. The empty line still gets its own CR LF.
    auto out = fso.CreateTextFile(path, true);
    out->WriteLine("café €");
    out->WriteLine("");
    out->Close();
    EXPECT_EQ(readBytes(path), std::string("caf\xE9 &#8364;\r\n\r\n"));
    EXPECT_TRUE(fso.FileExists(path));
}

TEST(Latin1, ConvertsUtf8AndKeepsStrayBytes) {
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    };
    // Two-byte forms fold into one byte: C3 A4 gives (3 << 6) | 24 hex = E4. Bytes that aren't
    // valid UTF-8 pass through unchanged, which covers the cut-off E2 82, the overlong C0 AF and
    // the encoded surrogate U+D800. The NUL case gives its length, 3, because a plain literal
    // would end at the NUL.
    const Case cases[] = {
        {"ascii", "plain <text>", "plain <text>"},
        {"latin-1 range", "\xC3\xA4\xC3\xBF\xC2\xA6", "\xE4\xFF\xA6"},
        {"beyond latin-1", "\xE2\x82\xAC \xF0\x9F\x98\x80", "&#8364; &#128512;"},
        {"stray latin-1 byte", "caf\xE9!", "caf\xE9!"},
        {"truncated sequence", "x\xE2\x82", "x\xE2\x82"},
        {"overlong form", "\xC0\xAF", "\xC0\xAF"},
        {"surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
        // What XML 1.0 forbids becomes U+FFFD; tab, line feed and carriage return stay.
        {"control characters", "a\x01\x0B\x1F\x7F", "a&#65533;&#65533;&#65533;\x7F"},
        {"NUL", std::string("a\0b", 3), "a&#65533;b"},
        {"control after a long plain run", "0123456789abcdef\x02", "0123456789abcdef&#65533;"},
        {"tab, line feed, carriage return", "\t\n\r", "\t\n\r"},
        {"noncharacters U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", "&#65533;&#65533;"},
        {"U+FFFD itself", "\xEF\xBF\xBD", "&#65533;"},
    };
    for (const auto& c : cases) {
        // A new string for each case, as the function appends to what it is given.
        std::string out;
        appendLatin1(out, c.in);
        EXPECT_EQ(out, c.out) << c.what;
    }
}

TEST_F(FsoTest, FifoWithoutReaderFailsAtOnceAndSpecialFilesAreKnown) {
    const auto fifo = (dir / "layers.xml").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(fso.CreateTextFile(fifo, true), FsoError);  // would block for ever if waited on
    EXPECT_TRUE(fso.IsSpecialFile(fifo));
    EXPECT_TRUE(fso.IsSpecialFile(dir.string()));
    EXPECT_TRUE(fso.IsSpecialFile("/dev/full"));
    const auto plain = (dir / "a.xml").string();
    EXPECT_FALSE(fso.IsSpecialFile(plain));  // missing
    fso.CreateTextFile(plain, true)->Close();
    EXPECT_FALSE(fso.IsSpecialFile(plain));
    // A link is special whatever it points to; FileExists follows it.
    const auto link = (dir / "b0.xml").string();
    const auto dangling = (dir / "b1.xml").string();
    ASSERT_EQ(::symlink(plain.c_str(), link.c_str()), 0);
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), dangling.c_str()), 0);
    EXPECT_TRUE(fso.IsSpecialFile(link));
    EXPECT_TRUE(fso.IsSpecialFile(dangling));
    EXPECT_TRUE(fso.FileExists(link));
    EXPECT_FALSE(fso.FileExists(dangling));
}

// The open itself refuses: a link or a special file put in place after any check of the
// caller's is not written through.
TEST_F(FsoTest, TheOpenRefusesALinkAndWhatIsNoRegularFile) {
    const auto outside = dir / "outside";
    fs::create_directory(outside);
    std::ofstream(outside / "layers.xml") << "theirs";
    const auto fifo = (dir / "fifo.xml").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);  // with a reader, a FIFO opens for writing: only its type refuses it

    const struct {
        const char* what;
        std::string path;
        fs::path target;  // where the link points; empty for no link
    } cases[] = {
        {"link to a file elsewhere", (dir / "layers.xml").string(), outside / "layers.xml"},
        {"dangling link", (dir / "a.xml").string(), outside / "a.xml"},
        {"FIFO with a reader", fifo, {}},
        {"device", "/dev/null", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.target.empty()) {
            ASSERT_EQ(::symlink(c.target.c_str(), c.path.c_str()), 0);
        }
        try {
            fso.CreateTextFile(c.path, true)->WriteLine("ours");
            ADD_FAILURE() << "written";
        } catch (const FsoError& e) {
            EXPECT_EQ(e.path, c.path);
            EXPECT_EQ(e.reason, NotRegularFile);
        }
    }
    ::close(reader);
    EXPECT_EQ(readBytes(outside / "layers.xml"), "theirs");
    EXPECT_FALSE(fs::exists(outside / "a.xml"));
}

TEST_F(FsoTest, AFolderReachedThroughALinkIsWrittenAsAnyOther) {
    fs::create_directory(dir / "www");
    fs::create_directory_symlink(dir / "www", dir / "web");
    auto out = fso.CreateTextFile((dir / "web" / "layers.xml").string(), true);
    out->WriteLine("<project/>");
    out->Close();
    EXPECT_EQ(readBytes(dir / "www" / "layers.xml"), "<project/>\r\n");
}

TEST_F(FsoTest, OverwriteFlagDecidesAboutAnExistingFile) {
    const auto path = (dir / "layers.xml").string();
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the file is opened again. Its 26 bytes exceed the 5 of the new content, so a missing
    // truncation would leave a visible tail.
    std::ofstream(path) << "old content that is longer";
    auto out = fso.CreateTextFile(path, true);
    out->WriteLine("new");
    out->Close();
    EXPECT_EQ(readBytes(path), "new\r\n");
    EXPECT_THROW(fso.CreateTextFile(path, false), FsoError);
    // Reading again shows that the refused call left the file untouched.
    EXPECT_EQ(readBytes(path), "new\r\n");
}

TEST_F(FsoTest, MissingFolderIsRefusedNamingThePath) {
    const auto path = (dir / "missing" / "a.xml").string();
    try {
        fso.CreateTextFile(path, true);
        FAIL() << "no exception";
    } catch (const FsoError& e) {
        EXPECT_EQ(e.path, path);
        // This is the system's text for ENOENT, so the comparison depends on an English message.
        EXPECT_EQ(e.reason, "No such file or directory");
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
}

// A stream on /dev/full, which fails every write as a full disk does (CreateTextFile opens
// regular files only).
std::unique_ptr<TextStream> fullDisk() {
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    return std::make_unique<TextStream>("/dev/full", fd);
}

TEST_F(FsoTest, FullDiskSurfacesAtWriteLineOrClose) {
    // A few lines stay in the buffer until Close.
    auto few = fullDisk();
    few->WriteLine("one line");
    EXPECT_THROW(few->Close(), FsoError);
    EXPECT_NO_THROW(few->Close());  // closed: nothing more to report

    // Many lines reach the disk while they are written.
    auto many = fullDisk();
    const std::string line(1000, 'x');
    bool failed = false;
    for (int i = 0; i < 1000 && !failed; ++i) {
        try {
            many->WriteLine(line);
        } catch (const FsoError& e) {
            failed = true;
            EXPECT_EQ(e.path, "/dev/full");
            EXPECT_EQ(e.reason, "No space left on device");
        }
    }
    EXPECT_TRUE(failed);
    // Releasing a failed stream without Close never throws.
    many.reset();
}

TEST_F(FsoTest, ReleasingAnUnclosedStreamKeepsItsLines) {
    const auto path = (dir / "r1.xml").string();
    {
        // Nobody calls Close here. The end of the block releases the stream, and that has to write
        // out the buffered lines.
        auto out = fso.CreateTextFile(path, true);
        out->WriteLine("<?xml?>");
        out->WriteLine("<layer>");
    }
    EXPECT_EQ(readBytes(path), "<?xml?>\r\n<layer>\r\n");
    auto closed = fso.CreateTextFile(path, true);
    closed->Close();
    EXPECT_THROW(closed->WriteLine("late"), FsoError);
}

TEST_F(FsoTest, LongOutputArrivesComplete) {
    const auto path = (dir / "big.xml").string();
    auto out = fso.CreateTextFile(path, true);
    // The lines add up to 688,890 bytes: 488,890 digits and 200,000 bytes of line ends. Both ends
    // of the file and the count of line feeds are checked, so a block lost or written twice in
    // between shows up as well.
    for (int i = 0; i < 100000; ++i) {
        out->WriteLine(std::to_string(i));
    }
    out->Close();
    const std::string bytes = readBytes(path);
    EXPECT_EQ(bytes.substr(0, 6), "0\r\n1\r\n");
    EXPECT_EQ(bytes.substr(bytes.size() - 7), "99999\r\n");
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 100000);
}

TEST_F(FsoTest, FileExistsOnlyForRegularFiles) {
    std::ofstream(dir / "layers.xml") << "x";
    EXPECT_TRUE(fso.FileExists((dir / "layers.xml").string()));
    EXPECT_FALSE(fso.FileExists((dir / "other.xml").string()));
    EXPECT_FALSE(fso.FileExists(dir.string()));
    EXPECT_FALSE(fso.FileExists(""));
}

TEST(FileSystemObject, GetFileNameTakesTheLastComponent) {
    // Both kinds of slash separate, even mixed in one path. Trailing separators are dropped before
    // the last component is taken, so "/tmp/x/" gives "x", while "/" has nothing left and gives an
    // empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\maps\\out\\a.xml", "a.xml"},
        {"/tmp/x/layers.xml", "layers.xml"},
        {"name", "name"},
        {"", ""},
        {"/tmp/x/", "x"},
        {"C:\\maps\\", "maps"},
        {"/", ""},
        {"mixed/dir\\logo.gif", "logo.gif"},
    };
    for (const auto& [path, name] : cases) {
        EXPECT_EQ(FileSystemObject::GetFileName(path), name) << path;
    }
}

TEST(FileSystemObject, TemporaryFolderFollowsTmpdir) {
    FileSystemObject fso;
    const char* saved = std::getenv("TMPDIR");
    // Copied because setenv and unsetenv may invalidate the pointer that getenv returned.
    const std::string keep = saved != nullptr ? saved : "";
    ::setenv("TMPDIR", "/var/tmp/me/", 1);
    // The trailing slash is cut off. EXPECT carries on after a mismatch, so the variable is still
    // restored below.
    EXPECT_EQ(fso.GetSpecialFolder(2), "/var/tmp/me");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(fso.GetSpecialFolder(2), "/tmp");
    // If the variable was not set at the start, it simply stays unset.
    if (saved != nullptr) {
        ::setenv("TMPDIR", keep.c_str(), 1);
    }
    EXPECT_THROW(fso.GetSpecialFolder(0), FsoError);
}

}  // namespace
}  // namespace qv::fso
