#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qv::test {

// The whole of a file, byte for byte, as tests compare and search what was written; empty when
// the file cannot be read.
inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace qv::test
