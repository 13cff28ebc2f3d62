/*
 * Escapes text in a single pass that copies untouched runs whole and puts replacements between
 * them; the public functions differ only in whether a blank is replaced and whether they append or
 * return a new string.
 */
#include "core/XmlText.h"

namespace qv {

namespace {

template <bool Url>
void appendEscaped(std::string& out, std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view replacement;
        switch (text[i]) {
            case '&':
                replacement = "&amp;";
                break;
            case '\'':
                replacement = "&apos;";
                break;
            case '"':
                replacement = "&quot;";
                break;
            case '<':
                replacement = "&lt;";
                break;
            case '>':
                replacement = "&gt;";
                break;
            case ' ':
                if (Url) {
                    replacement = "%20";
                }
                break;
            default:
                break;
        }
        if (!replacement.empty()) {
            // In "a<b" the "<" at i = 1 appends "a", then "&lt;", and start moves to 2, which
            // leaves "b" for the final append.
            out.append(text, start, i - start);
            out += replacement;
            start = i + 1;
        }
    }
    // When the last character was replaced, start equals text.size(), which append accepts as an
    // empty tail.
    out.append(text, start);
}

}  // namespace

void appendEscapedXml(std::string& out, std::string_view text) {
    appendEscaped<false>(out, text);
}

void appendEscapedXmlUrl(std::string& out, std::string_view text) {
    appendEscaped<true>(out, text);
}

std::string EscapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscapedXml(out, text);
    return out;
}

std::string EscapeXmlUrl(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscapedXmlUrl(out, text);
    return out;
}

}  // namespace qv
