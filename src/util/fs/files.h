// The host file system: queries, file and directory changes, listings, tree removal and text
// substitution. Every function answers an integer (0 success, -1 failure unless said otherwise),
// prints nothing and never throws. Paths are built with "/".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace prj {

// Flag bits of fs_remove and fs_remove_tree.
inline constexpr int FS_MISSING_OK = 2;  // a path that does not exist counts as removed
// Flag bit of fs_compare_files.
inline constexpr int FS_MISSING_SECOND_DIFFERS = 1;  // a missing second file compares as different

bool fs_exists(const std::string& path);
bool fs_is_directory(const std::string& path);
bool fs_is_file(const std::string& path);
// The size in bytes, or -1.
int64_t fs_file_size(const std::string& path);
// The modification time in seconds since 1970, or -1.
int64_t fs_mtime(const std::string& path);
// Sets the modification time, keeping the access time.
int fs_set_mtime(const std::string& path, int64_t time);

// Creates the file or truncates it to 0 bytes.
int fs_touch(const std::string& path);
// Creates the directory; with recursive also every missing parent, and an existing directory is
// then fine too. Trailing "/" are ignored.
int fs_mkdir(const std::string& path, bool recursive);
int fs_remove(const std::string& path, int flags = FS_MISSING_OK);
int fs_rename(const std::string& from, const std::string& to);
// 0 equal, 1 different (in size or bytes, or b missing with FS_MISSING_SECOND_DIFFERS), -1 when
// either is not a readable regular file.
int fs_compare_files(const std::string& a, const std::string& b, int flags = FS_MISSING_SECOND_DIFFERS);
// Copies through a uniquely named temporary beside `to` that then takes its name, so `to` is
// never seen half-written.
int fs_copy_file(const std::string& from, const std::string& to);
// Writes size bytes to path the same way (a temporary beside it, then one rename; mode 0644).
int fs_write_file(const std::string& path, const void* data, std::size_t size);

// The entries of dir other than "." and ".." as dir + "/" + name, in the order the directory
// returns them (out is cleared first). 0 also for a directory that is missing or empty; -1 for an
// empty dir argument.
int fs_list(const std::string& dir, std::vector<std::string>& out);
// As fs_list, only the names that match pattern under glob_match with no flags ("*", "?",
// brackets; a leading "." is matched by wildcards too). -1 for an empty pattern or one with "/".
int fs_list_matching(const std::string& dir, const std::string& pattern, std::vector<std::string>& out);
// Deletes the files fs_list_matching selects; failures of single entries are ignored.
int fs_remove_matching(const std::string& dir, const std::string& pattern);
// Removes the directory and everything below it. Symbolic links are removed themselves, never
// followed. The directory stays when any entry could not be removed. Refuses "." and "..".
int fs_remove_tree(const std::string& path, int flags = 1 | FS_MISSING_OK);

// (pattern, replacement) pairs: POSIX basic regular expressions; in the replacement "&" is the
// matched text and "\1" to "\9" the marked subexpressions.
using Substitutions = std::vector<std::pair<std::string, std::string>>;
// Writes `from` to `to` with every pair applied, in order, to every line. Both names must pass
// fs_is_safe_name. 0 when `from` does not exist; non-zero on any failure (including a bad
// pattern).
int fs_subst_file(const std::string& from, const std::string& to, const Substitutions& substitutions);

}  // namespace prj
