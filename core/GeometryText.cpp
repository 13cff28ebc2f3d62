#include "core/GeometryText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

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

// Either undefined, or the same name and the same system by the host's own test: the layer
// is taken to be in the map's system. Different systems may share a name.
bool projectionNeeded(const ArcGISVariables& vars) {
    const host::SpatialReference& map = mapRef(vars);
    const host::SpatialReference& layer = layerRef(vars);
    const std::string mapName = map.name();
    const std::string layerName = layer.name();
    if (layerName == "Unknown" || mapName == "Unknown") {
        return false;
    }
    return mapName != layerName || !layer.isSameSystem(map);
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

constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the digits of `magnitude` so that they end just before `end`, two at a time.
// Unsigned 32-bit arithmetic is the common case and the cheaper one.
template <class Unsigned>
void writeDigitsBackwards(char* end, Unsigned magnitude) {
    char* at = end;
    while (magnitude >= 100) {
        const auto pair = static_cast<unsigned>(magnitude % 100);
        magnitude /= 100;
        at -= 2;
        at[0] = DigitPairs[pair * 2];
        at[1] = DigitPairs[pair * 2 + 1];
    }
    if (magnitude >= 10) {
        at[-2] = DigitPairs[magnitude * 2];
        at[-1] = DigitPairs[magnitude * 2 + 1];
    } else {
        at[-1] = static_cast<char>('0' + magnitude);
    }
}

// "0000" to "9999", each as the four characters of a word in memory order (little-endian).
// Coordinates mostly have four or five digits: a lookup writes four of them at once.
constexpr auto FourDigits = [] {
    std::array<std::uint32_t, 10000> table{};
    for (std::uint32_t n = 0; n < 10000; ++n) {
        const std::uint32_t digits[] = {n / 1000, n / 100 % 10, n / 10 % 10, n % 10};
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i) {
            word |= ('0' + digits[i]) << (8 * i);
        }
        table[n] = word;
    }
    return table;
}();

// Writes a number below 10^4 in one four-byte store, with no branch on its length (neighbouring
// coordinates often differ in length, which a loop over digits mispredicts), and returns its
// end. The bytes beyond the end may be overwritten.
inline char* writeUpToFourDigits(char* to, std::uint32_t n) {
    const int length = 1 + (n >= 10) + (n >= 100) + (n >= 1000);
    const std::uint32_t word = FourDigits[n] >> (8 * (4 - length));
    std::memcpy(to, &word, sizeof word);
    return to + length;
}

// Writes a whole number below 1E+15 in magnitude: millions of coordinates go through here.
// `to` has room for 24 characters; what follows the number in them may be overwritten.
char* writeWholeNumber(char* to, std::int64_t value) {
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if (value < 0) {
        *to++ = '-';
        magnitude = 0 - magnitude;
    }
    if constexpr (std::endian::native == std::endian::little) {
        if (magnitude < 100000000) {  // the usual case: by table, four digits at a time
            const auto low = static_cast<std::uint32_t>(magnitude % 10000);
            const auto high = static_cast<std::uint32_t>(magnitude / 10000);
            if (high == 0) {
                return writeUpToFourDigits(to, low);
            }
            to = writeUpToFourDigits(to, high);
            std::memcpy(to, &FourDigits[low], 4);
            return to + 4;
        }
    }
    // Number of digits from the bit width: log10(2) is about 1233 / 4096.
    static constexpr std::uint64_t Powers[] = {1,
                                               10,
                                               100,
                                               1000,
                                               10000,
                                               100000,
                                               1000000,
                                               10000000,
                                               100000000,
                                               1000000000,
                                               10000000000,
                                               100000000000,
                                               1000000000000,
                                               10000000000000,
                                               100000000000000,
                                               1000000000000000,
                                               10000000000000000,
                                               100000000000000000,
                                               1000000000000000000,
                                               10000000000000000000u};
    const int estimate = (static_cast<int>(std::bit_width(magnitude | 1)) * 1233) >> 12;
    const int length = estimate + 1 - ((magnitude | 1) < Powers[estimate] ? 1 : 0);
    char* const end = to + length;  // digits go in place from the right, no scratch copy
    if (magnitude <= 0xFFFFFFFFu) {
        writeDigitsBackwards(end, static_cast<std::uint32_t>(magnitude));
    } else {
        writeDigitsBackwards(end, magnitude);
    }
    return end;
}

// Writes the text of a floored viewer coordinate at `to` (room for 24 characters) and returns
// the end. Whole numbers below 1E+15 are their digits; the rare larger value takes the general
// number text (exponent form), a value that is not finite throws ConversionError.
char* writeViewerCoordinate(char* to, double floored) {
    if (std::fabs(floored) < FastLimit) {
        return writeWholeNumber(to, static_cast<std::int64_t>(floored));
    }
    const std::string text = InvariantText(floored);
    return std::copy(text.begin(), text.end(), to);
}

// Floors a scaled coordinate and writes it. The floor is taken in integers whenever it fits,
// which is much cheaper than std::floor; the result is the same as writing std::floor(value).
// A value that is not finite writes nothing and gives nullptr.
inline char* writeFlooredCoordinate(char* to, double value) {
    if (value > -FastLimit - 1 && value < FastLimit) {
        auto whole = static_cast<std::int64_t>(value);  // truncates toward zero
        if (static_cast<double>(whole) > value) {
            --whole;
        }
        if (whole > -static_cast<std::int64_t>(FastLimit)) {
            return writeWholeNumber(to, whole);
        }
    }
    if (!std::isfinite(value)) {
        return nullptr;
    }
    return writeViewerCoordinate(to, std::floor(value));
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

bool CoordinateWriter::projectToMap(std::span<host::Point> points) {
    if (!needsProjection()) {
        return true;
    }
    try {
        layerRef(vars_).project(mapRef(vars_), points);
    } catch (const host::ProjectionError&) {
        return false;
    }
    return true;
}

std::optional<host::Point> CoordinateWriter::toMap(host::Point point) {
    if (!projectToMap(std::span<host::Point>(&point, 1))) {
        return std::nullopt;
    }
    return point;
}

bool CoordinateWriter::append(std::string& out, const host::Geometry& shape,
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
            if (!projectToMap(written)) {
                return false;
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
                cursor = writeFlooredCoordinate(cursor, written[j].X * scale - offX);
                if (cursor == nullptr) {
                    break;
                }
                *cursor++ = ',';
                cursor = writeFlooredCoordinate(cursor, written[j].Y * scale - offY);
                if (cursor == nullptr) {
                    break;
                }
            }
            if (cursor == nullptr) {
                out.resize(at);
                return false;
            }
            out.resize(static_cast<std::size_t>(cursor - out.data()));
        }
        out += "</c>";
    }
    return true;
}

std::string MakeCoordinateElements(ArcGISVariables& vars, std::string_view kind) {
    if (!vars.CurrentGeometry) {
        throw host::HostError("no current geometry");
    }
    std::string out;
    CoordinateWriter writer(vars);
    if (!writer.append(out, *vars.CurrentGeometry, kind)) {
        throw ConversionError("a coordinate of the shape is not finite or cannot be projected");
    }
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
