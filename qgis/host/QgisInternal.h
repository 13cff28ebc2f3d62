#pragma once

// The classes behind QgisApplication; only qgis/host and its tests include this.

#include <qgscoordinatereferencesystem.h>
#include <qgscoordinatetransform.h>
#include <qgscoordinatetransformcontext.h>
#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsgeometry.h>
#include <qgsproject.h>
#include <qgsrendercontext.h>
#include <qgsunittypes.h>

#include <QPointer>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/Host.h"

class QgsFeatureRenderer;
class QgsMapLayer;
class QgsRasterLayer;
class QgsSymbol;
class QgsVectorLayer;

namespace qv::host {

// The project the roles read; owns it when the application was given ownership. Every
// role object keeps the handle, so an owned project outlives them all.
struct QgisProjectHandle {
    QPointer<QgsProject> project;
    std::unique_ptr<QgsProject> owned;
    QgsProject& get() const;  // throws HostError when the project is gone
};
using ProjectRef = std::shared_ptr<QgisProjectHandle>;

std::string toUtf8(const QString& text);
Value toValue(const QVariant& value);
// A width or size in the system's unit, points, from a symbol's unit.
double toPoints(double value, QgsUnitTypes::RenderUnit unit);

class QgisSpatialReference : public SpatialReference {
public:
    QgisSpatialReference(QgsCoordinateReferenceSystem crs, QgsCoordinateTransformContext context);
    std::string name() const override { return name_; }
    // QGIS's own test of equal systems.
    bool isSameSystem(const SpatialReference& other) const override;
    void project(const SpatialReference& target, std::span<Point> points) const override;
    const QgsCoordinateReferenceSystem& crs() const { return crs_; }
    // The name of a reference as the original host gave it: the first quoted name of the
    // PROJCS or GEOGCS of its WKT1 ESRI form; for a system without a name (none, or
    // "unknown") its definition in lower case; "Unknown" for an invalid reference.
    static std::string hostName(const QgsCoordinateReferenceSystem& crs);

private:
    QgsCoordinateReferenceSystem crs_;
    QgsCoordinateTransformContext context_;
    std::string name_;
    std::uint64_t serial_;
    // The last transform made, for the target with this serial (a writer projects every
    // ring of a layer into the same map).
    mutable std::uint64_t cachedTarget_ = 0;
    mutable QgsCoordinateTransform cached_;
    mutable QVector<double> x_, y_, z_;
};

class QgisGeometry : public Geometry {
public:
    explicit QgisGeometry(const QgsGeometry& geometry);
    bool isEmpty() const override;
    int partCount() const override;
    void readPart(int part, std::vector<Point>& out) const override;
    int vertexCount(int part) const override;
    std::optional<Point> asPoint() const override;
    std::optional<Point> centroid() const override;
    std::optional<Point> partCentroid(int part) const override;

private:
    const QgsAbstractGeometry& partAt(int part) const;
    void collect(const QgsAbstractGeometry* geometry, bool top);

    QgsGeometry geometry_;  // linear: curves are segmentized as QGIS draws them
    std::vector<const QgsAbstractGeometry*> parts_;  // rings, paths or points, stored order
    bool isArea_ = false;
    bool isCollection_ = true;
};

// The host's field layout of a layer: position 0 the object id (the provider's primary key
// when it is one integer column, else "FID" from the feature id), position 1 "Shape", then
// the layer's other fields.
struct FieldLayout {
    QgsFields fields;
    int objectIdField = -1;  // index in fields, -1: the feature id
    std::vector<int> attributes;
    explicit FieldLayout(const QgsVectorLayer& layer);
    int count() const { return static_cast<int>(attributes.size()) + 2; }
    // The index in fields of the field at a position; -1 for the shape, for an object id
    // taken from the feature id, and for a position outside the layout.
    int fieldAt(int position) const;
    // The display name of every position. An attribute shows its alias, or its name when it
    // has none; an alias that another attribute also shows becomes "alias (name)", so that
    // every attribute can be told apart. Positions 0 and 1 yield: when an attribute shows
    // their name they take it with "_1" (or the next free number).
    std::vector<QString> displayNames() const;
};

class QgisFeature : public Feature {
public:
    QgisFeature(QgsFeature feature, std::shared_ptr<const FieldLayout> layout);
    std::shared_ptr<Geometry> shape() const override;
    Value value(int fieldIndex) const override;
    const QgsFeature& feature() const { return feature_; }

private:
    QgsFeature feature_;
    std::shared_ptr<const FieldLayout> layout_;
};

class QgisLayerBase : public Layer, public std::enable_shared_from_this<QgisLayerBase> {
public:
    QgisLayerBase(ProjectRef project, QgsMapLayer* layer);
    std::string name() const override;
    std::string id() const override;
    Envelope areaOfInterest() const override;
    std::shared_ptr<FeatureLayer> asFeatureLayer() override { return nullptr; }
    std::shared_ptr<RenderedFeatureLayer> asRenderedFeatureLayer() override { return nullptr; }
    std::shared_ptr<RasterLayer> asRasterLayer() override { return nullptr; }
    std::shared_ptr<LayerFields> asLayerFields() override { return nullptr; }
    std::shared_ptr<SpatialDataset> asSpatialDataset() override;

protected:
    QgsMapLayer& mapLayer() const;  // throws HostError when the layer was removed
    ProjectRef project_;
    QPointer<QgsMapLayer> layer_;
};

// A top-level entry that plays no other role: a group, or a layer of another kind.
class QgisOtherLayer : public Layer {
public:
    // `id` is the map layer's own for a single layer of another kind, empty for a group.
    QgisOtherLayer(ProjectRef project, std::string name, std::string id,
                   QList<QgsMapLayer*> members);
    std::string name() const override { return name_; }
    std::string id() const override { return id_; }
    Envelope areaOfInterest() const override;
    std::shared_ptr<FeatureLayer> asFeatureLayer() override { return nullptr; }
    std::shared_ptr<RenderedFeatureLayer> asRenderedFeatureLayer() override { return nullptr; }
    std::shared_ptr<RasterLayer> asRasterLayer() override { return nullptr; }
    std::shared_ptr<LayerFields> asLayerFields() override { return nullptr; }
    std::shared_ptr<SpatialDataset> asSpatialDataset() override { return nullptr; }

private:
    ProjectRef project_;
    std::string name_;
    std::string id_;
    QList<QPointer<QgsMapLayer>> members_;
};

class QgisVectorLayer : public QgisLayerBase, public RenderedFeatureLayer, public LayerFields {
public:
    QgisVectorLayer(ProjectRef project, QgsVectorLayer* layer);
    std::shared_ptr<FeatureLayer> asFeatureLayer() override;
    std::shared_ptr<RenderedFeatureLayer> asRenderedFeatureLayer() override;
    std::shared_ptr<LayerFields> asLayerFields() override;
    std::shared_ptr<FeatureClass> featureClass() override;
    std::shared_ptr<FeatureRenderer> renderer() override;
    int fieldCount() const override;
    FieldInfo field(int index) const override;

private:
    QgsVectorLayer& vectorLayer() const;
    std::shared_ptr<QgisVectorLayer> self();
};

class QgisRasterLayer : public QgisLayerBase, public RasterLayer {
public:
    QgisRasterLayer(ProjectRef project, QgsRasterLayer* layer);
    std::shared_ptr<RasterLayer> asRasterLayer() override;
    std::string dataFilePath() const override;
};

class QgisFeatureClass : public FeatureClass {
public:
    QgisFeatureClass(ProjectRef project, QgsVectorLayer* layer);
    std::optional<int> fieldCount() const override;
    int shapeType() const override;
    std::int32_t featureCount() const override;
    std::unique_ptr<FeatureCursor> search() const override;
    std::unique_ptr<FeatureCursor> searchValues(std::span<const int> fieldIndexes) const override;

private:
    QgsVectorLayer& vectorLayer() const;
    std::unique_ptr<FeatureCursor> searchWith(QgsVectorLayer& layer,
                                              std::shared_ptr<const FieldLayout> layout,
                                              const QgsFeatureRequest& request) const;
    ProjectRef project_;
    QPointer<QgsVectorLayer> layer_;
};

class QgisRenderer : public FeatureRenderer {
public:
    QgisRenderer(ProjectRef project, QgsVectorLayer& layer);
    ~QgisRenderer() override;
    QgisRenderer(const QgisRenderer&) = delete;
    QgisRenderer& operator=(const QgisRenderer&) = delete;
    std::shared_ptr<Symbol> symbolForFeature(const Feature& feature) override;

private:
    ProjectRef project_;
    std::unique_ptr<QgsFeatureRenderer> renderer_;
    QgsRenderContext context_;
};

// A copy of a symbol that a renderer gave, so that it stays as it was read.
std::shared_ptr<Symbol> makeSymbol(const QgsSymbol& symbol);

}  // namespace qv::host
