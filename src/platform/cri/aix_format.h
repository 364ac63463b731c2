// Multi-track streams: several ADX streams (adx_format.h) played together, one per track. All
// values little-endian.
//
//   offset  size   field
//   0       4      magic "AIXT"
//   4       4      track count T (1..8)
//   8       8 * T  per track {byte offset from the start, byte size} of its ADX stream
// Every track has the same sample rate; a track window must lie inside the container.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cri/adx_format.h"

namespace cri {

inline constexpr uint32_t kAixMagic = 0x54584941u;  // "AIXT" read as a little-endian word
inline constexpr uint32_t kAixMaxTracks = 8;

struct AixTrack {
    const uint8_t* data;  // inside the container
    uint64_t size;
    AdxHeader header;
};

// Reads the container and every track's ADX header. False with the reason otherwise.
bool ParseAixContainer(const uint8_t* data, uint64_t size, std::vector<AixTrack>* tracks, std::string* error);

}  // namespace cri
