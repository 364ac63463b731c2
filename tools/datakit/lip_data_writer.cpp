/*
 * Lays out a curve image in a vector sized beforehand: 24 header bytes, 8 bytes per track, then 8
 * per key. One running offset both fills the table and places the keys, so the two cannot drift
 * apart.
 */
#include "datakit/lip_data_writer.h"

#include <cstring>

namespace testsupport {

namespace {

// Copies four raw bytes in host order, which suits both int32_t and float.
void LipPut(std::vector<uint8_t>& out, size_t at, const void* value) {
    std::memcpy(out.data() + at, value, 4);
}

}  // namespace

std::vector<uint8_t> MakeLipData(float lastFrame, const std::vector<LipTrackRecipe>& tracks) {
    const size_t table = 24 + tracks.size() * 8;
    size_t total = table;
    for (const LipTrackRecipe& t : tracks) total += t.keys.size() * 8;
    std::vector<uint8_t> out(total, 0);
    const int32_t a = int32_t(table);
    const int32_t b = int32_t(total - table);
    const int32_t count = int32_t(tracks.size());
    LipPut(out, 0, &a);
    LipPut(out, 4, &b);
    LipPut(out, 16, &lastFrame);
    LipPut(out, 20, &count);
    // Tracks of 3 and 1 keys give a 40-byte table and key offsets 40 and 64.
    size_t at = table;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const int32_t offset = int32_t(at);
        const int32_t keys = int32_t(tracks[i].keys.size());
        LipPut(out, 24 + i * 8, &offset);
        LipPut(out, 28 + i * 8, &keys);
        for (const auto& [frame, value] : tracks[i].keys) {
            LipPut(out, at, &frame);
            LipPut(out, at + 4, &value);
            at += 8;
        }
    }
    return out;
}

}  // namespace testsupport
