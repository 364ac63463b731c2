/*
 * Writes keys, values and comments in a form that Properties::load reads back as the same entries.
 * Both escaping functions rest on append_escaped_byte; values bypass it only for spaces after
 * their first other byte. Comments are not escaped but split, with a "#" put before each piece.
 * The functions share no state, so callers decide the order of comment, date and entry lines.
 */
#include "util/properties/properties_text.h"

#include <ctime>
#include <ostream>

#include "util/encoding/hex_url.h"

namespace prj::properties_text {

namespace {

void append_escaped_byte(std::string& out, unsigned char c) {
    switch (c) {
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\r':
            out += "\\r";
            return;
        case ' ':
            out += "\\ ";
            return;
        case '!':
            out += "\\!";
            return;
        case '#':
            out += "\\#";
            return;
        case ':':
            out += "\\:";
            return;
        case '=':
            out += "\\=";
            return;
        case '\\':
            out += "\\\\";
            return;
        default:
            break;
    }
    if (c < 0x20 || c == 0x7F) {
        char digits[4];
        hex_u16_lower(digits, c);
        out += "\\u";
        out.append(digits, 4);
        return;
    }
    out += static_cast<char>(c);
}

}  // namespace

void append_escaped_key(std::string& out, const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) append_escaped_byte(out, static_cast<unsigned char>(text[i]));
}

void append_escaped_value(std::string& out, const char* text, std::size_t length) {
    bool leading = true;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c != ' ') leading = false;
        if (c == ' ' && !leading) {
            out += ' ';
        } else {
            append_escaped_byte(out, c);
        }
    }
}

void write_escaped_entry(std::ostream& out, const char* key, std::size_t key_length, const char* value,
                         std::size_t value_length) {
    // The line is assembled first and handed to the stream in one piece.
    std::string line;
    append_escaped_key(line, key, key_length);
    line += '=';
    append_escaped_value(line, value, value_length);
    line += '\n';
    out << line;
}

// Empty text still gives one line holding just "#".
void write_comment_lines(std::ostream& out, const std::string& text) {
    std::string::size_type pos = 0;
    for (;;) {
        const auto brk = text.find_first_of("\r\n", pos);
        out << '#';
        out.write(text.data() + pos,
                  static_cast<std::streamsize>((brk == std::string::npos ? text.size() : brk) - pos));
        out << '\n';
        if (brk == std::string::npos) return;
        // CR LF counts as one break: in "a\r\nb" the break is at 1 and the next piece starts at 3.
        pos = brk + ((text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n') ? 2 : 1);
        // A break at the very end of the text does not add an empty comment line.
        if (pos == text.size()) return;
    }
}

std::string current_utc_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char buf[32];
    // The result has 25 characters, which with the terminator fits the 32-byte buffer.
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S+00:00", &parts);
    return std::string(buf, n);
}

}  // namespace prj::properties_text
