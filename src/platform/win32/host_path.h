// Host paths for names written the Windows way: backslashes and the wrong letter case.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

// Backslashes become slashes; a drive-less Windows path stays relative to the current folder.
std::string ToHostSeparators(std::string_view path);

// The host path of an existing file or folder for `path`: the path itself when it exists,
// otherwise each component matched case-insensitively against its folder's entries. When nothing
// matches, the separator-converted path is returned (so a create or a failing open reports it).
std::string ResolveHostPath(std::string_view path);

}  // namespace win32
