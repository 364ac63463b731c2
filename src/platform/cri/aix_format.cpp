#include "platform/cri/aix_format.h"

namespace cri {
namespace {

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool ParseAixContainer(const uint8_t* data, uint64_t size, std::vector<AixTrack>* tracks, std::string* error) {
    tracks->clear();
    auto fail = [&](std::string reason) {
        tracks->clear();
        if (error != nullptr) *error = std::move(reason);
        return false;
    };
    if (data == nullptr || size < 8 || Le32(data) != kAixMagic) return fail("not a multi-track stream");
    const uint32_t count = Le32(data + 4);
    if (count < 1 || count > kAixMaxTracks) return fail("track count out of range");
    if (8 + 8 * static_cast<uint64_t>(count) > size) return fail("the track table runs past the end");
    for (uint32_t t = 0; t < count; ++t) {
        const uint64_t offset = Le32(data + 8 + 8 * t);
        const uint64_t bytes = Le32(data + 12 + 8 * t);
        if (offset + bytes > size) return fail("track " + std::to_string(t) + " lies outside the container");
        AixTrack track{data + offset, bytes, {}};
        std::string reason;
        if (!ParseAdxHeader(track.data, bytes, &track.header, &reason))
            return fail("track " + std::to_string(t) + ": " + reason);
        if (!tracks->empty() && track.header.sampleRate != tracks->front().header.sampleRate)
            return fail("tracks differ in sample rate");
        tracks->push_back(track);
    }
    return true;
}

}  // namespace cri
