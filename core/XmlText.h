#pragma once

// Escaping of element and attribute text: each character is examined once, so "&amp;" comes
// out as "&amp;amp;".

#include <string>
#include <string_view>

namespace qv {

// "&", "'", double quote, "<" and ">" become "&amp;", "&apos;", "&quot;", "&lt;", "&gt;".
std::string EscapeXml(std::string_view text);
// As EscapeXml, and a blank becomes "%20"; "%" and every other character stay.
std::string EscapeXmlUrl(std::string_view text);

void appendEscapedXml(std::string& out, std::string_view text);
void appendEscapedXmlUrl(std::string& out, std::string_view text);

}  // namespace qv
