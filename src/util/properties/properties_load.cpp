// Reader of the properties text form.
#include <istream>
#include <string>

#include "util/encoding/hex_url.h"
#include "util/encoding/utf8_point.h"
#include "util/properties/properties.h"

namespace prj {

namespace {

// Line ends are not in this set: read_line has already taken off the LF and one CR before it, so a
// CR elsewhere in a line is kept as data.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\f';
}
bool is_separator(char c) {
    return is_blank(c) || c == ':' || c == '=';
}

bool read_line(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    // std::getline splits at LF only. If the CR of a CR LF pair stayed, it would end up in the
    // value, and a backslash before it would no longer be the last byte, so continuation lines
    // would be missed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

void skip_blanks(const std::string& line, std::size_t& pos) {
    while (pos < line.size() && is_blank(line[pos])) ++pos;
}

// Decodes the escape whose backslash is at line[pos] (not the line's last byte) and moves pos past
// every byte it examined. False for a malformed \u escape.
bool decode_escape(const std::string& line, std::size_t& pos, std::string& out) {
    const char c = line[pos + 1];
    pos += 2;
    switch (c) {
        case 't':
            out += '\t';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'u': {
            uint32_t value = 0;
            for (int i = 0; i < 4; ++i) {
                if (pos >= line.size()) return false;
                const int digit = hex_digit_value(static_cast<unsigned char>(line[pos++]));
                if (digit < 0) return false;
                value = value * 16 + static_cast<uint32_t>(digit);
            }
            // A surrogate half has no UTF-8 form of its own, so each half of a pair is refused
            // separately.
            if (value >= 0xD800 && value <= 0xDFFF) return false;
            utf8_append(out, value);
            return true;
        }
        default:
            utf8_append(out, static_cast<unsigned char>(c));
            return true;
    }
}

// Reads a value from line[pos] on, following continuation lines.
std::string read_value(std::istream& in, std::string& line, std::size_t pos) {
    std::string value;
    while (pos < line.size()) {
        const char c = line[pos];
        if (c != '\\') {
            value += c;
            ++pos;
            continue;
        }
        if (pos + 1 == line.size()) {
            // The next line replaces the caller's buffer. At the end of input the value collected
            // so far is the result.
            if (!in.good() || !read_line(in, line)) break;
            pos = 0;
            // Indentation of a continuation line is not part of the value: "a\" followed by "   b"
            // gives "ab".
            skip_blanks(line, pos);
            continue;
        }
        if (!decode_escape(line, pos, value)) break;  // the rest of the line is dropped
    }
    return value;
}

}  // namespace

void Properties::load(std::istream& in, bool expand) {
    m_Table.clear();
    std::string line;
    while (in.good() && read_line(in, line)) {
        std::size_t pos = 0;
        skip_blanks(line, pos);
        // Comments are recognised after the indentation, and a backslash at the end of one does
        // not continue it.
        if (pos == line.size() || line[pos] == '#' || line[pos] == '!') continue;

        std::string key;
        bool value_on_next_line = false;
        while (pos < line.size()) {
            const char c = line[pos];
            if (c == '\\') {
                if (pos + 1 == line.size()) {
                    // A backslash at the end of the line ends the key, and the whole next line
                    // becomes the value. No separator is looked for there, so "a\" followed by
                    // "=b" gives the value "=b".
                    value_on_next_line = true;
                    pos = line.size();
                    break;
                }
                decode_escape(line, pos, key);  // a malformed \u is dropped; the key goes on
                continue;
            }
            if (is_separator(c)) break;
            key += c;
            ++pos;
        }

        std::string value;
        if (value_on_next_line) {
            if (in.good() && read_line(in, line)) {
                pos = 0;
                skip_blanks(line, pos);
                value = read_value(in, line, pos);
            }
        } else if (pos < line.size()) {
            skip_blanks(line, pos);
            // At most one ":" or "=" is taken, with blanks allowed on both sides: "a = = b" gives
            // key "a" and value "= b".
            if (pos < line.size() && (line[pos] == ':' || line[pos] == '=')) ++pos;
            skip_blanks(line, pos);
            value = read_value(in, line, pos);
        }
        // Expansion comes after splitting and unescaping, so a separator inside an expanded value
        // cannot move the border between key and value.
        if (expand) {
            key = expand_references(key, *this);
            value = expand_references(value, *this);
        }
        put(key, value);
    }
    m_Table.normalise();
}

}  // namespace prj
