#pragma once

// Every XML file that a test writes is read back by a real XML parser (expat), so that no
// change can write a file that a viewer's parser would reject.

#include <filesystem>
#include <string>

namespace qv::test {

// How much a file may lack: a writer's error path leaves its file in hand as far as it got,
// without the closing lines of its root element.
enum class Unfinished { Refused, Allowed };

// Empty when the bytes are a well-formed XML document; otherwise the parser's message with
// its line and column.
std::string XmlWellFormednessError(const std::string& bytes,
                                   Unfinished unfinished = Unfinished::Refused);

// Fails the running test for every file ending in ".xml" under the folder (recursively) that
// is not well-formed. With Unfinished::Allowed a file may stop early, but what it holds must
// still be well-formed as far as it goes (characters, references, markup).
void ExpectWellFormedXmlFiles(const std::filesystem::path& folder,
                              Unfinished unfinished = Unfinished::Refused);

// A fresh folder under the temporary folder; when it goes, every XML file in it is parsed
// (ExpectWellFormedXmlFiles) and the folder is removed.
class OutputFolder {
public:
    explicit OutputFolder(const std::string& prefix = "qv-out");
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    const std::string& path() const { return path_; }
    // For a test that provokes error paths: files that stop early are accepted.
    void allowUnfinished() { unfinished_ = Unfinished::Allowed; }

private:
    std::string path_;
    Unfinished unfinished_ = Unfinished::Refused;
};

}  // namespace qv::test
