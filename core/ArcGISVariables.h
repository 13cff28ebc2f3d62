#pragma once

// The converter state: everything the wizard pages edit and the export reads. Names follow
// the original's module; lists are vectors whose size is the count (every "...Count" below
// reads the vector), so rows and records cannot drift apart.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/Color.h"
#include "platform/host/Host.h"

namespace qv {

using Colour = std::optional<Rgb>;  // unset until first read or chosen

struct AttributeGroup {
    std::string GroupName;
    std::vector<std::string> FieldNames;
    std::int16_t FieldCount() const { return static_cast<std::int16_t>(FieldNames.size()); }
};

// Every record that names a map layer keeps, beside the name the user chose it by
// (`LayerName`, the name shown and written), the host's id of that very layer (`LayerId`),
// by which it is found again: layer names need not be unique and may change meanwhile.

struct Step1Data {
    std::string LayerName;
    std::string LayerId;
    std::int32_t RegionCount = 0;  // 32-bit: a base layer may have more than 32,767 regions
    std::string NameField;
    std::string UrlField;
    std::string Opacity;
    std::vector<AttributeGroup> AttributeGroups;
    Colour FillColor;
    Colour BorderColor;
    float LineWidth = 0;
    std::shared_ptr<host::FillSymbol> LayerSymbol;
    std::int16_t AttributeGroupCount() const {
        return static_cast<std::int16_t>(AttributeGroups.size());
    }
};

struct ServerComponent {
    std::string Host;
    std::string ServiceName;
    std::string Projection;
    std::string ImageFormat;
    std::string Opacity;
    std::string Legend;
    std::string ServerLayers;
};

struct ImageService {
    std::int16_t ServiceType = 0;  // 0 "ArcIMS", 1 "WMS"
    std::string ServiceCaption;
    bool IsDefault = false;
    std::vector<ServerComponent> Servers;
    std::int16_t ServerCount() const { return static_cast<std::int16_t>(Servers.size()); }
};

struct BackgroundPolygon {
    std::string LayerName;
    std::string LayerId;
    std::string NameField;
    std::string UrlField;
    std::string Opacity;
    std::int16_t StyleKind = 0;  // 0 current style, 1 custom
    std::shared_ptr<host::FillSymbol> LayerSymbol;
    Colour FillColor;
    Colour BorderColor;
    float LineWidth = 0;
};

struct Step2Data {
    std::vector<ImageService> ImageServices;
    bool UseLocalImages = false;
    std::vector<std::string> LocalImageNames;
    std::vector<std::string> LocalImageIds;  // element i: the layer of LocalImageNames[i]
    std::vector<BackgroundPolygon> Polygons;
    std::int16_t ServiceCount() const { return static_cast<std::int16_t>(ImageServices.size()); }
    std::int16_t LocalImageCount() const {
        return static_cast<std::int16_t>(LocalImageNames.size());
    }
    std::int16_t PolygonCount() const { return static_cast<std::int16_t>(Polygons.size()); }
};

struct AreaLayer {
    std::string LayerName;
    std::string LayerId;
    std::string MenuName;
    std::string NameField;
    std::string UrlField;
    std::string Opacity;
    Colour FillColor;
    Colour BorderColor;
    float LineWidth = 0;
    std::shared_ptr<host::FillSymbol> LayerSymbol;
    std::int16_t StyleKind = 0;
    std::int16_t FileNumber = 0;
};

struct LineLayer {
    std::string LayerName;
    std::string LayerId;
    std::string MenuName;
    std::string NameField;
    std::string UrlField;
    Colour LineColor;
    float LineWidth = 0;
    std::shared_ptr<host::LineSymbol> LayerSymbol;
    std::int16_t StyleKind = 0;
    std::int16_t FileNumber = 0;
};

struct PointLayer {
    std::string LayerName;
    std::string LayerId;
    std::string MenuName;
    std::string NameField;
    std::string UrlField;
    std::vector<std::string> AddFields;
    Colour FillColor;
    Colour BorderColor;
    float LineWidth = 0;
    std::int16_t SymbolKind = 0;  // 0 circle, 1 square, 2 image
    std::int16_t SizeStep = 0;    // -10 .. 10
    std::string ImageFile;
    std::int16_t FileNumber = 0;
    std::int16_t AddFieldCount() const { return static_cast<std::int16_t>(AddFields.size()); }
};

template <class LayerRecord>
struct LayerGroup {
    std::string GroupName;
    std::vector<LayerRecord> Layers;
    std::int16_t LayerCount() const { return static_cast<std::int16_t>(Layers.size()); }
};
using AreaGroup = LayerGroup<AreaLayer>;
using LineGroup = LayerGroup<LineLayer>;
using PointGroup = LayerGroup<PointLayer>;

template <class Group>
struct GroupedLayers {
    std::vector<Group> Groups;  // group 0 is "Foreground"
    std::int16_t GroupCount() const { return static_cast<std::int16_t>(Groups.size()); }
};
using Step3Data = GroupedLayers<AreaGroup>;
using Step4Data = GroupedLayers<LineGroup>;
using Step5Data = GroupedLayers<PointGroup>;

struct Step6Data {
    std::string ProjectFolder;
    std::string MapTitle;
    std::int16_t AppearanceIndex = 0;
    std::int16_t ColorPaletteIndex = 0;
    std::string LogoFile;
    std::string MapExtentLayer;
    std::string MapExtentLayerId;
    std::int16_t LegendVisible = 0;
    std::int16_t LabelsVisible = 0;
    std::int16_t AnnotationVisible = 0;
    std::int16_t SpeechEnabled = 0;
    std::string Annotation;
    std::string ObjectOpacity;
    std::int16_t ClassMethodIndex = 0;
    std::string IntervalCount;
};

// The values of the attribute groups, gathered by a.xml in its own search as it writes each
// region: value k of a field is the value of the feature that a.xml wrote as region k, for any
// data source, whatever ids and orders its searches give. Fields[g][j] is the values text of
// field j of group g, the line that field has in its "b" file; nullopt for a field that the
// base layer no longer offers, whose cause the "b" writer gives.
struct BaseLayerValues {
    std::vector<std::vector<std::optional<std::string>>> Fields;
};

// What the writers of one export share beyond the coordinate frame; RunConversion holds it
// for the length of the export.
struct ExportRun {
    // layers.xml was completed: the frame and the file numbers are this export's own.
    bool LayersXmlWritten = false;
    // The regions that layers.xml announced in <n>; a.xml must write as many.
    std::optional<std::int32_t> BaseRegionCount;
    // Set when a.xml completed: the "b" files' values, gathered in a.xml's search.
    std::optional<BaseLayerValues> BaseValues;
};

struct ArcGISVariables {
    // Host references kept between events.
    std::shared_ptr<host::Application> HostApplication;
    std::shared_ptr<host::Document> HostDocument;
    std::shared_ptr<host::MapDocument> HostMapDocument;
    std::shared_ptr<host::Map> FocusMap;

    // Working references for the layer and feature in hand.
    std::shared_ptr<host::Layer> CurrentLayer;
    std::shared_ptr<host::LayerFields> CurrentLayerFields;
    std::optional<host::FieldInfo> CurrentFieldInfo;
    std::shared_ptr<host::FeatureClass> CurrentFeatureClass;
    std::shared_ptr<host::FeatureLayer> CurrentFeatureLayer;
    std::shared_ptr<host::RenderedFeatureLayer> CurrentRenderedLayer;
    std::shared_ptr<host::Feature> CurrentFeature;
    std::shared_ptr<host::FeatureRenderer> CurrentRenderer;
    std::unique_ptr<host::FeatureCursor> CurrentFeatureCursor;
    std::shared_ptr<host::Geometry> CurrentGeometry;
    int CurrentPart = -1;  // index of the part of CurrentGeometry in hand
    std::optional<host::Point> CurrentPoint;
    std::shared_ptr<host::RasterLayer> CurrentRasterLayer;
    std::shared_ptr<host::SpatialDataset> LayerGeoDataset;
    std::shared_ptr<host::SpatialReference> LayerSpatialRef;

    // Coordinate frame of the last export.
    std::optional<host::Envelope> MapExtent;
    double CoordScale = 0;
    double CoordOffsetX = 0;
    double CoordOffsetY = 0;
    std::shared_ptr<host::SpatialReference> MapSpatialRef;

    // Set while RunConversion runs; a writer called on its own finds none.
    std::optional<ExportRun> Export;

    // Page records.
    Step1Data BaseLayer;
    Step2Data Background;
    Step3Data AreaLayers;
    Step4Data LineLayers;
    Step5Data PointLayers;
    Step6Data ProjectOptions;

    // Control variables.
    bool EventsEnabled = false;
    std::int16_t StyleCaller = 0;
    std::string AppPath;
};

// Ends a wizard run's page data: empties the lists of the page records; the base layer's
// own values, the background mode, the project options and the frame stay.
void ClearPageRecords(ArcGISVariables& vars);

// Releases the document, the map, the working references and the coordinate frame's host
// objects; HostApplication and the records' colours and symbols stay.
void ReleaseArcObjects(ArcGISVariables& vars);

}  // namespace qv
