// The header block at the start of every movie file, followed by an MPEG program stream
// (MPEG-1 video tracks, MPEG audio tracks). All fields are 32-bit little-endian integers.
//
// | offset | field                                                      |
// |--------|------------------------------------------------------------|
// | 0      | magic "SFDH"                                               |
// | 4      | block size: 64                                             |
// | 8      | playable flag: 1                                           |
// | 12     | file type: 1 video+sound, 2 or 3 video only, 5 transport   |
// | 16     | picture width (0: not given)                               |
// | 20     | picture height (0: not given)                              |
// | 24     | frame rate x 1000                                          |
// | 28     | frame count                                                |
// | 32     | audio sampling frequency (0: no audio)                     |
// | 36     | audio channel count                                        |
// | 40     | video track count                                          |
// | 44     | audio track count                                          |
// | 48     | stream offset from the file start (>= 64)                  |
// | 52     | stream size in bytes                                       |
// | 56..63 | reserved, zero                                             |
//
// The stream usually starts at a later offset than 64: writers pad the block so that a whole
// header read (20480 bytes) never runs past a short movie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace crimovie {

inline constexpr uint32_t kSfdMagic = 0x48444653u;  // "SFDH" in memory order
inline constexpr uint32_t kSfdBlockSize = 64;
inline constexpr int32_t kSfdMaxPicture = 4096;
inline constexpr int32_t kSfdMaxChannels = 8;
inline constexpr int32_t kSfdMaxTracks = 16;

struct SfdHeader {
    int32_t fileType = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameRate1000 = 0;
    int32_t frameCount = 0;
    int32_t audioRate = 0;
    int32_t audioChannels = 0;
    int32_t videoTracks = 0;
    int32_t audioTracks = 0;
    uint32_t streamOffset = 0;
    uint32_t streamSize = 0;
};

// False with the reason when the bytes are not a whole, sane header block.
bool ParseSfdHeader(const uint8_t* data, size_t size, SfdHeader* out, std::string* why);
// The 64 bytes of a header block.
void WriteSfdHeader(const SfdHeader& header, uint8_t* out);

}  // namespace crimovie
