// Escaping of XML character data. Both transforms work on bytes, so UTF-8 sequences pass through.
#pragma once

#include <string>

namespace prj {

// The five markup characters & < > " ' replaced by their predefined entity references.
std::string xml_escape(const std::string& text);

// CR LF and lone CR become LF; the five predefined entity references and numeric character
// references (&#65; and &#x41;, lower-case x only) become their characters in UTF-8. Unknown
// names, malformed numbers and a trailing "&" without ";" stay verbatim; a code point above
// 0x10FFFF is dropped. Replaced text is never rescanned.
std::string xml_unescape(const std::string& text);

}  // namespace prj
