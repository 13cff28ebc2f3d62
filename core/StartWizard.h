#pragma once

#include "core/ConverterContext.h"

namespace qv {

// The welcome box's Continue: checks that the host has a document with a focused map, then
// prepares page 1 and shows its window. Reads the document and the map afresh every time.
void StartWizard(ConverterContext& context);

}  // namespace qv
