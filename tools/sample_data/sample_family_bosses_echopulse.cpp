// EchoPulse, the vehicle boss with its tentacles: its stage bank (the vehicle, a tentacle, the
// robot on foot, its pulse and their motions) and its wave. The robot sends out its pulse and
// strikes at the players until their shots on its hit volumes have taken half its life; it turns
// into the vehicle, which raises five tentacles, each falling when its mark is shot down;
// wounded, the vehicle bares its hull to the shots that take the rest.
#include "datakit/xw_container_writer.h"
#include "sample_data/sample_family_bosses.h"

namespace sampledata {

namespace {

constexpr uint32_t kEchoPulseColour = 0xFF50C0A0u;
constexpr uint32_t kEchoPulseTentacleColour = 0xFF70E090u;
constexpr uint32_t kEchoPulseWaveColour = 0x80A0FFFFu;
// The vehicle's effects hang on its nodes up to 79.
constexpr int32_t kEchoPulseCarNodes = 80;
// Body part 1 (node 1) holds the lower hull, node 2 the upper.
const std::vector<testsupport::FigureNode> kEchoPulseCarHull = {{1, {0.0f, 0.8f, 0.0f}},
                                                                {2, {0.0f, 1.6f, -0.5f}}};
// The tentacle's hit volumes run up nodes 2-18; its mark sits on node 10, at its tip.
constexpr int32_t kEchoPulseTentacleNodes = 19;
const std::vector<testsupport::FigureNode> kEchoPulseTentacle = {
    {1, {0.0f, 0.8f, 0.0f}}, {2, {0.0f, 2.2f, 0.0f}}, {10, {0.0f, 3.0f, 0.0f}}};
// The robot on foot, as a soldier-sized humanoid; the highest node its table names is 40.
constexpr int32_t kEchoPulseRobotNodes = 41;
const std::vector<testsupport::FigureNode> kEchoPulseRobot = {
    {1, {0.0f, 2.3f, 0.0f}},                                           // the upper body's box
    {2, {0.0f, 0.9f, 0.0f}},                                           // the legs' box
    {34, {0.0f, 1.7f, 0.0f}},                                          // pelvis
    {3, {0.0f, 2.2f, 0.0f}},                                           // spine
    {19, {0.0f, 3.2f, 0.0f}},                                          // head
    {35, {0.4f, 1.6f, 0.0f}},                                          // left upper and lower leg
    {36, {0.4f, 1.0f, 0.0f}},        {39, {-0.4f, 1.6f, 0.0f}, true},  // right upper and lower leg
    {40, {-0.4f, 1.0f, 0.0f}, true}, {4, {0.9f, 2.5f, 0.0f}},          // left shoulder, upper and lower arm
    {5, {0.9f, 2.8f, 0.0f}},         {6, {0.9f, 2.1f, 0.0f}},
    {20, {-0.9f, 2.5f, 0.0f}},  // right shoulder, upper and lower arm
    {21, {-0.9f, 2.8f, 0.0f}, true}, {22, {-0.9f, 2.1f, 0.0f}, true},
};
// Where the five tentacles rise to beside the vehicle (node 0 carries the whole tentacle).
constexpr float kEchoPulseTentacleX[5] = {-2.4f, -1.2f, 0.0f, 1.2f, 2.4f};
constexpr float kEchoPulseTentacleRise = 1.0f;

std::vector<uint8_t> EchoPulseLine(int32_t node, float frames, bool loop, const std::array<float, 3>& from,
                                   const std::array<float, 3>& to) {
    return BossBankEntry("KMOT", NodeLineMotion({frames, node, loop, from, to}));
}

// The pulse's motion: a material motion (the form gives the pulse model a material instance for
// it) fading material 0's diffuse alpha from its half to nothing over 40 frames, clamped.
std::vector<uint8_t> EchoPulseFade() {
    constexpr float kFrames = 40.0f;
    testsupport::XwContainerWriter w;
    w.BeginChunk("XZMO");
    w.U32(0x10 | 0x20000);  // a material motion
    w.F32(0);
    w.F32(kFrames);
    w.I32(1);
    w.Ptr("fade.channels");
    w.Label("fade.channels");
    w.U32(0x1000);  // diffuse alpha
    w.U32(2 | 0x20000);  // float keys, linear
    w.I32(0);  // material 0
    w.F32(0);
    w.F32(kFrames);
    w.F32(0);
    w.F32(kFrames);
    w.U32(2);
    w.U32(0);
    w.Ptr("fade.keys");
    w.Label("fade.keys");
    w.Key(testsupport::kKeyFloat, {0, 0.5});
    w.Key(testsupport::kKeyFloat, {kFrames, 0});
    w.EndChunk();
    return BossBankEntry("KMAT", w.Build());
}

// Entries: 0 the pulse's motion; models 0-4 (the vehicle, a spare, the tentacle, the robot, the
// pulse) at 1-5; 6 the vehicle's wounded motion; 7-11 the tentacles rising, 12-16 falling, 17
// flinching.
void WriteEchoPulseBank(SampleWriter& out) {
    std::vector<std::vector<uint8_t>> entries;
    entries.push_back(EchoPulseFade());
    entries.push_back(
        BossBoxModel(kEchoPulseColour, kEchoPulseCarNodes, {1.0f, 0.45f, 2.2f}, kEchoPulseCarHull));
    entries.push_back(BossBoxModel(kEchoPulseColour, 3, {0.5f, 0.5f, 0.5f}));
    entries.push_back(BossBoxModel(kEchoPulseTentacleColour, kEchoPulseTentacleNodes, {0.15f, 0.7f, 0.15f},
                                   kEchoPulseTentacle));
    entries.push_back(
        BossBoxModel(kEchoPulseColour, kEchoPulseRobotNodes, {0.7f, 0.8f, 0.4f}, kEchoPulseRobot));
    entries.push_back(BossBoxModel(kEchoPulseWaveColour, 3, {1.5f, 0.05f, 1.5f}));
    entries.push_back(BossNodeMotion(3, 30.0f, false, -0.3f));
    for (float x : kEchoPulseTentacleX)
        entries.push_back(
            EchoPulseLine(0, 30.0f, false, {x, -2.0f, 0.0f}, {x, kEchoPulseTentacleRise, 0.0f}));
    for (int i = 0; i < 5; ++i) entries.push_back(BossNodeMotion(2, 30.0f, false, -2.0f));
    entries.push_back(BossNodeMotion(2, 10.0f, false, 0.2f));
    out.Write("fs/bank/EchoPulse.bnk", testsupport::BankImage(testsupport::BankLists{entries}).bytes());
}

constexpr const char* kEchoPulseWavesLua = R"(
local ENEMY_ECHOPULSE = 19
local ENEMY_CAR_ECHOPULSE = 49
local ECHOPULSE_ID = 304
local ECHOPULSE_CAR_ID = 399
local ECHOPULSE_MARK_HP = 10
local ECHOPULSE_MARK_RADIUS = 0.8
local ECHOPULSE_STRIKE_DAMAGE = 3
-- Its life (in percent) when it changes into the vehicle, and the vehicle's tentacles
-- (BODY_PART_ECHOPULSE_TENTACLE1-5), each shot down by its own mark.
local ECHOPULSE_CHANGES_AT = 50
local ECHOPULSE_TENTACLES = { 374, 375, 376, 377, 378 }
local ECHOPULSE_TENTACLE_RISE_FRAMES = 30

local function EchoPulseShootAll(id, parts)
  for _, part in ipairs(parts) do
    if not BossShootMark(id, part, ECHOPULSE_MARK_HP, ECHOPULSE_MARK_RADIUS) then return false end
    BossSay("echopulse", "mark " .. part .. " down")
  end
  return true
end

local function EchoPulseWaves()
  local id = ECHOPULSE_ID
  if not BossCreate(id, ENEMY_ECHOPULSE, "echopulse", 0, 0, -16) then return end
  EnemySetState(id, EFS_MOVING)
  -- On foot: its pulse, a strike at both players, and its shoulders to shoot.
  EnemyCallProc(id, ENEMY_PROC_PLAY_ECHO_PULSE_EFFECT)
  SetExParams(ECHOPULSE_STRIKE_DAMAGE)
  EnemyAttack(id, 0)
  SetExParams()
  BossPhase(id, "echopulse", "phase pulse")
  -- On foot it changes into the vehicle once the shots have taken its life to a share.
  local down = BossShootTo(id, ECHOPULSE_CHANGES_AT)
  if down then
    EnemyTransform(id, ENEMY_CAR_ECHOPULSE, 0)
    Wait(1)
    BossPhase(id, "echopulse", "phase vehicle " .. EnemyGetFormName(id))
    -- Its tentacles shield the hull: until they are down only their marks can be shot.
    EnemySetEnableDamage(id, false)
    EnemyCallProc(id, ENEMY_PROC_START_TENTACLE_ATTACK)
    Wait(ECHOPULSE_TENTACLE_RISE_FRAMES)
    BossPhase(id, "echopulse", "phase tentacles")
    down = EchoPulseShootAll(id, ECHOPULSE_TENTACLES)
    EnemySetEnableDamage(id, true)
  end
  if down then
    EnemyCallProc(id, ENEMY_PROC_BIG_WOUNDED)
    BossPhase(id, "echopulse", "phase wounded")
    down = BossShootTo(id, 0)
  end
  BossFinish(id, "echopulse")
  -- The vehicle also comes on in its own right, as a stage may bring it: created, it stands a
  -- moment and the script takes it off.
  if BossCreate(ECHOPULSE_CAR_ID, ENEMY_CAR_ECHOPULSE, "echopulse vehicle", 0, 0, -16) then
    Wait(30)
    EnemyRemove(ECHOPULSE_CAR_ID)
    BossSay("echopulse vehicle", "removed")
  end
end
)";

constexpr const char* kEchoPulseTuningLua = R"(ENEMY_ECHOPULSE_HP = 150
ENEMY_ECHOPULSE_SCORE = 6000
ENEMY_CAR_ECHOPULSE_HP = 200
ENEMY_CAR_ECHOPULSE_SCORE = 6000
ENEMY_CAR_ECHOPULSE_WHEEL_RADIUS = 0.4
)";

}  // namespace

BossPiece EchoPulsePiece() {
    return {kEchoPulseWavesLua, "EchoPulseWaves", kEchoPulseTuningLua, {"EchoPulse"},
            NoBossResidentBank, NoBossBankLists,  WriteEchoPulseBank};
}

}  // namespace sampledata
