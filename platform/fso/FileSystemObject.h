#pragma once

// The file-system object: text files as the writers make them, and a few file queries.
// Text given in UTF-8 is stored as ISO-8859-1 bytes; a character outside ISO-8859-1 is
// written as an XML numeric character reference (&#8364; for the euro sign), and one that
// XML 1.0 forbids (a control character other than tab, line feed and carriage return, U+FFFE,
// U+FFFF) as &#65533;, U+FFFD. Every line ends with CR LF. Every failure throws FsoError with
// the path and the system's reason.

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qv::fso {

// The reason of a refusal to write to a path that is no regular file.
inline constexpr const char* NotRegularFile = "Not a regular file";

struct FsoError : std::runtime_error {
    FsoError(const std::string& path, const std::string& reason);
    std::string path;
    std::string reason;
};

class TextStream {
public:
    explicit TextStream(std::string path, int fd);
    // Releasing a stream that was not closed keeps what was written so far (and never
    // throws): a writer that fails midway leaves its file as far as it got.
    ~TextStream();
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;

    void WriteLine(std::string_view text);  // the text, then CR LF; throws once closed
    void Close();                           // flushes; surfaces a full disk; once only

    const std::string& path() const { return path_; }

private:
    void flush();
    void flush(int fd);
    std::string path_;
    int fd_;
    std::string buffer_;
};

class FileSystemObject {
public:
    // Creates the text file, replacing an existing one when overwrite is true. The open itself
    // refuses a path that is a symbolic link or, once opened, no regular file (NotRegularFile),
    // so nothing put in place before the open redirects the write; the folders on the way may
    // be links.
    std::unique_ptr<TextStream> CreateTextFile(const std::string& path, bool overwrite = true);
    // Whether the path leads to a regular file, through links too.
    bool FileExists(const std::string& path) const;
    // Whether the path itself names something that exists and is no regular file: a symbolic
    // link (whatever it points to, or if it points nowhere), a folder, a FIFO, a device or a
    // socket.
    bool IsSpecialFile(const std::string& path) const;
    // The last component: the part after the last "/" or "\", trailing separators set aside
    // ("C:\maps\" gives "maps"); empty for an empty path or a root.
    static std::string GetFileName(std::string_view path);
    // 2: the temporary folder (TMPDIR or /tmp), without a trailing "/"; 0 and 1 are not used
    // here and throw FsoError.
    std::string GetSpecialFolder(int which) const;
};

// UTF-8 to ISO-8859-1 with numeric character references, appended to `out`.
void appendLatin1(std::string& out, std::string_view utf8);

}  // namespace qv::fso
