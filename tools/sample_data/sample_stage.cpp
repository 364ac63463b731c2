// Stage 1 of the sample set: its banks (enemy, ground, box and sky models; enemy paths and a
// motion; camera moves), the soldiers' bank, the crate and oil drum props, and its script. Stage
// 4: its script and the background banks the game loads for it.
#include <array>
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
    constexpr uint32_t kClamp = 0x20000u;
    testsupport::XwContainerWriter w;
    w.BeginChunk("XZMO");
    w.U32(0x1u | kClamp);
    w.F32(0.0f);
    w.F32(frames);
    w.I32(1);
    w.Ptr("path.channels");
    w.Label("path.channels");
    w.U32(0x700u);  // translation x, y and z
    w.U32(2u | kClamp);
    w.I32(kPathNode);
    w.F32(0.0f);
    w.F32(frames);
    w.F32(0.0f);
    w.F32(frames);
    w.U32(2);
    w.U32(0);
    w.Ptr("path.keys");
    w.Label("path.keys");
    w.Key(testsupport::kKeyVector, {0.0, from[0], from[1], from[2]});
    w.Key(testsupport::kKeyVector, {frames, to[0], to[1], to[2]});
    w.EndChunk();
    return w.Build();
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
constexpr uint32_t kGroundColour = 0xFF607040u;
constexpr uint32_t kBoxColour = 0xFF8090A0u;
constexpr uint32_t kSkyColour = 0xFF4080D0u;
constexpr uint32_t kCrateColour = 0xFFB08040u;
constexpr uint32_t kDrumColour = 0xFF40A050u;
constexpr uint32_t kSoldierColour = 0xFFE0D0A0u;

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

// The soldier bank: a model whose nodes the soldier's body parts sit on (30 nodes close to the
// root) and a looping node motion at every motion index the soldier plays.
constexpr int32_t kSoldierModelNodes = 30;
constexpr float kSoldierNodeSpacing = 0.05f;
constexpr int32_t kSoldierMotionCount = 240;

testsupport::BankLists SoldierBankLists() {
    std::vector<Bytes> entries;
    entries.push_back(Entry("KMDL", testsupport::MakePlainCubeModel(kSoldierColour, kSoldierModelNodes, kSoldierNodeSpacing)));
    const Bytes motion = Entry("KMOT", testsupport::MakeNodeMotion());
    for (int32_t index = 1; index < kSoldierMotionCount; ++index) entries.push_back(motion);
    return {entries};
}

constexpr int32_t kSoldierBank = 16;

// The common bank: model 0 is every enemy's placeholder, whose node 0 the path motion carries; it
// draws in no pass.
constexpr int32_t kCommonBank = 0;

testsupport::BankLists CommonBankLists() { return {{Entry("KMDL", testsupport::MakeCubeModel(0))}}; }

}  // namespace

bool IsStageResidentBank(int32_t bank) { return bank == kCommonBank || bank == kSoldierBank; }

testsupport::BankLists StageResidentBankLists(int32_t bank) {
    if (bank == kCommonBank) return CommonBankLists();
    return bank == kSoldierBank ? SoldierBankLists() : testsupport::BankLists{{std::vector<uint8_t>{}}};
}

void WriteStageOne(SampleWriter& out) {
    WriteStageBank(out);
    // Ground and two box structures; the sky.
    out.Write("fs/bank/Stage1_BG1.bnk", Bank({Cube(kGroundColour), Cube(kBoxColour), Cube(kBoxColour)}));
    out.Write("fs/bank/Stage1_Sky.bnk", Bank({Cube(kSkyColour)}));
    // The props' banks: whole models, the crate's piece (model 3) and its break motion (entry 6).
    out.Write("fs/bank/WoodBox.bnk", Bank({Cube(kCrateColour), Cube(kCrateColour), Cube(kCrateColour), Cube(kCrateColour),
                                           Entry("KMOT", testsupport::MakeNodeMotion()),
                                           Entry("KMOT", testsupport::MakeNodeMotion()),
                                           Entry("KMOT", testsupport::MakeNodeMotion())}));
    out.Write("fs/bank/Oildrum.bnk", Bank({Cube(kDrumColour), Cube(kDrumColour), Cube(kDrumColour), Cube(kDrumColour)}));
    out.Write("fs/script/Stage1.lua", StageOneScript());
}

void WriteStageFour(SampleWriter& out) {
    // The two background banks the game loads for the last stage; its script shows nothing of
    // them, so each holds one empty entry.
    for (const char* bank : {"Stage4_BG2", "Stage4_BG8"})
        out.Write(std::string("fs/bank/") + bank + ".bnk", Bank({Bytes{}}));
    out.Write("fs/script/Stage4.lua", PassingStageScript(4));
}

void WriteMiddleStages(SampleWriter& out) {
    for (int32_t stage : {2, 3}) out.Write("fs/script/Stage" + std::to_string(stage) + ".lua", PassingStageScript(stage));
}

}  // namespace sampledata
