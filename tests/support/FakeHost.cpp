#include "tests/support/FakeHost.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qv::fake {

using host::HostError;

// --- Failures ---------------------------------------------------------------------------

void Failures::failOn(std::string call, std::string layerName, int after) {
    // The last value is the number of matching calls that still succeed: with after = 2, two calls
    // pass and the third throws. With 0 the first one throws.
    rules_.push_back({std::move(call), std::move(layerName), after});
}

void Failures::refuseSearch(std::string layerName, int after) {
    rules_.push_back({"FeatureClass.search", std::move(layerName), after, true});
}

void Failures::check(const std::string& call, const std::string& layerName) {
    for (Rule& rule : rules_) {
        if (rule.call != call || (!rule.layer.empty() && rule.layer != layerName)) {
            continue;
        }
        if (rule.remaining > 0) {
            --rule.remaining;
            continue;
        }
        if (rule.refusedSearch) {
            throw host::SearchError("Cannot read the features of layer \"" + layerName + "\"");
        }
        throw HostError("injected failure: " + call +
                        (layerName.empty() ? std::string() : " on " + layerName));
    }
}

// --- Spatial references -----------------------------------------------------------------

SpatialReference::SpatialReference(std::string name, double scale, double dx, double dy,
                                   std::shared_ptr<Failures> failures)
    : name_(std::move(name)), scale_(scale), dx_(dx), dy_(dy), failures_(std::move(failures)) {}

SpatialReference& SpatialReference::definition(std::string text) {
    definition_ = std::move(text);
    return *this;
}

SpatialReference& SpatialReference::domain(host::Envelope world) {
    domain_ = world;
    return *this;
}

bool SpatialReference::isSameSystem(const host::SpatialReference& other) const {
    const auto* fake = dynamic_cast<const SpatialReference*>(&other);
    return fake != nullptr && fake->name_ == name_ && fake->definition_ == definition_;
}

std::string SpatialReference::name() const {
    // References built by sr() carry no Failures object, hence the null test here and in
    // project(). Geometry and the layer classes call theirs without a test, so they need a
    // non-null one.
    if (failures_) {
        failures_->check("SpatialReference.name", name_);
    }
    return name_;
}

void SpatialReference::project(const host::SpatialReference& target,
                               std::span<Point> points) const {
    ++projectCalls_;
    if (failures_) {
        failures_->check("SpatialReference.project", name_);
    }
    const auto* to = dynamic_cast<const SpatialReference*>(&target);
    if (to == nullptr) {
        throw HostError("cannot project into a foreign spatial reference");
    }
    if (const auto& d = to->domain_) {
        for (const Point& p : points) {
            const double wx = p.X * scale_ + dx_;
            const double wy = p.Y * scale_ + dy_;
            if (!(wx >= d->XMin && wx <= d->XMax && wy >= d->YMin && wy <= d->YMax)) {
                throw host::ProjectionError("a point outside the domain of " + to->name_);
            }
        }
    }
    for (Point& p : points) {
        const double wx = p.X * scale_ + dx_;
        const double wy = p.Y * scale_ + dy_;
        p.X = (wx - to->dx_) / to->scale_;
        p.Y = (wy - to->dy_) / to->scale_;
    }
}

std::shared_ptr<SpatialReference> sr(std::string name, double scale, double dx, double dy) {
    return std::make_shared<SpatialReference>(std::move(name), scale, dx, dy, nullptr);
}

// --- Geometry ---------------------------------------------------------------------------

GeometryData polygon(std::vector<std::vector<Point>> rings) {
    // Each ring must repeat its first vertex at the end, since the area and centroid sums add no
    // closing edge of their own.
    return GeometryData{host::ShapePolygon, std::move(rings), false, std::nullopt};
}
GeometryData polyline(std::vector<std::vector<Point>> paths) {
    return GeometryData{host::ShapePolyline, std::move(paths), false, std::nullopt};
}
GeometryData point(double x, double y) {
    // A point is kept as one part with one vertex, the form asPoint() reads back.
    return GeometryData{host::ShapePoint, {{Point{x, y}}}, false, std::nullopt};
}
GeometryData multipoint(std::vector<Point> points) {
    return GeometryData{host::ShapeMultipoint, {std::move(points)}, false, std::nullopt};
}
GeometryData emptyShape(int kind) {
    // Keeps the requested kind but has no parts, so the shape exists and reports itself empty,
    // unlike a feature that has no shape at all.
    return GeometryData{kind, {}, true, std::nullopt};
}

namespace {

// Sums over the edges, not yet divided by the area. That lets the moments of several rings be
// added before centroidOf() turns them into a point.
struct Moments {
    double area = 0, cx = 0, cy = 0;
};

// Signed area and first moments of a closed ring (shoelace formula).
Moments ringMoments(const std::vector<Point>& ring) {
    Moments m;
    // Stops one short of the end because each step reads an edge from i to i + 1. For the square
    // (0,0) (2,0) (2,2) (0,2) (0,0) the cross products are 0, 4, 4, 0, giving area 4 and cx 4, so
    // the centroid's X is 1. Writing i + 1 on the left keeps an empty ring from wrapping the
    // unsigned size.
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const double cross = ring[i].X * ring[i + 1].Y - ring[i + 1].X * ring[i].Y;
        m.area += cross / 2;
        m.cx += (ring[i].X + ring[i + 1].X) * cross / 6;
        m.cy += (ring[i].Y + ring[i + 1].Y) * cross / 6;
    }
    return m;
}

// The area keeps its sign: a clockwise ring has negative area and negative moments, and the
// quotient comes out the same. Zero area, as from a collapsed or empty ring, gives no centroid
// instead of a division by zero.
std::optional<Point> centroidOf(const Moments& m) {
    if (m.area == 0) {
        return std::nullopt;
    }
    return Point{m.cx / m.area, m.cy / m.area};
}

}  // namespace

Geometry::Geometry(std::shared_ptr<const GeometryData> data, std::shared_ptr<Failures> failures,
                   std::string layer)
    : data_(std::move(data)), failures_(std::move(failures)), layer_(std::move(layer)) {}

// True by the flag or by a lack of parts, so polygon({}) counts as empty too.
bool Geometry::isEmpty() const {
    return data_->empty || data_->parts.empty();
}

int Geometry::partCount() const {
    // The planned failure comes before the test of the kind, so a rule for this call also fires on
    // a point.
    failures_->check("Geometry.partCount", layer_);
    if (data_->kind == host::ShapePoint) {
        throw HostError("a point is no geometry collection");
    }
    return static_cast<int>(data_->parts.size());
}

void Geometry::readPart(int part, std::vector<Point>& out) const {
    failures_->check("Geometry.readPart", layer_);
    if (data_->kind == host::ShapePoint || part < 0 ||
        part >= static_cast<int>(data_->parts.size())) {
        throw HostError("no such part");
    }
    // Replaces the content of out, so a caller can reuse one buffer for many parts. When the call
    // throws, out has not been touched.
    out.assign(data_->parts[part].begin(), data_->parts[part].end());
}

// Has no failure check, so asking for the size uses up no rule. Unlike readPart() it also accepts
// a point, whose part 0 has one vertex.
int Geometry::vertexCount(int part) const {
    if (part < 0 || part >= static_cast<int>(data_->parts.size())) {
        throw HostError("no such part");
    }
    return static_cast<int>(data_->parts[part].size());
}

std::optional<Point> Geometry::asPoint() const {
    if (data_->kind != host::ShapePoint || data_->parts.empty() || data_->parts[0].empty()) {
        return std::nullopt;
    }
    return data_->parts[0][0];
}

std::optional<Point> Geometry::centroid() const {
    failures_->check("Geometry.centroid", layer_);
    if (data_->kind != host::ShapePolygon) {
        throw HostError("the shape is no area");
    }
    // A centroid set in the data wins over the computed one, which lets a test choose a value that
    // the rings would not give.
    if (data_->centroid) {
        return *data_->centroid;
    }
    // Adds up the rings before dividing, so each ring weighs by its signed area. A hole wound
    // against the outer ring is thereby subtracted: areas 100 and -4 leave 96.
    Moments all;
    for (const auto& ring : data_->parts) {
        Moments m = ringMoments(ring);
        all.area += m.area;
        all.cx += m.cx;
        all.cy += m.cy;
    }
    return centroidOf(all);
}

std::optional<Point> Geometry::partCentroid(int part) const {
    // Uses the same call name as centroid(), so one rule covers both and its count runs down with
    // either.
    failures_->check("Geometry.centroid", layer_);
    if (data_->kind != host::ShapePolygon || part < 0 ||
        part >= static_cast<int>(data_->parts.size())) {
        throw HostError("the part is no area");
    }
    // The preset point is returned for whichever valid part is asked for, not just the first.
    if (data_->centroid) {
        return *data_->centroid;
    }
    return centroidOf(ringMoments(data_->parts[part]));
}

// --- Symbols ----------------------------------------------------------------------------

std::shared_ptr<host::FillSymbol> Symbol::asFillSymbol() {
    // One class plays all three symbol roles and kind picks the one it admits to.
    // shared_from_this() needs the symbol to be owned by a shared_ptr already, as the three
    // factory functions below ensure.
    return kind == Kind::Fill ? shared_from_this() : nullptr;
}
std::shared_ptr<host::LineSymbol> Symbol::asLineSymbol() {
    return kind == Kind::Line ? shared_from_this() : nullptr;
}
std::shared_ptr<host::MarkerSymbol> Symbol::asMarkerSymbol() {
    return kind == Kind::Marker ? shared_from_this() : nullptr;
}
std::shared_ptr<host::LineSymbol> Symbol::outline() const {
    if (!outlined) {
        return nullptr;
    }
    // Builds a new line symbol on each call, so two outlines of one symbol are equal in values but
    // are different objects.
    return lineSymbol(outlineRgb, size);
}

SymbolPtr fillSymbol(Rgb fill, std::optional<Rgb> outline, double width) {
    auto s = std::make_shared<Symbol>();
    s->kind = Symbol::Kind::Fill;
    s->rgb = fill;
    s->outlined = outline.has_value();
    s->outlineRgb = outline.value_or(Rgb{});
    // A fill has no size of its own, so the field holds its outline's width, which outline()
    // passes on.
    s->size = width;
    return s;
}
SymbolPtr lineSymbol(Rgb color, double width) {
    auto s = std::make_shared<Symbol>();
    s->kind = Symbol::Kind::Line;
    s->rgb = color;
    s->size = width;
    return s;
}
SymbolPtr markerSymbol(Rgb color, std::optional<Rgb> outline, double size) {
    auto s = std::make_shared<Symbol>();
    s->kind = Symbol::Kind::Marker;
    s->rgb = color;
    s->outlined = outline.has_value();
    s->outlineRgb = outline.value_or(Rgb{});
    s->size = size;
    return s;
}

// --- Layers and their roles --------------------------------------------------------------

enum class LayerKind { Feature, Raster, Group };

struct Layer::Data {
    std::string name;
    std::string id;
    std::shared_ptr<Failures> failures;
    LayerKind kind = LayerKind::Feature;
    int shapeType = host::ShapePolygon;
    std::string rasterPath;
    bool hasFieldList = true;
    bool hasFeatureClass = true;
    bool classHasFields = true;
    bool hasRenderer = true;
    std::vector<host::FieldInfo> fields{{"FID", true}, {"Shape", false}};
    host::Envelope extent{0, 0, 100, 100};
    std::shared_ptr<host::SpatialReference> ref;
    std::function<SymbolPtr(const host::Feature&)> pickSymbol;
    std::vector<FeatureData> features;
    std::vector<std::shared_ptr<const std::vector<std::int32_t>>> searchOrders;  // empty: own
    mutable std::size_t searches = 0;
    std::int32_t generatedCount = -1;
    std::function<FeatureData(std::int32_t)> generate;
    std::vector<std::shared_ptr<Layer>> members;  // of a group

    // A generated count of 0 or more takes the place of the stored features, even when it is 0;
    // the negative default means the stored ones are used.
    std::int32_t count() const {
        return generatedCount >= 0 ? generatedCount : static_cast<std::int32_t>(features.size());
    }
};

namespace {

// What a search reads: everything, or (a search for values) only the values at some
// positions, without shapes; and in which order (nullptr: the layer's, with the features' own
// ids; else the ids are numbered in the search's order).
struct SearchScope {
    bool valuesOnly = false;
    std::vector<int> positions;
    std::shared_ptr<const std::vector<std::int32_t>> order;
    bool reads(int position) const {
        return !valuesOnly ||
               std::find(positions.begin(), positions.end(), position) != positions.end();
    }
};

class Feature : public host::Feature {
public:
    Feature(std::shared_ptr<Layer::Data> layer, std::int64_t id, FeatureData data,
            std::shared_ptr<const SearchScope> scope)
        : layer_(std::move(layer)),
          id_(id),
          values_(std::move(data.values)),
          scope_(std::move(scope)) {
        if (data.shape && !scope_->valuesOnly) {
            shape_ = std::make_shared<const GeometryData>(std::move(*data.shape));
        }
    }

    std::shared_ptr<host::Geometry> shape() const override {
        layer_->failures->check("Feature.shape", layer_->name);
        if (!shape_) {
            return nullptr;
        }
        // Every call wraps the same immutable vertex data, so asking for the shape again copies no
        // vertices. The layer name is copied for later failure checks and does not follow a
        // rename().
        return std::make_shared<Geometry>(shape_, layer_->failures, layer_->name);
    }

    Value value(int fieldIndex) const override {
        layer_->failures->check("Feature.value", layer_->name);
        if (fieldIndex == 0) {
            return id_;
        }
        if (fieldIndex == 1) {
            return std::string("Shape");
        }
        const int attribute = fieldIndex - 2;
        if (attribute < 0 || attribute >= static_cast<int>(layer_->fields.size()) - 2) {
            throw HostError("no field at index " + std::to_string(fieldIndex));
        }
        if (attribute >= static_cast<int>(values_.size()) || !scope_->reads(fieldIndex)) {
            return std::monostate{};
        }
        return values_[attribute];
    }

private:
    std::shared_ptr<Layer::Data> layer_;
    std::int64_t id_;
    std::shared_ptr<const GeometryData> shape_;
    std::vector<Value> values_;
    std::shared_ptr<const SearchScope> scope_;
};

class FeatureCursor : public host::FeatureCursor {
public:
    FeatureCursor(std::shared_ptr<Layer::Data> layer, std::shared_ptr<const SearchScope> scope)
        : layer_(std::move(layer)), scope_(std::move(scope)) {}

    std::shared_ptr<host::Feature> next() override {
        layer_->failures->check("FeatureCursor.next", layer_->name);
        const std::vector<std::int32_t>* order = scope_->order.get();
        if (index_ >= (order ? static_cast<std::int32_t>(order->size()) : layer_->count())) {
            return nullptr;
        }
        const std::int32_t n = index_++;
        const std::int32_t i = order ? (*order)[n] : n;
        FeatureData data = layer_->generate ? layer_->generate(i) : layer_->features[i];
        const std::int64_t id = order ? n : data.id.value_or(i);
        return std::make_shared<Feature>(layer_, id, std::move(data), scope_);
    }

private:
    std::shared_ptr<Layer::Data> layer_;
    std::shared_ptr<const SearchScope> scope_;
    std::int32_t index_ = 0;
};

class FeatureClass : public host::FeatureClass {
public:
    explicit FeatureClass(std::shared_ptr<Layer::Data> layer) : layer_(std::move(layer)) {}

    std::optional<int> fieldCount() const override {
        layer_->failures->check("FeatureClass.fieldCount", layer_->name);
        if (!layer_->classHasFields) {
            return std::nullopt;
        }
        return static_cast<int>(layer_->fields.size());
    }
    int shapeType() const override {
        layer_->failures->check("FeatureClass.shapeType", layer_->name);
        return layer_->shapeType;
    }
    std::int32_t featureCount() const override {
        layer_->failures->check("FeatureClass.featureCount", layer_->name);
        return layer_->count();
    }
    std::unique_ptr<host::FeatureCursor> search() const override {
        layer_->failures->check("FeatureClass.search", layer_->name);
        return std::make_unique<FeatureCursor>(
            layer_, std::make_shared<const SearchScope>(SearchScope{false, {}, nextOrder()}));
    }
    // The same search as far as failures go; its features hold only what was asked for.
    std::unique_ptr<host::FeatureCursor> searchValues(
        std::span<const int> fieldIndexes) const override {
        layer_->failures->check("FeatureClass.search", layer_->name);
        return std::make_unique<FeatureCursor>(
            layer_, std::make_shared<const SearchScope>(SearchScope{
                        true, {fieldIndexes.begin(), fieldIndexes.end()}, nextOrder()}));
    }

private:
    // The order of the layer's next search; nullptr: the layer's own.
    std::shared_ptr<const std::vector<std::int32_t>> nextOrder() const {
        const auto& orders = layer_->searchOrders;
        return orders.empty() ? nullptr : orders[layer_->searches++ % orders.size()];
    }

    std::shared_ptr<Layer::Data> layer_;
};

class Renderer : public host::FeatureRenderer {
public:
    explicit Renderer(std::shared_ptr<Layer::Data> layer) : layer_(std::move(layer)) {}
    std::shared_ptr<host::Symbol> symbolForFeature(const host::Feature& feature) override {
        layer_->failures->check("Renderer.symbolForFeature", layer_->name);
        // A renderer without a chosen symbol returns null for every feature, a different case from
        // a layer with no renderer at all.
        return layer_->pickSymbol ? layer_->pickSymbol(feature) : nullptr;
    }

private:
    std::shared_ptr<Layer::Data> layer_;
};

class FeatureRole : public host::RenderedFeatureLayer {
public:
    explicit FeatureRole(std::shared_ptr<Layer::Data> layer) : layer_(std::move(layer)) {}
    std::shared_ptr<host::FeatureClass> featureClass() override {
        layer_->failures->check("FeatureLayer.featureClass", layer_->name);
        if (!layer_->hasFeatureClass) {
            return nullptr;
        }
        return std::make_shared<FeatureClass>(layer_);
    }
    std::shared_ptr<host::FeatureRenderer> renderer() override {
        layer_->failures->check("RenderedFeatureLayer.renderer", layer_->name);
        if (!layer_->hasRenderer) {
            return nullptr;
        }
        return std::make_shared<Renderer>(layer_);
    }

private:
    std::shared_ptr<Layer::Data> layer_;
};

class FieldsRole : public host::LayerFields {
public:
    explicit FieldsRole(std::shared_ptr<Layer::Data> layer) : layer_(std::move(layer)) {}
    int fieldCount() const override {
        layer_->failures->check("LayerFields.fieldCount", layer_->name);
        return static_cast<int>(layer_->fields.size());
    }
    host::FieldInfo field(int index) const override {
        layer_->failures->check("LayerFields.field", layer_->name);
        if (index < 0 || index >= static_cast<int>(layer_->fields.size())) {
            throw HostError("no field at index " + std::to_string(index));
        }
        return layer_->fields[index];
    }

private:
    std::shared_ptr<Layer::Data> layer_;
};

class RasterRole : public host::RasterLayer {
public:
    explicit RasterRole(std::shared_ptr<Layer::Data> layer) : layer_(std::move(layer)) {}
    std::string dataFilePath() const override {
        layer_->failures->check("RasterLayer.dataFilePath", layer_->name);
        return layer_->rasterPath;
    }

private:
    std::shared_ptr<Layer::Data> layer_;
};

class DatasetRole : public host::SpatialDataset {
public:
    explicit DatasetRole(std::shared_ptr<Layer::Data> layer) : layer_(std::move(layer)) {}
    std::shared_ptr<host::SpatialReference> spatialReference() const override {
        layer_->failures->check("SpatialDataset.spatialReference", layer_->name);
        return layer_->ref;
    }

private:
    std::shared_ptr<Layer::Data> layer_;
};

}  // namespace

Layer::Layer(std::string name, std::shared_ptr<Failures> failures)
    : data_(std::make_shared<Data>()) {
    data_->name = std::move(name);
    data_->failures = std::move(failures);
    // Gives every layer a reference from the start; spatialReference() replaces it. The id stays
    // empty until Map::addLayer() assigns one.
    data_->ref = sr("Unknown");
}

Layer& Layer::featureLayer(int shapeType) {
    data_->kind = LayerKind::Feature;
    data_->shapeType = shapeType;
    return *this;
}
Layer& Layer::rasterLayer(std::string path) {
    data_->kind = LayerKind::Raster;
    data_->rasterPath = std::move(path);
    return *this;
}
Layer& Layer::groupLayer() {
    data_->kind = LayerKind::Group;
    data_->id.clear();
    return *this;
}
Layer& Layer::rename(std::string name) {
    data_->name = std::move(name);
    return *this;
}
Layer& Layer::field(std::string displayName, FieldFlag flag) {
    data_->fields.push_back({std::move(displayName), flag == Numeric});
    return *this;
}
Layer& Layer::noFieldList() {
    data_->hasFieldList = false;
    return *this;
}
Layer& Layer::noFeatureClass() {
    data_->hasFeatureClass = false;
    return *this;
}
Layer& Layer::classWithoutFields() {
    data_->classHasFields = false;
    return *this;
}
Layer& Layer::extent(host::Envelope envelope) {
    data_->extent = envelope;
    return *this;
}
Layer& Layer::spatialReference(std::shared_ptr<host::SpatialReference> ref) {
    data_->ref = std::move(ref);
    return *this;
}
Layer& Layer::symbol(SymbolPtr s) {
    data_->pickSymbol = [s](const host::Feature&) { return s; };
    return *this;
}
Layer& Layer::symbolFor(std::function<SymbolPtr(const host::Feature&)> pick) {
    data_->pickSymbol = std::move(pick);
    return *this;
}
Layer& Layer::noRenderer() {
    data_->hasRenderer = false;
    return *this;
}
Layer& Layer::fill(Rgb fillRgb, std::optional<Rgb> outline, double width) {
    return symbol(fillSymbol(fillRgb, outline, width));
}
Layer& Layer::line(Rgb color, double width) {
    return symbol(lineSymbol(color, width));
}
Layer& Layer::marker(Rgb color, std::optional<Rgb> outline, double size) {
    return symbol(markerSymbol(color, outline, size));
}
Layer& Layer::feature(std::optional<GeometryData> shape, std::vector<Value> values) {
    data_->features.push_back({std::move(shape), std::move(values)});
    return *this;
}
Layer& Layer::rowNumberedSearches(std::vector<std::vector<std::int32_t>> orders) {
    data_->searchOrders.clear();
    for (std::vector<std::int32_t>& order : orders) {
        data_->searchOrders.push_back(
            std::make_shared<const std::vector<std::int32_t>>(std::move(order)));
    }
    data_->searches = 0;
    return *this;
}
Layer& Layer::generated(std::int32_t count, std::function<FeatureData(std::int32_t)> make) {
    data_->generatedCount = count;
    data_->generate = std::move(make);
    return *this;
}

std::string Layer::name() const {
    data_->failures->check("Layer.name", data_->name);
    return data_->name;
}
std::string Layer::id() const {
    data_->failures->check("Layer.id", data_->name);
    return data_->id;
}
host::Envelope Layer::areaOfInterest() const {
    data_->failures->check("Layer.areaOfInterest", data_->name);
    return data_->extent;
}
std::shared_ptr<host::FeatureLayer> Layer::asFeatureLayer() {
    // The rendered role also serves as the plain feature layer, so both getters agree on which
    // layers have it.
    return asRenderedFeatureLayer();
}
std::shared_ptr<host::RenderedFeatureLayer> Layer::asRenderedFeatureLayer() {
    if (data_->kind != LayerKind::Feature) {
        return nullptr;
    }
    return std::make_shared<FeatureRole>(data_);
}
std::shared_ptr<host::RasterLayer> Layer::asRasterLayer() {
    if (data_->kind != LayerKind::Raster) {
        return nullptr;
    }
    return std::make_shared<RasterRole>(data_);
}
std::shared_ptr<host::LayerFields> Layer::asLayerFields() {
    // Null either for a layer that is not a feature layer or after noFieldList(); in the second
    // case the feature class can still be read.
    if (data_->kind != LayerKind::Feature || !data_->hasFieldList) {
        return nullptr;
    }
    return std::make_shared<FieldsRole>(data_);
}
std::shared_ptr<host::SpatialDataset> Layer::asSpatialDataset() {
    // Features and rasters both have a dataset; only a group has none.
    if (data_->kind == LayerKind::Group) {
        return nullptr;
    }
    return std::make_shared<DatasetRole>(data_);
}

// --- Map and application ---------------------------------------------------------------

Map::Map(std::shared_ptr<host::SpatialReference> ref)
    : ref_(std::move(ref)), failures_(std::make_shared<Failures>()) {}

Layer& Map::addLayer(std::string name, int shapeType) {
    layers_.push_back(std::make_shared<Layer>(std::move(name), failures_));
    layers_.back()->data()->id = "fake-layer-" + std::to_string(++layersAdded_);
    return layers_.back()->featureLayer(shapeType);
}
void Map::removeLayer(int index) {
    layers_.erase(layers_.begin() + index);
}
void Map::moveIntoGroup(int index, Layer& group) {
    group.data()->members.push_back(layers_.at(static_cast<std::size_t>(index)));
    removeLayer(index);
}
Layer& Map::addRaster(std::string name, std::string path) {
    return addLayer(std::move(name)).rasterLayer(std::move(path));
}
Layer& Map::addGroup(std::string name) {
    return addLayer(std::move(name)).groupLayer();
}

int Map::layerCount() const {
    return static_cast<int>(layers_.size());
}

std::shared_ptr<host::Layer> Map::layer(int index) const {
    // Passes no layer name, even though a layer is being fetched, so a rule for this call should
    // leave its layer empty.
    failures_->check("Map.layer");
    if (index < 0 || index >= static_cast<int>(layers_.size())) {
        throw HostError("no layer at index " + std::to_string(index));
    }
    return layers_[index];
}

namespace {
// Whether the layer of that id is among the members of `layer`, at any depth of groups.
bool groupHolds(const Layer& layer, const std::string& layerId) {
    for (const auto& member : layer.data()->members) {
        if (member->data()->id == layerId || groupHolds(*member, layerId)) {
            return true;
        }
    }
    return false;
}
}  // namespace

bool Map::holdsInGroup(const std::string& layerId) const {
    failures_->check("Map.holdsInGroup");
    for (const auto& layer : layers_) {
        if (groupHolds(*layer, layerId)) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<host::SpatialReference> Map::spatialReference() const {
    failures_->check("Map.spatialReference");
    return ref_;
}

namespace {

// One object is both the document and its map role. asMapDocument() hands out itself, so it must
// be created through a shared_ptr, as application() does.
class MapDocument : public host::MapDocument,
                    public host::Document,
                    public std::enable_shared_from_this<MapDocument> {
public:
    explicit MapDocument(std::shared_ptr<host::Map> map) : map_(std::move(map)) {}
    std::shared_ptr<host::Map> focusMap() override { return map_; }
    std::shared_ptr<host::MapDocument> asMapDocument() override { return shared_from_this(); }

private:
    std::shared_ptr<host::Map> map_;
};

}  // namespace

std::shared_ptr<Application> application(std::shared_ptr<host::Map> map) {
    auto app = std::make_shared<Application>();
    app->doc = std::make_shared<MapDocument>(std::move(map));
    return app;
}
std::shared_ptr<Application> applicationWithoutDocument() {
    // Leaves doc as constructed, for code that must cope with an application that has no document
    // open.
    return std::make_shared<Application>();
}
std::shared_ptr<Application> applicationWithoutFocusMap() {
    // Here a document exists but its focusMap() returns null, the other state that callers have to
    // tell apart.
    return application(nullptr);
}

}  // namespace qv::fake
