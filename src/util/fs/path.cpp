#include "util/fs/path.h"

#include <cstring>

namespace prj {

namespace {
constexpr const char* kSeparators = ":/\\";
constexpr const char* kSeparatorsAndDot = ":/\\.";
}  // namespace

std::string fs_dirname(const std::string& path) {
    const std::size_t last = path.find_last_of(kSeparators);
    if (last == std::string::npos) return std::string();
    if (last + 1 == path.size()) return path;
    return path.substr(0, last);
}

std::string fs_basename(const std::string& path) {
    const std::size_t last = path.find_last_of(kSeparators);
    return last == std::string::npos ? path : path.substr(last + 1);
}

std::string fs_extension(const std::string& path) {
    const std::size_t last = path.find_last_of(kSeparatorsAndDot);
    return (last != std::string::npos && path[last] == '.') ? path.substr(last) : std::string();
}

std::string fs_stem(const std::string& path) {
    const std::string base = fs_basename(path);
    const std::size_t last = base.find_last_of(kSeparatorsAndDot);
    return (last != std::string::npos && base[last] == '.') ? base.substr(0, last) : base;
}

bool fs_is_dot(const std::string& name) {
    return name == "." || name == "..";
}

bool fs_is_dot(const char* name) {
    return name != nullptr && (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0);
}

bool fs_is_safe_name(const std::string& path) {
    static constexpr const char* kSafe = "./-_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    return !path.empty() && path[0] != '-' && path.find_first_not_of(kSafe) == std::string::npos;
}

}  // namespace prj
