#pragma once

// Text pieces that only the project file (layers.xml) uses: colour text, the projection
// line's kind and zone, the colour palettes of the viewer, and the scale rule of the
// coordinate frame.

#include <optional>
#include <string>
#include <string_view>

#include "platform/host/Color.h"

namespace qv {

// "0" before a text of fewer than two characters; longer texts unchanged.
std::string PadTwoDigits(std::string_view text);

// "#" and the red, green and blue components as two upper-case hexadecimal digits each.
std::string MakeColorText(Rgb colour);

// From the name of the map's spatial reference (case-sensitive): "UTM" when it contains
// "UTM", else "GEO" when it contains "GCS", else "OTH".
std::string GetProjectionKind(std::string_view spatialRefName);

// For a UTM name the part after its last "_" (the whole name without one); else "0".
std::string GetUtmZone(std::string_view spatialRefName);

// The viewer's palette text for the row chosen on page 6 (0 "metallic" to 5 "pink"), exactly
// as the viewer expects it; an index outside 0 to 5 gives row 0.
const std::string& PaletteText(int paletteIndex);

// The scale rule: starting at 0.00001, multiplied by 10 while the scaled smaller side stays
// below 5000. nullopt when no scale can reach that (a side of 0, an empty or broken extent),
// so that the caller can fail instead of looping without end.
std::optional<double> CoordScaleForSide(double smallerSide);

}  // namespace qv
