// Stage 1 of the sample set: its banks (the enemy's model, enemy paths and a motion; camera
// moves), the scene's, the soldiers' and the props' banks (written by their own files), and its
// script. Stage 4: its script and the background banks the game loads for it.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "datakit/bank_writer.h"
#include "datakit/camera_motion_writer.h"
#include "datakit/xw_container_writer.h"
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::MakeChunk;

Bytes Entry(const std::string& tag, const Bytes& payload) { return MakeChunk(tag, payload, 16); }

// The node of the enemy's placeholder that its path motion moves.
constexpr int32_t kPathNode = 0;

}  // namespace

// A node motion that carries node 0 in a straight line from `from` to `to` over `frames`,
// clamped at both ends: the path an enemy follows.
Bytes PathMotion(float frames, const std::array<float, 3>& from, const std::array<float, 3>& to) {
    return NodeLineMotion({frames, kPathNode, false, from, to});
}

namespace {

// A camera that slides along x and z from one standpoint to the next, looking ahead.
Bytes CameraMove(float frames, float x0, float x1, float z0, float z1) {
    using testsupport::CamChannel;
    testsupport::CamPose pose;
    pose.position[0] = x0, pose.position[1] = 2.0f, pose.position[2] = z0;
    pose.target[0] = x0, pose.target[1] = 1.0f, pose.target[2] = z0 - 10.0f;
    const std::vector<CamChannel> channels = {
        {testsupport::kCamChannelPositionX, {{0.0f, x0}, {frames, x1}}},
        {testsupport::kCamChannelPositionZ, {{0.0f, z0}, {frames, z1}}},
        {testsupport::kCamChannelTargetX, {{0.0f, x0}, {frames, x1}}},
    };
    return testsupport::MakeCameraMotion(frames, channels, pose);
}

Bytes Bank(const std::vector<Bytes>& entries) {
    return testsupport::BankImage(testsupport::BankLists{entries}).bytes();
}

// A cube of one colour drawn in both environment passes (its material kinds are those of its two
// groups).
Bytes Cube(uint32_t colour) { return Entry("KMDL", testsupport::MakePlainCubeModel(colour)); }

constexpr uint32_t kEnemyColour = 0xFFD04030u;

// The stage bank's entries (the script names them by these indices).
void WriteStageBank(SampleWriter& out) {
    std::vector<Bytes> entries;
    entries.push_back(Cube(kEnemyColour));                                  // 0: model 0, the enemy
    entries.push_back(Entry("KMOT", testsupport::MakeNodeMotion()));        // 1: its motion
    entries.push_back(Entry("KMOT", PathMotion(240.0f, {-6, 0, -12}, {6, 0, -12})));  // 2: wave 1
    entries.push_back(Entry("KMOT", PathMotion(240.0f, {6, 0, -16}, {-6, 0, -16})));  // 3: wave 2
    entries.push_back(Entry("KMOT", PathMotion(240.0f, {0, 6, -14}, {0, 0, -14})));   // 4: wave 3
    entries.push_back(Entry("KCAM", CameraMove(120.0f, 0.0f, 0.0f, 10.0f, 4.0f)));    // 5: opening
    entries.push_back(Entry("KCAM", CameraMove(120.0f, 0.0f, 3.0f, 4.0f, 2.0f)));     // 6: to wave 2
    entries.push_back(Entry("KCAM", CameraMove(120.0f, 3.0f, 0.0f, 2.0f, 0.0f)));     // 7: to wave 3
    out.Write("fs/bank/Stage1.bnk", Bank(entries));
}

// The common bank: model 0 is every enemy's placeholder, whose node 0 the path motion carries; it
// draws in no pass.
constexpr int32_t kCommonBank = 0;

testsupport::BankLists CommonBankLists() { return {{Entry("KMDL", testsupport::MakeCubeModel(0))}}; }

}  // namespace

bool IsStageResidentBank(int32_t bank) { return bank == kCommonBank; }

testsupport::BankLists StageResidentBankLists(int32_t /*bank*/) { return CommonBankLists(); }

bool IsStageOneWrittenBank(const char* name) {
    for (const char* written : {"Stage1", "Stage1_BG1", "Stage1_Sky"})
        if (std::strcmp(name, written) == 0) return true;
    return false;
}

void WriteStageOne(SampleWriter& out) {
    WriteStageBank(out);
    WriteStageOneScene(out);
    WriteStageOneProps(out);
    WriteSoldierBanks(out);
    out.Write("fs/script/Stage1.lua", StageOneScript());
}

void WriteStageFour(SampleWriter& out) {
    // The two background banks the game loads for the last stage; its script shows nothing of
    // them, so each holds one empty entry.
    for (const char* bank : {"Stage4_BG2", "Stage4_BG8"})
        out.Write(std::string("fs/bank/") + bank + ".bnk", Bank({Bytes{}}));
    out.Write("fs/script/Stage4.lua", PassingStageScript(4));
}

}  // namespace sampledata
