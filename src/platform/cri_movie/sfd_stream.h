// Movie files are MPEG program streams: MPEG-1 or MPEG-2 video in the video streams, ADX audio
// (adx_format.h) in the MPEG audio streams 0xC0..0xDF, read with libavformat's "mpeg" demuxer.
// Near the start a private stream 2 packet (start code 0x000001BF, a 16-bit big-endian payload
// length, the payload) holds text whose first 'S' begins "Sofdec": that marker is what tells a
// reader the audio streams carry ADX rather than MPEG audio; without it they are MPEG audio.
//
// The first bytes of a stream cannot tell how many pictures it holds, so writers of this system
// put the count in that packet, behind the marker:
//
//   payload offset  size  field
//   0               16    "Sofdec movie", zero-padded
//   16              4     picture count, big-endian
//
// Other writers' packets lack the count; such a movie plays all the same, its header
// information gives no picture count and the player counts the pictures when it opens the file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace crimovie {

inline constexpr uint8_t kSfdInfoStreamId = 0xBF;
inline constexpr char kSfdMarker[] = "Sofdec";
inline constexpr char kSfdInfoText[] = "Sofdec movie";
inline constexpr size_t kSfdInfoTextSize = 16;
inline constexpr size_t kSfdInfoPayloadSize = 20;
inline constexpr int32_t kSfdMaxPicture = 4096;

// What the first bytes of a movie tell about it.
struct SfdInfo {
    int32_t fileType = 0;  // 1 video and sound, 2 video only
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameRate1000 = 0;
    int32_t frameCount = 0;  // 0: not given
    int32_t audioRate = 0;
    int32_t audioChannels = 0;
    int32_t videoTracks = 0;
    int32_t audioTracks = 0;
};

struct SfdInfoPacket {
    bool marked = false;     // a private stream 2 packet carries the marker
    int32_t frameCount = 0;  // 0: the packet gives none
};

// Looks through the whole packets of private stream 2 inside `size` bytes for the marker and
// this system's picture count.
SfdInfoPacket FindSfdInfoPacket(const uint8_t* data, size_t size);

}  // namespace crimovie
