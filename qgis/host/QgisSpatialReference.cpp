#include <qgsexception.h>

#include <atomic>
#include <cmath>

#include "qgis/host/QgisInternal.h"

namespace qv::host {

namespace {
std::atomic<std::uint64_t> nextSerial{1};

// The first quoted name after the first PROJCS[ or GEOGCS[, whichever comes first.
std::string firstSystemName(const QString& wkt) {
    const int projected = wkt.indexOf(QLatin1String("PROJCS[\""));
    const int geographic = wkt.indexOf(QLatin1String("GEOGCS[\""));
    int start = -1;
    if (projected >= 0 && (geographic < 0 || projected < geographic)) {
        start = projected;
    } else {
        start = geographic;
    }
    if (start < 0) {
        return {};
    }
    start += 8;
    const int end = wkt.indexOf(QLatin1Char('"'), start);
    if (end < 0) {
        return {};
    }
    return toUtf8(wkt.mid(start, end - start));
}

// A name of the system's own for one that has no name: its definition, in lower case, so
// that equal systems share it and it never contains the "UTM" or "GCS" that the project file
// reads from a name.
std::string definitionName(const QgsCoordinateReferenceSystem& crs) {
    const QString proj = crs.toProj();
    return toUtf8(
        (proj.isEmpty() ? crs.toWkt(QgsCoordinateReferenceSystem::WKT2_2019_SIMPLIFIED) : proj)
            .toLower());
}

}  // namespace

std::string QgisSpatialReference::hostName(const QgsCoordinateReferenceSystem& crs) {
    if (!crs.isValid()) {
        return "Unknown";
    }
    // Registered or not (a .prj file's system often has no code), a system keeps its ESRI
    // name. Names do not tell systems apart: isSameSystem does.
    std::string name = firstSystemName(crs.toWkt(QgsCoordinateReferenceSystem::WKT1_ESRI));
    if (name.empty()) {
        // Not every system has an ESRI form; its GDAL form still names it.
        name = firstSystemName(crs.toWkt(QgsCoordinateReferenceSystem::WKT1_GDAL));
    }
    // A custom system has the ESRI name "unknown".
    if (name.empty() ||
        QString::fromStdString(name).compare(QLatin1String("unknown"), Qt::CaseInsensitive) == 0) {
        name = definitionName(crs);
    }
    return name.empty() ? "Unknown" : name;
}

QgisSpatialReference::QgisSpatialReference(QgsCoordinateReferenceSystem crs,
                                           QgsCoordinateTransformContext context)
    : crs_(std::move(crs)),
      context_(std::move(context)),
      name_(hostName(crs_)),
      serial_(nextSerial++) {}

bool QgisSpatialReference::isSameSystem(const SpatialReference& other) const {
    const auto* qgis = dynamic_cast<const QgisSpatialReference*>(&other);
    return qgis != nullptr && crs_ == qgis->crs_;
}

void QgisSpatialReference::project(const SpatialReference& target, std::span<Point> points) const {
    const auto* other = dynamic_cast<const QgisSpatialReference*>(&target);
    if (other == nullptr) {
        throw HostError("Cannot project into a spatial reference of another host");
    }
    if (!crs_.isValid() || !other->crs_.isValid()) {
        throw HostError("Cannot project between undefined spatial references");
    }
    if (points.empty()) {
        return;
    }
    if (cachedTarget_ != other->serial_) {
        cached_ = QgsCoordinateTransform(crs_, other->crs_, context_);
        cachedTarget_ = other->serial_;
    }
    const int n = static_cast<int>(points.size());
    x_.resize(n);
    y_.resize(n);
    z_.fill(0.0, n);
    // Raw pointers: QVector's operator[] checks for sharing on every call.
    double* const toX = x_.data();
    double* const toY = y_.data();
    for (std::size_t i = 0; i < points.size(); ++i) {
        toX[i] = points[i].X;
        toY[i] = points[i].Y;
    }
    try {
        cached_.transformInPlace(x_, y_, z_);
    } catch (const QgsCsException& e) {
        throw ProjectionError("Cannot project from " + name_ + " into " + other->name_ + ": " +
                              toUtf8(e.what()));
    }
    const double* const x = x_.constData();
    const double* const y = y_.constData();
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
            throw ProjectionError("Cannot project a point from " + name_ + " into " + other->name_);
        }
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = Point{x[i], y[i]};
    }
}

}  // namespace qv::host
