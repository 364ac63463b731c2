// The tower: its stage bank (the column, the three pieces mounted on it, the pieces' motions and
// the camera move that frames it) and its wave. The tower has no hit volumes: it can be shot only
// on its attack marks, which glide along its rails, and the script takes a share of its life for
// each one shot down; each pair ends a phase, in which a piece moves and the tower throws thunder
// at the players.
#include "sample_data/sample_family_bosses.h"

namespace sampledata {

namespace {

constexpr uint32_t kTowerColour = 0xFF9080A0u;
constexpr uint32_t kTowerPieceColour = 0xFFC0B060u;
constexpr int32_t kTowerNodes = 3;
// The column's two boxes, stacked over its root from height 3 to 23.
const std::vector<testsupport::FigureNode> kTowerColumn = {{1, {0.0f, 18.0f, 0.0f}}, {2, {0.0f, 8.0f, 0.0f}}};
// The pieces hang on the tower's root: one at its top, two on its sides.
const std::vector<testsupport::FigureNode> kTowerTopPiece = {{1, {0.0f, 24.0f, 0.0f}},
                                                             {2, {0.0f, 24.0f, 0.0f}}};
const std::vector<testsupport::FigureNode> kTowerSidePiece = {{1, {3.0f, 14.0f, 0.0f}},
                                                              {2, {-3.0f, 14.0f, 0.0f}}};
const std::vector<testsupport::FigureNode> kTowerBackPiece = {{1, {0.0f, 14.0f, -3.0f}},
                                                              {2, {0.0f, 14.0f, 3.0f}}};
constexpr int32_t kTowerPieceMotionNode = 1;

// Model 0 the column, 1-3 its pieces, 4 and 5 the second and third pieces' motions, 6 the camera.
void WriteTowerBank(SampleWriter& out) {
    const testsupport::BankLists lists = {{
        BossBoxModel(kTowerColour, kTowerNodes, {1.5f, 5.0f, 1.5f}, kTowerColumn),
        BossBoxModel(kTowerPieceColour, kTowerNodes, {1.0f, 1.0f, 1.0f}, kTowerTopPiece),
        BossBoxModel(kTowerPieceColour, kTowerNodes, {0.8f, 2.0f, 0.8f}, kTowerSidePiece),
        BossBoxModel(kTowerPieceColour, kTowerNodes, {0.8f, 2.0f, 0.8f}, kTowerBackPiece),
        BossNodeMotion(kTowerPieceMotionNode, 40.0f, false, 4.0f),
        BossNodeMotion(kTowerPieceMotionNode, 40.0f, false, -4.0f),
        // From the stage's standpoint up and back, to where the whole tower is in sight.
        BossCameraMove(60.0f, {0.0f, 2.0f, 4.0f}, {0.0f, 8.0f, 12.0f}, {0.0f, 15.0f, -45.0f}),
    }};
    out.Write("fs/bank/Tower.bnk", testsupport::BankImage(lists).bytes());
}

constexpr const char* kTowerWavesLua = R"(
local ENEMY_TOWER = 18
local TOWER_ID = 302
local TOWER_CAMERA = 6
local TOWER_MARK_HP = 15
local TOWER_MARK_RADIUS = 2
-- The three phases, each a pair of marks on one rail (BODY_PART_TOWER_41/44, 45/48, 49/50).
local TOWER_PHASES = { { 419, 422 }, { 423, 426 }, { 427, 428 } }
local TOWER_THUNDER_FRAMES = 40
local TOWER_THUNDER_DAMAGE = 5

local function TowerPhaseStarts(phase)
  if phase == 1 then
    Tower_SetMontion0()
    Tower_SetMontion0End()
  elseif phase == 2 then
    Tower_SetMontion1()
  else
    Tower_SetMontion2()
  end
  -- The thunder flies from the tower's top at the players.
  Tower_ThunderAttack(0, 24, -45, TOWER_THUNDER_FRAMES, TOWER_THUNDER_DAMAGE)
end

-- The tower stands ahead; the camera draws back to take it in. Each mark shot down takes a
-- sixth of its life, the last one all that is left.
local function TowerWaves()
  local id = TOWER_ID
  CameraSetMotion(BANK_Tower, TOWER_CAMERA, true, 20)
  if not BossCreate(id, ENEMY_TOWER, "tower", 0, 0, -45) then return end
  -- Nothing but its marks can be shot: its life is the script's to take, a share a mark.
  EnemySetEnableDamage(id, false)
  Tower_CreateHpGauge()
  local marks, down = 0, true
  for phase, parts in ipairs(TOWER_PHASES) do
    if not down then break end
    TowerPhaseStarts(phase)
    BossSay("tower", "phase " .. phase)
    for _, part in ipairs(parts) do
      down = BossShootMark(id, part, TOWER_MARK_HP, TOWER_MARK_RADIUS)
      if not down then break end
      marks = marks + 1
      BossTakeLife(id, marks == 6 and 100 or 100 / 6)
      BossSay("tower", "mark " .. part .. " down, life " .. BossLife(id))
    end
  end
  Tower_DestroyHpGauge()
  BossFinish(id, "tower")
  CameraSetMotion(BANK_Stage1, 5, true, 20)
end
)";

constexpr const char* kTowerTuningLua = R"(ENEMY_TOWER_HP = 300
ENEMY_TOWER_SCORE = 8000
-- The tower's marks: how far each glides along its rail a frame.
TOWER_ATTACKMARK1_MOVE_SPEED = 0.05
TOWER_ATTACKMARK2_MOVE_SPEED = 0.05
TOWER_ATTACKMARK3_MOVE_SPEED = 0.08
TOWER_ATTACKMARK4_MOVE_SPEED = 0.08
TOWER_ATTACKMARK5_MOVE_SPEED = 0.1
TOWER_ATTACKMARK6_MOVE_SPEED = 0.1
-- A mark shot down shakes the camera: frequency, amplitude, attenuation and frames.
TOWER_CAM_SHAKE_FREQUENCY = 20
TOWER_CAM_SHAKE_AMPLITUDE = 0.5
TOWER_CAM_SHAKE_ATTENUATION = 0.9
TOWER_CAM_SHAKE_FRAME = 10
)";

}  // namespace

BossPiece TowerPiece() {
    return {kTowerWavesLua,     "TowerWaves",    kTowerTuningLua, {"Tower"},
            NoBossResidentBank, NoBossBankLists, WriteTowerBank};
}

}  // namespace sampledata
