#include "util/fs/fs_internal.h"

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <vector>

#include <stdlib.h>

namespace prj::fs_detail {

std::string strip_trailing_slashes(const std::string& path) {
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] == '/') --end;
    return path.substr(0, end);
}

int create_temp_beside(const std::string& target, const char* tag, std::string* name) {
    std::string pattern = target + tag + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0) return -1;
    name->assign(buffer.data());
    return fd;
}

bool write_all(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

int commit_temp(int fd, const std::string& temp, const std::string& target, bool ok) {
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), target.c_str()) == 0) return 0;
    ::unlink(temp.c_str());
    return -1;
}

}  // namespace prj::fs_detail
