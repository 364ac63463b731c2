// Stage 1's script: the helpers its pieces share, the pieces (the scene, the enemies' waves, the
// players' weapons, the props), and the flow: opening, waves, music, a character's panel over the
// opening, and the stage result.
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

// Assembles the Lua source that the sample stages run. Stage 1's script is several pieces of text
// joined into one chunk: shared helpers first, then the pieces that define its scene and waves,
// and last the flow that calls them in turn. Other stages get a tiny script built from their
// number. Since the pieces talk through Lua locals, their order is part of the contract.
// Parameters for engine calls travel through the EX_PARAM globals, which SetExParams fills before
// a call; calling it empty afterwards resets the count but leaves the old values in place.
constexpr const char* kStageOneHelpers = R"(-- Stage 1 of the sample set.
local ENEMY_COMMON = 0
local ENEMY_SOLDIER = 1
local BODY = 0x10000
-- A wave lasts until its enemies are down, at most WAVE_LIMIT frames: an idle player still
-- reaches the stage's end, through the soldiers' attacks.
local WAVE_LIMIT = 600
-- The time bar of an enemy's attack mark.
local MARK_FRAMES = 120
-- The points for an attack mark shot down.
local MARK_SCORE = 24000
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
  EnemyCreateAttackMark(id, BODY, ATTACK_MARK_AROUND_ONE, 10, 0, 0, MARK_FRAMES, 1, MARK_SCORE, false, 10, false)
end

-- A soldier of the form standing at a place of its own in front of the camera, with an attack mark.
local function SpawnSoldier(id, form, x, y, z)
  EnemyCreate(id, form)
  EnemySetPos(id, x, y, z)
  EnemySetState(id, EFS_MOVING)
  EnemyCreateAttackMark(id, BODY, ATTACK_MARK_AROUND_ONE, 10, 0, 0, MARK_FRAMES, 1, MARK_SCORE, false, 10, false)
end

local function Standing(id)
  return EnemyIsCreated(id) and not EnemyIsDefeated(id)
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

-- A soldier's attacks while it stands (the enemy waves' piece).
local SoldierAttacks

-- Whether a path enemy has had its turn: its attack mark shot, or its time up (the enemy has had
-- its attack). It then leaves the wave.
local function MarkDone(id)
  return not EnemyIsAttackMarkExist(id, BODY) or EnemyIsAttackMarkDefeated(id, BODY) or EnemyIsAttackMarkPlayEnded(id, BODY)
end

-- Whether a wave's enemies are down: its path enemies gone and its soldiers defeated.
local function AllDown(ids, soldiers)
  for _, id in ipairs(ids) do
    if EnemyIsCreated(id) then return false end
  end
  for _, soldier in ipairs(soldiers) do
    if Standing(soldier[1]) then return false end
  end
  return true
end

-- A wave: common-form enemies `ids` on a path that shoot, and soldiers ({id, form, x, y, z} each)
-- that attack until they are shot down. It waits for them to be down, at most WAVE_LIMIT frames.
local function Wave(number, ids, path, soldiers, camera)
  print("stage1: wave " .. number)
  -- The players' HUD (scores and life gauges) for whoever plays by now.
  UISetPlayerInfoDisp(true)
  CameraSetMotion(BANK_Stage1, camera, true, 20)
  for _, id in ipairs(ids) do SpawnEnemy(id, path) end
  for _, s in ipairs(soldiers) do
    SpawnSoldier(s[1], s[2], s[3], s[4], s[5])
    StartCoroutine(function() SoldierAttacks(s[1]) end)
  end
  local frame = 0
  local from = nil
  while frame < WAVE_LIMIT and not AllDown(ids, soldiers) do
    if frame % SHOT_PERIOD == SHOT_PERIOD - 1 then
      for _, id in ipairs(ids) do Shoot(id) end
    end
    coroutine.yield()
    frame = frame + 1
    if frame == 1 and EnemyIsCreated(ids[1]) then from = WorldPos(ids[1]) end
    for i, id in ipairs(ids) do
      if EnemyIsCreated(id) and MarkDone(id) then
        if i == 1 and from then
          print("stage1: wave " .. number .. " enemy " .. id .. " from " .. from .. " to " .. WorldPos(id))
        end
        EnemyRemove(id)
      end
    end
  end
  -- A shot soldier lies until it fades out by itself: its ragdoll comes to rest on the ground.
  local lying = 0
  local function Lying()
    for _, s in ipairs(soldiers) do
      if EnemyIsCreated(s[1]) and EnemyIsDefeated(s[1]) then return true end
    end
    return false
  end
  while Lying() and lying < FALLEN_FRAMES do
    coroutine.yield()
    lying = lying + 1
  end
  for _, id in ipairs(ids) do EnemyRemove(id) end
  for _, s in ipairs(soldiers) do EnemyRemove(s[1]) end
  print("stage1: wave " .. number .. " over after " .. frame .. " frames")
end
)";

// This is the only piece that acts at once; it runs as the body of the chunk. The scene and the
// opening props are set up before SIGNAL_SCENE_STARTED is sent, and SIGNAL_SCENE_ENDED comes last,
// after the props are removed. The result loop gives up after 1800 frames, so a result screen that
// never reports its end cannot hold up the stage. In the same way a Wave lasts at most 600 + 120 =
// 720 frames, the second part being for fallen soldiers to fade. Its path enemies shoot at frames
// 29, 59, 89 and so on.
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

// The joined text is one Lua function, so the top-level locals of all its pieces count together
// towards Lua's limit of 200 locals in a function. Two pieces that declare the same local name do
// not clash with an error: the later one hides the earlier for the text that follows.
std::string StageOneScript() {
    // A Lua local is visible only to text after its declaration. A piece placed before the helpers
    // would look up Wait or SetExParams as globals instead. SoldierAttacks is declared empty in
    // the helpers because Wave refers to it; the enemy waves' piece must assign to that local, as
    // declaring a new one would leave Wave calling nil. The std::string around the first constant
    // makes each + a string join.
    return std::string(kStageOneHelpers) + StageOneSceneLua() + StageOneEnemyWavesLua() + StageOneWeaponWavesLua() +
           StageOnePropWavesLua() + kStageOneFlow;
}

// A short scene that ends by itself: the last stage's (its end leads to the final result), and the
// middle stages' that auto play without the automated-test mode plays on its way there.
std::string PassingStageScript(int32_t stage) {
    // Used in both printed lines, so stage 6 logs "stage6: start" and "stage6: end". It is made
    // only of letters and the number, and so needs no escaping inside the Lua quotes.
    const std::string name = "stage" + std::to_string(stage);
    // Each line needs its own \n, since neighbouring literals are joined without a break, and a
    // missing one after the leading -- line would turn the first print into part of that comment.
    // The loop yields ten times before the end signal, so the script has to run inside a
    // coroutine.
    return "-- Stage " + std::to_string(stage) + " of the sample set.\n"
           "print(\"" + name + ": start\")\n"
           "for i = 1, 10 do coroutine.yield() end\n"
           "print(\"" + name + ": end\")\n"
           "SendSignal(SIGNAL_SCENE_ENDED)\n";
}

}  // namespace sampledata
