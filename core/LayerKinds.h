#pragma once

// The kinds into which the inventory sorts the focused map's top-level layers, and the
// value lists that several pages offer.

#include <array>
#include <string>
#include <vector>

#include "platform/host/Host.h"

namespace qv {

enum class LayerKind {
    Polygon,  // feature layer, readable class with at least one field, shape type 4
    Line,     // the same with shape type 3, 6 or 13
    Point,    // the same with shape type 1 or 2
    Extent,   // feature layer, readable class, shape type 4 (no field test)
    Raster,   // raster layer
};

// The names of the map's top-level layers of that kind, in map order, duplicates included.
// A layer that cannot be inspected or named is left out and the walk goes on.
std::vector<std::string> layerNamesOfKind(const host::Map& map, LayerKind kind);

// The opacity list "0", "0.1", ..., "1".
inline const std::array<std::string, 11>& opacityTexts() {
    static const std::array<std::string, 11> texts{"0",   "0.1", "0.2", "0.3", "0.4", "0.5",
                                                   "0.6", "0.7", "0.8", "0.9", "1"};
    return texts;
}

}  // namespace qv
