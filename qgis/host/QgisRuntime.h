#pragma once

// Starts QGIS core without a desktop, for tests, benchmarks and tools: a QgsApplication
// with its GUI disabled, prefix /usr, the offscreen Qt platform unless another one is set.

namespace qv::host {

// Idempotent; the first call starts QGIS, later ones do nothing.
void startQgisHeadless();
// Shuts QGIS down again (exitQgis); call once at the end, after every project is gone.
void stopQgis();

}  // namespace qv::host
