#pragma once

// The inventory of the focused map and the preparation of the wizard pages.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ConverterContext.h"
#include "core/LayerKinds.h"

namespace qv {

// Index of the first field whose display name equals `name` (case-sensitive); -1 when none
// does; 0 when no field list is given.
std::int16_t FindFieldIndexByName(const std::string& name, const host::LayerFields* fields);

// The top-level layer of FocusMap whose host id is `layerId`, found whatever it is named now;
// nullptr when no layer has that id (it was removed from the map, or moved into a group),
// when nothing was chosen (an empty id) or without a focused map. Never another layer in its
// place. Every lookup of a chosen layer goes through here, where a lookup by name stood: the
// first layer of that name would stand in for a layer renamed or gone.
std::shared_ptr<host::Layer> FindLayerById(const ArcGISVariables& vars, const std::string& layerId);

// layersOfKind over FocusMap; none without a focused map.
std::vector<MapLayerEntry> FocusMapLayers(const ArcGISVariables& vars, LayerKind kind);

// Fills a page list with the entries, each row keeping its layer's id as item data.
void addLayerEntries(forms::Control& list, const std::vector<MapLayerEntry>& entries);
// The first row of a page list that keeps that id; -1 when none does.
int rowOfLayer(const forms::Control& list, const std::string& layerId);
// Appends a row for the layer and returns its index.
int addLayerRow(forms::Control& list, const std::string& name, const std::string& layerId);
// The ids kept by all rows of a page list, in row order.
std::vector<std::string> rowLayerIds(const forms::Control& list);
// Selects the first row that keeps that id; the selection is cleared when none does.
void selectLayerRow(forms::Control& list, const std::string& layerId);
// The id kept by the selected row of a page list; empty without a selection.
std::string selectedLayerId(const forms::Control& list);

// The preparations of the six pages and the base layer load of page 1.
void PrepareStep1Page(ConverterContext& context);
void PrepareStep2Page(ConverterContext& context);
void PrepareStep3Page(ConverterContext& context);
void PrepareStep4Page(ConverterContext& context);
void PrepareStep5Page(ConverterContext& context);
void PrepareStep6Page(ConverterContext& context);
void LoadBaseLayer(ConverterContext& context);

}  // namespace qv
