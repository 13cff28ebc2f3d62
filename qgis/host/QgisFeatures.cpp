#include <qgscurve.h>
#include <qgscurvepolygon.h>
#include <qgsgeometrycollection.h>
#include <qgslinestring.h>
#include <qgspoint.h>
#include <qgspolygon.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorlayer.h>
#include <qgswkbtypes.h>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QSet>
#include <QTime>
#include <limits>

#include "qgis/host/QgisInternal.h"

namespace qv::host {

// ---- values ----

namespace {

DateTime fromDate(const QDate& date) {
    DateTime out;
    out.year = date.year();
    out.month = date.month();
    out.day = date.day();
    // The flag tells readers that the time fields carry no data. toValue has to set it again when
    // it joins a date with a time.
    out.hasTime = false;
    return out;
}

DateTime fromTime(const QTime& time) {
    DateTime out;
    out.hour = time.hour();
    out.minute = time.minute();
    // Whole seconds only: 12:30:15.900 keeps 15.
    out.second = time.second();
    out.hasDate = false;
    return out;
}

bool isContainer(const QVariant& value) {
    return value.type() == QVariant::List || value.type() == QVariant::StringList ||
           value.type() == QVariant::Map;
}

QString jsonText(const QVariant& value) {
    return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
}

// A list (a GeoJSON array) as its items joined by ",", as text lists always were; a map (a
// JSON object), or a list inside a list, as its JSON text.
QString containerText(const QVariant& value) {
    if (value.type() == QVariant::Map) {
        return jsonText(value);
    }
    QStringList items;
    // Only nested containers become JSON, so the items 1, [2, 3] and a give "1,[2,3],a".
    for (const QVariant& item : value.toList()) {
        items.append(isContainer(item) ? jsonText(item) : item.toString());
    }
    return items.join(QLatin1Char(','));
}

}  // namespace

Value toValue(const QVariant& value) {
    // A database NULL can arrive as a null variant that still has a type. Without this test before
    // the switch, a null integer would turn into 0.
    if (!value.isValid() || value.isNull()) {
        return std::monostate{};
    }
    switch (value.type()) {
        case QVariant::Bool:
            return value.toBool();
        case QVariant::Int:
        case QVariant::UInt:
        case QVariant::LongLong:
            return static_cast<std::int64_t>(value.toLongLong());
        case QVariant::ULongLong: {
            const qulonglong v = value.toULongLong();
            // A number above 9223372036854775807 does not fit the signed type and would come out
            // negative. A double keeps its size, at the cost of the last digits.
            if (v > static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max())) {
                return static_cast<double>(v);
            }
            return static_cast<std::int64_t>(v);
        }
        case QVariant::Double:
            return value.toDouble();
        case QVariant::Date:
            return fromDate(value.toDate());
        case QVariant::Time:
            return fromTime(value.toTime());
        case QVariant::DateTime: {
            const QDateTime dateTime = value.toDateTime();
            DateTime out = fromDate(dateTime.date());
            const DateTime time = fromTime(dateTime.time());
            out.hour = time.hour;
            out.minute = time.minute;
            out.second = time.second;
            // fromDate cleared this flag, and without setting it again the time just copied would
            // count as absent.
            out.hasTime = true;
            return out;
        }
        case QVariant::StringList:
        case QVariant::List:
        case QVariant::Map:
            return toUtf8(containerText(value));
        default:
            return toUtf8(value.toString());
    }
}

// ---- geometry ----

QgisGeometry::QgisGeometry(const QgsGeometry& geometry) : geometry_(geometry) {
    const QgsAbstractGeometry* raw = geometry_.constGet();
    // Arcs are replaced by straight segments before the parts are collected, so that a part can be
    // described by its vertices alone. The raw pointer must be fetched again, because the
    // assignment replaces the geometry it pointed into.
    if (raw != nullptr && QgsWkbTypes::isCurvedType(raw->wkbType())) {
        geometry_ = QgsGeometry(raw->segmentize());
        raw = geometry_.constGet();
    }
    isArea_ = geometry_.type() == QgsWkbTypes::PolygonGeometry;
    if (raw != nullptr) {
        // Only a single point is no collection; lines and polygons count as one even with a single
        // part. flatType drops Z and M, so a point with a height is treated the same.
        isCollection_ = QgsWkbTypes::flatType(raw->wkbType()) != QgsWkbTypes::Point;
        // The parts are plain pointers into geometry_, so geometry_ must not be changed after this
        // call.
        collect(raw, true);
    }
}

// Flattens nested geometries into one list of parts, each polygon's outer ring coming before its
// holes. A multipolygon of two polygons, one of them with a hole, gives three parts. A lone point
// at the top level adds none; it is read with asPoint.
void QgisGeometry::collect(const QgsAbstractGeometry* geometry, bool top) {
    if (const auto* collection = qgsgeometry_cast<const QgsGeometryCollection*>(geometry)) {
        for (int i = 0; i < collection->numGeometries(); ++i) {
            collect(collection->geometryN(i), false);
        }
    } else if (const auto* polygon = qgsgeometry_cast<const QgsCurvePolygon*>(geometry)) {
        // An empty polygon has no outer ring, and a null part would break every later access.
        if (polygon->exteriorRing() != nullptr) {
            parts_.push_back(polygon->exteriorRing());
        }
        for (int i = 0; i < polygon->numInteriorRings(); ++i) {
            parts_.push_back(polygon->interiorRing(i));
        }
    } else if (qgsgeometry_cast<const QgsCurve*>(geometry) != nullptr) {
        parts_.push_back(geometry);
    } else if (!top && qgsgeometry_cast<const QgsPoint*>(geometry) != nullptr) {
        parts_.push_back(geometry);  // a multipoint's points are its parts
    }
}

bool QgisGeometry::isEmpty() const {
    return geometry_.isEmpty();
}

int QgisGeometry::partCount() const {
    if (!isCollection_) {
        throw HostError("A point has no parts");
    }
    return static_cast<int>(parts_.size());
}

// The other part methods come through here, so this one check guards their access to the list.
const QgsAbstractGeometry& QgisGeometry::partAt(int part) const {
    if (!isCollection_ || part < 0 || part >= static_cast<int>(parts_.size())) {
        throw HostError("Part " + std::to_string(part) + " out of range");
    }
    return *parts_[static_cast<std::size_t>(part)];
}

// Replaces the contents of out. A caller that passes the same vector for part after part reuses
// its memory.
void QgisGeometry::readPart(int part, std::vector<Point>& out) const {
    const QgsAbstractGeometry& geometry = partAt(part);
    // Reads the coordinate arrays of a line string directly, which avoids building a point object
    // for each vertex. Heights and measures are dropped.
    if (const auto* line = qgsgeometry_cast<const QgsLineString*>(&geometry)) {
        const int n = line->numPoints();
        const double* x = line->xData();
        const double* y = line->yData();
        out.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            out[static_cast<std::size_t>(i)] = Point{x[i], y[i]};
        }
        return;
    }
    if (const auto* point = qgsgeometry_cast<const QgsPoint*>(&geometry)) {
        out.assign(1, Point{point->x(), point->y()});
        return;
    }
    QgsPointSequence points;
    // The cast holds because collect stores only curves and points, and points were handled above.
    static_cast<const QgsCurve&>(geometry).points(points);
    out.resize(static_cast<std::size_t>(points.size()));
    for (int i = 0; i < points.size(); ++i) {
        out[static_cast<std::size_t>(i)] = Point{points[i].x(), points[i].y()};
    }
}

int QgisGeometry::vertexCount(int part) const {
    // A closed ring repeats its first vertex at the end, and that one is counted too: a square has
    // 5. The number matches what readPart delivers.
    return partAt(part).nCoordinates();
}

std::optional<Point> QgisGeometry::asPoint() const {
    const QgsAbstractGeometry* raw = geometry_.constGet();
    const auto* point = qgsgeometry_cast<const QgsPoint*>(raw);
    // Lines, areas and multipoints fail the cast and, like an empty point, give no value.
    if (point == nullptr || point->isEmpty()) {
        return std::nullopt;
    }
    return Point{point->x(), point->y()};
}

namespace {
std::optional<Point> centroidOf(const QgsGeometry& geometry) {
    const QgsGeometry centre = geometry.centroid();  // GEOS
    if (centre.isNull() || centre.isEmpty()) {
        return std::nullopt;
    }
    const QgsPointXY p = centre.asPoint();
    return Point{p.x(), p.y()};
}
}  // namespace

std::optional<Point> QgisGeometry::centroid() const {
    if (!isArea_) {
        throw HostError("The shape is no area");
    }
    // The centroid of the whole area takes holes into account, whereas partCentroid treats a ring
    // as solid. In a concave shape it can lie outside the area.
    return centroidOf(geometry_);
}

std::optional<Point> QgisGeometry::partCentroid(int part) const {
    if (!isArea_) {
        throw HostError("The shape is no area");
    }
    // In an area the parts are rings, so the cast to a curve holds.
    const auto& ring = static_cast<const QgsCurve&>(partAt(part));
    auto polygon = std::make_unique<QgsPolygon>();
    // The new polygon takes ownership of its ring. It therefore needs a clone, as the original
    // belongs to geometry_.
    polygon->setExteriorRing(ring.clone());
    return centroidOf(QgsGeometry(std::move(polygon)));
}

// ---- fields and features ----

namespace {
bool isIntegerType(QVariant::Type type) {
    return type == QVariant::Int || type == QVariant::UInt || type == QVariant::LongLong ||
           type == QVariant::ULongLong;
}
}  // namespace

FieldLayout::FieldLayout(const QgsVectorLayer& layer) : fields(layer.fields()) {
    if (const QgsVectorDataProvider* provider = layer.dataProvider()) {
        const QgsAttributeList keys = provider->pkAttributeIndexes();
        if (keys.size() == 1) {
            // The provider's index; the layer puts provider fields first, in the same order.
            // Only an integer key is an object id: a text key (a country code) is an attribute
            // that the pages offer like any other.
            const int index = keys.front();
            if (index >= 0 && index < fields.count() &&
                fields.fieldOrigin(index) == QgsFields::OriginProvider &&
                isIntegerType(fields.at(index).type())) {
                objectIdField = index;
            }
        }
    }
    for (int i = 0; i < fields.count(); ++i) {
        if (i != objectIdField) {
            attributes.push_back(i);
        }
    }
}

// Turns a position into the layer's field index. It gives -1 for the shape and for positions out
// of range, and a negative value at position 0 when there is no key field, so callers must test
// the sign.
int FieldLayout::fieldAt(int position) const {
    if (position == 0) {
        return objectIdField;
    }
    if (position < 2 || position >= count()) {
        return -1;
    }
    return attributes[static_cast<std::size_t>(position - 2)];
}

// Makes names that are unique across all positions, although several fields may share an alias. If
// fields a and b both have the alias Name, they become "Name (a)" and "Name (b)"; a third field
// really called Name keeps it.
std::vector<QString> FieldLayout::displayNames() const {
    const std::size_t n = attributes.size();
    std::vector<QString> names(n + 2);
    QHash<QString, int> shownBy;
    for (std::size_t i = 0; i < n; ++i) {
        names[i + 2] = fields.at(attributes[i]).displayName();
        ++shownBy[names[i + 2]];
    }
    // A name shown once stays, and so does a field's own name: names are unique in a layer.
    QSet<QString> taken;
    std::vector<std::size_t> colliding;
    for (std::size_t i = 0; i < n; ++i) {
        const QgsField& field = fields.at(attributes[i]);
        // Whatever fails this test is shown by its alias, so the alias used further down is not
        // empty.
        if (shownBy.value(names[i + 2]) == 1 || names[i + 2] == field.name()) {
            taken.insert(names[i + 2]);
        } else {
            colliding.push_back(i);
        }
    }
    // Tries the wanted name, then numbered forms until one is free, and reserves the result. A
    // second "Name (a)" would become "Name (a) 2".
    const auto takeFree = [&taken](const QString& wanted, const QString& separator, int first) {
        QString name = wanted;
        for (int k = first; taken.contains(name); ++k) {
            name = wanted + separator + QString::number(k);
        }
        taken.insert(name);
        return name;
    };
    // Runs only after the loop above has reserved every name that stays, so a made-up name cannot
    // take one of those.
    for (const std::size_t i : colliding) {
        const QgsField& field = fields.at(attributes[i]);
        names[i + 2] =
            takeFree(field.alias() + QStringLiteral(" (") + field.name() + QLatin1Char(')'),
                     QStringLiteral(" "), 2);
    }
    // The id and the shape are named last and give way to attributes: if a field is already called
    // Shape, the shape column becomes "Shape_1".
    names[0] = takeFree(
        objectIdField >= 0 ? fields.at(objectIdField).displayName() : QStringLiteral("FID"),
        QStringLiteral("_"), 1);
    names[1] = takeFree(QStringLiteral("Shape"), QStringLiteral("_"), 1);
    return names;
}

QgisFeature::QgisFeature(QgsFeature feature, std::shared_ptr<const FieldLayout> layout)
    : feature_(std::move(feature)), layout_(std::move(layout)) {}

std::shared_ptr<Geometry> QgisFeature::shape() const {
    if (!feature_.hasGeometry()) {
        return nullptr;
    }
    return std::make_shared<QgisGeometry>(feature_.geometry());
}

Value QgisFeature::value(int fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= layout_->count()) {
        throw HostError("Field index " + std::to_string(fieldIndex) + " out of range");
    }
    const int field = layout_->fieldAt(fieldIndex);
    if (field >= 0) {
        return toValue(feature_.attribute(field));
    }
    if (fieldIndex == 0) {
        // Without a single key column, the id that QGIS gave the feature is used.
        return static_cast<std::int64_t>(feature_.id());
    }
    return std::monostate{};  // the shape has no value as text
}

namespace {

// Keeps the project handle, so a loaded project is not deleted while its features are still being
// read. Each feature owns its data and shares the layout, so it stays usable after the cursor
// moves on or is destroyed.
class QgisCursor : public FeatureCursor {
public:
    QgisCursor(ProjectRef project, QgsFeatureIterator iterator,
               std::shared_ptr<const FieldLayout> layout)
        : project_(std::move(project)),
          iterator_(std::move(iterator)),
          layout_(std::move(layout)) {}

    std::shared_ptr<Feature> next() override {
        QgsFeature feature;
        if (!iterator_.nextFeature(feature)) {
            return nullptr;
        }
        return std::make_shared<QgisFeature>(std::move(feature), layout_);
    }

private:
    ProjectRef project_;
    QgsFeatureIterator iterator_;
    std::shared_ptr<const FieldLayout> layout_;
};

// A layer in an edit session hands out its edit buffer's added features before it opens the
// provider's iterator, so until then its search is never valid (QGIS 3.22), although it
// delivers every feature. Whether the provider itself can be searched tells a real failure.
bool providerCanSearch(QgsVectorLayer& layer) {
    QgsVectorDataProvider* provider = layer.dataProvider();
    if (provider == nullptr) {
        return false;
    }
    QgsFeatureRequest probe;
    probe.setFlags(QgsFeatureRequest::NoGeometry);
    probe.setNoAttributes();
    probe.setLimit(1);
    return provider->getFeatures(probe).isValid();
}

}  // namespace

QgisFeatureClass::QgisFeatureClass(ProjectRef project, QgsVectorLayer* layer)
    : project_(std::move(project)), layer_(layer) {}

QgsVectorLayer& QgisFeatureClass::vectorLayer() const {
    if (layer_.isNull()) {
        throw HostError("The layer was removed from the project");
    }
    return *layer_;
}

std::optional<int> QgisFeatureClass::fieldCount() const {
    return FieldLayout(vectorLayer()).count();
}

// Single and multiple forms are told apart only for points; a multipolygon has the same code as a
// polygon.
int QgisFeatureClass::shapeType() const {
    const QgsWkbTypes::Type type = vectorLayer().wkbType();
    switch (QgsWkbTypes::geometryType(type)) {
        case QgsWkbTypes::PointGeometry:
            return QgsWkbTypes::isMultiType(type) ? ShapeMultipoint : ShapePoint;
        case QgsWkbTypes::LineGeometry:
            return ShapePolyline;
        case QgsWkbTypes::PolygonGeometry:
            return ShapePolygon;
        default:
            return 0;  // no geometry, or a type of no single kind
    }
}

std::int32_t QgisFeatureClass::featureCount() const {
    QgsVectorLayer& layer = vectorLayer();
    // The layer's count adds the pending changes of its edit buffer to the provider's, even
    // to the provider's -1 for "unknown"; so the provider's own answer tells whether to count.
    long long count = layer.dataProvider() != nullptr && layer.dataProvider()->featureCount() >= 0
                          ? layer.featureCount()
                          : -1;
    if (count < 0) {
        // The provider does not know its count; count as a search would go.
        count = 0;
        QgsFeatureRequest request;
        request.setFlags(QgsFeatureRequest::NoGeometry);
        request.setNoAttributes();
        QgsFeatureIterator it = layer.getFeatures(request);
        QgsFeature feature;
        while (it.nextFeature(feature)) {
            ++count;
        }
    }
    return static_cast<std::int32_t>(
        std::min<long long>(count, std::numeric_limits<std::int32_t>::max()));
}

std::unique_ptr<FeatureCursor> QgisFeatureClass::search() const {
    QgsVectorLayer& layer = vectorLayer();
    return searchWith(layer, std::make_shared<const FieldLayout>(layer), QgsFeatureRequest());
}

std::unique_ptr<FeatureCursor> QgisFeatureClass::searchValues(
    std::span<const int> fieldIndexes) const {
    QgsVectorLayer& layer = vectorLayer();
    auto layout = std::make_shared<const FieldLayout>(layer);
    QgsAttributeList wanted;
    for (const int position : fieldIndexes) {
        const int field = layout->fieldAt(position);
        // The id at position 0 may have no column and the shape has none, so they are not
        // requested; the feature id comes with each feature anyway.
        if (field >= 0) {
            wanted.append(field);
        }
    }
    QgsFeatureRequest request;
    // Geometry and unlisted attributes are not requested, so ask these features only for the
    // listed positions. Use search() when shapes are needed.
    request.setFlags(QgsFeatureRequest::NoGeometry);
    request.setSubsetOfAttributes(wanted);
    return searchWith(layer, std::move(layout), request);
}

std::unique_ptr<FeatureCursor> QgisFeatureClass::searchWith(
    QgsVectorLayer& layer, std::shared_ptr<const FieldLayout> layout,
    const QgsFeatureRequest& request) const {
    QgsVectorDataProvider* provider = layer.dataProvider();
    const int errorsBefore = provider != nullptr ? provider->errors().size() : 0;
    QgsFeatureIterator iterator = layer.getFeatures(request);
    if (!iterator.isValid() && !(layer.editBuffer() != nullptr && providerCanSearch(layer))) {
        std::string message = "Cannot read the features of layer \"" + toUtf8(layer.name()) + "\"";
        // The provider's own words, when this search gave it any.
        if (provider != nullptr && provider->errors().size() > errorsBefore) {
            message += ": " + toUtf8(provider->errors().constLast());
        }
        throw SearchError(message);
    }
    return std::make_unique<QgisCursor>(project_, std::move(iterator), std::move(layout));
}

}  // namespace qv::host
