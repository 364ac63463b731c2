// JoltCrest, the named robot boss on foot: its stage bank (a figure whose nodes stand where its
// body-part table hangs its hit volumes and anchors, and its idle motion) and its wave. It cannot
// be killed by shots: its cannon, its left arm and its head are attack marks auto play shoots
// down, each ending a phase, and the script takes its life once the last one is down.
#include "sample_data/sample_family_bosses.h"

namespace sampledata {

namespace {

constexpr uint32_t kJoltCrestColour = 0xFF60A0C0u;
// The highest node its table names is 58 (the right lower leg).
constexpr int32_t kJoltCrestNodes = 59;
// Standing on its origin: the hips, spine and head over two legs, the arms beside them (the
// right side's bones turned half a turn, as the parts' offsets there point up), the cannon on the
// right and the long left arm with its hand. The boxes hang on node 1 (the spine) and node 2 (the
// legs).
const std::vector<testsupport::FigureNode> kJoltCrestSkeleton = {
    {1, {0.0f, 5.5f, 0.0f}},                                           // spine
    {2, {0.0f, 2.3f, 0.0f}},                                           // the legs' box
    {51, {0.0f, 4.6f, 0.0f}},                                          // pelvis
    {22, {0.0f, 8.2f, 0.0f}},                                          // head
    {52, {0.8f, 4.4f, 0.0f}},                                          // left upper and lower leg
    {53, {0.8f, 3.0f, 0.0f}},        {57, {-0.8f, 4.4f, 0.0f}, true},  // right upper and lower leg
    {58, {-0.8f, 3.0f, 0.0f}, true}, {4, {1.9f, 7.3f, 0.0f}},          // left shoulder, upper and lower arm
    {5, {1.9f, 7.0f, 0.0f}},         {6, {1.9f, 6.0f, 0.0f}},
    {20, {2.6f, 5.0f, 0.0f}},   // the left arm's anchors' node
    {7, {2.6f, 2.2f, 0.6f}},    // left hand
    {23, {-1.9f, 7.3f, 0.0f}},  // right shoulder, upper and lower arm
    {24, {-1.9f, 7.0f, 0.0f}, true}, {25, {-1.9f, 6.0f, 0.0f}, true},
    {39, {-2.6f, 3.0f, 0.0f}},  // right cannon (its part reaches 4 up)
};
constexpr int32_t kJoltCrestMotionNode = 3;

void WriteJoltCrestBank(SampleWriter& out) {
    const testsupport::BankLists lists = {{
        BossBoxModel(kJoltCrestColour, kJoltCrestNodes, {1.3f, 2.3f, 0.8f}, kJoltCrestSkeleton),
        BossNodeMotion(kJoltCrestMotionNode, 30.0f, true, 0.1f),
    }};
    out.Write("fs/bank/M4R.bnk", testsupport::BankImage(lists).bytes());
}

constexpr const char* kJoltCrestWavesLua = R"(
local ENEMY_JOLTCREST = 20
local JOLTCREST_ID = 303
local JOLTCREST_IDLE = 1
local JOLTCREST_MARK_HP = 15
local JOLTCREST_MARK_RADIUS = 1.5
local JOLTCREST_CANNON_ATTACK = 23
local JOLTCREST_CANNON_DAMAGE = 4
local JOLTCREST_HAND_NODE = 7
-- The phases: the cannon (BODY_PART_JOLTCREST_R_CANNON), the left arm (_L_ARM_1 and _L_ARM_3),
-- the head.
local JOLTCREST_PHASES = { { 269 }, { 270, 272 }, { 2 } }

local function JoltCrestPhaseStarts(id, phase)
  if phase == 1 then
    -- The cannon fires at both players.
    SetExParams(JOLTCREST_CANNON_DAMAGE)
    EnemyAttack(id, JOLTCREST_CANNON_ATTACK)
    SetExParams()
  elseif phase == 2 then
    -- A shot from its hand at a point beside the camera that hurts nobody.
    SetExParams(2, 1, 0, 1.5, JOLTCREST_HAND_NODE)
    EnemyCallProc(id, ENEMY_PROC_FEIGN_ATTACK_TO_COBOT)
    SetExParams()
  end
end

local function JoltCrestWaves()
  local id = JOLTCREST_ID
  if not BossCreate(id, ENEMY_JOLTCREST, "joltcrest", 0, 0, -36) then return end
  EnemySetMotion(id, BANK_M4R, JOLTCREST_IDLE)
  EnemySetState(id, EFS_MOVING)
  local down = true
  for phase, parts in ipairs(JOLTCREST_PHASES) do
    if not down then break end
    JoltCrestPhaseStarts(id, phase)
    BossSay("joltcrest", "phase " .. phase)
    for _, part in ipairs(parts) do
      down = BossShootMark(id, part, JOLTCREST_MARK_HP, JOLTCREST_MARK_RADIUS)
      if not down then break end
      BossSay("joltcrest", "mark " .. part .. " down")
    end
  end
  -- It is never killable by shots (its form says so): with its last mark down the script takes its life.
  if down then EnemyForceReduceHpToPercent(id, 0) end
  BossFinish(id, "joltcrest")
end
)";

constexpr const char* kJoltCrestTuningLua = R"(ENEMY_JOLTCREST_HP = 150
ENEMY_JOLTCREST_SCORE = 6000
-- The share of each attack mark's life an energy wave takes.
ENEMY_JOLTCREST_HIT_BY_ENERGY_WAVE_PERCENT = 50
)";

}  // namespace

BossPiece JoltCrestPiece() {
    return {kJoltCrestWavesLua, "JoltCrestWaves", kJoltCrestTuningLua, {"M4R"},
            NoBossResidentBank, NoBossBankLists,  WriteJoltCrestBank};
}

}  // namespace sampledata
