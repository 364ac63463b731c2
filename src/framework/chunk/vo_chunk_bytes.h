// Unaligned little-endian word access for chunk images (user headers may leave tables unaligned).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vochunk {

inline uint32_t Load32(const void* p, uint64_t offset = 0) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + offset, 4);
    return v;
}
inline uint64_t Load64(const void* p, uint64_t offset = 0) {
    uint64_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + offset, 8);
    return v;
}
inline void Store32(void* p, uint64_t offset, uint32_t v) {
    std::memcpy(static_cast<uint8_t*>(p) + offset, &v, 4);
}
inline uint16_t Load16(const void* p, uint64_t offset) {
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + offset, 2);
    return v;
}
inline void Store16(void* p, uint64_t offset, uint16_t v) {
    std::memcpy(static_cast<uint8_t*>(p) + offset, &v, 2);
}

}  // namespace vochunk

namespace vochunk {

// Walks a chain from its start: calls visit(chunk, bytes walked including this chunk) for each
// chunk, the end chunk included, until visit returns true or the end chunk has been visited.
// Stops early (returning false) at a chunk that leaves the buffer or whose header size is below 16
// (it would not advance). Returns true when visit stopped the walk or the end chunk was reached.
template <class Visit>
bool WalkChain(const void* chain, size_t bufferSize, Visit&& visit) {
    if (chain == nullptr) return false;
    const auto* start = static_cast<const uint8_t*>(chain);
    uint64_t offset = 0;
    for (;;) {
        if (bufferSize < 16 || offset > bufferSize - 16) return false;
        uint32_t headerSize = Load32(start, offset + 8);
        uint64_t length = uint64_t{headerSize} + Load32(start, offset + 4);
        if (headerSize < 16 || length > bufferSize - offset) return false;
        const uint8_t* chunk = start + offset;
        offset += length;
        if (visit(const_cast<uint8_t*>(chunk), offset)) return true;
        if (Load32(chunk) == 0x43464F45u) return true;  // "EOFC"
    }
}

}  // namespace vochunk
