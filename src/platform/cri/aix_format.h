// Multi-track streams (AIX): several ADX streams (adx_format.h) played together, one per track,
// cut into chunks that interleave the tracks. A chunk is a 4-byte tag, a payload size P and the
// payload; every number is big-endian.
//
//   offset       size    field
//   0            4       "AIXF"
//   4            4       header size H: the first chunk after the header starts at H + 8
//   8            4       0x01000014
//   12           4       0x00000800
//   16           8       unused
//   24           2       segment count S (>= 1)
//   26           6       unused
//   32           16 * S  per segment {byte offset, byte size, samples per track, sample rate}
//   32 + 16 * S  16      unused
//   48 + 16 * S  1       track count T (1..8)
//   +1           7       unused
//   +8           8 * T   per track {sample rate (4 bytes), channels (1 byte), 3 unused}
//   H + 8        ...     chunks
//
// "AIXP" chunk payload (P > 8): track index (1 byte), track count T (1 byte), samples in the
// chunk (2 bytes), sequence number (4 bytes, signed), then P - 8 bytes of the track's ADX stream.
// The T chunks at H + 8 hold each track's ADX header, in track order; a track's stream is then the
// bytes of its chunks in file order. Chunks with a negative sequence number carry nothing for the
// track. An "AIXE" chunk ends a segment: the T chunks after it repeat the headers for the next
// segment, whose blocks continue each track's stream; with several segments a track lasts the
// segments' samples together.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cri/adx_format.h"

namespace cri {

inline constexpr uint32_t kAixMaxTracks = 8;
inline constexpr uint32_t kAixHeaderSize = 0x7F8;  // writers start the chunks on the first sector boundary

struct AixTrack {
    std::vector<uint8_t> stream;  // the track's ADX stream, gathered from its chunks
    AdxHeader header;
};

// Reads the container and every track's ADX header. False with the reason otherwise.
bool ParseAixContainer(const uint8_t* data, uint64_t size, std::vector<AixTrack>* tracks, std::string* error);

}  // namespace cri
