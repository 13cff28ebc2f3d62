/*
 * Sorts a map's top-level layers by kind. layersOfKind walks the map in index order, inspect looks
 * at the layer object and its feature class, and shapeMatches compares the shape type. A host
 * error raised by one layer drops that layer alone, while one raised by the layer count gives an
 * empty list.
 */
#include "core/LayerKinds.h"

namespace qv {

namespace {

bool shapeMatches(LayerKind kind, int shape) {
    switch (kind) {
        case LayerKind::Polygon:
        case LayerKind::Extent:
            return shape == host::ShapePolygon;
        case LayerKind::Line:
            return shape == host::ShapePolyline || shape == host::ShapePath ||
                   shape == host::ShapeLine;
        case LayerKind::Point:
            return shape == host::ShapePoint || shape == host::ShapeMultipoint;
        case LayerKind::Raster:
            return false;
    }
    return false;
}

bool inspect(host::Layer& layer, LayerKind kind) {
    if (kind == LayerKind::Raster) {
        return layer.asRasterLayer() != nullptr;
    }
    auto featureLayer = layer.asFeatureLayer();
    if (!featureLayer) {
        return false;
    }
    auto featureClass = featureLayer->featureClass();
    if (!featureClass) {
        return false;
    }
    // Extent skips this test, so a polygon class whose field count is unknown or 0 still passes as
    // Extent but not as Polygon.
    if (kind != LayerKind::Extent) {
        const std::optional<int> fields = featureClass->fieldCount();
        if (!fields || *fields < 1) {
            return false;
        }
    }
    return shapeMatches(kind, featureClass->shapeType());
}

}  // namespace

std::vector<MapLayerEntry> layersOfKind(const host::Map& map, LayerKind kind) {
    std::vector<MapLayerEntry> entries;
    int count = 0;
    try {
        count = map.layerCount();
    } catch (const host::HostError&) {
        return entries;
    }
    for (int i = 0; i < count; ++i) {
        try {
            auto layer = map.layer(i);
            if (layer && inspect(*layer, kind)) {
                MapLayerEntry entry{layer->name(), layer->id()};
                // An entry needs an id because a page finds its layer again by it; FindStoredLayer
                // answers an empty id with null.
                if (!entry.id.empty()) {
                    entries.push_back(std::move(entry));
                }
            }
        } catch (const host::HostError&) {
            // Left out; the next layer is still looked at.
        }
    }
    return entries;
}

}  // namespace qv
