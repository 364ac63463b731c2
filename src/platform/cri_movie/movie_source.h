// Byte sources a movie is read from: a host file, an AFS entry (through the kit's sector reads)
// or a memory block.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace crimovie {

class MovieSource {
public:
    virtual ~MovieSource() = default;
    virtual int64_t Size() const = 0;
    // Copies up to n bytes from pos; the count copied, 0 at the end, negative on a read error.
    virtual int64_t Read(int64_t pos, uint8_t* dest, int64_t n) = 0;
};

// Null (after a kit error message) when the source cannot be opened.
std::unique_ptr<MovieSource> OpenFileSource(const char* path);
std::unique_ptr<MovieSource> OpenAfsSource(int32_t partitionId, int32_t fileNumber);
std::unique_ptr<MovieSource> OpenMemorySource(const void* data, int64_t size);

}  // namespace crimovie
