/*
 * Loads a whole text into one string and builds a table of views into it, without a separate
 * string per key or value. Both load forms clear the table, replace the text and call parse, which
 * cuts it into lines, splits each at "=" and decodes both halves where they lie. Lookup and output
 * then work on the decoded views alone. Since the table refers to m_Text, the two must change
 * together.
 */
#include "util/properties/substring_properties.h"

#include <cstdio>
#include <istream>
#include <iterator>
#include <ostream>

#include "util/encoding/utf8_point.h"
#include "util/properties/properties_text.h"

namespace prj {

namespace {

// Decodes the escapes of [begin, end) over itself; decoded text is never longer than its escaped
// form. Answers the new end.
char* decode_in_place(char* begin, char* end) {
    char* out = begin;
    char* in = begin;
    while (in < end) {
        if (*in != '\\') {
            *out++ = *in++;
            continue;
        }
        if (end - in < 2) break;  // a trailing backslash ends the decoding
        const char c = in[1];
        in += 2;
        switch (c) {
            case 't':
                *out++ = '\t';
                break;
            case 'f':
                *out++ = '\f';
                break;
            case 'n':
                *out++ = '\n';
                break;
            case 'r':
                *out++ = '\r';
                break;
            case 'u': {
                if (end - in < 4) return out;
                // sscanf needs a terminated string, while the text simply runs on after the
                // digits, so they are copied out.
                char digits[5] = {in[0], in[1], in[2], in[3], '\0'};
                in += 4;
                unsigned short value = 0;
                if (std::sscanf(digits, "%4hx", &value) != 1) value = 0;
                // Surrogate halves produce nothing and decoding goes on after them, whereas in
                // Properties::load such an escape ends the value.
                if (value < 0xD800 || value > 0xDFFF) out = utf8_encode(out, value);
                break;
            }
            default:
                *out++ = c;
                break;
        }
    }
    return out;
}

}  // namespace

void SubstringProperties::load(std::istream& in) {
    // Cleared before the text is replaced, so that the table holds no views into a buffer that is
    // being rewritten.
    m_Table.clear();
    m_Text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    parse();
}

void SubstringProperties::load(const char* data, std::size_t length) {
    m_Table.clear();
    m_Text.assign(data, length);
    parse();
}

void SubstringProperties::parse() {
    substring_ref source(m_Text.data(), m_Text.size());
    char* const base = m_Text.data();
    while (!source.empty()) {
        const substring_ref line = take_line(source);
        if (line.empty() || *line.begin() == '#' || *line.begin() == '!') continue;
        // The views point into m_Text, which this object owns and may rewrite.
        char* key_begin = base + (line.begin() - m_Text.data());
        char* line_end = base + (line.end() - m_Text.data());
        const char* eq = line.find('=');
        char* key_end = base + (eq - m_Text.data());
        // A line without "=" is a key with an empty value: "flag" gives key "flag", and both value
        // ends sit at the line end.
        char* value_begin = eq == line.end() ? line_end : key_end + 1;
        key_end = decode_in_place(key_begin, key_end);
        char* value_end = decode_in_place(value_begin, line_end);
        // Tested after decoding, so a key whose escapes yield nothing is skipped just like a line
        // that starts with "=".
        if (key_end == key_begin) continue;
        m_Table.append_unsorted({substring_ref(key_begin, key_end), substring_ref(value_begin, value_end)});
    }
}

const substring_ref* SubstringProperties::find(substring_ref key) const {
    const auto it = m_Table.find(key);
    return it == m_Table.end() ? nullptr : &it->second;
}

// Writes the decoded text as it is, so a line break inside a value shows as one. Use store for
// output meant to be loaded again.
void SubstringProperties::list(std::ostream& out) const {
    for (const auto& [key, value] : m_Table) out << key << '=' << value << '\n';
}

void SubstringProperties::store(std::ostream& out, const std::string& comments,
                                const std::string& date) const {
    properties_text::write_comment_lines(out, comments);
    // The date goes through the comment writer too, so a line break in it cannot start an entry.
    properties_text::write_comment_lines(out, date);
    for (const auto& [key, value] : m_Table) {
        properties_text::write_escaped_entry(out, key.begin(), key.size(), value.begin(), value.size());
    }
}

void SubstringProperties::store(std::ostream& out, const std::string& comments) const {
    store(out, comments, properties_text::current_utc_stamp());
}

}  // namespace prj
