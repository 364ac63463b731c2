// Stage 1's recorded play: a gun demo recording the game made of an auto-play run of the stage
// (VO_DEMO_RECORD), cut after 1,600 frames (400 blocks), once the crate, the oil drum and wave 1's
// soldier are down, kept in tools/sample_data/stage1_gun_demo.bin and written into the program
// folder for replays (VO_DEMO_PLAY).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "cabinet/gun/gun_demo_recording.h"
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

const uint8_t kStageOneGunDemo[] = {
#include "sample_data/stage1_gun_demo.inc"
};

}  // namespace

void WriteStageOneGunDemo(SampleWriter& out) {
    std::vector<GunDemoBlock> blocks;
    std::string error;
    if (!GunDemoRecording_Parse(kStageOneGunDemo, sizeof(kStageOneGunDemo), &blocks, &error)) {
        throw std::runtime_error("stage 1's gun demo recording: " + error);
    }
    out.Write(kStageOneGunDemoPath, std::vector<uint8_t>(std::begin(kStageOneGunDemo), std::end(kStageOneGunDemo)));
}

}  // namespace sampledata
