// Builds cue sheets and sheet blocks in the layout the kit reads (platform/cri/cue_sheet_format.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct CueSpec {
    uint32_t id = 0;
    std::string name = "cue";
    uint8_t channels = 1;
    bool loops = false;
    uint32_t sampleRate = 48000;
    std::vector<int16_t> samples;  // interleaved
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    float volume = 1.0f;
    uint8_t kind = 1;
};

struct CueCurveSpec {
    uint16_t cue = 0;
    uint16_t control = 0;
    uint16_t target = 0;
    float x0 = 0.0f, y0 = 1.0f, x1 = 1.0f, y1 = 1.0f;
};

struct CueSheetSpec {
    std::vector<std::string> controls;
    std::vector<CueSpec> cues;
    std::vector<CueCurveSpec> curves;
    // Corruptions for the rejection cases.
    int64_t cueCountOverride = -1;
    int64_t payloadOffsetShift = 0;  // added to cue 0's payload offset
};

std::vector<uint8_t> BuildCueSheet(const CueSheetSpec& spec);
// The block that holds a sheet: {"CUEB", sheet size, 16, 0} and the sheet.
std::vector<uint8_t> BuildCueBlock(const std::vector<uint8_t>& sheet);
// A one-cue mono sheet whose samples are `value` repeated `frames` times.
CueSheetSpec ConstantCueSheet(uint32_t id, int16_t value, uint32_t frames, bool loops = false);

}  // namespace testsupport
