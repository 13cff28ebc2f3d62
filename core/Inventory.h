#pragma once

// The inventory of the focused map and the preparation of the wizard pages.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ConverterContext.h"
#include "core/LayerKinds.h"

namespace qv {

// Index of the first top-level layer of FocusMap whose name equals `name` (case-sensitive);
// 0 when none does.
std::int16_t FindLayerIndexByName(const ArcGISVariables& vars, const std::string& name);

// Index of the first field whose display name equals `name` (case-sensitive); -1 when none
// does; 0 when no field list is given.
std::int16_t FindFieldIndexByName(const std::string& name, const host::LayerFields* fields);

// layerNamesOfKind over FocusMap; none without a focused map.
std::vector<std::string> FocusMapLayerNames(const ArcGISVariables& vars, LayerKind kind);

// The preparations of the six pages and the base layer load of page 1.
void PrepareStep1Page(ConverterContext& context);
void PrepareStep2Page(ConverterContext& context);
void PrepareStep3Page(ConverterContext& context);
void PrepareStep4Page(ConverterContext& context);
void PrepareStep5Page(ConverterContext& context);
void PrepareStep6Page(ConverterContext& context);
void LoadBaseLayer(ConverterContext& context);

}  // namespace qv
