#include "core/GeometryText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/NumberText.h"
#include "core/XmlText.h"

namespace qv {

namespace {

const host::SpatialReference& mapRef(const ArcGISVariables& vars) {
    if (!vars.MapSpatialRef) {
        throw host::HostError("the map's spatial reference is not set");
    }
    return *vars.MapSpatialRef;
}

const host::SpatialReference& layerRef(const ArcGISVariables& vars) {
    if (!vars.LayerSpatialRef) {
        throw host::HostError("the layer's spatial reference is not set");
    }
    return *vars.LayerSpatialRef;
}

// Same names, or either undefined: the layer is taken to be in the map's system.
bool projectionNeeded(const ArcGISVariables& vars) {
    const std::string mapName = mapRef(vars).name();
    const std::string layerName = layerRef(vars).name();
    return !(mapName == layerName || layerName == "Unknown" || mapName == "Unknown");
}

constexpr double FastLimit = 1e15;

}  // namespace

host::Point ProjectPointToMap(const ArcGISVariables& vars, host::Point point) {
    if (!projectionNeeded(vars)) {
        return point;
    }
    host::Point projected = point;
    layerRef(vars).project(mapRef(vars), std::span<host::Point>(&projected, 1));
    return projected;
}

double ViewerX(const ArcGISVariables& vars, double x) {
    return std::floor(x * vars.CoordScale - vars.CoordOffsetX);
}

double ViewerY(const ArcGISVariables& vars, double y) {
    return std::floor(y * vars.CoordScale - vars.CoordOffsetY);
}

namespace {

// Writes the text of a floored viewer coordinate at `to` (room for 24 characters) and returns
// the end. Whole numbers below 1E+15 are their digits; the rare larger value takes the general
// number text (exponent form), a value that is not finite fails.
char* writeViewerCoordinate(char* to, double floored) {
    if (std::fabs(floored) < FastLimit) {
        return std::to_chars(to, to + 24, static_cast<std::int64_t>(floored)).ptr;
    }
    const std::string text = InvariantText(floored);
    return std::copy(text.begin(), text.end(), to);
}

}  // namespace

void appendViewerCoordinate(std::string& out, double floored) {
    char buf[24];
    out.append(buf, writeViewerCoordinate(buf, floored));
}

bool CoordinateWriter::needsProjection() {
    if (projection_ < 0) {
        projection_ = projectionNeeded(vars_) ? 1 : 0;
    }
    return projection_ == 1;
}

host::Point CoordinateWriter::toMap(host::Point point) {
    if (needsProjection()) {
        layerRef(vars_).project(mapRef(vars_), std::span<host::Point>(&point, 1));
    }
    return point;
}

void CoordinateWriter::append(std::string& out, const host::Geometry& shape,
                              std::string_view kind) {
    const int dropped = kind == "polygon" ? 1 : 0;  // a ring's closing vertex
    const int parts = shape.partCount();
    for (int i = 0; i < parts; ++i) {
        vars_.CurrentPart = i;
        shape.readPart(i, vertices_);
        const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(vertices_.size()) - dropped;
        out += "<c>";
        if (count > 0) {
            const std::span<host::Point> written(vertices_.data(), static_cast<std::size_t>(count));
            if (needsProjection()) {
                layerRef(vars_).project(mapRef(vars_), written);
            }
            // Written straight into the line: at most 24 characters per coordinate.
            const std::size_t at = out.size();
            out.resize(at + static_cast<std::size_t>(count) * 50);
            char* cursor = out.data() + at;
            const double scale = vars_.CoordScale;
            const double offX = vars_.CoordOffsetX;
            const double offY = vars_.CoordOffsetY;
            for (std::size_t j = 0; j < written.size(); ++j) {
                if (j > 0) {
                    *cursor++ = ' ';
                }
                cursor = writeViewerCoordinate(cursor, std::floor(written[j].X * scale - offX));
                *cursor++ = ',';
                cursor = writeViewerCoordinate(cursor, std::floor(written[j].Y * scale - offY));
            }
            out.resize(static_cast<std::size_t>(cursor - out.data()));
        }
        out += "</c>";
    }
}

std::string MakeCoordinateElements(ArcGISVariables& vars, std::string_view kind) {
    if (!vars.CurrentGeometry) {
        throw host::HostError("no current geometry");
    }
    std::string out;
    CoordinateWriter writer(vars);
    writer.append(out, *vars.CurrentGeometry, kind);
    return out;
}

void appendUrlElement(std::string& out, const ArcGISVariables& vars, std::int16_t fieldIndex) {
    if (fieldIndex < 0) {
        throw ConversionError("the hyperlink field is not offered by the layer");
    }
    if (!vars.CurrentFeature) {
        throw host::HostError("no current feature");
    }
    const std::string text = RegionalText(vars.CurrentFeature->value(fieldIndex));
    if (text.empty()) {
        return;
    }
    out += "<URL>";
    appendEscapedXmlUrl(out, text);
    out += "</URL>";
}

std::string MakeUrlElement(const ArcGISVariables& vars, std::int16_t fieldIndex) {
    std::string out;
    appendUrlElement(out, vars, fieldIndex);
    return out;
}

}  // namespace qv
