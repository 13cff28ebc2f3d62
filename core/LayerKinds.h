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

// A top-level layer as a page list offers it: the name shown, and the host's id of the layer,
// which the row keeps so that it stands for that layer and not for any layer of that name.
struct MapLayerEntry {
    std::string name;
    std::string id;
    bool operator==(const MapLayerEntry&) const = default;
};

// The map's top-level layers of that kind, in map order, duplicate names included. A layer
// that cannot be inspected, named or identified is left out and the walk goes on.
std::vector<MapLayerEntry> layersOfKind(const host::Map& map, LayerKind kind);

// The opacity list "0", "0.1", ..., "1".
inline const std::array<std::string, 11>& opacityTexts() {
    static const std::array<std::string, 11> texts{"0",   "0.1", "0.2", "0.3", "0.4", "0.5",
                                                   "0.6", "0.7", "0.8", "0.9", "1"};
    return texts;
}

}  // namespace qv
