// Stage 1's part for the players' weapons and special attacks, and their tuning.
#include "sample_data/sample_set.h"

namespace sampledata {

// Supplies the Lua that takes a player through each special weapon in turn, and the global values
// that tune those weapons. The wave text defines local functions and runs nothing itself;
// WeaponWaves is its entry point and calls the four waves in a fixed order, in which each hands
// the player's weapon on to the next. The waves share one pattern: give the weapon or item, spawn
// soldiers, wait with a bound, remove the soldiers. They depend on Standing, Wait and
// ENEMY_SOLDIER from the stage's helpers, so the text must follow those. Some waits also depend on
// the tuning, such as how many items a pick-up adds.
std::string StageOneWeaponWavesLua() {
    // WaitWhile tests busy() before it yields, so a condition already false costs no frame and
    // returns 0. SpawnTargets walks ids and places in step, so places needs an entry for each id.
    // The gatling's turn takes at most 60 + 180 + 45 = 285 frames from the offer, within the 300
    // it is granted; the launcher's 30 + 150 + 45 = 225 also fits its 300. SpecialAttackWave
    // follows the item count from 2 to 1 to 0, switching off the lever of the attack already used
    // so that the second item goes to the other.
    return R"(
-- The players' weapons: a gatling picked up, the mini-missile launcher and the snipe gun handed
-- out by the stage, and an energy item picked up whose two items start a shock wave and an energy
-- shield. Soldiers stand in for each weapon to bring down; they carry no attack mark, so only the
-- player's weapons fell them. Every wait has a bound, whatever auto play hits.
local WEAPON_PLAYER = 0
local ITEM_LIFE = 240
local GATLING_FRAMES = 300
-- The gatling's soldiers stand this long at most (they need not all fall within the gatling's time).
local GATLING_TARGET_FRAMES = 180
local MINI_MISSILE_FRAMES = 300
-- Frames a fallen soldier's ragdoll gets to come to rest before the soldiers are removed.
local SETTLE_FRAMES = 45

-- A soldier that the missiles' blasts and the shock wave reach too.
local function SpawnTarget(id, x, y, z)
  EnemyCreate(id, ENEMY_SOLDIER)
  EnemySetPos(id, x, y, z)
  EnemySetState(id, EFS_MOVING)
  EnemySetDamageByEnergyWaveEnable(id, true)
end

-- Waits while busy() holds, at most `frames` frames; the frames waited.
local function WaitWhile(busy, frames)
  local frame = 0
  while frame < frames and busy() do
    coroutine.yield()
    frame = frame + 1
  end
  return frame
end

local function SpawnTargets(ids, places)
  for i, id in ipairs(ids) do SpawnTarget(id, places[i][1], places[i][2], places[i][3]) end
end

-- Waits until the soldiers `ids` are down or `frames` have passed; then they leave.
local function AwaitTargets(name, ids, frames)
  local waited = WaitWhile(function()
    for _, id in ipairs(ids) do if Standing(id) then return true end end
    return false
  end, frames)
  local down = 0
  for _, id in ipairs(ids) do if not Standing(id) then down = down + 1 end end
  print("stage1: " .. name .. " wave over after " .. waited .. " frames, " .. down .. " of " .. #ids .. " soldiers down")
  Wait(SETTLE_FRAMES)
  for _, id in ipairs(ids) do EnemyRemove(id) end
end

-- A special item alone in front of the camera, where auto play aims at it.
local function OfferItem(kind, value)
  SpecialItemCreate(kind, 0, 0, -6, ITEM_LIFE, value)
end

local function GatlingWave()
  print("stage1: weapon wave gatling")
  -- The reward comes a few frames after the item is shot; the gatling shows its time left and is
  -- put away for the launcher below (or ends by itself when its time runs out first).
  OfferItem(SWT_Gatling, GATLING_FRAMES)
  Wait(60)
  SpawnTargets({71, 72, 73}, {{-1.5, 0, -7}, {0, 0, -8}, {1.5, 0, -7}})
  AwaitTargets("gatling", {71, 72, 73}, GATLING_TARGET_FRAMES)
end

local function MiniMissileWave()
  print("stage1: weapon wave mini missile")
  WeaponActive(WEAPON_PLAYER, WT_MiniMissile, MINI_MISSILE_FRAMES)
  -- The gatling is put away and the launcher's reticle runs in before the soldier comes.
  Wait(30)
  SpawnTargets({74}, {{0, 0, -10}})
  AwaitTargets("mini missile", {74}, 150)
  WeaponActive(WEAPON_PLAYER, WT_Default)
  Wait(10)
end

local function SnipeWave()
  print("stage1: weapon wave snipe")
  SNIPE_IS_ENABLE = true
  WeaponActive(WEAPON_PLAYER, WT_Snipe)
  SpawnTargets({77}, {{0, 0, -14}})
  WeaponSnipeAddEnemy(77)
  -- The scope fades in, turns to the target and zooms in; the player has the shot.
  Wait(20)
  WeaponSnipeRotate(20, 0, 0)
  Wait(20)
  WeaponSnipeZoomIn(8, 30)
  AwaitTargets("snipe", {77}, 150)
  print("stage1: snipe shot " .. tostring(WeaponSnipeIsShoot()))
  WeaponSnipeResetHitState()
  WeaponSnipeZoomOut(20)
  Wait(20)
  WeaponSnipeClearEnemy()
  WeaponActive(WEAPON_PLAYER, WT_Default)
  SNIPE_IS_ENABLE = false
  Wait(10)
end

local function SpecialAttackWave()
  print("stage1: weapon wave special attacks")
  OfferItem(SWT_PickedItem, 0)
  WaitWhile(function() return PickedItemGetNum() == 0 end, ITEM_LIFE)
  print("stage1: picked items " .. PickedItemGetNum())
  -- Soldiers for the shock wave to reach; the first lever pulled starts its attack, the other
  -- attack then takes the second item. The levers are read once the energy panel has gone.
  SpawnTargets({78, 79}, {{-1.5, 0, -9}, {1.5, 0, -9}})
  WaitWhile(function() return PickedItemGetNum() >= 2 end, 480)
  if WeaponInShockWave() then PickedItemSetActiveShockWave(false) else PickedItemSetActiveShield(false) end
  WaitWhile(function() return PickedItemGetNum() >= 1 end, 240)
  PickedItemSetActive(false)
  print("stage1: picked items left " .. PickedItemGetNum())
  Wait(SETTLE_FRAMES)
  for _, id in ipairs({78, 79}) do EnemyRemove(id) end
end

local function WeaponWaves()
  UISetPlayerInfoDisp(true)
  GatlingWave()
  MiniMissileWave()
  SnipeWave()
  SpecialAttackWave()
end
)";
}

namespace {

// PICKED_ITEM_COUNT must stay in step with SpecialAttackWave, which waits for the count to drop
// below 2: a pick-up worth 1 would end that wait before an attack starts. SNIPE_IS_ENABLE starts
// false, and SnipeWave turns it on for its own length. Four-value tables are indexed by stage from
// 1. Most times are frames, but ENERGY_SHIELD_TIME and SPECIAL_ITEM_LIFE_TIME are seconds. With
// MM_NUM 4 and MM_SHOOT_DELTA 4, a volley's last missile leaves 12 frames after its first. The
// shield's steps of 0.2, 0.4 and 0.6 of 30 frames fall at 6, 12 and 18.
constexpr const char* kWeaponTuning = R"(
-- The players' special weapons and attacks.
-- Mini-missile launcher: missiles a volley, the reticle's entry frames, frames of the first
-- reload step by stage, the reload sound's period, frames between a volley's missiles, the lock
-- radius on screen in pixels, the spread of missiles without a target, the flight's full length
-- and the launch flash's place on the launcher.
MM_NUM = 4
MM_GUN_ENTER_ANIM_FRAME = 20
MM_SHOOT_TIME = { 30, 30, 30, 30 }
MM_RELOAD_SE_TIMER = 20
MM_SHOOT_DELTA = 4
MM_LOCK_AREA_RADIUS = 320
MM_NO_TARGET_OFFSET_RAY_FACTOR = 0.2
MM_DIST = 30
MM_GUN_SPARK_OFFSET_X = 0
MM_GUN_SPARK_OFFSET_Y = 0.1
MM_GUN_SPARK_OFFSET_Z = -0.3
-- Mini-missiles: the curve's control points (share of the flight, lift), flight frames and hit
-- radius by stage, damage, the nearest explosion to the eye and the blast's radius; their smoke.
MM_CTRL_POINT_0_RATIO = 0.3
MM_CTRL_POINT_1_RATIO = 0.7
MM_CTRL_POINT_0_Y_OFFSET = 3
MM_CTRL_POINT_1_Y_OFFSET = 2
MM_LIFE_DEFAULT = { 40, 40, 40, 40 }
MM_ATTACK_SPHERE_CAST_RADIUS = { 0.3, 0.3, 0.3, 0.3 }
MM_DAMAGE = 40
MM_EXPLODE_MIN_DIST = 2
MM_EXPLODE_RADIUS = 4
MM_SMOKE_DELTA_LEN = 0.25
MM_SMOKE_OFFSET_RAY_FACTOR = 0.1
MM_SMOKE_BASE_LIFE = 20
MM_SMOKE_OFFSET_LIFE = 5
MM_SMOKE_BASE_WIDTH = 0.1
MM_SMOKE_OFFSET_WIDTH = 0.03
MM_SMOKE_WIDTH_SPEED = 0.01
MM_SMOKE_WIDTH_MAX = 0.4
MM_SMOKE_BASE_ALPHA = 0.6
MM_SMOKE_NORMAL_OFFSET_CYCLE = 2
MM_SMOKE_NORMAL_OFFSET_RANGE = 0.05
MM_SMOKE_NORMAL_OFFSET_MIN = 0.02

-- Snipe gun: reload frames, frames of immunity a shot grants, the bullet's speed, life, reach and
-- damage; the scope's fade-in, the zoom's easing curve and rise, the hit shake's frames; the
-- aiming line's place. Stages switch the soldiers' snipe reactions on for their sniping scenes.
SNIPE_SHOOT_DELTA = 30
SNIPE_GUN_SHOOT_INVINCIBLE_TIMER = 30
SNIPE_BULLET_SPEED = 8
SNIPE_BULLET_LIFE_TIME = 30
SNIPE_BULLET_RANGE = 200
SNIPE_BULLET_DAMAGE = 100
SNIPE_FADE_IN_TIME = 20
SNIPE_ZOOM_IN_CURVE_CTRL0_X = 0.3
SNIPE_ZOOM_IN_CURVE_CTRL0_Y = 0
SNIPE_ZOOM_IN_CURVE_CTRL1_X = 0.7
SNIPE_ZOOM_IN_CURVE_CTRL1_Y = 1
SNIPE_GUN_ZOOM_OFFSET = 0.3
SNIPE_GUN_VIBRATE_TIMER = 20
SNIPE_GUN_LINE_EFFECT_OFFSET_X = 0
SNIPE_GUN_LINE_EFFECT_OFFSET_Y = -0.1
SNIPE_GUN_LINE_EFFECT_OFFSET_Z = 0
SNIPE_IS_ENABLE = false

-- Gatling guns (world-space bullets, and the camera-space ones): damage with one and two players,
-- speed and its spread, acceleration, life, hidden bullets a burst, the burst's half-axes from
-- the first press to full spread and the frames it takes, the distance the spread is measured
-- at, shots between bullet sounds, the bullets' hit radius and the chance a hidden bullet hits
-- more than enemies; their countdowns; the reticle's pulse.
GATLINGBULLET_DAMAGE0 = 3
GATLINGBULLET_DAMAGE1 = 2
GATLINGBULLET_VELOCITY = 2
GATLINGBULLET_VELOCITY_OFFSET = 0.2
GATLINGBULLET_ACCELERATION = 0
GATLINGBULLET_LIFEFRAME = 40
GATLINGBULLET_INVISIBLE_SHOOTCOUNT = 3
GATLINGBULLET_LONG_RADIUS_MIN = 0.1
GATLINGBULLET_LONG_RADIUS_MAX = 0.6
GATLINGBULLET_SHORT_RADIUS_MIN = 0.05
GATLINGBULLET_SHORT_RADIUS_MAX = 0.3
GATLINGBULLET_RADIUS_CHANGEFRAME = 120
GATLINGBULLET_SHOT_DISTANCE = 10
GATLINGBULLET_INVISIBLE_HIT_SPARK_PERCENT = 10
GATLINGBULLET_VISIBLE_SHOOTTIME = 1
GATLINGBULLET_INVISIBLE_SHOOTTIME = 1
GATLING_PLAY_BULLET_SE_SPACE = 3
GATLING_BULLET_RADIUS = 0.15
GATLINGBULLETVIEWSPACE_DAMAGE0 = 3
GATLINGBULLETVIEWSPACE_DAMAGE1 = 2
GATLINGBULLETVIEWSPACE_VELOCITY_REAL = 2
GATLINGBULLETVIEWSPACE_VELOCITY_OFFSET_REAL = 0.2
GATLINGBULLETVIEWSPACE_ACCELERATION_REAL = 0
GATLINGBULLETVIEWSPACE_VELOCITY_DISP = 1.5
GATLINGBULLETVIEWSPACE_VELOCITY_OFFSET_DISP = 0.1
GATLINGBULLETVIEWSPACE_ACCELERATION_DISP = 0
GATLINGBULLETVIEWSPACE_LIFEFRAME = 40
GATLINGBULLETVIEWSPACE_INVISIBLE_SHOOTCOUNT = 3
GATLINGBULLETVIEWSPACE_LONG_RADIUS_MIN = 0.1
GATLINGBULLETVIEWSPACE_LONG_RADIUS_MAX = 0.6
GATLINGBULLETVIEWSPACE_SHORT_RADIUS_MIN = 0.05
GATLINGBULLETVIEWSPACE_SHORT_RADIUS_MAX = 0.3
GATLINGBULLETVIEWSPACE_RADIUS_CHANGEFRAME = 120
GATLINGBULLETVIEWSPACE_SHOT_DISTANCE = 10
GATLINGBULLETVIEWSPACE_SHOOT_POINT_OFFSET = 0.05
GATLINGBULLETVIEWSPACE_INVISIBLE_HIT_SPARK_PERCENT = 10
GATLINGBULLETVIEWSPACE_VISIBLE_SHOOTTIME = 1
GATLINGBULLETVIEWSPACE_INVISIBLE_SHOOTTIME = 1
GATLINGVIEWSPACE_PLAY_BULLET_SE_SPACE = 3
GATLING_SHOOTPOINT_INTERVAL = 4
GATLING_SHOOTPOINT_EXPAND_SPEED = 1
GATLING_SHOOTPOINT_NARROW_SPEED = 1

-- The machine-gun power-up's aim scatter in pixels, by stage.
MACHINEGUN_OFFSET_OF_FIRE = { 12, 12, 12, 12 }

-- Picked energy items: items a pick-up adds (four at most are held).
PICKED_ITEM_COUNT = 2
-- Shock wave: damage, radius, the ring's height under the eye, its push and how the push falls
-- off, the ring's shown radius, the game's speed while it runs and how it comes back, the radial
-- blur. Explosion waves push with a random share of their energy up to this factor.
SHOCKWAVE_DAMAGE = 60
SHOCKWAVE_RADIUSRA = 40
SHOCKWAVE_Y_OFFSET = 1
SHOCKWAVE_ENERGE = 20
SHOCKWAVE_ENERGE_LOSE = 0.5
SHOCKWAVE_DISPLAY_EFFECT_RADIUS = 40
SHOCKWAVE_GAMESPEED = 0.5
SHOCKWAVE_GAMESPEED_ACCEL_POS = 0.5
SHOCKWAVE_GAMESPEED_ACCELERATION = 0.05
SHOCKWAVE_GAMESPEED_DECEL_POS = 0.6
SHOCKWAVE_GAMESPEED_DECELERATION = 0.05
SHOCKWAVE_GAMESPEED_MIN = 0.2
SHOCKWAVE_RADIALBLUR_X = 0.5
SHOCKWAVE_RADIALBLUR_Y = 0.5
SHOCKWAVE_RADIALBLUR_DISTANCE = 1
SHOCKWAVE_RADIALBLUR_STRENGTH = 2
ENEMY_ENERGY_WAVE_RANDOM_MASS = 1
-- Energy shield: seconds it stands, damage it takes before it breaks, a reaction's frames, its
-- height, the reactions' plane ahead of the eye, their tilt and scale, the fade steps (shares of
-- a reaction) and the pulses of the reaction pieces.
ENERGY_SHIELD_TIME = 3
ENERGY_SHIELD_CAN_AFFORD_DAMAGE = 100
ENERGY_SHIELD_REACT_TIME = 30
ENERGY_SHIELD_Y_OFFSET = 0
ENERGY_SHIELD_REACT_TO_TARGET_OFFSET = 3
ENERGY_SHIELD_REACT_OFFSET_Y = 0.2
ENERGY_SHIELD_REACT_SCALE = 1
ENERGY_SHIELD_REACT_STEP_ONE_RATIO = 0.2
ENERGY_SHIELD_REACT_STEP_TWO_RATIO = 0.4
ENERGY_SHIELD_REACT_STEP_THREE_RATIO = 0.6
ENERGY_SHIELD_REACT_SHAKE_CYCLE_TIME = 10
ENERGY_SHIELD_REACT_SHAKE_MAX_CYCLE_NUM = 2
ENERGY_SHIELD_REACT_SHAKE_SCALE_STEP_ONE_RATIO = 0.3
ENERGY_SHIELD_REACT_SHAKE_SCALE_STEP_TWO_RATIO = 0.6
ENERGY_SHIELD_REACT_SHAKE_SCALE_MAX = 1.2
ENERGY_SHIELD_REACT_SHAKE_SCALE_DESCRESS = 0.1

-- Special items a player shoots to pick up: scale by stage (base, distance unit, growth a unit,
-- largest), the collision box's half size, the spin in degrees a frame, frames before a shot
-- counts, frames from the pick-up to the reward, the height over their place, the light's height,
-- seconds an enemy's dropped item stays; the flight to the player's corner; a score item's points.
SPECIAL_ITEM_SCALE_TBL = { { 1, 10, 0.5, 3 }, { 1, 10, 0.5, 3 }, { 1, 10, 0.5, 3 }, { 1, 10, 0.5, 3 } }
SPECIAL_ITEM_SIZE_X = 0.5
SPECIAL_ITEM_SIZE_Y = 0.5
SPECIAL_ITEM_SIZE_Z = 0.5
SPECIAL_ITEM_ROTATE_SPEED = 3
SPECIAL_ITEM_INVICIBLE_TIME = 10
SPECIAL_ITEM_WAIT_LIFE_TIME = 20
SPECIAL_ITEM_Y_OFFSET = 1
SPECIAL_ITEM_LIGHT_EFFECT_Y_OFFSET = 0
SPECIAL_ITEM_LIFE_TIME = 10
SPECIAL_ITEM_TO_PLAYER_ROTATE_ACCEL = 1
SPECIAL_ITEM_TO_PLAYER_SCALE = 1
SPECIAL_ITEM_TO_PLAYER_START_ROTATE_SPEED = 5
ITEM_SCORE = 75000
)";

}  // namespace

// Copies the constant into a new string on each call, so a caller may append to or change its
// result without affecting the next one. The text only assigns globals and needs none of the
// stage's locals. The two gatling groups, GATLINGBULLET_ and GATLINGBULLETVIEWSPACE_, repeat
// values such as damage 3 and 2 without sharing them, so a change meant for both has to be made
// twice.
std::string WeaponTuningLua() { return kWeaponTuning; }

}  // namespace sampledata
