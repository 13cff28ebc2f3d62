#include "core/Inventory.h"

namespace qv {

// Compares display names. Null fields give 0, while a name that is not found gives -1.
std::int16_t FindFieldIndexByName(const std::string& name, const host::LayerFields* fields) {
    if (fields == nullptr) {
        return 0;
    }
    const int count = fields->fieldCount();
    for (int i = 0; i < count; ++i) {
        if (fields->field(i).displayName == name) {
            return static_cast<std::int16_t>(i);
        }
    }
    return -1;
}

std::shared_ptr<host::Layer> FindLayerById(const ArcGISVariables& vars,
                                           const std::string& layerId) {
    if (!vars.FocusMap || layerId.empty()) {
        return nullptr;
    }
    const host::Map& map = *vars.FocusMap;
    const int count = map.layerCount();
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<host::Layer> layer = map.layer(i);
        if (layer && layer->id() == layerId) {
            return layer;
        }
    }
    return nullptr;
}

std::vector<MapLayerEntry> FocusMapLayers(const ArcGISVariables& vars, LayerKind kind) {
    if (!vars.FocusMap) {
        return {};
    }
    return layersOfKind(*vars.FocusMap, kind);
}

int addLayerRow(forms::Control& list, const std::string& name, const std::string& layerId) {
    list.addItem(name);
    // Takes the last row as the new one, so it relies on addItem appending; a list that sorts its
    // rows would put the id on the wrong one.
    const int row = list.listCount() - 1;
    list.setItemData(row, layerId);
    return row;
}

void addLayerEntries(forms::Control& list, const std::vector<MapLayerEntry>& entries) {
    for (const MapLayerEntry& entry : entries) {
        addLayerRow(list, entry.name, entry.id);
    }
}

int rowOfLayer(const forms::Control& list, const std::string& layerId) {
    for (int row = 0; row < list.listCount(); ++row) {
        if (list.itemData(row) == layerId) {
            return row;
        }
    }
    return -1;
}

std::vector<std::string> rowLayerIds(const forms::Control& list) {
    std::vector<std::string> ids;
    for (int row = 0; row < list.listCount(); ++row) {
        ids.push_back(list.itemData(row));
    }
    return ids;
}

void selectLayerRow(forms::Control& list, const std::string& layerId) {
    list.setListIndex(rowOfLayer(list, layerId));
}

std::string selectedLayerId(const forms::Control& list) {
    const int row = list.listIndex();
    // No selection, or an index past the end, gives an empty id, which FindStoredLayer turns into
    // null.
    return row >= 0 && row < list.listCount() ? list.itemData(row) : std::string();
}

}  // namespace qv
