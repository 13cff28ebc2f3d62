#include "core/Inventory.h"

namespace qv {

std::int16_t FindLayerIndexByName(const ArcGISVariables& vars, const std::string& name) {
    if (!vars.FocusMap) {
        throw host::HostError("no focused map");
    }
    const host::Map& map = *vars.FocusMap;
    const int count = map.layerCount();
    for (int i = 0; i < count; ++i) {
        if (map.layer(i)->name() == name) {
            return static_cast<std::int16_t>(i);
        }
    }
    return 0;
}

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

std::vector<std::string> FocusMapLayerNames(const ArcGISVariables& vars, LayerKind kind) {
    if (!vars.FocusMap) {
        return {};
    }
    return layerNamesOfKind(*vars.FocusMap, kind);
}

}  // namespace qv
