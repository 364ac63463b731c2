// The soldiers' family's waves on stage 2: each foot soldier and troop type comes on in front of
// the camera, moves, and is shot down by the players, or taken off by the script when it cannot be
// hurt (the allies, the mark carrier) or outstays its wave.
#include "sample_data/sample_family_soldiers.h"

namespace sampledata {

std::string SoldierFamilyWavesLua() {
    return R"(
-- Frames an enemy of the family may stay on before the script takes it off (an ally stays for
-- less), and frames it waits before it attacks.
local SOLDIER_FAMILY_FRAMES = 420
local SOLDIER_FAMILY_ALLY_FRAMES = 90
local SOLDIER_FAMILY_ATTACK_DELAY = 20
-- The allied soldier's procedure that fires one tracer shot from its gun.
local SOLDIER_FAMILY_SHOOTING_PROC = 78

-- The enemy takes its stance, then attacks once the stance has played; it cannot be hurt until
-- then, so that the players see the attack come before they shoot it down.
local function SoldierFamilyAttack(name, id)
  EnemySetEnableDamage(id, false)
  Wait(SOLDIER_FAMILY_ATTACK_DELAY)
  if not EnemyIsCreated(id) then return end
  EnemyStartFeignAttack(id)
  print("stage2: " .. name .. " takes its stance")
  Wait(SOLDIER_FAMILY_ATTACK_DELAY)
  if not EnemyIsCreated(id) then return end
  EnemyAttack(id, 0)
  print("stage2: " .. name .. " attacks")
  Wait(SOLDIER_FAMILY_ATTACK_DELAY)
  if EnemyIsCreated(id) then EnemySetEnableDamage(id, true) end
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

-- One enemy of the family at (x, y, z), moving, and driven by `drive` (a coroutine of its own)
-- until it is gone or its `frames` are up.
local function SoldierFamilyWave(name, id, type, x, y, z, drive, frames)
  EnemyCreate(id, type)
  if not EnemyIsCreated(id) then
    print("stage2: " .. name .. " was not created")
    return
  end
  EnemySetPos(id, x, y, z)
  EnemySetState(id, EFS_MOVING)
  if drive then StartCoroutine(function() drive(name, id) end) end
  coroutine.yield()
  if EnemyIsCreated(id) then print("stage2: " .. name .. " on at " .. WorldPos(id)) end
  if WaitGone({id}, frames or SOLDIER_FAMILY_FRAMES) then
    print("stage2: " .. name .. " gone")
  else
    EnemyRemove(id)
    print("stage2: " .. name .. " taken off")
  end
end

local function SoldierWaves()
  SoldierFamilyWave("E02", 201, 2, 0.5, 0, -6, SoldierFamilyAttack)
  SoldierFamilyWave("E05", 202, 4, -0.5, 0, -6, SoldierFamilyAttack)
  SoldierFamilyWave("E06", 203, 5, 0.5, 0, -6)
  SoldierFamilyWave("E07", 204, 6, 0, 1, -6)
  SoldierFamilyWave("E08", 205, 7, 0, 0, -7)
  SoldierFamilyWave("E09", 206, 8, 0, 1, -6)
  SoldierFamilyWave("E09_SPECIAL", 207, 9, 0, 1, -6)
  -- The allies and the mark carrier cannot be hurt: the script takes them off.
  SoldierFamilyWave("E08P", 208, 36, 0, 0, -7, nil, SOLDIER_FAMILY_ALLY_FRAMES)
  SoldierFamilyWave("SOLDIER", 209, 38, 1, 0, -6, SoldierFamilyAllyShoots, SOLDIER_FAMILY_ALLY_FRAMES)
  SoldierFamilyWave("MARK", 210, 42, 0, 1, -6, nil, SOLDIER_FAMILY_ALLY_FRAMES)
end
)";
}

}  // namespace sampledata
