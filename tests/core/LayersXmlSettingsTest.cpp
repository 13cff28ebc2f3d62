/*
 * Checks settings that come from an environment variable with a built-in fallback, by taking one
 * table of variable, reader function and expected default through the unset, set and empty states.
 */
#include "core/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace qv {
namespace {

TEST(Settings, BuiltInDefaultsThatTheEnvironmentMayOverride) {
    struct Case {
        const char* variable;
        std::string (*read)();
        const char* fallback;
    };
    const Case cases[] = {
        {"QUARVEL_SCRIPT_HOST", ScriptHost, "localhost"},
        {"QUARVEL_SERVICE_CATALOGUE", ServiceCatalogueAddress, "https://www.geoseer.net/"},
        {"QUARVEL_BROWSER", browserProgram, "xdg-open"},
        {"QUARVEL_HELP_OPENER", helpOpener, "xdg-open"},
    };
    for (const auto& c : cases) {
        unsetenv(c.variable);
        EXPECT_EQ(c.read(), c.fallback) << c.variable;
        // Spaces, a semicolon and a command substitution must come back character for character:
        // the readers neither trim the text nor expand it as a shell would.
        setenv(c.variable, "my value; $(not a command)", 1);
        EXPECT_EQ(c.read(), "my value; $(not a command)") << c.variable;
        // An empty value would leave an address without its host: it counts as unset.
        setenv(c.variable, "", 1);
        EXPECT_EQ(c.read(), c.fallback) << c.variable;
        unsetenv(c.variable);
    }
}

}  // namespace
}  // namespace qv
