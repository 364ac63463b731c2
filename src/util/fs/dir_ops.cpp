#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <functional>

#include "util/fs/files.h"
#include "util/fs/fs_internal.h"
#include "util/fs/glob_match.h"
#include "util/fs/path.h"

namespace prj {

namespace {

// Calls visit(full path) for every entry of dir except "." and "..", whose name matches pattern
// (all names when pattern is null), in the directory's own order. A directory that cannot be
// opened has no entries.
void for_each_entry(const std::string& dir, const char* pattern,
                    const std::function<void(const std::string&)>& visit) {
    DIR* handle = ::opendir(dir.c_str());
    if (handle == nullptr) return;
    while (const dirent* entry = ::readdir(handle)) {
        if (fs_is_dot(entry->d_name)) continue;
        if (pattern != nullptr && glob_match(pattern, entry->d_name, 0) != 0) continue;
        visit(dir + "/" + entry->d_name);
    }
    ::closedir(handle);
}

bool valid_pattern(const std::string& pattern) {
    return !pattern.empty() && pattern.find('/') == std::string::npos;
}

}  // namespace

int fs_list(const std::string& dir, std::vector<std::string>& out) {
    out.clear();
    const std::string stripped = fs_detail::strip_trailing_slashes(dir);
    if (stripped.empty()) return -1;
    for_each_entry(stripped, nullptr, [&out](const std::string& path) { out.push_back(path); });
    return 0;
}

int fs_list_matching(const std::string& dir, const std::string& pattern, std::vector<std::string>& out) {
    out.clear();
    const std::string stripped = fs_detail::strip_trailing_slashes(dir);
    if (stripped.empty() || !valid_pattern(pattern)) return -1;
    for_each_entry(stripped, pattern.c_str(), [&out](const std::string& path) { out.push_back(path); });
    return 0;
}

int fs_remove_matching(const std::string& dir, const std::string& pattern) {
    std::vector<std::string> selected;
    if (fs_list_matching(dir, pattern, selected) != 0) return -1;
    for (const std::string& path : selected) fs_remove(path, FS_MISSING_OK);
    return 0;
}

int fs_remove_tree(const std::string& path, int flags) {
    const std::string stripped = fs_detail::strip_trailing_slashes(path);
    if (stripped.empty() || fs_is_dot(stripped)) return -1;

    // A link is removed itself; following it would delete what lies outside the tree.
    struct stat top;
    if (::lstat(stripped.c_str(), &top) == 0 && S_ISLNK(top.st_mode))
        return ::unlink(stripped.c_str()) == 0 ? 0 : -1;

    bool failed = false;
    for_each_entry(stripped, nullptr, [&failed, flags](const std::string& entry) {
        struct stat st;
        if (::lstat(entry.c_str(), &st) != 0) {
            if (errno != ENOENT) failed = true;
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            if (fs_remove_tree(entry, flags) != 0) failed = true;
        } else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
            if (fs_remove(entry, FS_MISSING_OK) != 0) failed = true;
        }
    });
    if (failed) return -1;
    if (::rmdir(stripped.c_str()) == 0) return 0;
    return (errno == ENOENT && (flags & FS_MISSING_OK) != 0) ? 0 : -1;
}

}  // namespace prj
