// Writes lip-sync curve images: header, track table, then each track's keys.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace testsupport {

struct LipTrackRecipe {
    std::vector<std::pair<int32_t, float>> keys;  // frame, value
};

// The image with A = its header and table size and B = the rest, so A + B is the whole image.
std::vector<uint8_t> MakeLipData(float lastFrame, const std::vector<LipTrackRecipe>& tracks);

}  // namespace testsupport
