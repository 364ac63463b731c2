// Tyrantor, the final boss: its stage bank (the tank with its four caterpillars, the robot, its
// broken and decoy shapes, and their motions) and its wave. The tank idles, fires its cannon and
// drives at the players, losing its cannon, machine guns and head as the players' shots on its
// hit volumes take its life; the robot flickers its decoy, flinches at each share of its life lost
// and fires from its sword; its broken shape falls last.
#include "sample_data/sample_family_bosses.h"

namespace sampledata {

namespace {

constexpr uint32_t kTyrantorColour = 0xFF5060B0u;
constexpr uint32_t kTyrantorTrackColour = 0xFF404048u;
constexpr uint32_t kTyrantorRobotColour = 0xFF7080D0u;
constexpr uint32_t kTyrantorBrokenColour = 0xFF605870u;
// The tank: its table and effects name nodes up to 39. The hull's box hangs on node 1 (the root
// part), node 2 on the turret; the cannon (nodes 16-22) points at +z, toward the players.
constexpr int32_t kTyrantorTankNodes = 40;
const std::vector<testsupport::FigureNode> kTyrantorTankSkeleton = {
    {1, {0.0f, 0.8f, 0.0f}},    {2, {0.0f, 2.0f, -0.5f}},  {3, {2.2f, 1.5f, -1.0f}},
    {4, {-2.2f, 1.5f, -1.0f}},  {5, {1.2f, 1.2f, -2.0f}},  {6, {-1.2f, 1.2f, -2.0f}},
    {15, {0.0f, 2.6f, 0.5f}},   {16, {0.0f, 2.2f, 0.5f}},  {18, {0.0f, 2.4f, 1.0f}},
    {19, {0.0f, 2.7f, 1.5f}},   {20, {0.3f, 2.4f, 1.5f}},  {21, {0.0f, 2.1f, 1.5f}},
    {22, {-0.3f, 2.4f, 1.5f}},  {25, {2.0f, 0.7f, 1.2f}},  {26, {2.0f, 0.7f, 1.2f}},
    {28, {2.0f, 0.7f, -1.2f}},  {33, {-2.0f, 0.7f, 1.2f}}, {34, {-2.0f, 0.7f, 1.2f}},
    {36, {-2.0f, 0.7f, -1.2f}},
};
// The robot: its table names nodes up to 46. The boxes hang on node 1 (the upper body) and node 2
// (the legs); the right side's bones are turned half a turn, as the parts' offsets there point up.
constexpr int32_t kTyrantorRobotNodes = 47;
const std::vector<testsupport::FigureNode> kTyrantorRobotSkeleton = {
    {1, {0.0f, 5.8f, 0.0f}},         {2, {0.0f, 2.2f, 0.0f}},         {37, {0.0f, 4.0f, 0.0f}},
    {3, {0.0f, 5.5f, 0.0f}},         {19, {0.0f, 7.0f, 0.0f}},        {20, {0.0f, 7.4f, 0.0f}},
    {4, {1.5f, 6.6f, 0.0f}},         {5, {1.9f, 6.6f, 0.0f}},         {6, {1.9f, 4.8f, 0.0f}},
    {7, {1.9f, 3.6f, 0.0f}},         {10, {1.9f, 3.6f, 0.0f}},        {13, {1.9f, 3.6f, 0.0f}},
    {15, {1.9f, 3.6f, 0.0f}},        {31, {-1.5f, 6.6f, 0.0f}},       {32, {-1.9f, 6.6f, 0.0f}, true},
    {33, {-1.9f, 4.8f, 0.0f}, true}, {35, {-1.9f, 3.6f, 0.5f}},       {38, {0.6f, 3.8f, 0.0f}},
    {39, {0.6f, 2.3f, 0.0f}},        {40, {0.6f, 1.0f, 0.0f}},        {44, {-0.6f, 3.8f, 0.0f}, true},
    {45, {-0.6f, 2.3f, 0.0f}, true}, {46, {-0.6f, 1.0f, 0.0f}, true},
};
constexpr int32_t kTyrantorMotionNode = 8;
constexpr float kTyrantorPathFrames = 300.0f;

std::vector<uint8_t> TyrantorRobotModel(uint32_t colour) {
    return BossBoxModel(colour, kTyrantorRobotNodes, {1.3f, 1.8f, 0.7f}, kTyrantorRobotSkeleton);
}

// Models 0-7 (the decoy, the robot, the tank, the caterpillars left back, left front, right back,
// right front, the broken robot), then motions 8-13 (the robot's hurts), 14-31 (the tank's: 14
// idling, 16 firing, the others its drives), 32-35 (the caterpillars rolling) and 36 (its path).
void WriteTyrantorBank(SampleWriter& out) {
    std::vector<std::vector<uint8_t>> entries = {
        TyrantorRobotModel(0x80A0B0FFu),
        TyrantorRobotModel(kTyrantorRobotColour),
        BossBoxModel(kTyrantorColour, kTyrantorTankNodes, {2.0f, 0.7f, 2.2f}, kTyrantorTankSkeleton),
    };
    for (int i = 0; i < 4; ++i) entries.push_back(BossBoxModel(kTyrantorTrackColour, 3, {0.6f, 0.6f, 1.6f}));
    entries.push_back(TyrantorRobotModel(kTyrantorBrokenColour));
    const int32_t hurtNodes[6] = {5, 6, 32, 33, 20, 20};
    for (int32_t node : hurtNodes) entries.push_back(BossNodeMotion(node, 20.0f, false, 0.3f));
    entries.push_back(BossNodeMotion(kTyrantorMotionNode, 40.0f, true, 0.2f));
    for (int32_t index = 15; index <= 31; ++index)
        entries.push_back(BossNodeMotion(kTyrantorMotionNode, 40.0f, false, 0.4f));
    for (int i = 0; i < 4; ++i) entries.push_back(BossNodeMotion(1, 20.0f, true, 0.05f));
    // 36: the tank's path toward the players.
    entries.push_back(
        BossBankEntry("KMOT", PathMotion(kTyrantorPathFrames, {0.0f, 0.0f, -24.0f}, {0.0f, 0.0f, -16.0f})));
    out.Write("fs/bank/Tyrantor.bnk", testsupport::BankImage(testsupport::BankLists{entries}).bytes());
}

constexpr const char* kTyrantorWavesLua = R"(
local ENEMY_TYRANTOR = 16
local ENEMY_TYRANTOR_ROBOT = 17
local TYRANTOR_ID = 308
local TYRANTOR_ROBOT_ID = 309
local TYRANTOR_BROKEN_ID = 310
local TYRANTOR_PHASE_FRAMES = 120
-- The tank's phases (idling, firing, the two drives of its own entries) and its motions.
local TY_IDLE, TY_FIRE, TY_DRIVE, TY_CHARGE = 2, 3, 4, 6
local TY_IDLE_MOTION, TY_FIRE_MOTION = 14, 16
local TY_CANNON_AT_ONCE = 3
local TY_PATH = 36
-- Where on its path the tank finds an ice block in its way.
local TY_STONE_FRAME = 60
-- The tank's cannon top, its machine guns and its head (BODY_PART_TYRANTOR_CANNON_TOP,
-- _MACHINEGUN_L, _MACHINEGUN_R, _HEAD) and the life (in percent) at which each is shot off; the
-- robot's head and upper arms.
local TY_CANNON, TY_GUN_L, TY_GUN_R, TY_HEAD = 325, 326, 327, 317
local TY_OFF_AT = { [TY_CANNON] = 70, [TY_GUN_L] = 50, [TY_GUN_R] = 30, [TY_HEAD] = 0 }
local TYR_PARTS = { 2, 11, 12 }
local TYR_HURT_CODE = 10
local TYR_SWORD_POWER = 3

function TyrantorRobot_OnAttackMarkDefeated(part)
  BossSay("tyrantor", "robot calls back for mark " .. part)
end

function TyrantorRobotBroken_OnAttackMarkDefeated(part)
  BossSay("tyrantor", "broken robot calls back for mark " .. part)
end

local function TyrantorEnter(phase)
  Tyrantor_SetAttackPhaseReq(phase)
  for frame = 1, TYRANTOR_PHASE_FRAMES do
    if Tyrantor_GetAttackPhase() == phase then break end
    coroutine.yield()
  end
  local entered = Tyrantor_GetAttackPhase() == phase
  BossSay("tyrantor", (entered and "tank phase " or "tank did not enter phase ") .. phase)
  return entered
end

local function TyrantorTankMark(id, part)
  if not BossShootTo(id, TY_OFF_AT[part]) then return false end
  local life = string.format("%.0f", math.max(0, Tyrantor_GetHp(ENEMY_TYRANTOR)))
  BossPhase(id, "tyrantor", "tank part " .. part .. " off at " .. life)
  return true
end

local function TyrantorTank()
  local id = TYRANTOR_ID
  if not BossCreate(id, ENEMY_TYRANTOR, "tyrantor", 0, 0, 0, BANK_Tyrantor, TY_PATH) then return false end
  Tyrantor_SetAttackPhaseMotionInfo(TY_IDLE, true, BANK_Tyrantor, TY_IDLE_MOTION, true, 0, 1)
  Tyrantor_SetAttackPhaseMotionInfo(TY_FIRE, true, BANK_Tyrantor, TY_FIRE_MOTION, false, 0, 1)
  Tyrantor_SetAttackPhaseLink(TY_FIRE, TY_IDLE)
  Tyrantor_SetAttackPhaseMotionInfo(TY_DRIVE, true)
  Tyrantor_SetAttackPhaseMotionInfo(TY_CHARGE, true)
  Tyrantor_SetMotionBlendInfo(TY_HEAD, BANK_Tyrantor, TY_FIRE_MOTION, 5, 5)
  Tyrantor_CreateHpGauge(ENEMY_TYRANTOR)
  Tyrantor_ShowHpGauge()
  -- Standing: its engines burn and its cannon turns to the players.
  Tyrantor_SetPhaseState(1)
  Tyrantor_EnableCannonRotationByCalcNode(true, 0.05)
  if not (TyrantorEnter(TY_IDLE) and TyrantorEnter(TY_FIRE)) then return false end
  EnemyAttack(id, TY_CANNON_AT_ONCE)
  if not TyrantorTankMark(id, TY_CANNON) then return false end
  -- Driving: its tracks roll and it leans toward the players over an ice block; its machine guns
  -- fire.
  Tyrantor_SetPhaseState(2)
  if not TyrantorEnter(TY_DRIVE) then return false end
  Tyrantor_AddStone(TY_STONE_FRAME)
  BossSay("tyrantor", "stone dropped, object broken " .. tostring(Tyrantor_ObjectBroken()))
  EnemyStartFeignAttack(id)
  local down = TyrantorTankMark(id, TY_GUN_L) and TyrantorTankMark(id, TY_GUN_R)
  EnemyStopFeignAttack(id)
  BossSay("tyrantor", "drove to " .. WorldPos(id) .. ", object broken " .. tostring(Tyrantor_ObjectBroken()))
  if not (down and TyrantorEnter(TY_CHARGE)) then return false end
  down = TyrantorTankMark(id, TY_HEAD)
  Tyrantor_HideHpGauge()
  Tyrantor_DestroyHpGauge()
  return down
end

-- The robot (variant 0) or its broken shape (variant 2).
local function TyrantorRobot(id, variant, boss, parts)
  SetExParams(variant)
  local created = BossCreate(id, ENEMY_TYRANTOR_ROBOT, boss, 0, 0, -40)
  SetExParams()
  if not created then return false end
  local injured = variant == 2 and TyrantorRobotBroken_Injured or TyrantorRobot_Injured
  if variant ~= 2 then
    TyrantorRobot_CreateHpGauge()
    TyrantorRobot_SetDecoyFlash()
  end
  for i, part in ipairs(parts) do
    -- Its sword strikes at the players and fires a bullet past them.
    SetExParams(TYR_SWORD_POWER)
    EnemyAttack(id, 0)
    SetExParams(CameraGetCameraPosX() + 2, CameraGetCameraPosY(), CameraGetCameraPosZ(), 30)
    EnemyCallProc(id, ENEMY_PROC_EMIT_BULLET_WITH_TARGET)
    SetExParams()
    -- Each part is hurt once the shots have taken its share of the robot's life.
    if not BossShootTo(id, 100 - 100 * i / #parts) then return false end
    injured(TYR_HURT_CODE, part)
    BossPhase(id, boss, "part " .. part .. " hurt")
    if i == 1 and variant ~= 2 then TyrantorRobot_SetDecoyLoom() end
  end
  if variant ~= 2 then TyrantorRobot_DestroyHpGauge() end
  return true
end

local function TyrantorWaves()
  local down = TyrantorTank()
  BossFinish(TYRANTOR_ID, "tyrantor")
  if not down then return end
  down = TyrantorRobot(TYRANTOR_ROBOT_ID, 0, "tyrantor robot", TYR_PARTS)
  BossFinish(TYRANTOR_ROBOT_ID, "tyrantor robot")
  if not down then return end
  TyrantorRobot(TYRANTOR_BROKEN_ID, 2, "tyrantor broken robot", { 2 })
  BossFinish(TYRANTOR_BROKEN_ID, "tyrantor broken robot")
end
)";

constexpr const char* kTyrantorTuningLua = R"(ENEMY_TYRANTOR_HP = 600
ENEMY_TYRANTOR_SCORE = 15000
ENEMY_TYRANTOR_ROBOT_HP = 600
ENEMY_TYRANTOR_ROBOT_SCORE = 15000
ENEMY_TYRANTOR_ROBOT_HIT_BY_ENERGY_WAVE_PERCENT = 30
-- The tank's hit shake (degrees), the camera's shake on a mark shot down (frequency, amplitude,
-- attenuation, frames, and the robot's share of it), and the machine guns' pause between bursts.
TYRANTOR_SHAKE_X_ANGLE = 3
TYRANTOR_CAM_SHAKE_FREQUENCY = 20
TYRANTOR_CAM_SHAKE_AMPLITUDE = 0.8
TYRANTOR_CAM_SHAKE_ATTENUATION = 0.9
TYRANTOR_CAM_SHAKE_FRAME = 12
TYRANTOR_CAM_SHAKE_RATE = 1
TYRANTOR_MACHINEGUN_ATTACK_INTERVAL = 60
-- The robot's hurts by act and round: fade-in, fade-out and the frames it holds after.
TYRANTOR_ROBOT_HURT_MOTION_PARAM = { [1] = { [1] = { 4, 8, 10 } } }
)";

}  // namespace

BossPiece TyrantorPiece() {
    return {kTyrantorWavesLua,  "TyrantorWaves", kTyrantorTuningLua, {"Tyrantor", "IceStone"},
            NoBossResidentBank, NoBossBankLists, WriteTyrantorBank};
}

}  // namespace sampledata
