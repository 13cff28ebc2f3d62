#include <qgslayertree.h>
#include <qgslayertreegroup.h>
#include <qgslayertreelayer.h>
#include <qgsmaplayer.h>
#include <qgsproviderregistry.h>
#include <qgsrasterlayer.h>
#include <qgsvectorlayer.h>

#include <QFileInfo>
#include <cmath>

#include "qgis/host/QgisHost.h"
#include "qgis/host/QgisInternal.h"

namespace qv::host {

// Throws instead of returning null, so callers can use the reference at once. Fetch it anew for
// each operation rather than storing it, because the project can be closed in between.
QgsProject& QgisProjectHandle::get() const {
    if (project.isNull()) {
        throw HostError("The QGIS project is no longer open");
    }
    return *project;
}

std::string toUtf8(const QString& text) {
    // Copying by size rather than up to a terminator keeps any NUL characters inside the text.
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

namespace {

Envelope toEnvelope(const QgsRectangle& rect) {
    // A layer without features has a null or inverted extent; give the empty envelope so
    // that every width and height is 0 rather than a huge negative number.
    if (rect.isNull() || rect.isEmpty() || rect.xMinimum() > rect.xMaximum() ||
        rect.yMinimum() > rect.yMaximum()) {
        return Envelope{};
    }
    return Envelope{rect.xMinimum(), rect.yMinimum(), rect.xMaximum(), rect.yMaximum()};
}

// A layer's extent in the project's spatial reference.
QgsRectangle extentInProject(const QgsProject& project, const QgsMapLayer& layer) {
    QgsRectangle extent = layer.extent();
    const QgsCoordinateReferenceSystem source = layer.crs();
    const QgsCoordinateReferenceSystem target = project.crs();
    if (extent.isNull() || extent.isEmpty() || !source.isValid() || !target.isValid() ||
        source == target) {
        return extent;
    }
    auto failure = [&layer](const std::string& why) {
        return ProjectionError("Cannot project the extent of layer " + toUtf8(layer.name()) + why);
    };
    QgsRectangle projected;
    try {
        QgsCoordinateTransform transform(source, target, project.transformContext());
        projected = transform.transformBoundingBox(extent);
    } catch (const QgsCsException& e) {
        throw failure(": " + toUtf8(e.what()));
    }
    // Corners beyond the target's domain may come back as infinities instead of an exception.
    if (!std::isfinite(projected.xMinimum()) || !std::isfinite(projected.yMinimum()) ||
        !std::isfinite(projected.xMaximum()) || !std::isfinite(projected.yMaximum())) {
        throw failure("");
    }
    return projected;
}

// Holds copies of the reference and the transform context, not the layer, so it still answers
// after the layer has been removed.
class QgisDatasetOf : public SpatialDataset {
public:
    QgisDatasetOf(QgsCoordinateReferenceSystem crs, QgsCoordinateTransformContext context)
        : crs_(std::move(crs)), context_(std::move(context)) {}
    std::shared_ptr<SpatialReference> spatialReference() const override {
        return std::make_shared<QgisSpatialReference>(crs_, context_);
    }

private:
    QgsCoordinateReferenceSystem crs_;
    QgsCoordinateTransformContext context_;
};

// Picks the wrapper by the real type of the layer behind the node. Layers that are neither vector
// nor raster, and groups, become a QgisOtherLayer, which carries a name, an id and the members
// that make up its extent.
std::shared_ptr<Layer> wrapNode(const ProjectRef& project, QgsLayerTreeNode* node) {
    if (QgsLayerTree::isLayer(node)) {
        auto* treeLayer = QgsLayerTree::toLayer(node);
        QgsMapLayer* layer = treeLayer->layer();
        // qobject_cast gives null for a null pointer, so a tree entry whose layer could not be
        // resolved passes both casts and ends as an other layer with no members. Its name and id
        // then come from the tree, which still knows them.
        if (auto* vector = qobject_cast<QgsVectorLayer*>(layer)) {
            return std::make_shared<QgisVectorLayer>(project, vector);
        }
        if (auto* raster = qobject_cast<QgsRasterLayer*>(layer)) {
            return std::make_shared<QgisRasterLayer>(project, raster);
        }
        QList<QgsMapLayer*> members;
        if (layer != nullptr) {
            members.append(layer);
        }
        return std::make_shared<QgisOtherLayer>(project, toUtf8(treeLayer->name()),
                                                toUtf8(treeLayer->layerId()), members);
    }
    if (QgsLayerTree::isGroup(node)) {
        auto* group = QgsLayerTree::toGroup(node);
        QList<QgsMapLayer*> members;
        // findLayers also descends into nested groups, so the members cover the whole branch.
        // Entries without a resolved layer are skipped.
        for (QgsLayerTreeLayer* member : group->findLayers()) {
            if (member->layer() != nullptr) {
                members.append(member->layer());
            }
        }
        return std::make_shared<QgisOtherLayer>(project, toUtf8(group->name()), std::string(),
                                                members);
    }
    throw HostError("Unknown entry in the layer tree");
}

class QgisMap : public Map {
public:
    explicit QgisMap(ProjectRef project) : project_(std::move(project)) {}

    int layerCount() const override {
        return static_cast<int>(project_->get().layerTreeRoot()->children().size());
    }

    std::shared_ptr<Layer> layer(int index) const override {
        const QList<QgsLayerTreeNode*> children = project_->get().layerTreeRoot()->children();
        // QList::at does not accept an index outside the list, so the range is checked first. With
        // three entries the valid indexes are 0 to 2.
        if (index < 0 || index >= children.size()) {
            throw HostError("Layer index " + std::to_string(index) + " out of range");
        }
        return wrapNode(project_, children.at(index));
    }

    bool holdsInGroup(const std::string& layerId) const override {
        const QgsLayerTree* root = project_->get().layerTreeRoot();
        QgsLayerTreeLayer* found = root->findLayer(QString::fromStdString(layerId));
        return found != nullptr && found->parent() != root;
    }

    std::shared_ptr<SpatialReference> spatialReference() const override {
        QgsProject& project = project_->get();
        return std::make_shared<QgisSpatialReference>(project.crs(), project.transformContext());
    }

private:
    ProjectRef project_;
};

// One object plays both the document and the map document role. shared_from_this requires that a
// shared_ptr already owns it, which is how QgisApplication::document creates it.
class QgisDocument : public Document,
                     public MapDocument,
                     public std::enable_shared_from_this<QgisDocument> {
public:
    explicit QgisDocument(ProjectRef project) : project_(std::move(project)) {}
    std::shared_ptr<MapDocument> asMapDocument() override { return shared_from_this(); }
    // A QGIS project has exactly one map, and it always has the focus.
    std::shared_ptr<Map> focusMap() override {
        // Called only for its check: a closed project is reported here and not later, at the first
        // use of the map.
        project_->get();
        return std::make_shared<QgisMap>(project_);
    }

private:
    ProjectRef project_;
};

}  // namespace

// ---- layers ----

QgisLayerBase::QgisLayerBase(ProjectRef project, QgsMapLayer* layer)
    : project_(std::move(project)), layer_(layer) {}

QgsMapLayer& QgisLayerBase::mapLayer() const {
    // The guarded pointer turns null when QGIS deletes the layer, so this test has to be made on
    // each access.
    if (layer_.isNull()) {
        throw HostError("The layer was removed from the project");
    }
    return *layer_;
}

std::string QgisLayerBase::name() const {
    return toUtf8(mapLayer().name());
}

std::string QgisLayerBase::id() const {
    return toUtf8(mapLayer().id());
}

Envelope QgisLayerBase::areaOfInterest() const {
    return toEnvelope(extentInProject(project_->get(), mapLayer()));
}

// This is the layer's own spatial reference; areaOfInterest answers in the project's.
std::shared_ptr<SpatialDataset> QgisLayerBase::asSpatialDataset() {
    return std::make_shared<QgisDatasetOf>(mapLayer().crs(), project_->get().transformContext());
}

QgisOtherLayer::QgisOtherLayer(ProjectRef project, std::string name, std::string id,
                               QList<QgsMapLayer*> members)
    : project_(std::move(project)), name_(std::move(name)), id_(std::move(id)) {
    // Each member is stored as a guarded pointer, so one that is deleted later reads as null and
    // is passed over.
    for (QgsMapLayer* member : members) {
        members_.append(QPointer<QgsMapLayer>(member));
    }
}

// Joins the members' extents after projecting each one, since they may use different references.
// Extents (0, 0, 10, 10) and (5, 5, 20, 15) give (0, 0, 20, 15). With no usable member the result
// is the empty envelope.
Envelope QgisOtherLayer::areaOfInterest() const {
    QgsRectangle all;
    all.setMinimal();
    bool any = false;
    for (const QPointer<QgsMapLayer>& member : members_) {
        if (member.isNull()) {
            continue;
        }
        const QgsRectangle extent = extentInProject(project_->get(), *member);
        if (extent.isNull() || extent.isEmpty()) {
            continue;
        }
        if (any) {
            all.combineExtentWith(extent);
        } else {
            // The first extent replaces the start value instead of being joined to it, so the
            // inverted start rectangle never enters the result.
            all = extent;
            any = true;
        }
    }
    return any ? toEnvelope(all) : Envelope{};
}

QgisVectorLayer::QgisVectorLayer(ProjectRef project, QgsVectorLayer* layer)
    : QgisLayerBase(std::move(project), layer) {}

QgsVectorLayer& QgisVectorLayer::vectorLayer() const {
    // The cast holds because the constructor accepts nothing but a QgsVectorLayer.
    return static_cast<QgsVectorLayer&>(mapLayer());
}

std::shared_ptr<QgisVectorLayer> QgisVectorLayer::self() {
    // The roles handed out share ownership with this object, so it lives as long as any of them is
    // held. The object must itself be owned by a shared_ptr.
    return std::static_pointer_cast<QgisVectorLayer>(shared_from_this());
}

std::shared_ptr<FeatureLayer> QgisVectorLayer::asFeatureLayer() {
    return self();
}

std::shared_ptr<RenderedFeatureLayer> QgisVectorLayer::asRenderedFeatureLayer() {
    return self();
}

std::shared_ptr<LayerFields> QgisVectorLayer::asLayerFields() {
    // An invalid layer (its data source is unavailable) has no field list to offer.
    return vectorLayer().isValid() ? self() : nullptr;
}

std::shared_ptr<FeatureClass> QgisVectorLayer::featureClass() {
    QgsVectorLayer& layer = vectorLayer();
    if (!layer.isValid() || layer.dataProvider() == nullptr) {
        return nullptr;
    }
    return std::make_shared<QgisFeatureClass>(project_, &layer);
}

std::shared_ptr<FeatureRenderer> QgisVectorLayer::renderer() {
    QgsVectorLayer& layer = vectorLayer();
    if (layer.renderer() == nullptr) {
        return nullptr;
    }
    return std::make_shared<QgisRenderer>(project_, layer);
}

int QgisVectorLayer::fieldCount() const {
    // The layout is built again on each call, so the count follows changes to the layer's fields.
    return FieldLayout(vectorLayer()).count();
}

FieldInfo QgisVectorLayer::field(int index) const {
    const FieldLayout layout(vectorLayer());
    if (index < 0 || index >= layout.count()) {
        throw HostError("Field index " + std::to_string(index) + " out of range");
    }
    const std::string name = toUtf8(layout.displayNames()[static_cast<std::size_t>(index)]);
    const int field = layout.fieldAt(index);
    if (field < 0) {
        // A negative field means the position has no column behind it. At position 0 that is the
        // feature id, which is a number; at position 1 it is the shape, which is not.
        return FieldInfo{name, index == 0};  // the feature id, or the shape
    }
    return FieldInfo{name, layout.fields.at(field).isNumeric()};
}

QgisRasterLayer::QgisRasterLayer(ProjectRef project, QgsRasterLayer* layer)
    : QgisLayerBase(std::move(project), layer) {}

namespace {
// Providers may pack more than a path into the source, such as a sublayer name, so the provider
// itself takes it apart. When it reports no path, the whole source is used.
QString sourcePath(const QgsMapLayer& layer) {
    const QVariantMap parts =
        QgsProviderRegistry::instance()->decodeUri(layer.providerType(), layer.source());
    const QString path = parts.value(QStringLiteral("path")).toString();
    return path.isEmpty() ? layer.source() : path;
}
}  // namespace

// A raster is a local image only when it has a data file to name: tile and map services
// (XYZ, WMS) and rasters whose file is gone play no role of a raster layer.
std::shared_ptr<RasterLayer> QgisRasterLayer::asRasterLayer() {
    const QgsMapLayer& layer = mapLayer();
    if (!layer.isValid()) {
        return nullptr;
    }
    const QFileInfo file(sourcePath(layer));
    if (!file.isFile() || !file.isReadable()) {
        return nullptr;
    }
    return std::static_pointer_cast<QgisRasterLayer>(shared_from_this());
}

// Does not test whether the file exists; asRasterLayer does that when the role is requested.
std::string QgisRasterLayer::dataFilePath() const {
    return toUtf8(sourcePath(mapLayer()));
}

// ---- application ----

QgisApplication::QgisApplication(QgsProject* project)
    : handle_(std::make_shared<QgisProjectHandle>()) {
    // The owned member stays unset, because a project passed as a raw pointer belongs to someone
    // else and must survive this handle.
    handle_->project = project;
}

QgisApplication::QgisApplication(std::unique_ptr<QgsProject> project)
    : handle_(std::make_shared<QgisProjectHandle>()) {
    // The raw pointer has to be taken before the move on the next line, which leaves the parameter
    // null. The handle then owns the project, and as documents, maps and layers share the handle,
    // the project can outlive this application object.
    handle_->project = project.get();
    handle_->owned = std::move(project);
}

QgisApplication::~QgisApplication() = default;

std::shared_ptr<QgisApplication> QgisApplication::live() {
    return std::make_shared<QgisApplication>(QgsProject::instance());
}

std::shared_ptr<QgisApplication> QgisApplication::load(const std::string& path) {
    // Reads into a separate project, so the one open in QGIS is untouched. If reading fails, the
    // exception path deletes the partly read project.
    auto project = std::make_unique<QgsProject>();
    if (!project->read(QString::fromStdString(path))) {
        throw HostError("Cannot read the QGIS project " + path + ": " + toUtf8(project->error()));
    }
    return std::make_shared<QgisApplication>(std::move(project));
}

std::shared_ptr<Document> QgisApplication::document() {
    // Called for its check only, so that no document is made for a closed project.
    handle_->get();
    return std::make_shared<QgisDocument>(handle_);
}

QgsProject* QgisApplication::project() const {
    // Unlike the handle's get(), this gives nullptr when the project is gone, so the caller has to
    // test it.
    return handle_->project.data();
}

}  // namespace qv::host
