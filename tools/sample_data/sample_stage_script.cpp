// Stage 1's script: the helpers its pieces share, the pieces (the scene, the enemies' waves, the
// players' weapons, the props), and the flow: opening, waves, music, a character's panel over the
// opening, and the stage result.
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

constexpr const char* kStageOneHelpers = R"(-- Stage 1 of the sample set.
local ENEMY_COMMON = 0
local ENEMY_SOLDIER = 1
local BODY = 0x10000
local WAVE_FRAMES = 90
local SHOT_PERIOD = 30
-- Long enough for a shot soldier to fall, lie still and fade out.
local FALLEN_FRAMES = 120
local LIGHT_SCENE = 4

local function Wait(frames)
  for i = 1, frames do coroutine.yield() end
end

local function SetExParams(...)
  local values = {...}
  EX_PARAM_NUM = #values
  for i, v in ipairs(values) do _G["EX_PARAM" .. i] = v end
end

-- One enemy of the common form on a path of the stage bank, moving, with an attack mark.
local function SpawnEnemy(id, path)
  SetExParams(BANK_Stage1, 0)
  EnemyCreate(id, ENEMY_COMMON, BANK_Stage1, path)
  SetExParams()
  EnemySetMotion(id, BANK_Stage1, 1)
  EnemySetState(id, EFS_MOVING)
  EnemySetPathSpeed(id, 1)
  EnemyCreateAttackMark(id, BODY, ATTACK_MARK_AROUND_ONE, 10, 0, 0, WAVE_FRAMES, 1, 100, false, 10, false)
end

-- A soldier standing at a place of its own in front of the camera, with an attack mark.
local function SpawnSoldier(id, x, y, z)
  EnemyCreate(id, ENEMY_SOLDIER)
  EnemySetPos(id, x, y, z)
  EnemySetState(id, EFS_MOVING)
  EnemyCreateAttackMark(id, BODY, ATTACK_MARK_AROUND_ONE, 10, 0, 0, WAVE_FRAMES, 1, 100, false, 10, false)
end

local function Shoot(id)
  if EnemyIsCreated(id) and not EnemyIsAttackMarkDefeated(id, BODY) then
    SetExParams(CameraGetCameraPosX(), CameraGetCameraPosY(), CameraGetCameraPosZ())
    EnemyCallProc(id, ENEMY_PROC_CRAGWHEEL_GUN_CREATE_A_BULLET_TO)
    SetExParams()
  end
end

local function WorldPos(id)
  return string.format("%.1f %.1f %.1f", EnemyGetPosInWorldX(id), EnemyGetPosInWorldY(id), EnemyGetPosInWorldZ(id))
end

local function AllDefeated(ids)
  for _, id in ipairs(ids) do
    if EnemyIsAttackMarkExist(id, BODY) and not EnemyIsAttackMarkDefeated(id, BODY) then return false end
  end
  return true
end

-- A wave: common-form enemies on a path that shoot, and a soldier (the last id) at `soldierAt`.
local function Wave(number, ids, path, soldierAt, camera)
  print("stage1: wave " .. number)
  -- The players' HUD (scores and life gauges) for whoever plays by now.
  UISetPlayerInfoDisp(true)
  CameraSetMotion(BANK_Stage1, camera, true, 20)
  for i, id in ipairs(ids) do
    if i < #ids then SpawnEnemy(id, path) else SpawnSoldier(id, soldierAt[1], soldierAt[2], soldierAt[3]) end
  end
  local frame = 0
  local from = nil
  while frame < WAVE_FRAMES and not AllDefeated(ids) do
    if frame % SHOT_PERIOD == SHOT_PERIOD - 1 then
      for _, id in ipairs(ids) do Shoot(id) end
    end
    coroutine.yield()
    frame = frame + 1
    if frame == 1 and EnemyIsCreated(ids[1]) then from = WorldPos(ids[1]) end
  end
  if from and EnemyIsCreated(ids[1]) then
    print("stage1: wave " .. number .. " enemy " .. ids[1] .. " from " .. from .. " to " .. WorldPos(ids[1]))
  end
  -- A shot soldier lies until it fades out by itself: its ragdoll comes to rest on the ground.
  local soldier, lying = ids[#ids], 0
  while EnemyIsCreated(soldier) and EnemyIsAttackMarkDefeated(soldier, BODY) and lying < FALLEN_FRAMES do
    coroutine.yield()
    lying = lying + 1
  end
  for _, id in ipairs(ids) do EnemyRemove(id) end
  print("stage1: wave " .. number .. " over after " .. frame .. " frames")
end
)";

constexpr const char* kStageOneFlow = R"(
print("stage1: start")
StageScene()
PropsPlace()
CameraSetMotion(BANK_Stage1, 5)
SoundPlayBGM(0)
SendSignal(SIGNAL_SCENE_STARTED)
-- The first character's panel over the opening.
UICreateCharacterIntro(0, 960, 860, 240)
-- Stage 1's first subtitle line under it, in the stage's text window, moved below the panel.
SubTitleInitTextWindow(1, 80, 2, 0.0, 0.85)
SubTitleEntryText(1, 240, -1, 1)
Wait(30)

EnemyWaves()
WeaponWaves()
PropWaves()

SoundStopBGM(30)
print("stage1: result")
-- The result screen stands alone: the play's HUD goes.
UISetPlayerInfoDisp(false)
StageResultStart()
local frames = 0
while not StageResultIsUIEnd() and frames < 1800 do
  coroutine.yield()
  frames = frames + 1
end
print("stage1: result over after " .. frames .. " frames")
PropsRemove()
SendSignal(SIGNAL_SCENE_ENDED)
)";

}  // namespace

std::string StageOneScript() {
    return std::string(kStageOneHelpers) + StageOneSceneLua() + StageOneEnemyWavesLua() + StageOneWeaponWavesLua() +
           StageOnePropWavesLua() + kStageOneFlow;
}

// A short scene that ends by itself: the last stage's (its end leads to the final result), and the
// middle stages' that auto play without the automated-test mode plays on its way there.
std::string PassingStageScript(int32_t stage) {
    const std::string name = "stage" + std::to_string(stage);
    return "-- Stage " + std::to_string(stage) + " of the sample set.\n"
           "print(\"" + name + ": start\")\n"
           "for i = 1, 10 do coroutine.yield() end\n"
           "print(\"" + name + ": end\")\n"
           "SendSignal(SIGNAL_SCENE_ENDED)\n";
}

}  // namespace sampledata
