// SandTyrannus, the desert boss with its cannons: its stage bank (a figure of its body-part
// table's bones, a falling piece, the motions of its attack phases) and its wave. The script fills
// its phase table; the boss idles, opens and fires its left and then its right cannons, each side
// broken off when the players' shots have taken its life to that side's threshold, turns and
// roars, and goes down with its left leg and its head.
#include "sample_data/sample_family_bosses.h"

namespace sampledata {

namespace {

constexpr uint32_t kSandTyrannusColour = 0xFFC8A878u;
constexpr uint32_t kSandTyrannusPieceColour = 0xFF806040u;
// The highest bone its table names is 101 (the right third cannon).
constexpr int32_t kSandTyrannusNodes = 102;
// A low body on legs, the head ahead, an arm with three cannons on each side, the tail behind.
// The boxes hang on node 1 (the body) and node 2 (the head and shoulders).
const std::vector<testsupport::FigureNode> kSandTyrannusSkeleton = {
    {1, {0.0f, 6.0f, 0.0f}},
    {2, {0.0f, 9.5f, 3.0f}},
    {64, {0.0f, 6.0f, 0.0f}},  // pelvis
    {5, {0.0f, 10.5f, 6.0f}},  // head, eyes
    {10, {1.0f, 11.0f, 8.0f}},
    {12, {-1.0f, 11.0f, 8.0f}},
    // left arm: upper, elbow, lower; its cannons' mounts and barrels
    {22, {5.0f, 8.0f, 2.0f}},
    {23, {7.0f, 8.0f, 3.0f}},
    {24, {9.0f, 8.0f, 4.0f}},
    {60, {9.5f, 10.0f, 4.0f}},
    {61, {10.5f, 10.0f, 5.0f}},
    {72, {9.5f, 8.5f, 5.0f}},
    {73, {10.5f, 8.5f, 6.0f}},
    {98, {9.5f, 7.0f, 6.0f}},
    {99, {10.5f, 7.0f, 7.0f}},
    // right arm and its cannons
    {37, {-5.0f, 8.0f, 2.0f}},
    {38, {-7.0f, 8.0f, 3.0f}},
    {39, {-9.0f, 8.0f, 4.0f}},
    {62, {-9.5f, 10.0f, 4.0f}},
    {63, {-10.5f, 10.0f, 5.0f}},
    {74, {-9.5f, 8.5f, 5.0f}},
    {75, {-10.5f, 8.5f, 6.0f}},
    {100, {-9.5f, 7.0f, 6.0f}},
    {101, {-10.5f, 7.0f, 7.0f}},
    // the tail, from the body back up to the dart
    {78, {0.0f, 7.0f, -5.0f}},
    {79, {0.0f, 8.0f, -7.0f}},
    {80, {0.0f, 9.0f, -9.0f}},
    {81, {0.0f, 10.0f, -11.0f}},
    {82, {0.0f, 11.0f, -13.0f}},
    {88, {0.0f, 12.0f, -15.0f}},
    // the legs: hips, knees and feet of the three pairs
    {52, {4.0f, 4.0f, 3.0f}},
    {53, {5.0f, 2.0f, 3.5f}},
    {54, {5.0f, 0.3f, 3.5f}},
    {55, {-4.0f, 4.0f, 3.0f}},
    {56, {-5.0f, 2.0f, 3.5f}},
    {57, {-5.0f, 0.3f, 3.5f}},
    {66, {4.0f, 4.0f, 0.0f}},
    {68, {5.5f, 0.3f, 0.0f}},
    {69, {-4.0f, 4.0f, 0.0f}},
    {71, {-5.5f, 0.3f, 0.0f}},
    {92, {4.0f, 4.0f, -3.0f}},
    {94, {5.0f, 0.3f, -3.5f}},
    {95, {-4.0f, 4.0f, -3.0f}},
    {97, {-5.0f, 0.3f, -3.5f}},
};
constexpr int32_t kSandTyrannusMotionNode = 3;

// Entries: models 0 (the boss) and 1 (a broken piece), then motions 2 (idle), 3 (cannons), 4
// (roar and hurt) and 5 (a piece falling to the ground).
void WriteSandTyrannusBank(SampleWriter& out) {
    const testsupport::BankLists lists = {{
        BossBoxModel(kSandTyrannusColour, kSandTyrannusNodes, {4.0f, 2.5f, 5.0f}, kSandTyrannusSkeleton),
        BossBoxModel(kSandTyrannusPieceColour, 3, {1.0f, 1.0f, 1.0f}),
        BossNodeMotion(kSandTyrannusMotionNode, 40.0f, true, 0.3f),
        BossNodeMotion(kSandTyrannusMotionNode, 60.0f, false, 0.5f),
        BossNodeMotion(kSandTyrannusMotionNode, 40.0f, false, -0.5f),
        BossBankEntry("KMOT", NodeLineMotion({40.0f, 0, false, {0.0f, 0.0f, 0.0f}, {0.0f, -8.0f, 0.0f}})),
    }};
    out.Write("fs/bank/SandTyrannus.bnk", testsupport::BankImage(lists).bytes());
}

constexpr const char* kSandTyrannusWavesLua = R"(
local ENEMY_SANDTYRANNUS = 14
local SANDTYRANNUS_ID = 307
local SANDTYRANNUS_PIECE = 1
local SANDTYRANNUS_IDLE, SANDTYRANNUS_FIRE, SANDTYRANNUS_ROAR, SANDTYRANNUS_FALL = 2, 3, 4, 5
local SANDTYRANNUS_PHASE_FRAMES = 120
-- Its attack phases: idling, the left cannons, the right cannons, the roar.
local ST_IDLE, ST_LEFT, ST_RIGHT, ST_ROAR = 2, 12, 14, 8
-- The cannons' barrels (BODY_PART_SANDTYRANNUS_LEFT_CANNON1_B, _RIGHT_CANNON1_B), its left leg
-- and its head, and the life (in percent) at which each breaks.
local ST_LEFT_CANNON, ST_RIGHT_CANNON, ST_LEFT_LEG, ST_HEAD = 209, 215, 247, 2
local ST_BREAKS_AT = { [ST_LEFT_CANNON] = 80, [ST_RIGHT_CANNON] = 60, [ST_LEFT_LEG] = 40, [ST_HEAD] = 0 }

local function SandTyrannusPhaseTable()
  SandTyrannus_SetAttackPhaseMotionInfo(ST_IDLE, true, BANK_SandTyrannus, SANDTYRANNUS_IDLE, true, 0, 1)
  for _, phase in ipairs({ ST_LEFT, ST_RIGHT }) do
    SandTyrannus_SetAttackPhaseMotionInfo(phase, true, BANK_SandTyrannus, SANDTYRANNUS_FIRE, false, 0, 1)
    SandTyrannus_SetAttackPhaseLink(phase, ST_IDLE)
  end
  SandTyrannus_SetAttackPhaseMotionInfo(ST_ROAR, true, BANK_SandTyrannus, SANDTYRANNUS_ROAR, false, 0, 1)
  SandTyrannus_SetAttackPhaseLink(ST_ROAR, ST_IDLE)
  SandTyrannus_SetMotionBlendInfo(ST_HEAD, BANK_SandTyrannus, SANDTYRANNUS_ROAR, 5, 5)
  for _, part in ipairs({ ST_LEFT_CANNON, ST_RIGHT_CANNON, ST_LEFT_LEG }) do
    SandTyrannus_AddDropPattern(part, BANK_SandTyrannus, SANDTYRANNUS_PIECE, SANDTYRANNUS_FALL)
  end
end

-- Asks for a phase and waits (bounded) until the boss is in it; true when it is.
local function SandTyrannusEnter(phase)
  SandTyrannus_SetAttackPhaseReq(phase)
  for frame = 1, SANDTYRANNUS_PHASE_FRAMES do
    if SandTyrannus_GetAttackPhase() == phase then break end
    coroutine.yield()
  end
  local entered = SandTyrannus_GetAttackPhase() == phase
  BossSay("sandtyrannus", (entered and "phase " or "did not enter phase ") .. phase)
  return entered
end

-- A part breaks once the shots have taken the boss's life down to its threshold.
local function SandTyrannusBreak(id, part)
  if not BossShootTo(id, ST_BREAKS_AT[part]) then return false end
  SandTyrannus_Injured(part)
  BossPhase(id, "sandtyrannus", "part " .. part .. " broken")
  return true
end

local function SandTyrannusFires(id, phase, part)
  if not SandTyrannusEnter(phase) then return false end
  EnemyStartFeignAttack(id)
  EnemyAttack(id, 0)
  local broken = SandTyrannusBreak(id, part)
  EnemyStopFeignAttack(id)
  return broken
end

local function SandTyrannusWaves()
  local id = SANDTYRANNUS_ID
  if not BossCreate(id, ENEMY_SANDTYRANNUS, "sandtyrannus", 0, 0, -65) then return end
  SandTyrannusPhaseTable()
  SandTyrannus_SetPhaseState(1)
  SandTyrannus_CreateHpGauge()
  SandTyrannus_ShowHpGauge()
  SandTyrannus_DustEffect(0, -1, -8, 30)
  local down = SandTyrannusEnter(ST_IDLE) and SandTyrannusFires(id, ST_LEFT, ST_LEFT_CANNON) and
    SandTyrannusFires(id, ST_RIGHT, ST_RIGHT_CANNON)
  if down then
    SandTyrannus_Turn(20)
    down = SandTyrannusEnter(ST_ROAR) and SandTyrannusBreak(id, ST_LEFT_LEG) and SandTyrannusBreak(id, ST_HEAD)
  end
  SandTyrannus_HideHpGauge()
  SandTyrannus_DestroyHpGauge()
  BossFinish(id, "sandtyrannus")
end
)";

constexpr const char* kSandTyrannusTuningLua = R"(ENEMY_SANDTYRANNUS_HP = 500
ENEMY_SANDTYRANNUS_SCORE = 10000
-- A mark shot down shakes the camera: frequency, amplitude, attenuation and frames.
SANDTYRANNUS_CAM_SHAKE_FREQUENCY = 20
SANDTYRANNUS_CAM_SHAKE_AMPLITUDE = 0.8
SANDTYRANNUS_CAM_SHAKE_ATTENUATION = 0.9
SANDTYRANNUS_CAM_SHAKE_FRAME = 12
-- The hit sparks' sizes by distance, and the frames between a cannon's bursts.
SANDTYRANNUS_HIT_SPARK_MIDDLE_DISTANCE = 20
SANDTYRANNUS_HIT_SPARK_BIG_DISTANCE = 40
SANDTYRANNUS_CANNON_ATTACK_INTERVAL = 90
)";

}  // namespace

BossPiece SandTyrannusPiece() {
    return {kSandTyrannusWavesLua, "SandTyrannusWaves", kSandTyrannusTuningLua, {"SandTyrannus"},
            NoBossResidentBank,    NoBossBankLists,     WriteSandTyrannusBank};
}

}  // namespace sampledata
