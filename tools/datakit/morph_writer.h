// Fixture writers for morph data in light-list containers ("XLIF"): morph target sets and morph
// motions, built with the general container writer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// One target array: component flags, vertex count and the data as 32-bit words (count x the
// unpacked vertex size of the flags).
struct MorphArraySpec {
    uint32_t flags = 0;
    int32_t count = 0;
    std::vector<uint32_t> words;
};

// One target: an entry per vertex array of the object; an entry without flags has no data.
struct MorphTargetSpec {
    std::vector<MorphArraySpec> arrays;
};

// The target set as the first data chunk ("XMRT") of a light-list container.
std::vector<uint8_t> MakeMorphTargets(const std::vector<MorphTargetSpec>& targets,
                                      const std::string& info = "XLIF");

// A morph motion (motion word 0x8 | wrap, frames 0 to end) as the first data chunk ("XZMM") of a
// light-list container: one channel per entry, enabling target `target` with linear float keys.
struct MorphChannelSpec {
    int32_t target = 0;
    std::vector<std::pair<float, float>> keys;  // frame, weight
};
std::vector<uint8_t> MakeMorphMotion(const std::vector<MorphChannelSpec>& channels, uint32_t wrap = 0x10000,
                                     float end = 10.0f, const std::string& info = "XLIF");

// Two targets over the one-cube model's vertex array: a position delta of (1, 0, 0) on every
// vertex, and a target with no data for the array.
std::vector<uint8_t> MakeCubeMorphTargets(const std::string& info = "XLIF");

// Words of floats, for target data.
std::vector<uint32_t> FloatWords(const std::vector<float>& values);

}  // namespace testsupport
