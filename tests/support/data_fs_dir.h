// The data folder the build copies beside the test programs (build/<preset>/fs), found from the
// running program's own path rather than compiled in, so that objects built in one clone of the
// repository stay valid (and cacheable) in another.
#pragma once

#include <unistd.h>

#include <string>

namespace testsupport {

inline const char* DataFsDir() {
    static const std::string dir = [] {
        char path[4096];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("./test");
        const size_t slash = exe.rfind('/');
        return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/fs";
    }();
    return dir.c_str();
}

}  // namespace testsupport

#define VO_DATA_FS_DIR (::testsupport::DataFsDir())
