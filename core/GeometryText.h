#pragma once

// The geometry helpers of the writers: projection into the map's spatial reference, viewer
// coordinates, the coordinate elements of a shape and the hyperlink element of a feature.
// They read the working references of the state and trap nothing: a failure reaches the
// calling writer's error path.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ArcGISVariables.h"

namespace qv {

// The point in the map's spatial reference: unchanged when either of MapSpatialRef and
// LayerSpatialRef is named "Unknown", or when they have equal names and the host takes them
// for the same system; else projected (the references are read on every call). Throws
// HostError when a spatial reference is missing or fails, ProjectionError when the point
// cannot be projected.
host::Point ProjectPointToMap(const ArcGISVariables& vars, host::Point point);

// Viewer coordinates: floor(X * CoordScale - CoordOffsetX), floor(Y * CoordScale - CoordOffsetY).
double ViewerX(const ArcGISVariables& vars, double x);
double ViewerY(const ArcGISVariables& vars, double y);
// Appends the invariant text of a floored viewer coordinate (integer fast path below 1E+15).
void appendViewerCoordinate(std::string& out, double floored);

// Writes the coordinate elements of shapes, one "<c>...</c>" per part. Keeps one vertex
// buffer for all the shapes of a layer, compares the two spatial references when it first
// has a vertex to write, and projects each part with one call over its written vertices,
// which gives what ProjectPointToMap gives point by point.
class CoordinateWriter {
public:
    explicit CoordinateWriter(ArcGISVariables& vars) : vars_(vars) {}
    // kind "polygon" leaves out the closing vertex of each ring; any other kind keeps all.
    // Sets CurrentPart to the part in hand. False when a vertex has no finite viewer
    // coordinate (NaN or infinity in the data) or cannot be projected (outside the map
    // system's domain): the shape cannot be written, and `out` then holds an unfinished
    // element.
    [[nodiscard]] bool append(std::string& out, const host::Geometry& shape, std::string_view kind);
    // ProjectPointToMap with the references read once for the writer's layer; nullopt when
    // the point cannot be projected.
    std::optional<host::Point> toMap(host::Point point);

private:
    bool needsProjection();
    // False when the host cannot project the points (ProjectionError).
    bool projectToMap(std::span<host::Point> points);
    ArcGISVariables& vars_;
    std::vector<host::Point> vertices_;
    int projection_ = -1;  // -1 not yet known, 0 no, 1 yes
};

// The coordinate elements of CurrentGeometry (sets CurrentPart); ConversionError when a
// coordinate is not finite or cannot be projected.
std::string MakeCoordinateElements(ArcGISVariables& vars, std::string_view kind);

// "<URL>" + EscapeXmlUrl(value) + "</URL>" for the value of CurrentFeature at the field
// index, empty when that value is empty or Null. Throws ConversionError for index -1.
std::string MakeUrlElement(const ArcGISVariables& vars, std::int16_t fieldIndex);
void appendUrlElement(std::string& out, const ArcGISVariables& vars, std::int16_t fieldIndex);

}  // namespace qv
