#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "util/fs/files.h"
#include "util/fs/fs_internal.h"

namespace prj {

namespace {

bool status(const std::string& path, struct stat* st) {
    return ::stat(path.c_str(), st) == 0;
}

int make_one_directory(const std::string& path, bool recursive) {
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    if (errno == EEXIST && recursive && fs_is_directory(path)) return 0;
    return -1;
}

// Reads up to size bytes, retrying short reads, so both files are compared in equal blocks.
ssize_t read_block(int fd, char* buffer, std::size_t size) {
    std::size_t total = 0;
    while (total < size) {
        const ssize_t got = ::read(fd, buffer + total, size - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(total);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool fs_exists(const std::string& path) {
    struct stat st;
    return status(path, &st);
}

bool fs_is_directory(const std::string& path) {
    struct stat st;
    return status(path, &st) && S_ISDIR(st.st_mode);
}

bool fs_is_file(const std::string& path) {
    struct stat st;
    return status(path, &st) && S_ISREG(st.st_mode);
}

int64_t fs_file_size(const std::string& path) {
    struct stat st;
    return status(path, &st) ? static_cast<int64_t>(st.st_size) : -1;
}

int64_t fs_mtime(const std::string& path) {
    struct stat st;
    return status(path, &st) ? static_cast<int64_t>(st.st_mtime) : -1;
}

int fs_set_mtime(const std::string& path, int64_t time) {
    struct stat st;
    if (!status(path, &st)) return -1;
    struct timespec times[2];
    times[0] = st.st_atim;
    times[1].tv_sec = static_cast<time_t>(time);
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

int fs_touch(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return fd;
    return ::close(fd);
}

int fs_mkdir(const std::string& path, bool recursive) {
    const std::string stripped = fs_detail::strip_trailing_slashes(path);
    if (!recursive) return make_one_directory(stripped, false);
    if (stripped.empty()) return 0;
    for (std::size_t slash = stripped.find('/', 1); slash != std::string::npos;
         slash = stripped.find('/', slash + 1)) {
        if (make_one_directory(stripped.substr(0, slash), true) != 0) return -1;
    }
    return make_one_directory(stripped, true);
}

int fs_remove(const std::string& path, int flags) {
    if (::unlink(path.c_str()) == 0) return 0;
    return (errno == ENOENT && (flags & FS_MISSING_OK) != 0) ? 0 : -1;
}

int fs_rename(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str());
}

int fs_compare_files(const std::string& a, const std::string& b, int flags) {
    struct stat sa;
    struct stat sb;
    if (!status(a, &sa)) return -1;
    if (!status(b, &sb)) return (errno == ENOENT && (flags & FS_MISSING_SECOND_DIFFERS) != 0) ? 1 : -1;
    if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode)) return -1;
    if (sa.st_size != sb.st_size) return 1;

    // A file that cannot be opened or read is a failure, not "equal".
    const Fd fa(::open(a.c_str(), O_RDONLY));
    const Fd fb(::open(b.c_str(), O_RDONLY));
    if (fa.get() < 0 || fb.get() < 0) return -1;
    char block_a[512];
    char block_b[512];
    for (;;) {
        const ssize_t na = read_block(fa.get(), block_a, sizeof block_a);
        const ssize_t nb = read_block(fb.get(), block_b, sizeof block_b);
        if (na < 0 || nb < 0 || na != nb) return -1;
        if (na == 0) return 0;
        if (std::memcmp(block_a, block_b, static_cast<std::size_t>(na)) != 0) return 1;
    }
}

int fs_copy_file(const std::string& from, const std::string& to) {
    struct stat st;
    if (!status(from, &st) || !S_ISREG(st.st_mode)) return -1;
    const Fd source(::open(from.c_str(), O_RDONLY));
    if (source.get() < 0) return -1;

    std::string temp;
    const int fd = fs_detail::create_temp_beside(to, ".fs_copy_file.", &temp);
    if (fd < 0) return -1;
    bool ok = ::fchmod(fd, st.st_mode & 0777) == 0;
    char buffer[64 * 1024];
    while (ok) {
        const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = fs_detail::write_all(fd, buffer, static_cast<std::size_t>(got));
    }
    return fs_detail::commit_temp(fd, temp, to, ok);
}

int fs_write_file(const std::string& path, const void* data, std::size_t size) {
    std::string temp;
    const int fd = fs_detail::create_temp_beside(path, ".fs_write_file.", &temp);
    if (fd < 0) return -1;
    const bool ok = ::fchmod(fd, 0644) == 0 && fs_detail::write_all(fd, static_cast<const char*>(data), size);
    return fs_detail::commit_temp(fd, temp, path, ok);
}

}  // namespace prj
