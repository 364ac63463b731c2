// Thudd, the tank-and-robot boss: the tank's and the robot's stage banks (figures of their
// body-part tables' nodes, the robot's walk) and the wave. The tank charges and fires its cannon
// until the players' shots on its hit volumes have taken half its life; it leaves and the robot
// takes its life over, walks, fires its missiles, loses its launchers and its left arm as its
// life falls, falls itself, and the camera flies to it for the rest.
#include "sample_data/sample_family_bosses.h"

namespace sampledata {

namespace {

constexpr uint32_t kThuddColour = 0xFFB08050u;
constexpr uint32_t kThuddTankColour = 0xFF708050u;
// The robot: node 1 is its base (hidden, at its hips), node 2 the body's box; the highest node
// its table names is 59 (the right toe). The right side's bones are turned half a turn, as the
// parts' offsets there point up.
constexpr int32_t kThuddNodes = 60;
const std::vector<testsupport::FigureNode> kThuddSkeleton = {
    {1, {0.0f, 4.5f, 0.0f}, false, true},
    {2, {0.0f, 4.5f, 0.0f}},
    {50, {0.0f, 4.6f, 0.0f}},  // pelvis
    {3, {0.0f, 6.2f, 0.0f}},   // spine
    {25, {0.0f, 8.6f, 0.0f}},  // head
    {51, {1.0f, 4.4f, 0.0f}},  // left upper and lower leg, toe
    {52, {1.0f, 2.9f, 0.0f}},
    {54, {1.0f, 0.9f, 0.6f}},
    {56, {-1.0f, 4.4f, 0.0f}, true},  // right upper and lower leg, toe
    {57, {-1.0f, 2.9f, 0.0f}, true},
    {59, {-1.0f, 0.9f, 0.6f}},
    {6, {2.4f, 7.2f, 0.0f}},  // left shoulder, upper and lower arm, hand, launcher
    {7, {2.4f, 7.0f, 0.0f}},
    {8, {2.4f, 5.9f, 0.0f}},
    {10, {3.2f, 5.3f, 0.0f}},
    {5, {2.0f, 7.9f, 0.0f}},
    {30, {-2.4f, 7.2f, 0.0f}},  // right shoulder, upper and lower arm, hand, gun, launcher
    {31, {-2.4f, 7.0f, 0.0f}, true},
    {32, {-2.4f, 5.9f, 0.0f}, true},
    {34, {-3.2f, 5.3f, 0.0f}},
    {43, {-3.2f, 4.2f, 0.6f}},
    {49, {-2.0f, 7.9f, 0.0f}, true},
};
// The tank: the chassis box on node 1, node 2 (its second box) hidden; the turret's barbettes on
// nodes 3 and 5 and the barrel on node 4 point at +z, toward the players.
constexpr int32_t kThuddTankNodes = 21;
const std::vector<testsupport::FigureNode> kThuddTankSkeleton = {
    {1, {0.0f, 0.0f, 0.0f}},   {2, {0.0f, 0.0f, 0.0f}, false, true},
    {3, {0.0f, 2.0f, 0.0f}},   {4, {0.0f, 2.6f, 0.0f}},
    {5, {0.0f, 3.0f, 0.0f}},   {7, {1.0f, 2.6f, 0.0f}},
    {8, {-1.0f, 2.6f, 0.0f}},  {14, {3.0f, 0.6f, 0.0f}},
    {20, {-3.0f, 0.6f, 0.0f}},
};
// The robot stands at the world's origin; its walk carries its root along a ledge over the
// ground, from which it falls. The camera draws back to look at it there.
constexpr float kThuddLedge = 8.0f;

// The robot's bank (M8R) and the tank's (M8C) are shared with the troop's B2R robot and B2C
// tank, whose forms draw the same model 0; the B2R's motions hold entries 1 and 2.
constexpr int32_t kThuddTankBank = 41;
constexpr int32_t kThuddRobotBank = 42;

bool ThuddFillsBank(int32_t bank) { return bank == kThuddTankBank || bank == kThuddRobotBank; }

testsupport::BankLists ThuddBankLists(int32_t bank) {
    if (bank == kThuddTankBank)
        return {{BossBoxModel(kThuddTankColour, kThuddTankNodes, {3.0f, 1.3f, 5.0f}, kThuddTankSkeleton)}};
    if (bank != kThuddRobotBank) return {};
    // The robot's model, its walk (3) and the camera move (4).
    return {{
        BossBoxModel(kThuddColour, kThuddNodes, {1.6f, 4.4f, 1.2f}, kThuddSkeleton),
        {},
        {},
        BossBankEntry(
            "KMOT", NodeLineMotion({60.0f, 0, false, {0.0f, kThuddLedge, -2.0f}, {0.0f, kThuddLedge, 0.0f}})),
        BossCameraMove(40.0f, {0.0f, 2.0f, 4.0f}, {0.0f, 10.0f, 50.0f}, {0.0f, 10.0f, 0.0f}),
    }};
}

constexpr const char* kThuddWavesLua = R"(
local ENEMY_THUDD = 12
local ENEMY_THUDD_TANK = 13
local THUDD_TANK_ID = 305
local THUDD_ID = 306
local THUDD_WALK = 3
local THUDD_CAMERA = 4
local THUDD_CAMERA_FRAMES = 40
local THUDD_FALL_FRAMES = 300
-- The tank's life when the robot takes it over, and the robot's when it loses its launchers
-- (BODY_PART_THUDD_LEFT_MISSILE_LAUNCHER, _RIGHT_) and its left forearm, in percent.
local THUDD_TANK_LEAVES = 50
local THUDD_LAUNCHERS = { { 153, 40 }, { 159, 30 } }
local THUDD_LEFT_ARM, THUDD_ARM_FALLS = 15, 20

-- Called by the forms for every mark shot down.
function ThuddTank_OnAttackMarkDefeated(part)
  BossSay("thudd", "tank calls back for mark " .. part)
end

function Thudd_OnAttackMarkDefeated(part)
  BossSay("thudd", "robot calls back for mark " .. part)
end

local function ThuddTankPhase()
  local id = THUDD_TANK_ID
  if not BossCreate(id, ENEMY_THUDD_TANK, "thudd", 0, 0, -40) then return false end
  ThuddTank_StartCharge()
  Wait(20)
  EnemyAttack(id, 0)
  ThuddTank_StopCharge()
  BossPhase(id, "thudd", "phase tank")
  return BossShootTo(id, THUDD_TANK_LEAVES)
end

-- Bounded wait for one of the robot's own moves (its fall, the camera's flight) to end.
local function ThuddWaitFor(ended)
  return BossWaitUntil(ended, THUDD_FALL_FRAMES)
end

local function ThuddRobotPhases()
  local id = THUDD_ID
  if not BossCreate(id, ENEMY_THUDD, "thudd robot", 0, 0, 0) then return false end
  -- The robot carries on with the tank's life; the tank leaves. The robot shows itself once the
  -- camera has drawn back to it.
  Thudd_Hide()
  Thudd_SetHumanoidHp()
  EnemyRemove(THUDD_TANK_ID)
  CameraSetMotion(BANK_M8R, THUDD_CAMERA, true, 20)
  Wait(THUDD_CAMERA_FRAMES)
  Thudd_Show()
  Thudd_CreateHpGauge()
  Thudd_SetRoundStartPos()
  Thudd_IntelligentSetMotion(BANK_M8R, THUDD_WALK)
  BossPhase(id, "thudd", "phase robot")
  EnemyCallProc(id, ENEMY_PROC_CUSTOM_MISSILE_FIRE)
  -- Its gun changes its bullets' pattern and fires a shot past the players.
  EnemyCallProc(id, ENEMY_PROC_THUDD_CHANGE_WEAPON)
  SetExParams(CameraGetCameraPosX() + 3, CameraGetCameraPosY(), CameraGetCameraPosZ(), 1.5)
  EnemyCallProc(id, ENEMY_PROC_FEIGN_ATTACK_TO_COBOT)
  SetExParams()
  for side, launcher in ipairs(THUDD_LAUNCHERS) do
    if not BossShootTo(id, launcher[2]) then return false end
    Thudd_HideMissileLauncher(side - 1)
    BossPhase(id, "thudd", "launcher " .. launcher[1] .. " down")
  end
  BossSay("thudd", string.format("phase arm after walking %.1f", Thudd_GetWalkedLength()))
  if not BossShootTo(id, THUDD_ARM_FALLS) then return false end
  Thudd_BodyPartBreak(THUDD_LEFT_ARM, 0, 0.1, 0.1)
  Thudd_HideLeftArm()
  BossPhase(id, "thudd", "arm down")
  -- Off the ledge: it stands on no motion of its own any more, and falls to the ground.
  Thudd_StartFall()
  Thudd_IntelligentSetMotion(-1, -1)
  local landed = ThuddWaitFor(Thudd_IsFallEnd)
  BossSay("thudd", "phase fall, ended " .. tostring(landed) .. " at " .. WorldPos(id))
  Thudd_StartCameraMoveTo(30, 60)
  local flown = ThuddWaitFor(Thudd_IsCameraMoveToEnd)
  BossSay("thudd", string.format("phase camera, ended %s %.1f from it", tostring(flown), Thudd_GetDistanceToCamera()))
  if not BossShootTo(id, 0) then return false end
  BossSay("thudd", "head down")
  return true
end

local function ThuddWaves()
  if ThuddTankPhase() then ThuddRobotPhases() end
  EnemyRemove(THUDD_TANK_ID)
  Thudd_DestroyHpGauge()
  BossFinish(THUDD_ID, "thudd")
  CameraSetMotion(BANK_Stage1, 5, true, 20)
end
)";

constexpr const char* kThuddTuningLua = R"(ENEMY_THUDD_HP = 400
ENEMY_THUDD_SCORE = 8000
ENEMY_THUDD_TANK_HP = 400
ENEMY_THUDD_TANK_SCORE = 4000
ENEMY_THUDD_HIT_BY_ENERGY_WAVE_PERCENT = 30
-- A mark shot down shakes the camera: frequency, amplitude, attenuation and frames.
THUDD_ATTACKMARK_CAM_SHAKE_FREQUENCY = 20
THUDD_ATTACKMARK_CAM_SHAKE_AMPLITUDE = 0.6
THUDD_ATTACKMARK_CAM_SHAKE_ATTENUATION = 0.9
THUDD_ATTACKMARK_CAM_SHAKE_FRAME = 12
)";

}  // namespace

BossPiece ThuddPiece() {
    return {kThuddWavesLua,     "ThuddWaves",    kThuddTuningLua, {"M8C", "M8R"},
            ThuddFillsBank,     ThuddBankLists,  NoBossFiles};
}

}  // namespace sampledata
