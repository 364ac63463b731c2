/*
 * Splits a multi-track container into one ADX stream per track and parses each stream's header.
 * ParseAixContainer checks the fixed header and its tables first, then walks the chunks in file
 * order, appending their stream bytes to the track they name, and finally compares the gathered
 * headers with the track list. Tracks are built in a local list and handed over only on success,
 * so after a failure the caller's list is empty.
 */
#include "platform/cri/aix_format.h"

#include <cstring>

namespace cri {
namespace {

uint32_t AixBe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

bool AixIsTag(const uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

// Points into the caller's data without copying, so a chunk is good only while that buffer lives.
struct AixChunk {
    const uint8_t* tag;
    const uint8_t* payload;
    uint64_t size;
};

// The chunk at `at`; false when its head or payload runs past the end.
bool AixChunkAt(const uint8_t* data, uint64_t size, uint64_t at, AixChunk* out) {
    if (at + 8 > size) return false;
    const uint64_t payload = AixBe32(data + at + 4);
    if (payload > size - at - 8) return false;
    *out = {data + at, data + at + 8, payload};
    return true;
}

}  // namespace

bool ParseAixContainer(const uint8_t* data, uint64_t size, std::vector<AixTrack>* tracks, std::string* error) {
    tracks->clear();
    auto fail = [&](std::string reason) {
        tracks->clear();
        if (error != nullptr) *error = std::move(reason);
        return false;
    };
    if (data == nullptr || size < 32 || !AixIsTag(data, "AIXF")) return fail("not a multi-track stream");
    if (AixBe32(data + 8) != 0x01000014u || AixBe32(data + 12) != 0x00000800u) return fail("unknown header version");
    const uint64_t first = uint64_t{AixBe32(data + 4)} + 8;
    if (first > size) return fail("the header runs past the end");
    const uint32_t segments = static_cast<uint32_t>(data[24]) << 8 | data[25];
    if (segments == 0) return fail("no segments");
    // With one segment the track list starts at 64 and its entries at 72, so a single track's
    // entry ends at 80, which must not pass the first chunk.
    const uint64_t list = 48 + 16 * uint64_t{segments};
    if (list + 8 > first) return fail("the segment table runs past the header");
    const uint32_t count = data[list];
    if (count < 1 || count > kAixMaxTracks) return fail("track count out of range");
    if (list + 8 + 8 * uint64_t{count} > first) return fail("the track list runs past the header");
    uint64_t segmentSamples = 0;
    for (uint32_t s = 0; s < segments; ++s) segmentSamples += AixBe32(data + 32 + 16 * uint64_t{s} + 8);

    std::vector<AixTrack> out(count);
    uint64_t at = first;
    uint32_t headersToSkip = 0;
    for (uint32_t chunks = 0; at < size; ++chunks) {
        AixChunk chunk{};
        if (!AixChunkAt(data, size, at, &chunk)) return fail("chunk at " + std::to_string(at) + " runs past the end");
        // Moves on before the tag is looked at, so each continue below leads to the next chunk;
        // the messages subtract the step again to name the chunk's start.
        at += 8 + chunk.size;
        if (AixIsTag(chunk.tag, "AIXE")) {
            // Repeated headers must not land in the middle of a stream. The data may also end
            // while some are still to be skipped, as after the last segment.
            headersToSkip = count;
            continue;
        }
        if (!AixIsTag(chunk.tag, "AIXP")) return fail("unknown chunk at " + std::to_string(at - 8 - chunk.size));
        if (headersToSkip > 0) {
            --headersToSkip;
            continue;
        }
        // The first 8 payload bytes are read below, and a chunk must bring at least one stream
        // byte beyond them.
        if (chunk.size <= 8) return fail("chunk at " + std::to_string(at - 8 - chunk.size) + " is empty");
        const uint32_t index = chunk.payload[0];
        if (chunk.payload[1] != count || index >= count)
            return fail("chunk at " + std::to_string(at - 8 - chunk.size) + " names no track");
        if (chunks < count && index != chunks) return fail("the header chunks are out of track order");
        if (static_cast<int32_t>(AixBe32(chunk.payload + 4)) < 0) continue;
        out[index].stream.insert(out[index].stream.end(), chunk.payload + 8, chunk.payload + chunk.size);
    }

    for (uint32_t t = 0; t < count; ++t) {
        AixTrack& track = out[t];
        const uint8_t* entry = data + list + 8 + 8 * uint64_t{t};
        std::vector<uint8_t>& stream = track.stream;
        // With several segments the first header's sample count covers the first segment only.
        if (segments > 1 && stream.size() >= 16) {
            // The header field holds 32 bits, written high byte first: 96000 samples (0x00017700)
            // become 00 01 77 00.
            if (segmentSamples > UINT32_MAX) return fail("segments last too long");
            for (int i = 0; i < 4; ++i) stream[12 + i] = static_cast<uint8_t>(segmentSamples >> (24 - 8 * i));
        }
        std::string reason;
        if (!ParseAdxHeader(stream.data(), stream.size(), &track.header, &reason))
            return fail("track " + std::to_string(t) + ": " + reason);
        if (track.header.sampleRate != AixBe32(entry) || track.header.channels != entry[4])
            return fail("track " + std::to_string(t) + " differs from the track list");
        // The first track is compared with itself, so its rate is the one the others must match.
        if (track.header.sampleRate != out.front().header.sampleRate) return fail("tracks differ in sample rate");
    }
    *tracks = std::move(out);
    return true;
}

}  // namespace cri
