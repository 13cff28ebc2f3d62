#pragma once

// What page 2's Get Capabilities and Browse buttons hand to the browser: the WMS
// GetCapabilities address, the ArcIMS request page aimscapabilities.htm (written into a
// folder private to the user) and the browser's argument vector. The page's handlers decide
// when; this unit only builds and writes.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fso/FileSystemObject.h"

namespace qv {

// The request address from the typed host and service name: the host without a leading
// lower-case "http://", then "&Service=" and the service name when there is one, then
// "&Request=GetCapabilities".
std::string wmsCapabilitiesAddress(const std::string& host, const std::string& service);

// "http://" + ScriptHost() + "/asp/getserviceinfo.asp".
std::string serviceInfoScriptAddress();

// The text for a single- or double-quoted HTML attribute value: & < > " ' as entities.
std::string escapeHtmlAttribute(std::string_view text);

// The 45 lines of the request page; host, service and script address are escaped.
std::vector<std::string> capabilitiesPageLines(const std::string& host, const std::string& service,
                                               const std::string& scriptAddress);

// A folder that other users cannot reach (a planted link there could redirect our write).
struct PrivateFolderError : std::runtime_error {
    explicit PrivateFolderError(const std::string& folder);
    std::string folder;
};

// The user's own folder "quarvel-<uid>" inside `base`, created with mode 0700 when missing.
// Throws PrivateFolderError when it is a link, not a folder, someone else's or open to
// others; fso::FsoError when it cannot be made.
std::string privateFolder(const std::string& base);

// Where the private folder lives: $XDG_RUNTIME_DIR when it is an absolute path, else the
// temporary folder.
std::string privateFolderBase(const fso::FileSystemObject& fso);

// Writes the request page into the private folder (replacing an earlier one) and returns
// its path.
std::string writeCapabilitiesPage(fso::FileSystemObject& fso, const std::string& host,
                                  const std::string& service);

// The browser's argument vector for a web address or a local page (an absolute path). An
// address without a scheme gets "http://", as a browser completes a typed address; so the
// target never passes for an option of the browser program.
std::vector<std::string> browserCommand(const std::string& target);

}  // namespace qv
