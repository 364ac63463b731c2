/*
 * Converts text to and from its XML-escaped form by copying the plain stretches whole and
 * translating only what lies between them. Each direction walks a position through its source and
 * appends to a separate output string. Unescaping settles the line ends first, then passes what
 * stands between "&" and ";" to append_reference, whose answer decides whether the source bytes
 * are copied instead.
 */
#include "util/xml/xml_escape.h"

#include <cstdint>
#include <utility>

#include "util/string/string_util.h"
#include "util/text/utf8_codec.h"

namespace prj {

namespace {

bool is_digit_of_base(char c, int base) {
    if (c >= '0' && c <= '9') return true;
    if (base != 16) return false;
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Appends the character for a "&name;" reference; false leaves the caller to copy it verbatim.
bool append_reference(std::string& out, const std::string& name) {
    // For "#x41" the base is 16 and the digits are "41", giving 65, the letter A. "#X41" stays in
    // base 10, where the X fails the digit test.
    if (!name.empty() && name[0] == '#') {
        int base = 10;
        std::string digits = name.substr(1);
        if (!digits.empty() && digits[0] == 'x') {
            base = 16;
            digits.erase(0, 1);
        }
        // All digits are tested before anything is appended, so a false answer leaves `out`
        // unchanged. A sign is refused too.
        for (char c : digits) {
            if (!is_digit_of_base(c, base)) return false;
        }
        const int32_t value = to_long(digits, base);
        AppendUtf8(out, static_cast<uint32_t>(value));
        return true;
    }
    static const std::pair<std::string, char> kNamed[5] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& entry : kNamed) {
        if (entry.first == name) {
            out += entry.second;
            return true;
        }
    }
    return false;
}

}  // namespace

std::string xml_escape(const std::string& text) {
    static const std::string kMarkup = "&<>\"'";
    std::string out;
    out.reserve(text.size());
    std::string::size_type pos = 0;
    for (;;) {
        const auto hit = text.find_first_of(kMarkup, pos);
        if (hit == std::string::npos) break;
        // For "a<b" this copies "a", the switch adds "&lt;", and the append after the loop adds
        // "b".
        out.append(text, pos, hit - pos);
        switch (text[hit]) {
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
            // Only the apostrophe is left here. A character added to kMarkup needs its own case,
            // or it would come out as "&apos;".
            default:
                out += "&apos;";
                break;
        }
        pos = hit + 1;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

std::string xml_unescape(const std::string& text) {
    // CR LF has to go first, or each pair would become two line feeds. A CR written as "&#13;" is
    // decoded later and so survives.
    const std::string src = replace_all(replace_all(text, "\r\n", "\n"), "\r", "\n");
    std::string out;
    out.reserve(src.size());
    std::string::size_type pos = 0;
    for (;;) {
        const auto amp = src.find('&', pos);
        if (amp == std::string::npos) {
            out.append(src, pos, std::string::npos);
            break;
        }
        out.append(src, pos, amp - pos);
        const auto semi = src.find(';', amp + 1);
        if (semi == std::string::npos) {
            out.append(src, amp, std::string::npos);
            break;
        }
        const std::string name = src.substr(amp + 1, semi - amp - 1);
        // The length takes in both the "&" and the ";".
        if (!append_reference(out, name)) out.append(src, amp, semi - amp + 1);
        pos = semi + 1;
    }
    return out;
}

}  // namespace prj
