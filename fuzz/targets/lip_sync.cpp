// Lip-sync curve images: the sized load from outside data, then every track sampled over the
// curves' length (before the start, between and at whole frames, past the last frame).
#include <cmath>
#include <vector>

#include "datakit/lip_data_writer.h"
#include "fuzz_arena.h"
#include "fuzz_target.h"
#include "sound/lip/mv7_lip_data.h"

namespace fuzz_lip_sync {

using testsupport::LipTrackRecipe;
using testsupport::MakeLipData;

std::vector<FuzzSeed> Seeds() {
    return {{"three_tracks.lip", MakeLipData(10.0f, {LipTrackRecipe{{{0, 0.0f}, {10, 1.0f}}},
                                                     LipTrackRecipe{{{0, 2.0f}, {4, 6.0f}, {8, 2.0f}}},
                                                     LipTrackRecipe{{{3, 7.0f}}}})},
            {"one_track.lip", MakeLipData(30.0f, {LipTrackRecipe{{{0, 0.5f}, {15, 1.0f}, {30, 0.0f}}}})},
            {"empty_tracks.lip", MakeLipData(4.0f, {LipTrackRecipe{}, LipTrackRecipe{{{2, 1.0f}, {3, 0.25f}}}})}};
}

void Run(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        FuzzQuietEngineOutput();
        return FuzzArenaReady();
    }();
    if (!ready) return;
    // The loader reads the caller's bytes and copies them: a copy of exactly the input's size.
    const std::vector<uint8_t> image(data, data + size);
    Mv7LipData lip(image.data(), image.size());
    const int32_t tracks = lip.GetTrackCount();
    if (tracks == 0) return;
    const float last = lip.GetLastFrame();
    // A bounded number of samples whatever the last frame says.
    const float span = std::isfinite(last) ? std::fmin(std::fabs(last), 64.0f) : 64.0f;
    float sum = 0.0f;
    for (int32_t t = 0; t < tracks && t < 16; ++t) {
        for (float frame = -1.0f; frame <= span + 1.0f; frame += 0.5f) sum += lip.Evaluate(frame, t);
        sum += lip.Evaluate(last, t);
    }
    lip.SetScale(0.5f);
    sum += lip.Evaluate(span / 2.0f, tracks - 1);
    volatile float sink = sum;
    (void)sink;
}

}  // namespace fuzz_lip_sync

VO_FUZZ_TARGET(lip_sync)
