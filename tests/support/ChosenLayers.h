#pragma once

// Writer tests fill the page records by hand, naming the layers as a user picks them from a
// map whose names are unique. The export finds a chosen layer by its host id, so this gives
// every record that names a layer without an id the id of the first layer of that name, as
// the pages would have stored it. A name that no layer bears gets an id that no layer has: a
// layer chosen once and gone since. A record without a name keeps its empty id: nothing was
// chosen.

#include <string>
#include <vector>

#include "core/ConverterContext.h"
#include "core/LayerKinds.h"

namespace qv::testing {

// The names of the map's layers of that kind, as the pages list them.
inline std::vector<std::string> layerNamesOfKind(const host::Map& map, LayerKind kind) {
    std::vector<std::string> names;
    for (auto& entry : layersOfKind(map, kind)) {
        names.push_back(std::move(entry.name));
    }
    return names;
}

inline void chooseLayerByName(const host::Map& map, const std::string& name, std::string& id) {
    if (!id.empty() || name.empty()) {
        return;
    }
    for (int i = 0; i < map.layerCount(); ++i) {
        const auto layer = map.layer(i);
        if (layer->name() == name) {
            id = layer->id();
            return;
        }
    }
    id = "removed layer " + name;
}

template <class Layers>
void chooseGroupedLayersByName(const host::Map& map, Layers& layers) {
    for (auto& group : layers.Groups) {
        for (auto& record : group.Layers) {
            chooseLayerByName(map, record.LayerName, record.LayerId);
        }
    }
}

// The context, with the ids filled in; use it as WriteAreaLayersXml(chosen(context)).
inline ConverterContext& chosen(ConverterContext& context) {
    ArcGISVariables& v = context.vars;
    if (!v.FocusMap) {
        return context;
    }
    const host::Map& map = *v.FocusMap;
    chooseLayerByName(map, v.BaseLayer.LayerName, v.BaseLayer.LayerId);
    for (auto& polygon : v.Background.Polygons) {
        chooseLayerByName(map, polygon.LayerName, polygon.LayerId);
    }
    v.Background.LocalImageIds.resize(v.Background.LocalImageNames.size());
    for (std::size_t i = 0; i < v.Background.LocalImageNames.size(); ++i) {
        chooseLayerByName(map, v.Background.LocalImageNames[i], v.Background.LocalImageIds[i]);
    }
    chooseGroupedLayersByName(map, v.AreaLayers);
    chooseGroupedLayersByName(map, v.LineLayers);
    chooseGroupedLayersByName(map, v.PointLayers);
    chooseLayerByName(map, v.ProjectOptions.MapExtentLayer, v.ProjectOptions.MapExtentLayerId);
    return context;
}

}  // namespace qv::testing
