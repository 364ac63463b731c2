// Inputs for readers that open a path: the bytes behind a /proc/self/fd path of an in-memory file
// (memfd), rewritten for each input, so that nothing is written to or left on the disk.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzMemoryFile {
public:
    explicit FuzzMemoryFile(const char* name) : m_Descriptor(memfd_create(name, MFD_CLOEXEC)) {
        if (m_Descriptor >= 0) m_Path = "/proc/self/fd/" + std::to_string(m_Descriptor);
    }
    ~FuzzMemoryFile() {
        if (m_Descriptor >= 0) close(m_Descriptor);
    }
    FuzzMemoryFile(const FuzzMemoryFile&) = delete;
    FuzzMemoryFile& operator=(const FuzzMemoryFile&) = delete;

    // Replaces the file's contents; false when the file could not be made or written.
    bool Store(const uint8_t* data, size_t size) {
        if (m_Descriptor < 0 || ftruncate(m_Descriptor, 0) != 0) return false;
        size_t written = 0;
        while (written < size) {
            const ssize_t step = pwrite(m_Descriptor, data + written, size - written, static_cast<off_t>(written));
            if (step <= 0) return false;
            written += static_cast<size_t>(step);
        }
        return true;
    }

    const std::string& Path() const { return m_Path; }

private:
    int m_Descriptor;
    std::string m_Path;
};
