#include "core/Settings.h"

#include <cstdlib>

namespace qv {

namespace {

std::string settingOr(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
        return fallback;
    }
    return value;
}

}  // namespace

std::string ScriptHost() {
    return settingOr("QUARVEL_SCRIPT_HOST", "localhost");
}

std::string ServiceCatalogueAddress() {
    // A public search engine over published web map services (WMS and others).
    return settingOr("QUARVEL_SERVICE_CATALOGUE", "https://www.geoseer.net/");
}

std::string browserProgram() {
    return settingOr("QUARVEL_BROWSER", "xdg-open");
}

std::string helpOpener() {
    return settingOr("QUARVEL_HELP_OPENER", "xdg-open");
}

}  // namespace qv
