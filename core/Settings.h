#pragma once

// The converter's settings. Each is a built-in default that an environment variable may
// override; nothing is read from or written to a settings file. An empty variable counts as
// unset, so that a stray empty value never leaves an address without its host.

#include <string>

namespace qv {

// Host of the server-side scripts ("/asp/getmap.asp", "/asp/getserviceinfo.asp"):
// QUARVEL_SCRIPT_HOST, default "localhost" (the web server of the user's own machine).
std::string ScriptHost();

// Web address of the online catalogue of map services that page 2's Browse opens:
// QUARVEL_SERVICE_CATALOGUE.
std::string ServiceCatalogueAddress();

// Program that opens a web address or a local page in the browser: QUARVEL_BROWSER,
// default "xdg-open". Started with an argument vector, never through a shell.
std::string browserProgram();

// Program that opens a help page: QUARVEL_HELP_OPENER, default "xdg-open".
std::string helpOpener();

}  // namespace qv
