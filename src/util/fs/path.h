// Splitting path strings. Paths are byte strings; ":", "/" and "\" all count as separators here,
// so drive prefixes and backslashed paths split too. Pure string functions.
#pragma once

#include <string>

namespace prj {

// The text before the last separator; the whole path when it ends with a separator; empty when it
// has none.
std::string fs_dirname(const std::string& path);
// The text after the last separator; empty when the path ends with one; the whole path when it has
// none.
std::string fs_basename(const std::string& path);
// From the last "." to the end when no separator follows that dot; otherwise empty.
std::string fs_extension(const std::string& path);
// fs_basename without its extension.
std::string fs_stem(const std::string& path);

// Exactly "." or "..". A null pointer is neither.
bool fs_is_dot(const std::string& name);
bool fs_is_dot(const char* name);

// Not empty, only letters, digits and "./-_", and not starting with "-": safe to hand to any
// tool as a file name.
bool fs_is_safe_name(const std::string& path);

}  // namespace prj
