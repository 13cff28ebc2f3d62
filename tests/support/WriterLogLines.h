#pragma once

#include <string>
#include <vector>

namespace qv::test {

// The completion lines of the seven writers, in the order of the export, as the progress log
// shows them after a writer that ends normally.
inline const std::vector<std::string> CompletionLines = {
    "Writing layers.xml file ... completed. Please wait as map layers are converted to XML.",
    "Writing base thematic layer ... completed. Please wait for remaining layers to convert. ",
    "Writing base thematic layer attributes ... completed. Please wait for remaining layers to "
    "convert.",
    "Writing background area layers ... completed. Please wait for remaining layers to convert.",
    "Writing area layers ... completed. Please wait for remaining layers to convert.",
    "Writing line layers ... completed. Please wait for remaining layers to convert.",
    "Writing point layers ... completed. Please wait for remaining layers to convert.",
};

}  // namespace qv::test
