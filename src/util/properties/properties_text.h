// Pieces of the properties text form shared by Properties and SubstringProperties.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

namespace prj::properties_text {

// Separators, comment starts, backslash and control bytes escaped; bytes from 0x80 unchanged.
void append_escaped_key(std::string& out, const char* text, std::size_t length);
// As for keys, except that only the spaces before the first non-space byte are escaped.
void append_escaped_value(std::string& out, const char* text, std::size_t length);

// One "key=value" line of the escaped form.
void write_escaped_entry(std::ostream& out, const char* key, std::size_t key_length, const char* value,
                         std::size_t value_length);

// Every line of text (LF, CR LF or CR ends one) as a "#" comment line, so that no line of it can
// be read back as an entry.
void write_comment_lines(std::ostream& out, const std::string& text);

// The current UTC time as "YYYY-MM-DDTHH:MM:SS+00:00".
std::string current_utc_stamp();

}  // namespace prj::properties_text
