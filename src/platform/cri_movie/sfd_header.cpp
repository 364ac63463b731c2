/*
 * Converts between the 64-byte header block of a movie file and SfdHeader. Both directions go
 * through byte-wise helpers, so the block is little-endian on any host and its address needs no
 * alignment. The reader stops at the first rule the block breaks and hands out a header when all
 * checks have passed. The writer checks nothing, so a block that must read back needs values
 * within the reader's ranges.
 */
#include "platform/cri_movie/sfd_header.h"

#include <cstring>

namespace crimovie {

namespace {

// Has no bounds check: the caller must own four bytes from `at`. The bytes are widened to uint32_t
// before the shift, so a top byte of 0x80 or more does not land in the sign bit of an int.
uint32_t SfdWord(const uint8_t* data, size_t at) {
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
           uint32_t(data[at + 3]) << 24;
}

void SfdPut(uint8_t* out, size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
    out[at + 2] = uint8_t(v >> 16);
    out[at + 3] = uint8_t(v >> 24);
}

// Both ends are inclusive. The words arrive as signed values, so 0xFFFFFFFF is -1 and fails a
// lower bound of 0.
bool SfdInRange(int32_t v, int32_t lo, int32_t hi) {
    return v >= lo && v <= hi;
}

}  // namespace

// On failure `out` keeps its old contents, because the fields are gathered in a local header
// first. `why` may be null and is written on failure alone.
bool ParseSfdHeader(const uint8_t* data, size_t size, SfdHeader* out, std::string* why) {
    auto fail = [&](const char* reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    if (data == nullptr || size < kSfdBlockSize) return fail("header block truncated");
    if (SfdWord(data, 0) != kSfdMagic) return fail("no movie header");
    if (SfdWord(data, 4) != kSfdBlockSize) return fail("bad header block size");
    if (SfdWord(data, 8) != 1) return fail("not playable");
    for (size_t at = 56; at < kSfdBlockSize; at += 4)
        if (SfdWord(data, at) != 0) return fail("reserved words set");
    SfdHeader h;
    h.fileType = int32_t(SfdWord(data, 12));
    h.width = int32_t(SfdWord(data, 16));
    h.height = int32_t(SfdWord(data, 20));
    h.frameRate1000 = int32_t(SfdWord(data, 24));
    h.frameCount = int32_t(SfdWord(data, 28));
    h.audioRate = int32_t(SfdWord(data, 32));
    h.audioChannels = int32_t(SfdWord(data, 36));
    h.videoTracks = int32_t(SfdWord(data, 40));
    h.audioTracks = int32_t(SfdWord(data, 44));
    h.streamOffset = SfdWord(data, 48);
    h.streamSize = SfdWord(data, 52);
    if (h.fileType != 1 && h.fileType != 2 && h.fileType != 3 && h.fileType != 5) return fail("unknown file type");
    if (!SfdInRange(h.width, 0, kSfdMaxPicture) || !SfdInRange(h.height, 0, kSfdMaxPicture))
        return fail("picture size out of range");
    if (!SfdInRange(h.frameRate1000, 0, 240000) || h.frameCount < 0) return fail("bad frame rate or count");
    if (!SfdInRange(h.audioRate, 0, 192000) || !SfdInRange(h.audioChannels, 0, kSfdMaxChannels))
        return fail("bad audio format");
    if (!SfdInRange(h.videoTracks, 1, kSfdMaxTracks) || !SfdInRange(h.audioTracks, 0, kSfdMaxTracks))
        return fail("bad track count");
    // Tracks and format must come together: one track with 48000 Hz and 0 channels is refused.
    if ((h.audioTracks > 0) != (h.audioRate > 0 && h.audioChannels > 0)) return fail("audio tracks without format");
    // The sum is taken in 64 bits, since 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and pass.
    // The real file length is not known here and is not compared.
    if (h.streamOffset < kSfdBlockSize || h.streamSize == 0 ||
        uint64_t(h.streamOffset) + uint64_t(h.streamSize) > 0xFFFFFFFFull)
        return fail("bad stream range");
    *out = h;
    return true;
}

void WriteSfdHeader(const SfdHeader& h, uint8_t* out) {
    // Clearing the block also zeroes the reserved words 56 and 60, which the reader insists on.
    std::memset(out, 0, kSfdBlockSize);
    SfdPut(out, 0, kSfdMagic);
    SfdPut(out, 4, kSfdBlockSize);
    SfdPut(out, 8, 1);
    SfdPut(out, 12, uint32_t(h.fileType));
    SfdPut(out, 16, uint32_t(h.width));
    SfdPut(out, 20, uint32_t(h.height));
    SfdPut(out, 24, uint32_t(h.frameRate1000));
    SfdPut(out, 28, uint32_t(h.frameCount));
    SfdPut(out, 32, uint32_t(h.audioRate));
    SfdPut(out, 36, uint32_t(h.audioChannels));
    SfdPut(out, 40, uint32_t(h.videoTracks));
    SfdPut(out, 44, uint32_t(h.audioTracks));
    SfdPut(out, 48, h.streamOffset);
    SfdPut(out, 52, h.streamSize);
}

}  // namespace crimovie
