#pragma once

// A fake host for tests and benchmarks: a map with named layers of every kind, built in a
// few lines, with failure injection on any chosen call. Real data is read through the QGIS
// host; this one serves what real data cannot produce (a layer with no field list, a call
// that fails midway) and huge generated layers that are never held in memory.
//
//     auto map = std::make_shared<fake::Map>(fake::sr("WGS_1984_UTM_Zone_33N"));
//     map->addLayer("Districts", host::ShapePolygon)
//         .field("NAME")
//         .field("POP", fake::Numeric)
//         .fill(Rgb::fromComponents(200, 10, 10), Rgb{0}, 1.5)
//         .feature(fake::polygon({{{0, 0}, {10, 0}, {10, 10}, {0, 0}}}), {"North", 1200});
//     auto app = fake::application(map);
//
// Field positions follow the host's layout: 0 the object id ("FID"), 1 the shape
// ("Shape"), then the attributes as added; feature values use the same positions.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/Host.h"

namespace qv::fake {

using host::Point;
using host::Value;

// Failure injection: a call named "Role.operation" (optionally only for one layer name, and
// only after it succeeded `after` times) throws HostError. The names are listed in
// FakeHost.cpp next to each operation; the common ones: "Layer.name", "Layer.areaOfInterest",
// "FeatureLayer.featureClass", "FeatureClass.fieldCount", "FeatureClass.shapeType",
// "FeatureClass.featureCount", "FeatureClass.search", "FeatureCursor.next", "Feature.shape",
// "Feature.value", "LayerFields.fieldCount", "LayerFields.field", "Geometry.partCount",
// "Geometry.readPart", "Geometry.centroid", "Renderer.symbolForFeature",
// "SpatialReference.name", "SpatialReference.project", "Map.layer", "Map.holdsInGroup",
// "Map.spatialReference".
class Failures {
public:
    void failOn(std::string call, std::string layerName = {}, int after = 0);
    // A search ("FeatureClass.search", either kind) that the data source refuses: it throws
    // host::SearchError naming the layer, as the QGIS host does.
    void refuseSearch(std::string layerName = {}, int after = 0);
    void clear() { rules_.clear(); }
    // Throws host::HostError (or SearchError for a refused search) when a rule matches.
    void check(const std::string& call, const std::string& layerName = {});

private:
    struct Rule {
        std::string call;
        std::string layer;
        int remaining;
        bool refusedSearch = false;
    };
    std::vector<Rule> rules_;
};

// A spatial reference with a name and an affine relation to a common world frame:
// world = (x * scale + dx, y * scale + dy). Projection goes through the world frame.
// References of one name are the same system unless a test gives them distinct
// definitions; a domain (in world coordinates) makes points outside it unprojectable into
// this reference.
class SpatialReference : public host::SpatialReference {
public:
    SpatialReference(std::string name, double scale, double dx, double dy,
                     std::shared_ptr<Failures> failures);
    SpatialReference& definition(std::string text);
    SpatialReference& domain(host::Envelope world);
    std::string name() const override;
    bool isSameSystem(const host::SpatialReference& other) const override;
    // Throws ProjectionError, leaving the points as they were, when one lands outside the
    // target's domain.
    void project(const host::SpatialReference& target, std::span<Point> points) const override;
    int projectCalls() const { return projectCalls_; }

private:
    std::string name_;
    std::string definition_;
    double scale_, dx_, dy_;
    std::optional<host::Envelope> domain_;
    std::shared_ptr<Failures> failures_;
    mutable int projectCalls_ = 0;
};

std::shared_ptr<SpatialReference> sr(std::string name, double scale = 1, double dx = 0,
                                     double dy = 0);

// Geometry: kind, parts (rings or paths, in stored order), optional centroid overrides.
struct GeometryData {
    int kind = host::ShapePolygon;  // a shape-type code
    std::vector<std::vector<Point>> parts;
    bool empty = false;
    std::optional<std::optional<Point>> centroid;  // override: nullopt inside = empty
};
GeometryData polygon(std::vector<std::vector<Point>> rings);
GeometryData polyline(std::vector<std::vector<Point>> paths);
GeometryData point(double x, double y);
GeometryData multipoint(std::vector<Point> points);
GeometryData emptyShape(int kind = host::ShapePolygon);

class Geometry : public host::Geometry {
public:
    Geometry(std::shared_ptr<const GeometryData> data, std::shared_ptr<Failures> failures,
             std::string layer);
    Geometry(GeometryData data, std::shared_ptr<Failures> failures, std::string layer)
        : Geometry(std::make_shared<const GeometryData>(std::move(data)), std::move(failures),
                   std::move(layer)) {}
    bool isEmpty() const override;
    int partCount() const override;
    void readPart(int part, std::vector<Point>& out) const override;
    int vertexCount(int part) const override;
    std::optional<Point> asPoint() const override;
    std::optional<Point> centroid() const override;
    std::optional<Point> partCentroid(int part) const override;

private:
    // Shared with the feature, so that asking a feature for its shape copies nothing.
    std::shared_ptr<const GeometryData> data_;
    std::shared_ptr<Failures> failures_;
    std::string layer_;
};

// One feature: its shape (nullopt: missing), its attribute values (positions 2 on) and its
// object id (nullopt: its position in the layer).
struct FeatureData {
    std::optional<GeometryData> shape;
    std::vector<Value> values;
    std::optional<std::int64_t> id;
};

class Symbol : public host::Symbol,
               public host::FillSymbol,
               public host::LineSymbol,
               public host::MarkerSymbol,
               public std::enable_shared_from_this<Symbol> {
public:
    enum class Kind { Fill, Line, Marker };
    Kind kind = Kind::Fill;
    Rgb rgb{};  // fill, line or marker colour
    bool outlined = false;
    Rgb outlineRgb{};
    double size = 0;  // outline width, line width, or marker outline size

    std::shared_ptr<host::FillSymbol> asFillSymbol() override;
    std::shared_ptr<host::LineSymbol> asLineSymbol() override;
    std::shared_ptr<host::MarkerSymbol> asMarkerSymbol() override;
    Rgb color() const override { return rgb; }
    std::shared_ptr<host::LineSymbol> outline() const override;
    double width() const override { return size; }
    bool isOutlined() const override { return outlined; }
    Rgb outlineColor() const override { return outlineRgb; }
    double outlineSize() const override { return size; }
};
using SymbolPtr = std::shared_ptr<Symbol>;
SymbolPtr fillSymbol(Rgb fill, std::optional<Rgb> outline = std::nullopt, double width = 0);
SymbolPtr lineSymbol(Rgb color, double width);
SymbolPtr markerSymbol(Rgb color, std::optional<Rgb> outline = std::nullopt, double size = 0);

enum FieldFlag { Text = 0, Numeric = 1 };

class Map;

// A layer of any kind; what it offers is set by the builder calls.
class Layer : public host::Layer, public std::enable_shared_from_this<Layer> {
public:
    Layer(std::string name, std::shared_ptr<Failures> failures);

    // --- Builder ---
    Layer& featureLayer(int shapeType);    // a feature layer with a readable class
    Layer& rasterLayer(std::string path);  // a raster layer with its data file
    Layer& groupLayer();                   // neither feature nor raster layer
    Layer& field(std::string displayName, FieldFlag flag = Text);
    Layer& noFieldList();         // offers no field-information list
    Layer& noFeatureClass();      // data source unavailable
    Layer& classWithoutFields();  // the class has no field collection
    Layer& extent(host::Envelope envelope);
    Layer& spatialReference(std::shared_ptr<host::SpatialReference> ref);
    Layer& symbol(SymbolPtr symbol);  // the renderer's symbol for every feature
    Layer& symbolFor(std::function<SymbolPtr(const host::Feature&)> pick);
    Layer& noRenderer();
    Layer& fill(Rgb fill, std::optional<Rgb> outline = std::nullopt, double width = 0);
    Layer& line(Rgb color, double width);
    Layer& marker(Rgb color, std::optional<Rgb> outline = std::nullopt, double size = 0);
    Layer& feature(std::optional<GeometryData> shape, std::vector<Value> values = {});
    // Search n of the layer (full or for values, counted from 0) gives the features at the
    // positions of orders[n % orders.size()], in that order, with object ids numbered from 0
    // in each search: as a view keyed by row_number() gives them, whose plan changes with what
    // a search reads.
    Layer& rowNumberedSearches(std::vector<std::vector<std::int32_t>> orders);
    // Features made on demand (never held): count features, feature i from make(i).
    Layer& generated(std::int32_t count, std::function<FeatureData(std::int32_t)> make);
    // What the user can do in the host while the wizard is open: the layer keeps its id.
    Layer& rename(std::string name);

    // --- host::Layer ---
    std::string name() const override;
    std::string id() const override;  // unique in its map and stable; empty for a group
    host::Envelope areaOfInterest() const override;
    std::shared_ptr<host::FeatureLayer> asFeatureLayer() override;
    std::shared_ptr<host::RenderedFeatureLayer> asRenderedFeatureLayer() override;
    std::shared_ptr<host::RasterLayer> asRasterLayer() override;
    std::shared_ptr<host::LayerFields> asLayerFields() override;
    std::shared_ptr<host::SpatialDataset> asSpatialDataset() override;

    // Internals used by the role objects.
    struct Data;
    std::shared_ptr<Data> data() const { return data_; }

private:
    std::shared_ptr<Data> data_;
};

class Map : public host::Map {
public:
    explicit Map(std::shared_ptr<host::SpatialReference> ref = sr("Unknown"));
    // Adds a feature layer of that shape type (use the builder to change its kind).
    Layer& addLayer(std::string name, int shapeType = host::ShapePolygon);
    Layer& addRaster(std::string name, std::string path);
    Layer& addGroup(std::string name);
    // Takes the top-level layer at the index out of the map.
    void removeLayer(int index);
    // Moves the top-level layer at the index into `group` (a group of this map, at the top or
    // inside another group), as a user drags it there in the host: it keeps its id.
    void moveIntoGroup(int index, Layer& group);
    void setSpatialReference(std::shared_ptr<host::SpatialReference> ref) { ref_ = ref; }
    Failures& failures() { return *failures_; }
    const std::shared_ptr<Failures>& failuresPtr() const { return failures_; }

    int layerCount() const override;
    std::shared_ptr<host::Layer> layer(int index) const override;
    bool holdsInGroup(const std::string& layerId) const override;
    std::shared_ptr<host::SpatialReference> spatialReference() const override;

private:
    std::shared_ptr<host::SpatialReference> ref_;
    std::shared_ptr<Failures> failures_;
    std::vector<std::shared_ptr<Layer>> layers_;
    int layersAdded_ = 0;  // numbers the ids, never reused
};

// Application -> document -> map document -> focused map; either link may be missing.
class Application : public host::Application {
public:
    std::shared_ptr<host::Document> doc;
    std::shared_ptr<host::Document> document() override { return doc; }
};
std::shared_ptr<Application> application(std::shared_ptr<host::Map> map);
std::shared_ptr<Application> applicationWithoutDocument();
std::shared_ptr<Application> applicationWithoutFocusMap();

}  // namespace qv::fake
