#pragma once

// The host object model: the roles of the desktop GIS that the converter reads, as small
// interfaces. The converter reaches the map only through these; qgis/host implements them
// over QGIS core, tests/support/FakeHost implements them for failure cases.
//
// Rules shared by every role:
//  - Any operation may fail; a failure is thrown as HostError (never another type), so the
//    callers' error traps catch exactly one type. A projection that cannot be made throws
//    ProjectionError, a HostError of its own kind that a writer may catch by name.
//  - "Take X as Y" (a type test) is a query that gives nullptr when the object does not play
//    that role; it does not throw for that reason.
//  - References are shared_ptr: holding one keeps the host object alive, reset() releases it.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/host/Color.h"

namespace qv::host {

struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Points that cannot be projected into the target system: outside its domain (a latitude
// beyond a pole into Web Mercator, the far side of the globe in an orthographic map).
struct ProjectionError : HostError {
    using HostError::HostError;
};

// A search of a layer's features that the host cannot make (its data source refuses the
// request). The message names the layer in the user's terms, so a writer shows it below its
// error line.
struct SearchError : HostError {
    using HostError::HostError;
};

// A point in some spatial reference; created by the system as a plain value.
struct Point {
    double X = 0;
    double Y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// An axis-aligned rectangle (role Envelope): width, height, min X, min Y, max X, max Y.
struct Envelope {
    double XMin = 0;
    double YMin = 0;
    double XMax = 0;
    double YMax = 0;
    double Width() const { return XMax - XMin; }
    double Height() const { return YMax - YMin; }
};

// A date and/or time read from a feature.
struct DateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    bool hasDate = true;
    bool hasTime = true;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// A value read from a feature by field index. monostate is Null (no value).
using Value = std::variant<std::monostate, std::int64_t, double, std::string, DateTime, bool>;

inline bool isNull(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}

// Role SpatialReference. name() is the host's name, "Unknown" for an undefined reference.
// Different systems may share a name; isSameSystem tells them apart.
class SpatialReference {
public:
    virtual ~SpatialReference() = default;
    virtual std::string name() const = 0;
    // Whether `other` is the same system as this one, as the host sees it; false for a
    // reference of another host.
    virtual bool isSameSystem(const SpatialReference& other) const = 0;
    // Projects the points, given in this reference, into `target`, in place. One call per
    // ring or path, never one per vertex. Throws ProjectionError when a point cannot be
    // projected (the points are then unchanged), HostError when the projection fails
    // otherwise.
    virtual void project(const SpatialReference& target, std::span<Point> points) const = 0;
};

// Role SpatialDataset: a layer's spatial reference.
class SpatialDataset {
public:
    virtual ~SpatialDataset() = default;
    virtual std::shared_ptr<SpatialReference> spatialReference() const = 0;
};

// Role Geometry with GeometryCollection, PointCollection, Area and Point folded in.
// Parts are rings (polygon: exterior then interior rings, polygon after polygon) or paths
// (polyline) in stored order; a ring keeps its closing vertex.
class Geometry {
public:
    virtual ~Geometry() = default;
    virtual bool isEmpty() const = 0;
    // GeometryCollection: throws HostError when the shape is no collection (a point).
    virtual int partCount() const = 0;
    // PointCollection of part `part`: appends nothing, replaces `out` with the part's
    // vertices. Throws HostError for a bad index or a shape with no parts.
    virtual void readPart(int part, std::vector<Point>& out) const = 0;
    virtual int vertexCount(int part) const = 0;
    // The shape taken as a Point: nullopt when it is not a point (a multipoint included).
    virtual std::optional<Point> asPoint() const = 0;
    // Area centroid of the whole shape; nullopt when the centroid is empty. Throws HostError
    // when the shape is no area.
    virtual std::optional<Point> centroid() const = 0;
    // Area centroid of part `part` alone (a ring taken as an area); nullopt when empty.
    virtual std::optional<Point> partCentroid(int part) const = 0;
};

// Role FieldInfo: the display name (alias or name) and whether it has a number format.
struct FieldInfo {
    std::string displayName;
    bool numeric = false;
};

// Role LayerFields: the layer's field-information list. Position 0 is the object id,
// position 1 the shape, then the attributes in order.
class LayerFields {
public:
    virtual ~LayerFields() = default;
    virtual int fieldCount() const = 0;
    virtual FieldInfo field(int index) const = 0;
};

// Role Feature: the shape (nullptr when missing) and values by field index (same
// positions as LayerFields). value() throws HostError for an index outside the list.
class Feature {
public:
    virtual ~Feature() = default;
    virtual std::shared_ptr<Geometry> shape() const = 0;
    virtual Value value(int fieldIndex) const = 0;
};

// Role FeatureCursor: next feature, nullptr after the last. The features come in the order
// the host gives, and two searches of one layer need not give the same order (a database
// answers a narrower search from an attribute index, or starts a scan where another session's
// stands), nor even the same object ids (a view keyed by row numbers, repeated ids). So no
// writer pairs two searches: what must line up is read in one search.
class FeatureCursor {
public:
    virtual ~FeatureCursor() = default;
    virtual std::shared_ptr<Feature> next() = 0;
};

// Shape-type codes of FeatureClass::shapeType().
enum ShapeType : int {
    ShapePoint = 1,
    ShapeMultipoint = 2,
    ShapePolyline = 3,
    ShapePolygon = 4,
    ShapePath = 6,
    ShapeLine = 13,
};

// Role FeatureClass.
class FeatureClass {
public:
    virtual ~FeatureClass() = default;
    // The class's field collection: its field count, nullopt when it has none.
    virtual std::optional<int> fieldCount() const = 0;
    virtual int shapeType() const = 0;
    virtual std::int32_t featureCount() const = 0;              // without filter
    virtual std::unique_ptr<FeatureCursor> search() const = 0;  // all features, no recycling
    // A search over all features, not necessarily in search()'s order, for the values at
    // `fieldIndexes` alone (positions as in LayerFields): its features may come without
    // shapes and with Null at every other position, so that a host reads no geometry. A host
    // that cannot limit what it reads gives a full search.
    virtual std::unique_ptr<FeatureCursor> searchValues(std::span<const int> fieldIndexes) const {
        static_cast<void>(fieldIndexes);
        return search();
    }
};

class LineSymbol;
class FillSymbol;
class MarkerSymbol;

// Role Symbol and its kinds. The kind tests give nullptr for another kind.
class Symbol {
public:
    virtual ~Symbol() = default;
    virtual std::shared_ptr<FillSymbol> asFillSymbol() = 0;
    virtual std::shared_ptr<LineSymbol> asLineSymbol() = 0;
    virtual std::shared_ptr<MarkerSymbol> asMarkerSymbol() = 0;
};

class LineSymbol {
public:
    virtual ~LineSymbol() = default;
    virtual Rgb color() const = 0;
    virtual double width() const = 0;  // points
};

class FillSymbol {
public:
    virtual ~FillSymbol() = default;
    virtual Rgb color() const = 0;
    virtual std::shared_ptr<LineSymbol> outline() const = 0;  // nullptr: no outline
};

// Role MarkerSymbol, with the OutlinedMarkerSymbol type test folded in.
class MarkerSymbol {
public:
    virtual ~MarkerSymbol() = default;
    virtual Rgb color() const = 0;
    virtual bool isOutlined() const = 0;
    virtual Rgb outlineColor() const = 0;    // only when isOutlined()
    virtual double outlineSize() const = 0;  // points, only when isOutlined()
};

// Role FeatureRenderer: the symbol that the layer draws a feature with (nullptr: none).
class FeatureRenderer {
public:
    virtual ~FeatureRenderer() = default;
    virtual std::shared_ptr<Symbol> symbolForFeature(const Feature& feature) = 0;
};

class FeatureLayer;
class RenderedFeatureLayer;
class RasterLayer;

// Role Layer, with the type tests of the other layer roles.
class Layer {
public:
    virtual ~Layer() = default;
    virtual std::string name() const = 0;
    // The host's own identity of the layer: unique in the map and kept for the layer's life,
    // whatever it is renamed to. Empty for an entry that is no layer of its own (a group).
    virtual std::string id() const = 0;
    // In the map's spatial reference; ProjectionError when the extent cannot be projected.
    virtual Envelope areaOfInterest() const = 0;
    virtual std::shared_ptr<FeatureLayer> asFeatureLayer() = 0;
    virtual std::shared_ptr<RenderedFeatureLayer> asRenderedFeatureLayer() = 0;
    virtual std::shared_ptr<RasterLayer> asRasterLayer() = 0;
    virtual std::shared_ptr<LayerFields> asLayerFields() = 0;
    virtual std::shared_ptr<SpatialDataset> asSpatialDataset() = 0;
};

// Role FeatureLayer: its feature class, nullptr when the layer's data is unavailable.
class FeatureLayer {
public:
    virtual ~FeatureLayer() = default;
    virtual std::shared_ptr<FeatureClass> featureClass() = 0;
};

// Role RenderedFeatureLayer: its renderer (nullptr: none).
class RenderedFeatureLayer : public FeatureLayer {
public:
    virtual std::shared_ptr<FeatureRenderer> renderer() = 0;
};

// Role RasterLayer: the path of its data file.
class RasterLayer {
public:
    virtual ~RasterLayer() = default;
    virtual std::string dataFilePath() const = 0;
};

// Role Map: top-level layers only (a group is a layer of no other role).
class Map {
public:
    virtual ~Map() = default;
    virtual int layerCount() const = 0;
    virtual std::shared_ptr<Layer> layer(int index) const = 0;  // 0 .. count - 1
    // Whether the layer of that id is in the map inside a group, where layer() never reaches it.
    virtual bool holdsInGroup(const std::string& layerId) const = 0;
    virtual std::shared_ptr<SpatialReference> spatialReference() const = 0;
};

// Role MapDocument: the focused map, nullptr when no map has focus.
class MapDocument {
public:
    virtual ~MapDocument() = default;
    virtual std::shared_ptr<Map> focusMap() = 0;
};

// Role Document, with its type test as a map document.
class Document {
public:
    virtual ~Document() = default;
    virtual std::shared_ptr<MapDocument> asMapDocument() = 0;
};

// Role Application: its document, nullptr when none is open.
class Application {
public:
    virtual ~Application() = default;
    virtual std::shared_ptr<Document> document() = 0;
};

}  // namespace qv::host
