/*
 * Parses XML output with expat and reports problems as gtest failures. A folder check walks the
 * tree, reads each .xml file whole and passes its bytes to the parser. OutputFolder runs that
 * check in its destructor, so a test gets it without asking.
 */
#include "tests/support/XmlCheck.h"

#include <expat.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <sstream>
#include <system_error>

#include "tests/support/FileBytes.h"

namespace qv::test {

std::string XmlWellFormednessError(const std::string& bytes, Unfinished unfinished) {
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                        &XML_ParserFree);
    if (!parser) {
        return "the XML parser could not be created";
    }
    // First as a stream that may go on: every error in what the file holds shows here.
    if (XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), XML_FALSE) ==
            XML_STATUS_OK &&
        (unfinished == Unfinished::Allowed ||
         XML_Parse(parser.get(), nullptr, 0, XML_TRUE) == XML_STATUS_OK)) {
        // Empty input gets here only with Allowed, because ending the stream without a root
        // element is an error.
        return {};
    }
    std::ostringstream message;
    message << XML_ErrorString(XML_GetErrorCode(parser.get())) << " at line "
            << XML_GetCurrentLineNumber(parser.get()) << ", column "
            << XML_GetCurrentColumnNumber(parser.get());
    return message.str();
}

void ExpectWellFormedXmlFiles(const std::filesystem::path& folder, Unfinished unfinished) {
    std::error_code error;
    // The error_code overloads report a failed open or step without throwing, and the loop then
    // ends.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error) || it->path().extension() != ".xml") {
            continue;
        }
        const std::string problem = XmlWellFormednessError(fileBytes(it->path()), unfinished);
        if (!problem.empty()) {
            ADD_FAILURE() << it->path().string() << " is no well-formed XML: " << problem;
        }
    }
}

OutputFolder::OutputFolder(const std::string& prefix) {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and path_ is
    // taken from it afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no temporary folder";
    }
    path_ = pattern;
}

OutputFolder::~OutputFolder() {
    // Parsing must come before the removal; unfinished_ is read only now, so allowUnfinished()
    // works at any point in the test.
    ExpectWellFormedXmlFiles(path_, unfinished_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace qv::test
