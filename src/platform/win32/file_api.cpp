/*
 * Win32 file calls are carried out on POSIX descriptors. CreateFileA opens the descriptor and
 * wraps it in a FileObject that the handle registry hands out as a HANDLE; the other calls turn
 * the handle back into that object through LookUp and fail when there is none. The read and write
 * position is the descriptor's own, so SetFilePointer decides where the next ReadFile, WriteFile
 * or SetEndOfFile acts.
 */
#include "platform/win32/file_api.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/win32/host_path.h"
#include "platform/win32/kernel_object.h"

namespace {

// Owns the descriptor and closes it with the last shared_ptr, so a call that still holds the
// object keeps the descriptor open until it returns.
class FileObject final : public win32::detail::KernelObject {
public:
    explicit FileObject(int fd) : m_Fd(fd) {}
    ~FileObject() override { ::close(m_Fd); }
    int Fd() const { return m_Fd; }

private:
    // A file handle is signalled whenever no overlapped operation runs, which is always here.
    bool IsSignalled() const override { return true; }

    int m_Fd;
};

// Both null and INVALID_HANDLE_VALUE are turned away before the registry is asked, and a null
// result makes the caller fail.
std::shared_ptr<FileObject> LookUp(HANDLE file) {
    if (file == nullptr || file == INVALID_HANDLE_VALUE) return nullptr;
    return win32::detail::LookUpHandleAs<FileObject>(file);
}

}  // namespace

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD,
                   HANDLE) {
    if (path == nullptr || path[0] == '\0') return INVALID_HANDLE_VALUE;
    int flags = O_CLOEXEC;
    bool canRead = (access & GENERIC_READ) != 0;
    bool canWrite = (access & GENERIC_WRITE) != 0;
    if (canRead && canWrite) {
        flags |= O_RDWR;
    } else if (canWrite) {
        flags |= O_WRONLY;
    } else {
        // Access with neither read nor write set, such as 0, also opens for reading, because POSIX
        // needs one of the three modes.
        flags |= O_RDONLY;
    }
    switch (creation) {
        // O_EXCL makes the open fail when the file exists, where CREATE_ALWAYS empties it and
        // OPEN_ALWAYS keeps its content.
        case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
        case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
        case OPEN_EXISTING: break;
        case OPEN_ALWAYS: flags |= O_CREAT; break;
        case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
        default: return INVALID_HANDLE_VALUE;
    }
    std::string hostPath = win32::ResolveHostPath(path);
    int fd = ::open(hostPath.c_str(), flags, 0644);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    struct stat info {};
    // POSIX opens a directory for reading without complaint, so it has to be refused here.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return INVALID_HANDLE_VALUE;
    }
    // From here the FileObject owns the descriptor, so a failed registration needs no close of its
    // own. Its null is turned into the failure value that CreateFileA promises.
    HANDLE handle = win32::detail::CreateHandle(std::make_shared<FileObject>(fd), nullptr);
    return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* read, void* overlapped) {
    // Cleared before the checks, so a failed call reports 0 bytes.
    if (read != nullptr) *read = 0;
    std::shared_ptr<FileObject> object = LookUp(file);
    if (object == nullptr || overlapped != nullptr || (buffer == nullptr && count != 0)) return FALSE;
    ssize_t got;
    do {
        got = ::read(object->Fd(), buffer, count);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return FALSE;
    if (read != nullptr) *read = static_cast<DWORD>(got);
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, DWORD* written, void* overlapped) {
    if (written != nullptr) *written = 0;
    std::shared_ptr<FileObject> object = LookUp(file);
    if (object == nullptr || overlapped != nullptr || (buffer == nullptr && count != 0)) return FALSE;
    ssize_t put;
    do {
        put = ::write(object->Fd(), buffer, count);
    } while (put < 0 && errno == EINTR);
    if (put < 0) return FALSE;
    // The count can be smaller than asked and the call still succeeds, so a caller that needs all
    // bytes written must compare it.
    if (written != nullptr) *written = static_cast<DWORD>(put);
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    std::shared_ptr<FileObject> object = LookUp(file);
    if (object == nullptr) return INVALID_SET_FILE_POINTER;
    // With a high part the two halves form one signed 64-bit distance: high 1 and low 0 move by
    // 4294967296, high -1 and low -16 by -16. Without it the low part alone is sign-extended, so
    // -16 still moves back.
    int64_t move = distanceHigh != nullptr
                       ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                              static_cast<uint32_t>(distance))
                       : static_cast<int64_t>(distance);
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) return INVALID_SET_FILE_POINTER;
    off_t position = ::lseek(object->Fd(), static_cast<off_t>(move), whence);
    if (position < 0) return INVALID_SET_FILE_POINTER;
    if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
    return static_cast<DWORD>(position);
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
    std::shared_ptr<FileObject> object = LookUp(file);
    struct stat info {};
    if (object == nullptr || ::fstat(object->Fd(), &info) != 0) return INVALID_FILE_SIZE;
    // A size of 5368709120 bytes is answered as high 1 and low 1073741824.
    if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(info.st_size) >> 32);
    return static_cast<DWORD>(info.st_size);
}

BOOL SetEndOfFile(HANDLE file) {
    std::shared_ptr<FileObject> object = LookUp(file);
    if (object == nullptr) return FALSE;
    // Moving by 0 from the current place only reads the position; ftruncate then leaves it
    // unchanged.
    off_t position = ::lseek(object->Fd(), 0, SEEK_CUR);
    if (position < 0) return FALSE;
    return ::ftruncate(object->Fd(), position) == 0 ? TRUE : FALSE;
}
