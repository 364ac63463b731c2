/*
 * Loads a lip-sync image into key-frame tracks and reads a track's value at a frame. Load() checks
 * sizes, track table, key ranges and key values against the caller's image first, and only then
 * copies it and points the tracks into the copy. An image refused at any step leaves the object
 * with no tracks, so Evaluate() returns 0 for it. The caller's image isn't needed after
 * construction.
 */
#include "sound/lip/mv7_lip_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/base/vo_debug.h"
#include "framework/memory/vo_memory.h"

namespace {

// The bytes are copied because an offset taken from the image need not be aligned for a 32-bit
// read.
int32_t LipReadInt(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

float LipReadFloat(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

struct LipKeyRange {
    int64_t begin, end;  // bytes of the image
};

// Offset of the first key whose value is not finite, or -1. Tracks may share or overlap key
// ranges; each key slot is read once (ranges sorted by their place within a key, then start).
int64_t LipFirstNonFiniteKey(const uint8_t* image, std::vector<LipKeyRange>* ranges) {
    constexpr int64_t key = int64_t(sizeof(Mv7LipKey));
    // Only ranges with the same remainder modulo the key size have their keys on the same 8-byte
    // grid, so these are put side by side. Ranges starting at 40 and 48 can share keys; one
    // starting at 44 cuts the bytes differently and is checked separately.
    std::sort(ranges->begin(), ranges->end(), [](const LipKeyRange& a, const LipKeyRange& b) {
        return a.begin % key != b.begin % key ? a.begin % key < b.begin % key : a.begin < b.begin;
    });
    int64_t phase = -1, covered = 0;
    for (const LipKeyRange& range : *ranges) {
        if (range.begin % key != phase) {
            phase = range.begin % key;
            covered = range.begin;
        }
        // After a range 40 to 64, a range 48 to 80 resumes at 64. Range lengths are whole keys, so
        // covered stays on the grid.
        for (int64_t at = std::max(range.begin, covered); at < range.end; at += key)
            if (!std::isfinite(LipReadFloat(image + at + 4))) return at;
        // The maximum is needed for a range lying inside an earlier one, which would otherwise
        // pull the mark back.
        covered = std::max(covered, range.end);
    }
    return -1;
}

}  // namespace

Mv7LipData::Mv7LipData(const void* image) {
    if (image == nullptr) return;
    const auto* bytes = static_cast<const uint8_t*>(image);
    // The sum is taken in 64 bits because two large 32-bit sizes could overflow.
    const int64_t total = int64_t(LipReadInt(bytes)) + int64_t(LipReadInt(bytes + 4));
    if (total < int64_t(MV7_LIP_HEADER_SIZE)) {
        VoPrintWarning("Mv7LipData: bad image size %lld.\n", static_cast<long long>(total));
        return;
    }
    Load(bytes, size_t(total));
}

Mv7LipData::Mv7LipData(const void* image, size_t size) {
    if (image == nullptr) return;
    Load(static_cast<const uint8_t*>(image), size);
}

void Mv7LipData::Load(const uint8_t* image, size_t size) {
    if (size < MV7_LIP_HEADER_SIZE) {
        VoPrintWarning("Mv7LipData: image of %zu bytes is shorter than its header.\n", size);
        return;
    }
    const int64_t a = LipReadInt(image);
    const int64_t b = LipReadInt(image + 4);
    const int64_t total = a + b;
    // Each part must be non-negative by itself, since a negative one could hide behind a valid
    // sum. The unsigned comparison comes last, once total is known to be positive.
    if (a < 0 || b < 0 || total < int64_t(MV7_LIP_HEADER_SIZE) || uint64_t(total) > uint64_t(size)) {
        VoPrintWarning("Mv7LipData: image size %lld does not fit the %zu bytes given.\n",
                       static_cast<long long>(total), size);
        return;
    }
    const int64_t trackCount = LipReadInt(image + 20);
    // An image of 40 bytes has room for at most two tracks: 24 + 2 * 8 = 40.
    if (trackCount < 0 || int64_t(MV7_LIP_HEADER_SIZE) + trackCount * 8 > total) {
        VoPrintWarning("Mv7LipData: track table of %lld tracks runs past the image.\n",
                       static_cast<long long>(trackCount));
        return;
    }
    // A NaN here would make the comparison in Evaluate() false and so switch off its upper clamp.
    if (!std::isfinite(LipReadFloat(image + 16))) {
        VoPrintWarning("Mv7LipData: the last frame is not a finite number.\n");
        return;
    }
    std::vector<LipKeyRange> keyRanges;
    for (int64_t t = 0; t < trackCount; ++t) {
        const uint8_t* entry = image + MV7_LIP_HEADER_SIZE + t * 8;
        const int64_t offset = LipReadInt(entry);
        const int64_t count = LipReadInt(entry + 4);
        // Only the bounds are checked; that the frames increase is left to the data.
        if (offset < 0 || count < 0 || offset + count * int64_t(sizeof(Mv7LipKey)) > total) {
            VoPrintWarning("Mv7LipData: keys of track %lld run past the image.\n", static_cast<long long>(t));
            return;
        }
        keyRanges.push_back({offset, offset + count * int64_t(sizeof(Mv7LipKey))});
    }
    const int64_t badKey = LipFirstNonFiniteKey(image, &keyRanges);
    if (badKey >= 0) {
        VoPrintWarning("Mv7LipData: the key at %lld holds a value that is not a finite number.\n",
                       static_cast<long long>(badKey));
        return;
    }
    m_Image = static_cast<uint8_t*>(VoMemAlloc(size_t(total)));
    if (m_Image == nullptr) return;
    std::memcpy(m_Image, image, size_t(total));
    m_LastFrame = LipReadFloat(m_Image + 16);
    m_Tracks.resize(size_t(trackCount));
    for (int64_t t = 0; t < trackCount; ++t) {
        const uint8_t* entry = m_Image + MV7_LIP_HEADER_SIZE + t * 8;
        m_Tracks[size_t(t)].keys = reinterpret_cast<const Mv7LipKey*>(m_Image + LipReadInt(entry));
        m_Tracks[size_t(t)].count = LipReadInt(entry + 4);
    }
}

Mv7LipData::~Mv7LipData() {
    VoMemFree(m_Image);
    m_Tag = VO_TAG_DEAD;
}

int32_t Mv7LipData::GetTrackCount() const {
    return int32_t(m_Tracks.size());
}

float Mv7LipData::Evaluate(float frame, int32_t track) const {
    if (track < 0 || track >= GetTrackCount()) return 0.0f;
    // The lower clamp comes last, so a negative last frame evaluates at 0.
    float x = frame;
    if (x > m_LastFrame) x = m_LastFrame;
    if (x < 0.0f) x = 0.0f;
    const Mv7LipTrack& curve = m_Tracks[size_t(track)];
    for (int32_t i = 0; i + 1 < curve.count; ++i) {
        // Keys are read by copy: a key range may sit at any offset of the image.
        Mv7LipKey k0, k1;
        std::memcpy(&k0, &curve.keys[i], sizeof k0);
        std::memcpy(&k1, &curve.keys[i + 1], sizeof k1);
        const float f0 = float(k0.frame);
        const float f1 = float(k1.frame);
        // Exact hits return before the interpolation, which then runs only for f0 < x < f1 and
        // can't divide by zero. Where two keys share a frame, the earlier one wins.
        if (f0 == x) return k0.value * m_Scale;
        if (f1 == x) return k1.value * m_Scale;
        if (f0 < x && x < f1) {
            const float v0 = k0.value * m_Scale;
            const float v1 = k1.value * m_Scale;
            // Keys at frame 10 with 0.2 and frame 20 with 0.8 give 0.5 at frame 15, with scale 1.
            return v0 + (v1 - v0) * (x - f0) / (f1 - f0);
        }
    }
    // Reached when the frame lies before the first key or after the last one: the curve isn't held
    // at its end values.
    return 0.0f;
}
