// Helpers shared by the file and directory functions: trailing-slash stripping and uniquely named
// temporaries beside a target file, for replacing it in one rename.
#pragma once

#include <string>

namespace prj::fs_detail {

// The path without its trailing "/" (empty for an empty or all-"/" path).
std::string strip_trailing_slashes(const std::string& path);

// Creates and opens (read-write, owner-only) a new file named target + tag + six random
// characters; answers the descriptor and sets name, or -1.
int create_temp_beside(const std::string& target, const char* tag, std::string* name);

// Writes all of data; false when a write fails.
bool write_all(int fd, const char* data, std::size_t length);

// Closes fd and renames the temporary to target; on any failure removes the temporary. 0 or -1.
int commit_temp(int fd, const std::string& temp, const std::string& target, bool ok);

}  // namespace prj::fs_detail
