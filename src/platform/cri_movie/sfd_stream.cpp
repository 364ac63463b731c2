/*
 * Scans the first bytes of a movie for the private stream 2 packet with the marker, and takes the
 * picture count from it when the payload has this system's layout.
 */
#include "platform/cri_movie/sfd_stream.h"

#include <cstring>

namespace crimovie {

SfdInfoPacket FindSfdInfoPacket(const uint8_t* data, size_t size) {
    SfdInfoPacket found;
    if (data == nullptr) return found;
    for (size_t at = 0; at + 6 <= size; ++at) {
        if (data[at] != 0 || data[at + 1] != 0 || data[at + 2] != 1 || data[at + 3] != kSfdInfoStreamId) continue;
        const size_t length = size_t(data[at + 4]) << 8 | data[at + 5];
        const uint8_t* payload = data + at + 6;
        if (length > size - at - 6) break;  // cut off by the end of the bytes
        // The marker rule of the demuxers: the first 'S' of the payload must begin it.
        const auto* s = static_cast<const uint8_t*>(std::memchr(payload, 'S', length));
        const size_t marker = sizeof kSfdMarker - 1;
        if (s != nullptr && size_t(payload + length - s) >= marker && std::memcmp(s, kSfdMarker, marker) == 0) {
            found.marked = true;
            // The comparison includes the text's terminating zero, so longer text with the same
            // start does not match. Such a packet still returns as marked, with count 0.
            if (length >= kSfdInfoPayloadSize && std::memcmp(payload, kSfdInfoText, sizeof kSfdInfoText) == 0) {
                const uint8_t* c = payload + kSfdInfoTextSize;
                const uint32_t count = uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
                if (count <= 0x7FFFFFFFu) found.frameCount = int32_t(count);
            }
            return found;
        }
        // With the loop's own increment this skips 6 + length bytes: a packet at 0 with length 20
        // continues at 26.
        at += 5 + length;
    }
    return found;
}

}  // namespace crimovie
