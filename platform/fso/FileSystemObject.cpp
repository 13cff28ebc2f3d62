#include "platform/fso/FileSystemObject.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/text/Utf8.h"

namespace qv::fso {

namespace {

// Writers put out millions of short lines: collect them and write in large blocks.
constexpr std::size_t BlockSize = 1 << 16;

std::string systemReason(int error) {
    return std::strerror(error);
}

void appendReference(std::string& out, std::uint32_t cp) {
    char digits[16];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + cp % 10);
        cp /= 10;
    } while (cp != 0);
    out += "&#";
    while (n > 0) {
        out += digits[--n];
    }
    out += ';';
}

// XML 1.0 has no place for these, not even as a character reference: they are written as
// U+FFFD, so that a file stays well-formed whatever text it is given.
constexpr std::uint32_t Replacement = 0xFFFD;

bool allowedControl(unsigned char c) {
    return c == '\t' || c == '\n' || c == '\r';
}

// Whether any of the eight bytes has its high bit set or is a control character below 0x20.
bool needsAttention(std::uint64_t word) {
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t Highs = 0x8080808080808080ULL;
    const std::uint64_t belowBlank = (word - Ones * 0x20) & ~word & Highs;
    return ((word & Highs) | belowBlank) != 0;
}

}  // namespace

FsoError::FsoError(const std::string& filePath, const std::string& why)
    : std::runtime_error(filePath + ": " + why), path(filePath), reason(why) {}

void appendLatin1(std::string& out, std::string_view utf8) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = begin + utf8.size();
    const auto* p = begin;
    while (p < end) {
        // Plain ASCII runs are copied as they are.
        const auto* run = p;
        // Eight bytes at a time while all are printable ASCII: output lines mostly are.
        while (end - run >= 8) {
            std::uint64_t word;
            std::memcpy(&word, run, sizeof word);
            if (needsAttention(word)) {
                break;
            }
            run += 8;
        }
        while (run < end && *run < 0x80 && (*run >= 0x20 || allowedControl(*run))) {
            ++run;
        }
        if (run != p) {
            out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(run - p));
            p = run;
            continue;
        }
        const unsigned char lead = *p;
        if (lead < 0x20) {
            appendReference(out, Replacement);
            ++p;
            continue;
        }
        const text::Utf8Sequence sequence =
            text::decodeUtf8(utf8, static_cast<std::size_t>(p - begin));
        if (!sequence.valid) {
            // Not UTF-8: the byte is taken as the Latin-1 character it already is.
            out += static_cast<char>(lead);
            ++p;
            continue;
        }
        const std::uint32_t cp = sequence.codePoint;
        if (cp <= 0xFF) {
            out += static_cast<char>(cp);
        } else if (cp == 0xFFFE || cp == 0xFFFF) {
            appendReference(out, Replacement);
        } else {
            appendReference(out, cp);
        }
        p += sequence.length;
    }
}

TextStream::TextStream(std::string path, int fd) : path_(std::move(path)), fd_(fd) {
    buffer_.reserve(BlockSize + 4096);
}

TextStream::~TextStream() {
    if (fd_ < 0) {
        return;
    }
    try {
        flush();
    } catch (...) {
        // A destructor cannot report; Close is where failures surface.
    }
    ::close(fd_);
}

void TextStream::WriteLine(std::string_view text) {
    if (fd_ < 0) {
        throw FsoError(path_, "the file is closed");
    }
    appendLatin1(buffer_, text);
    buffer_ += "\r\n";
    if (buffer_.size() >= BlockSize) {
        flush();
    }
}

void TextStream::Close() {
    if (fd_ < 0) {
        return;
    }
    const int fd = fd_;
    fd_ = -1;
    try {
        flush(fd);
    } catch (...) {
        ::close(fd);
        buffer_.clear();
        throw;
    }
    if (::close(fd) != 0) {
        throw FsoError(path_, systemReason(errno));
    }
}

void TextStream::flush() {
    flush(fd_);
}

void TextStream::flush(int fd) {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            buffer_.erase(0, done);  // what was written stays written
            throw FsoError(path_, systemReason(error));
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

std::unique_ptr<TextStream> FileSystemObject::CreateTextFile(const std::string& path,
                                                             bool overwrite) {
    if (path.empty()) {
        throw FsoError(path, systemReason(ENOENT));
    }
    // Non-blocking, so that a FIFO without a reader fails at once instead of waiting forever;
    // writes block again afterwards. The file itself is never reached through a link, though
    // its folder may be.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW |
                      (overwrite ? O_TRUNC : O_EXCL);
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        // O_NOFOLLOW reports a link as a loop of links: say what it is.
        if (error == ELOOP && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            throw FsoError(path, NotRegularFile);
        }
        throw FsoError(path, systemReason(error));
    }
    // What was opened, not what a check saw before: a FIFO or device put in place meanwhile
    // is refused as well.
    struct stat opened {};
    const bool known = ::fstat(fd, &opened) == 0;
    if (!known || !S_ISREG(opened.st_mode)) {
        const int error = errno;
        ::close(fd);
        throw FsoError(path, known ? NotRegularFile : systemReason(error));
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
        const int error = errno;
        ::close(fd);
        throw FsoError(path, systemReason(error));
    }
    return std::make_unique<TextStream>(path, fd);
}

bool FileSystemObject::FileExists(const std::string& path) const {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FileSystemObject::IsSpecialFile(const std::string& path) const {
    struct stat info {};
    return !path.empty() && ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

std::string FileSystemObject::GetFileName(std::string_view path) {
    // The last component: a trailing separator does not make it empty ("C:\maps\" -> "maps").
    std::size_t end = path.find_last_not_of("/\\");
    if (end == std::string_view::npos) {
        return {};
    }
    const std::string_view trimmed = path.substr(0, end + 1);
    const std::size_t slash = trimmed.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

std::string FileSystemObject::GetSpecialFolder(int which) const {
    if (which != 2) {
        throw FsoError(std::to_string(which), "no such special folder here");
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

}  // namespace qv::fso
