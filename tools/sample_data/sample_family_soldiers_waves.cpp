// The soldiers' family's waves on stage 2: each foot soldier and troop type comes on in front of
// the camera, moves, attacks, and is shot down by the players; the flyers also strike once and
// leave by themselves, and the script takes off those that cannot be hurt (the allies, the mark
// carrier) or outstay their wave.
#include "sample_data/sample_family_soldiers.h"

namespace sampledata {

// Returns the Lua that brings the family's enemies on one after another. SoldierWaves calls
// SoldierFamilyWave for each; that creates and places the enemy, starts its drive in a second
// coroutine and holds the sequence until the enemy is gone or its frames are up, when it removes
// it. The drive decides what the enemy does meanwhile and when it can be hurt. The two coroutines
// share the enemy's id and no other signal, so a drive that has waited asks EnemyIsCreated again
// before it goes on, since the enemy may have been shot down or removed in between.
std::string SoldierFamilyWavesLua() {
    // The delimiter "lua" is needed: the line that prints the end of an attack holds a quoted
    // closing parenthesis, which would end a plain raw string there. The helpers and SoldierWaves
    // itself are Lua locals, so the code that calls SoldierWaves must stand in the same chunk,
    // below this text. For the same reason a helper must be declared above the functions that use
    // it; moved below them, its name would be looked up as a global and be nil.
    return R"lua(
-- Frames an enemy of the family may stay on before the script takes it off (an ally stays for
-- less), and frames it waits before it attacks.
local SOLDIER_FAMILY_FRAMES = 420
local SOLDIER_FAMILY_ALLY_FRAMES = 90
local SOLDIER_FAMILY_ATTACK_DELAY = 20
-- The allied soldier's procedure that fires one tracer shot from its gun.
local SOLDIER_FAMILY_SHOOTING_PROC = 78
-- Frames the flyer's gun is given for its shot to reach the player.
local SOLDIER_FAMILY_GUN_FRAMES = 30
-- The flyer, which takes its hover from where it is placed.
local SOLDIER_FAMILY_FLYER = 6

-- An attacker: after a moment it takes its stance (when `feign`), then attacks with `kind` and
-- plays its attack out; it cannot be hurt until then (at most a bounded wait), so that the players
-- see the attack come before they shoot it down.
local SOLDIER_FAMILY_ATTACK_FRAMES = 240

-- Keeps the enemy from harm until it has gone by itself (at most the wave's frames): the window
-- without damage a form opens after its strike turns damage back on when it ends, so damage is
-- switched off every frame.
local function SoldierFamilySpareUntilGone(id)
  for frame = 1, SOLDIER_FAMILY_FRAMES do
    if not EnemyIsCreated(id) then return end
    EnemySetEnableDamage(id, false)
    coroutine.yield()
  end
end

local function SoldierFamilyAttacking(id)
  local state = EnemyGetState(id)
  return state == EFS_ATTACK_IN or state == EFS_ATTACKING or state == EFS_ATTACK_OUT
end

-- A `leaving` attacker stays spared after its attack too (over the form's own window after the
-- strike), so that the players see it leave; `params` are the attack's EX_PARAM values. An attack
-- that leaves the form in its state (the flyer's gun fires while it hovers) lasts `lasting` frames.
local function SoldierFamilyAttacker(kind, feign, leaving, params, lasting)
  return function(name, id)
    EnemySetEnableDamage(id, false)
    Wait(SOLDIER_FAMILY_ATTACK_DELAY)
    if not EnemyIsCreated(id) then return end
    if feign then
      EnemyStartFeignAttack(id)
      print("stage2: " .. name .. " takes its stance")
      Wait(SOLDIER_FAMILY_ATTACK_DELAY)
      if not EnemyIsCreated(id) then return end
    end
    SetExParams(unpack(params or {}))
    EnemyAttack(id, kind)
    SetExParams()
    print("stage2: " .. name .. " attacks")
    local frame = 0
    coroutine.yield()
    while EnemyIsCreated(id) and (SoldierFamilyAttacking(id) or frame < (lasting or 0)) and
        frame < SOLDIER_FAMILY_ATTACK_FRAMES do
      coroutine.yield()
      frame = frame + 1
    end
    if leaving then SoldierFamilySpareUntilGone(id) end
    if not EnemyIsCreated(id) then return end
    if feign then EnemyStopFeignAttack(id) end
    print("stage2: " .. name .. " attack over after " .. frame .. " frames (state " .. EnemyGetState(id) .. ")")
    EnemySetEnableDamage(id, true)
  end
end

-- Runs the drives one after the other in the enemy's coroutine.
local function SoldierFamilyInTurn(...)
  local drives = {...}
  return function(name, id)
    for _, drive in ipairs(drives) do
      if not EnemyIsCreated(id) then return end
      drive(name, id)
    end
  end
end

-- The flying robot comes 2 units nearer along its curve over 60 frames, spared on the way (what
-- follows decides when it can be hurt).
local function SoldierFamilyApproach(name, id)
  EnemySetEnableDamage(id, false)
  SetExParams(0, 0, 2, 60)
  EnemyCallProc(id, ENEMY_PROC_START_APPROACH)
  SetExParams()
  print("stage2: " .. name .. " approaches")
  Wait(60)
end

-- The flying robot escapes over 60 frames up and away (its default course) and is gone by itself;
-- it is spared on the way, so that the players see it leave.
local function SoldierFamilyEscape(name, id)
  SetExParams(60)
  EnemyCallProc(id, ENEMY_PROC_WITHDRAW)
  SetExParams()
  print("stage2: " .. name .. " escapes")
  SoldierFamilySpareUntilGone(id)
end

-- Where the robot's placeholder stands, as the robot answers its position procedure.
local function SoldierFamilyNodePos(id)
  RETURN_VALUE1, RETURN_VALUE2, RETURN_VALUE3 = nil, nil, nil
  EnemyCallProc(id, ENEMY_PROC_GET_OWNNER_NODE_POS)
  return string.format("%.1f %.1f %.1f", RETURN_VALUE1 or 0, RETURN_VALUE2 or 0, RETURN_VALUE3 or 0)
end

-- The gunner robot, placed by its own procedure (its motions carry its placeholder), runs 1 to
-- its side and 1 on in its run cycle, then walks a quarter turn round an arc over 40 frames,
-- spared on the way.
local function SoldierFamilyRobotMoves(name, id)
  EnemySetEnableDamage(id, false)
  SetExParams(1, 0, -8)
  EnemyCallProc(id, ENEMY_PROC_SET_WORLD_TRANS)
  local from = SoldierFamilyNodePos(id)
  SetExParams(-1, 0, 1)
  EnemyCallProc(id, ENEMY_PROC_RUN_OFFSET)
  SetExParams()
  Wait(SOLDIER_FAMILY_ATTACK_DELAY * 2)
  if not EnemyIsCreated(id) then return end
  print("stage2: " .. name .. " runs from " .. from .. " to " .. SoldierFamilyNodePos(id))
  SetExParams(-0.5, 0, -6, 0, 90, 0, true, 40)
  EnemyCallProc(id, ENEMY_PROC_MOVE_TO)
  SetExParams()
  Wait(40)
  if not EnemyIsCreated(id) then return end
  print("stage2: " .. name .. " walks round to " .. SoldierFamilyNodePos(id))
end

-- The jumping soldier hides, then shows itself walking (its sub-state 4) along stage 1's path 4
-- as its reference path, spared meanwhile; it says where the path has taken it.
local function SoldierFamilyWalksOnPath(name, id)
  EnemySetEnableDamage(id, false)
  SetExParams(1)
  EnemyCallProc(id, ENEMY_PROC_SET_SUBSTATE)
  print("stage2: " .. name .. " hides")
  Wait(SOLDIER_FAMILY_ATTACK_DELAY)
  if not EnemyIsCreated(id) then return end
  SetExParams(4)
  EnemyCallProc(id, ENEMY_PROC_SET_SUBSTATE)
  SetExParams(BANK_Stage1, 4, 0, 1)
  EnemyCallProc(id, ENEMY_PROC_SET_REFER_PATH)
  SetExParams()
  print("stage2: " .. name .. " shows itself on its path")
  Wait(SOLDIER_FAMILY_ATTACK_DELAY * 2)
  if not EnemyIsCreated(id) then return end
  RETURN_VALUE1, RETURN_VALUE2, RETURN_VALUE3 = nil, nil, nil
  EnemyCallProc(id, ENEMY_PROC_GET_WORLD_POS)
  print(string.format("stage2: %s walks to %.1f %.1f %.1f", name, RETURN_VALUE1 or 0, RETURN_VALUE2 or 0,
    RETURN_VALUE3 or 0))
end

-- The flyer hovers between 0.3 and 0.6 round its place.
local function SoldierFamilyHover(name, id)
  SetExParams(0.3, 0.6)
  EnemyCallProc(id, ENEMY_PROC_SET_MOVING_RADIUS)
  SetExParams()
  print("stage2: " .. name .. " hovers")
end

-- The flyer flies away and is gone by itself, spared on the way.
local function SoldierFamilyWithdraw(name, id)
  EnemySetEnableDamage(id, false)
  Wait(SOLDIER_FAMILY_ATTACK_DELAY)
  if not EnemyIsCreated(id) then return end
  EnemyCallProc(id, ENEMY_PROC_WITHDRAW)
  print("stage2: " .. name .. " withdraws")
  SoldierFamilySpareUntilGone(id)
end

-- The flying robot is set to crash when shot down (its death type 1) and moved into the camera's
-- space, where it stays in view as the camera moves.
local function SoldierFamilyCrashInView(name, id)
  -- Its placement is taken as it stands once the first frame has placed it.
  coroutine.yield()
  if not EnemyIsCreated(id) then return end
  SetExParams(1)
  EnemyCallProc(id, ENEMY_PROC_SET_DEATH_TYPE)
  SetExParams()
  EnemyCallProc(id, ENEMY_PROC_WORLD_TO_CAMERA)
  print("stage2: " .. name .. " follows the camera from " .. WorldPos(id))
end

-- The allied soldier fires a tracer shot now and then while it stays.
local function SoldierFamilyAllyShoots(name, id)
  for shot = 1, 2 do
    Wait(SOLDIER_FAMILY_ALLY_FRAMES / 3)
    if not EnemyIsCreated(id) then return end
    EnemyCallProc(id, SOLDIER_FAMILY_SHOOTING_PROC)
    print("stage2: " .. name .. " fires a tracer")
  end
end

-- The special E09 swims straight past the camera over 60 frames (through a point 1 to the side
-- of the lens) and is gone by itself; it is spared on the way.
local function SoldierFamilySwimPast(name, id)
  EnemySetEnableDamage(id, false)
  Wait(SOLDIER_FAMILY_ATTACK_DELAY)
  if not EnemyIsCreated(id) then return end
  SetExParams(60, 1, 0)
  EnemyCallProc(id, ENEMY_PROC_E09UNDERSEA_TO_CAMERA)
  SetExParams()
  print("stage2: " .. name .. " swims past the camera")
  SoldierFamilySpareUntilGone(id)
end

-- The Tempestcrasher's chainsaw carries an attack mark on its blade; shooting the mark down plays
-- its sounds, and the chainsaw stays until the script takes it off.
local SOLDIER_FAMILY_SAW_BLADE = 526

local function SoldierFamilyChainsawMark(name, id)
  EnemyCreateAttackMark(id, SOLDIER_FAMILY_SAW_BLADE, ATTACK_MARK_AROUND_ONE, 10, 0, 0, SOLDIER_FAMILY_ALLY_FRAMES, 1,
    100, false, 10, false)
  print("stage2: " .. name .. " carries a mark")
end

-- The mark carrier carries a mark on each of its two lamps (parts 75 and 76). Auto play aims at
-- the enemies it can hurt, so the marks stay until the script takes the carrier off.
local SOLDIER_FAMILY_LAMPS = {75, 76}

local function SoldierFamilyLampMarks(name, id)
  for _, lamp in ipairs(SOLDIER_FAMILY_LAMPS) do
    EnemyCreateAttackMark(id, lamp, ATTACK_MARK_AROUND_ONE, 10, 0, 0, SOLDIER_FAMILY_FRAMES, 1, 100, false, 10, false)
  end
  print("stage2: " .. name .. " carries marks on its lamps")
end

-- One enemy of the family where `at` puts it ({x, y, z}, or {path = n} on stage 1's path n),
-- moving, and driven by `drive` (a coroutine of its own) until it is gone or its `frames` are up.
-- A run that starts at a later wave skips it.
local function SoldierFamilyWave(name, id, type, at, drive, frames)
  if not StageReached("wave", name) then return end
  if at.path then EnemyCreate(id, type, BANK_Stage1, at.path) else EnemyCreate(id, type) end
  if not EnemyIsCreated(id) then
    print("stage2: " .. name .. " was not created")
    return
  end
  if at.path then
    EnemySetPathSpeed(id, 1)
  else
    EnemySetPos(id, at[1], at[2], at[3])
  end
  if type == SOLDIER_FAMILY_FLYER then
    -- The flyer hovers round the place it takes up in front of the camera when it comes in:
    -- without its appearing motion it comes in on its next frame. Forced into its moving state it
    -- would skip that and hover round the world's origin.
    EnemyCallProc(id, ENEMY_PROC_WORLD_TO_CAMERA)
  else
    EnemySetState(id, EFS_MOVING)
  end
  if drive then StartCoroutine(function() drive(name, id) end) end
  coroutine.yield()
  if EnemyIsCreated(id) then print("stage2: " .. name .. " on at " .. WorldPos(id)) end
  if WaitGone({id}, frames or SOLDIER_FAMILY_FRAMES) then
    print("stage2: " .. name .. " gone")
  else
    if at.path then print("stage2: " .. name .. " on its path to " .. WorldPos(id)) end
    EnemyRemove(id)
    print("stage2: " .. name .. " taken off")
  end
end

local function SoldierWaves()
  SoldierFamilyWave("E02", 201, 2, {0.5, 0, -6}, SoldierFamilyAttacker(0, true))
  -- Another rides its charge at the camera on the attack path of ATTACK_NORMAL_EX_READY (2).
  SoldierFamilyWave("E02 charging", 219, 2, {-1, 0, -8}, SoldierFamilyAttacker(2, true))
  -- A third jumps at the camera (ATTACK_JUMP_EX_READY, 10), its curve ending at the x its global
  -- E02_<id> gives.
  E02_224 = -0.5
  SoldierFamilyWave("E02 jumping", 224, 2, {1, 0, -8}, SoldierFamilyAttacker(10, true))
  -- The jumping soldier leaps at the camera (its first jump attack, kind 19).
  SoldierFamilyWave("E05", 202, 4, {-0.5, 0, -6}, SoldierFamilyAttacker(19, true))
  SoldierFamilyWave("E05 walking", 220, 4, {0, 0, -8},
    SoldierFamilyInTurn(SoldierFamilyWalksOnPath, SoldierFamilyAttacker(19, false)))
  SoldierFamilyWave("E06", 203, 5, {1, 0, -8}, SoldierFamilyInTurn(SoldierFamilyRobotMoves, SoldierFamilyAttacker(0, true)))
  SoldierFamilyWave("E07", 204, 6, {0, 1, -6}, SoldierFamilyHover)
  -- The flyer fires its gun (attack kind 23) from where it hovers.
  SoldierFamilyWave("E07 firing", 221, 6, {0.5, 1, -6}, SoldierFamilyAttacker(23, false, false, nil, SOLDIER_FAMILY_GUN_FRAMES))
  SoldierFamilyWave("E07 withdrawing", 223, 6, {-0.5, 1, -6}, SoldierFamilyWithdraw)
  SoldierFamilyWave("E08", 205, 7, {0, 0, -9}, SoldierFamilyInTurn(SoldierFamilyApproach, SoldierFamilyAttacker(0, true)))
  SoldierFamilyWave("E09", 206, 8, {0, 1, -6})
  SoldierFamilyWave("E09_SPECIAL", 207, 9, {0, 1, -6})
  -- The flyers strike once and leave by themselves: the flyer dives with its claw (kind 15, to the
  -- left) and its nib (kind 18, to the right), the E09s fly into the camera.
  SoldierFamilyWave("E07 diving", 211, 6, {0, 1, -6}, SoldierFamilyAttacker(15, false, true))
  SoldierFamilyWave("E07 nib diving", 222, 6, {0, 1, -6}, SoldierFamilyAttacker(18, false, true))
  SoldierFamilyWave("E09 diving", 212, 8, {0, 1, -6}, SoldierFamilyAttacker(0, false, true))
  -- The special E09's leap ends at a point in front of the lens (EX_PARAM1-3, its approach ratio
  -- EX_PARAM5), where it claws a player.
  SoldierFamilyWave("E09_SPECIAL diving", 213, 9, {0, 1, -6}, SoldierFamilyAttacker(0, false, true, {0.5, -0.3, 2, 0, 0.5}))
  SoldierFamilyWave("E09_SPECIAL passing", 218, 9, {1, 1, -6}, SoldierFamilySwimPast)
  SoldierFamilyWave("E08 crashing", 225, 7, {0.5, 0, -8}, SoldierFamilyInTurn(SoldierFamilyCrashInView, SoldierFamilyAttacker(0, true)))
  SoldierFamilyWave("E08 escaping", 214, 7, {0, 0, -9}, SoldierFamilyInTurn(SoldierFamilyApproach, SoldierFamilyEscape))
  -- The allies (which walk and fly stage 1's paths) and the mark carrier cannot be hurt: the
  -- script takes them off.
  SoldierFamilyWave("E08P", 208, 36, {path = 2}, nil, SOLDIER_FAMILY_ALLY_FRAMES)
  SoldierFamilyWave("SOLDIER", 209, 38, {path = 3}, SoldierFamilyAllyShoots, SOLDIER_FAMILY_ALLY_FRAMES)
  SoldierFamilyWave("MARK", 210, 42, {0, 0, -8}, SoldierFamilyLampMarks, SOLDIER_FAMILY_ALLY_FRAMES)
  -- The flyers' chainsaws spin their blades and cannot be hurt either.
  SoldierFamilyWave("VOIDSHRIEK_CHAINSAW", 215, 11, {-1.5, 0, -8}, nil, SOLDIER_FAMILY_ALLY_FRAMES)
  SoldierFamilyWave("AEROLIS_CHAINSAW", 216, 22, {1.5, 0, -8}, nil, SOLDIER_FAMILY_ALLY_FRAMES)
  SoldierFamilyWave("TEMPESTCRASHER_CHAINSAW", 217, 35, {0, 0, -8}, SoldierFamilyChainsawMark, SOLDIER_FAMILY_ALLY_FRAMES)
end
)lua";
}

}  // namespace sampledata
