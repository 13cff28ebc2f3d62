#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

// The whole of a file, byte for byte, as tests compare and search what was written; empty when
// the file cannot be read.
inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The lines of a text whose lines end in CR LF, without their ends; a last piece without its
// CR LF is a line too.
inline std::vector<std::string> crlfLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    }
    return lines;
}

// Whether every line of a text ends in CR LF, as every line of an output file must: no LF
// without its CR, no CR without its LF, no last piece without the pair.
inline bool linesEndInCrLf(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool pairCr = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        const bool pairLf = text[i] == '\n' && i > 0 && text[i - 1] == '\r';
        if ((text[i] == '\r' && !pairCr) || (text[i] == '\n' && !pairLf)) {
            return false;
        }
    }
    return text.empty() || text.ends_with("\r\n");
}

// The lines of a file that the system wrote, without their CR LF; a test failure names the
// file when a line of it does not end in CR LF.
inline std::vector<std::string> outputFileLines(const std::filesystem::path& path) {
    const std::string text = fileBytes(path);
    EXPECT_TRUE(linesEndInCrLf(text)) << path.filename().string() << ": a line without CR LF";
    return crlfLines(text);
}

}  // namespace qv::test
