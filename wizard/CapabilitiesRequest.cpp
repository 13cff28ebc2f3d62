/*
 * Builds the addresses and the request page for the browser, and secures a folder to write that
 * page into. writeCapabilitiesPage runs the chain: privateFolderBase picks the parent,
 * privateFolder creates or checks the user's folder, and only then is the file opened and filled
 * from capabilitiesPageLines. An address that leaves wmsCapabilitiesAddress without a scheme gets
 * one again in browserCommand. Nothing is remembered between calls, and folder failures leave as
 * exceptions.
 */
#include "wizard/CapabilitiesRequest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/Settings.h"

namespace qv {

namespace {

constexpr std::string_view HttpPrefix = "http://";

// A URL scheme: a letter, then letters, digits, "+", "-" or ".", then "://".
bool hasScheme(std::string_view text) {
    const auto end = text.find("://");
    if (end == std::string_view::npos || end == 0) {
        return false;
    }
    // The ASCII ranges are spelled out so that the answer does not depend on the locale, as it
    // could with std::isalpha.
    const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isAlpha(text[0])) {
        return false;
    }
    for (std::size_t i = 1; i < end; ++i) {
        const char c = text[i];
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string wmsCapabilitiesAddress(const std::string& host, const std::string& service) {
    std::string address =
        host.compare(0, HttpPrefix.size(), HttpPrefix) == 0 ? host.substr(HttpPrefix.size()) : host;
    if (!service.empty()) {
        address += "&Service=" + service;
    }
    address += "&Request=GetCapabilities";
    return address;
}

std::string serviceInfoScriptAddress() {
    return "http://" + ScriptHost() + "/asp/getserviceinfo.asp";
}

// Reads the source once and writes to a separate string, so the "&" of an entity just written is
// not escaped again. Text that is already escaped does change ("&amp;" becomes "&amp;amp;"), so
// call this once per value.
std::string escapeHtmlAttribute(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The script reads the inputs through the names form1, host, service and txtScriptLocation, so the
// script lines and the input names must change together. Enter (key code 13) runs do_submit and
// returns false, which keeps the browser from also submitting the form with its empty action.
std::vector<std::string> capabilitiesPageLines(const std::string& host, const std::string& service,
                                               const std::string& scriptAddress) {
    return {
        "<html><head>",
        "<title>Verify and Submit GetServiceInfo Request</title>",
        "<script>",
        "function getsearch() {",
        "window.moveTo(0, 0);window.resizeTo(750, 500);",
        "}",
        "function submitenter(e) {",
        "var keycode;",
        "if (window.event) keycode = window.event.keyCode;",
        "else if (e) keycode = e.which;",
        "else return true;",
        "if (keycode == 13) {do_submit();return false;}",
        "else",
        "return true;",
        "}",
        "function do_submit() {",
        "location.replace(form1.txtScriptLocation.value+'?host='+form1.host.value+'&service='+"
        "form1.service.value)",
        "}",
        "function do_cancel() {",
        "setTimeout('window.close()',100)",
        "return true",
        "}",
        "</script>",
        "</head>",
        "<body onload='getsearch()'>",
        "<p>Based on your input, a GetServiceInfo request will be posted to the following:</p>",
        "<form name='form1' method='get' action='' onKeyPress='return submitenter(event)'>",
        "<p> Map server: ",
        "    <input name='host' type='text' id='host' size='50' value='" +
            escapeHtmlAttribute(host) + "'>",
        " </p>",
        "<p>Map service: ",
        "<input name='service' type='text' id='service' size='50' value='" +
            escapeHtmlAttribute(service) + "'>",
        "</p>",
        "<p>The request will be posted using a server-side aimsGetServiceInfo script that is "
        "located on your system at:</p>",
        " <p> ",
        "<input name='txtScriptLocation' type='text' id='txtScriptLocation' value='" +
            escapeHtmlAttribute(scriptAddress) + "' size='70'>",
        " </p>",
        "<p>Please review and edit the values above before submitting the request.</p>",
        "<p> <font size='+1'>",
        "<input name='btnSubmit' type='button' onClick='do_submit()' id='btnSubmit' "
        "value='Submit'>",
        "<input name='BtnCancel' type='button' onClick='do_cancel()' id='BtnCancel' "
        "value='Close'>",
        "   </font> </p>",
        "<p>&nbsp; </p>",
        "</form>",
        "</body></html>",
    };
}

PrivateFolderError::PrivateFolderError(const std::string& path)
    : std::runtime_error("The folder " + path +
                         " is not private to you (it must be your own folder, not a link, and "
                         "closed to other users), so the capabilities request page was not "
                         "written there."),
      folder(path) {}

std::string privateFolder(const std::string& base) {
    // The effective user is the one the system makes owner of a new folder, so the same id serves
    // for the name and for the owner check below.
    const uid_t user = ::geteuid();
    std::string folder = base;
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    folder += "quarvel-" + std::to_string(user);
    // An existing name is accepted here because mkdir leaves it untouched; the checks below then
    // apply to a new and an old folder alike.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw fso::FsoError(folder, std::strerror(errno));
    }
    struct stat info {};
    // lstat describes a link itself. stat would follow it and report the target folder, so a link
    // could pass the directory check.
    if (::lstat(folder.c_str(), &info) != 0) {
        throw fso::FsoError(folder, std::strerror(errno));
    }
    // Another user may have made the name first, or left a link there.
    if (!S_ISDIR(info.st_mode) || info.st_uid != user || (info.st_mode & 077) != 0) {
        // The mask keeps the group and other bits: 0750 & 077 is 050, which is refused, while 0700
        // gives 0. The folder is left as found; its mode is not tightened.
        throw PrivateFolderError(folder);
    }
    return folder;
}

std::string privateFolderBase(const fso::FileSystemObject& fso) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty or relative value falls through to the temporary folder.
    if (runtime != nullptr && runtime[0] == '/') {
        return runtime;
    }
    // A relative temporary folder is made absolute, so the page's path is a path.
    return std::filesystem::absolute(fso.GetSpecialFolder(2)).string();
}

std::string writeCapabilitiesPage(fso::FileSystemObject& fso, const std::string& host,
                                  const std::string& service) {
    // The folder is checked before the file is opened, so when privateFolder throws, no page is
    // written.
    const std::string path = privateFolder(privateFolderBase(fso)) + "/aimscapabilities.htm";
    auto stream = fso.CreateTextFile(path, true);
    for (const auto& line : capabilitiesPageLines(host, service, serviceInfoScriptAddress())) {
        stream->WriteLine(line);
    }
    stream->Close();
    return path;
}

std::vector<std::string> browserCommand(const std::string& target) {
    const bool keep = (!target.empty() && target[0] == '/') || hasScheme(target);
    return {browserProgram(), keep ? target : std::string(HttpPrefix) + target};
}

}  // namespace qv
