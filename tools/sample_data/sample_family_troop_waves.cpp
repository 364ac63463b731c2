// The troop machines and flyers of stage 2's vehicle family: the transporters the script blows
// up, the B2C tank that fires and bursts into fragments leaving its B2R robot, a B2R on foot, and
// the three flyers driven through their script functions (saws, water, eyes, the caught robot,
// the gun, the gauge, hiding) until their attack mark is shot and they break apart; their tuning.
#include "sample_data/sample_family_vehicles.h"

namespace sampledata {

// The Lua of the troop half of stage 2, returned as text and not run here. It uses VehicleSpawn,
// VehicleSay, VehicleWaitDefeated, VehicleFight, VehicleClear, the frame limits and
// VEHICLE_PATH_PAST_LEFT, all locals declared in VehicleWavesLua. Lua binds a local only in the
// text after its declaration, so this text must follow that one inside the same block; placed
// before it, those names would be read as unset globals and the first call would fail.
// VehicleTroopWaves, at the end, is what VehicleWaves calls. The callback and its mark counter are
// globals, so they stay reachable after the block ends.
std::string TroopWavesLua() {
    // A flyer's fight runs on a frame budget. VehicleFlyerMarkShot hands back the frames left, so
    // the boss's three marks share 900: a first mark shot after 200 leaves 700 for the next two,
    // while the 40-frame attack and the 10-frame hiding between marks are not counted. The marks
    // lower the life to 66.7, 33.3 and 0 percent, which for a greatest life of 30 is 20, 10 and 0.
    // With 120 frames of entry and 110 of show, that flyer needs about 1180 frames at most, within
    // the 180 of the three gaps plus the 1200 that VehicleFlyerWave then waits.
    return R"(
local VEHICLE_TRANSPORTER, VEHICLE_B2C, VEHICLE_B2R = 33, 56, 29
local VEHICLE_PATH_TANK, VEHICLE_PATH_WALK, VEHICLE_PATH_TRANSPORTER = 5, 6, 7
-- Frames a transporter's pieces darken and fade (TRANSPORTER_CHANGE_BLACK_FRAME and
-- TRANSPORTER_DISAPPEAR_FRAME) with a few to spare.
local VEHICLE_TRANSPORTER_PIECE_FRAMES = 100
local VEHICLE_TRANSPORTER_MARK_DOOR = 459
local VEHICLE_PELVIS = 0

-- Two transporters, plain and yellow, drive up with a mark on a door; they cannot be shot, so the
-- script blows them up and takes them off once their pieces are gone.
local function VehicleTransporterWave()
  local ids = { 1314, 1326 }
  for k, id in ipairs(ids) do
    SetExParams(k)
    VehicleSpawn(id, VEHICLE_TRANSPORTER, k == 1 and VEHICLE_PATH_TRANSPORTER or VEHICLE_PATH_PAST_LEFT)
    SetExParams()
    EnemyCreateAttackMark(id, VEHICLE_TRANSPORTER_MARK_DOOR, ATTACK_MARK_AROUND_ONE, 10, 0, 0, VEHICLE_FIGHT_FRAMES, 1, 100, false, 10, false)
  end
  Wait(200)
  for _, id in ipairs(ids) do
    EnemyRemoveAttackMark(id, VEHICLE_TRANSPORTER_MARK_DOOR)
    EnemyTransporterExplosion(id)
    VehicleSay("TRANSPORTER " .. id .. " explodes")
  end
  Wait(VEHICLE_TRANSPORTER_PIECE_FRAMES)
  for _, id in ipairs(ids) do
    EnemyRemove(id)
    VehicleSay("vehicle " .. id .. " removed")
  end
end

local function VehicleTankProc(id, ...)
  SetExParams(...)
  EnemyCallProc(id, ENEMY_PROC_SET_SUBSTATE)
  SetExParams()
end

-- The tank drives up laying tracks, turns its cannon to the camera, fires a volley and a shot
-- with a line of impacts, and is shot down: it burns, bursts, and its robot is blown out of the
-- wreck.
local function VehicleTankWave()
  local id = 441
  VehicleSpawn(id, VEHICLE_B2C, VEHICLE_PATH_TANK, BODY, true)
  VehicleTankProc(id, B2C_SUBSTATE_ENABLE_TRACK)
  VehicleTankProc(id, B2C_SUBSTATE_CANNON_ANGLE, 90)
  VehicleTankProc(id, B2C_SUBSTATE_CANNON_ROTATE_FRAME, 60)
  VehicleTankProc(id, B2C_SUBSTATE_CANNON_ROTATE_BEGIN)
  Wait(240)
  EnemyStartFeignAttack(id)
  Wait(40)
  EnemyAttack(id, 0)
  VehicleSay("B2C " .. id .. " fires")
  -- A line of four pairs of bullet impacts on the ground in front of the camera, 8 frames apart.
  VehicleTankProc(id, B2C_SUBSTATE_EMIT_BULLET_EFFECT, 4, 8, 1.5, 0, 6, 0.5, 0, 2)
  -- Its last shot was no missile (a dead tank takes no requests, so it is asked while alive).
  RETURN_VALUE = nil
  VehicleTankProc(id, B2C_SUBSTATE_IS_KILLED_BY_MISSILE)
  VehicleSay("B2C " .. id .. " last shot by a missile: " .. tostring(RETURN_VALUE))
  EnemySetEnableDamage(id, true)
  VehicleWaitDefeated({id}, VEHICLE_FIGHT_FRAMES)
  local frame = 0
  while EnemyIsCreated(id) and EnemyGetType(id) ~= VEHICLE_B2R and frame < VEHICLE_WRECK_FRAMES do
    coroutine.yield()
    frame = frame + 1
  end
  if EnemyIsCreated(id) and EnemyGetType(id) == VEHICLE_B2R then
    VehicleSay("B2C " .. id .. " bursts, leaving " .. EnemyGetFormName(id))
  end
  VehicleClear({id})
end

-- A B2R robot walks up with a mark on its pelvis and is shot down; it falls limp and fades by
-- itself.
local function VehicleRobotWave()
  local id = 442
  VehicleSpawn(id, VEHICLE_B2R, VEHICLE_PATH_WALK, VEHICLE_PELVIS)
  EnemySetMotion(id, BANK_M8R, 2, EFS_MOVING, true)
  VehicleFight({id}, VEHICLE_FIGHT_FRAMES)
end

-- A flyer comes in and is driven through its script functions; then it carries a mark on its
-- pelvis with a hit volume of its own (the flyer itself takes no damage), which auto play shoots;
-- the stage's callback counts the marks defeated, and the flyer breaks apart (the VoidShriek after
-- three marks, which take its life).
VEHICLE_FLYER_MARKS_DEFEATED = 0

function VoidShriek_OnAttackMarkDefeated(part)
  VEHICLE_FLYER_MARKS_DEFEATED = VEHICLE_FLYER_MARKS_DEFEATED + 1
  print("stage2: flyer mark " .. VEHICLE_FLYER_MARKS_DEFEATED .. " (on part " .. part .. ") defeated")
end

-- A feign burst, then a real shot of the life it takes.
local VEHICLE_FLYER_SHOT_DAMAGE = 5

local function VehicleFlyerAttacks(id)
  EnemyStartFeignAttack(id)
  Wait(40)
  SetExParams(VEHICLE_FLYER_SHOT_DAMAGE)
  EnemyAttack(id, 0)
  SetExParams()
  EnemyStopFeignAttack(id)
end

local VEHICLE_FLYERS = {
  { id = 451, type = 10, path = 8, show = function(id)
      VoidShriek_BindChainSaw(0)
      VoidShriekType_SetBindChainSawSpeed(0, 10, 2)
      VoidShriekType_BindChainSawWaterEffect(10)
      Wait(30)
      VoidShriekType_UnbindChainSawWaterEffect(10, -1)
      VoidShriek_CatchZephyrkin()
      Wait(30)
      VoidShriek_ReleaseZephyrkin()
      VoidShriek_BindGun(1)
      VoidShriek_CreateHpGauge()
      VoidShriek_Hide()
      Wait(10)
      VoidShriek_Show()
      VehicleFlyerAttacks(id)
      VoidShriek_UnbindChainSaw(0)
      VoidShriek_DestroyHpGauge()
    end, boss = true },
  { id = 452, type = 21, path = 9, show = function(id)
      VoidShriekType_UnBindEyeEffect(21)
      VoidShriekType_BindEyeEffect(21, true)
      VoidShriekType_EnableEyeEffect(21, false)
      Wait(10)
      VoidShriekType_EnableEyeEffect(21, true)
      VoidShriekType_BindChainSaw(1, 21)
      VehicleFlyerAttacks(id)
      VoidShriekType_UnbindChainSaw(1, 21)
    end },
  { id = 453, type = 34, path = 10, show = function(id)
      VoidShriekType_BindChainSaw(0, 34)
      VehicleFlyerAttacks(id)
      VoidShriekType_UnbindChainSaw(0, 34)
    end },
}

-- Puts a mark on the flyer's pelvis and waits, at most `frames` frames, until it is shot off;
-- true when it was, and the frames that are left.
local function VehicleFlyerMarkShot(id, frames)
  if frames <= 0 then return false, 0 end
  EnemyCreateAttackMark(id, VEHICLE_PELVIS, ATTACK_MARK_AROUND_ONE, 10, 0, 0, frames, 1.5, 100, true, 10, false)
  while EnemyIsCreated(id) and not EnemyIsAttackMarkDefeated(id, VEHICLE_PELVIS) and frames > 0 do
    coroutine.yield()
    frames = frames - 1
  end
  return EnemyIsCreated(id) and EnemyIsAttackMarkDefeated(id, VEHICLE_PELVIS), frames
end

-- The VoidShriek, the boss among the flyers, cannot be hurt by shots on its body: its life is the
-- script's, and each of its marks shot off takes a third of it. Its next phase comes with each
-- third: it fires, then it hides and shows itself again; the last mark brings it down. The three
-- share the fight's frames; false when a mark outstayed them.
local VEHICLE_BOSS_FLYER_MARKS = 3

local function VehicleBossFlyerFight(id, name)
  local life, frames, shot = EnemyGetMaxHP(id), VEHICLE_FIGHT_FRAMES, false
  for mark = 1, VEHICLE_BOSS_FLYER_MARKS do
    shot, frames = VehicleFlyerMarkShot(id, frames)
    if not shot then return false end
    local left = 100 * (VEHICLE_BOSS_FLYER_MARKS - mark) / VEHICLE_BOSS_FLYER_MARKS
    if mark == VEHICLE_BOSS_FLYER_MARKS then VoidShriekType_Break(10) end
    EnemyForceReduceHpToPercent(id, left)
    VehicleSay(string.format("%s %d mark %d shot off, life %d of %d", name, id, mark, EnemyGetHP(id), life))
    if mark == 1 then
      VehicleSay(name .. " " .. id .. " phase 2")
      VehicleFlyerAttacks(id)
    elseif mark == 2 then
      VehicleSay(name .. " " .. id .. " phase 3")
      VoidShriek_Hide()
      Wait(10)
      VoidShriek_Show()
    end
  end
  return true
end

local function VehicleFlyer(flyer)
  local id = flyer.id
  VehicleSpawn(id, flyer.type, flyer.path)
  local name = EnemyGetFormName(id)
  Wait(120)
  flyer.show(id)
  VehicleSay(name .. " " .. id .. " has shown its script functions")
  if flyer.boss then
    VoidShriek_CreateHpGauge()
    VehicleSay(name .. " " .. id .. (VehicleBossFlyerFight(id, name) and " breaks apart" or " kept its mark"))
    VoidShriek_DestroyHpGauge()
  elseif VehicleFlyerMarkShot(id, VEHICLE_FIGHT_FRAMES) then
    VoidShriekType_Break(flyer.type)
    VehicleSay(name .. " " .. id .. " breaks apart")
  else
    VehicleSay(name .. " " .. id .. " kept its mark")
  end
  EnemyRemove(id)
  VehicleSay("vehicle " .. id .. " removed")
end

-- The flyers come in one after another and stay together until each is done.
local VEHICLE_FLYER_GAP = 60

local function VehicleFlyerWave()
  local ids = {}
  for _, flyer in ipairs(VEHICLE_FLYERS) do
    ids[#ids + 1] = flyer.id
    StartCoroutine(function() VehicleFlyer(flyer) end)
    Wait(VEHICLE_FLYER_GAP)
  end
  WaitGone(ids, VEHICLE_FIGHT_FRAMES + 300)
end

local function VehicleTroopWaves()
  VehicleTransporterWave()
  VehicleTankWave()
  VehicleRobotWave()
  VehicleFlyerWave()
end
)";
}

// Returns the troops' tuning as Lua assignments to globals. Most names are written out, but the
// transporters' are put together in a loop over 1314 and 1326, the ids VehicleTransporterWave
// spawns: an id changed in one text must be changed in the other, or the new truck finds no launch
// values under its number. A global's name is its key, so a respelled one is a new global and the
// old name stays unset; keep the spellings as they stand, the unusual ones included. The text
// declares no locals outside its loops and can therefore be joined to other tuning.
std::string TroopTuningLua() {
    // In the loop dir[1], dir[2] and dir[3] become the X, Y and Z globals: for BODY = { 0, 3, -1 }
    // and id 1314, TRANSPORTER_IMPULSE_DIR_Y_BODY_1314 is 3. The order in which pairs visits the
    // pieces is not fixed, but each piece writes names of its own. Two frame counts are tied to
    // the waves. A transporter's pieces take 30 + 60 = 90 frames and the wave removes the truck
    // after 100; the tank burns for 60 and VehicleTankWave watches at most 150 for its robot.
    // Raised past those waits, the pieces would be cut off and the robot's line not printed.
    return R"(
-- The transporter: frames its pieces darken and fade; for the two transporters of stage 2 (1314
-- and 1326) the turn of the left wheels in degrees, the launch of the left wheels and the body
-- (direction and strength) and the body's spin.
TRANSPORTER_CHANGE_BLACK_FRAME = 30
TRANSPORTER_DISAPPEAR_FRAME = 60
ENEMY_TRANSPORTER_HIT_BY_ENERGY_WAVE_PERCENT = 50
for _, id in ipairs({ 1314, 1326 }) do
  _G["TRANSPORTER_ROTATE_Z_ANGLE_REAR_WHEEL_L_" .. id] = 15
  _G["TRANSPORTER_ROTATE_Z_ANGLE_FRONT_WHEEL_L_" .. id] = -15
  for piece, dir in pairs({ REAR_WHEEL_L = { 1, 2, 0 }, BODY = { 0, 3, -1 }, FRONT_WHEEL_L = { 1, 2, 1 } }) do
    _G["TRANSPORTER_IMPULSE_DIR_X_" .. piece .. "_" .. id] = dir[1]
    _G["TRANSPORTER_IMPULSE_DIR_Y_" .. piece .. "_" .. id] = dir[2]
    _G["TRANSPORTER_IMPULSE_DIR_Z_" .. piece .. "_" .. id] = dir[3]
    _G["TRANSPORTER_IMPULSE_FACTOR_" .. piece .. "_" .. id] = 120
  end
  _G["TRANSPORTER_TORQUEIMPULSE_FACTOR_BODY_" .. id] = 60
end

-- The B2C tank: hit points and score; the frames its barbette turns, it burns before bursting and
-- its fragments' speeds; its tracks (wheel radius, marks behind the tracks); the body's rocking
-- (frames, degrees, cool-down) and the shake of a hit from an ally's cannon.
ENEMY_B2C_HP = 20
ENEMY_B2C_SCORE = 500
CANNON_BARBETTE_DOWN_ROTATE_TOTAL_FRAME_DEFAULT = 60
ENEMY_B2C_TRANFORM_DEAD_FRAME = 60
ENEMY_B2C_BREAKING_IMPSULE_MIN_POWER = 4
ENEMY_B2C_BREAKING_IMPSULE_MAX_POWER = 8
ENEMY_B2C_WHEEL_RADIUS = 0.5
TRACK_OFFSET_Z = -4
ENEMY_B2C_BODY_SHAKE_TOTAL_FRAME_DEFAULT = 30
ENEMY_B2C_BODY_SHAKE_MAX_ANGLE_DEFALUT = 1
ENEMY_B2C_BODY_SHAKE_CD_TIME = 60
ENEMY_B2C_INJURED_SHAKE_X_ANGLE = 2
ENEMY_B2C_INJURED_SHAKE_Y_ANGLE = 2
ENEMY_B2C_INJURED_SHAKE_Z_ANGLE = 2
ENEMY_B2C_INJURED_SHAKE_CD_TIME = 30
ENEMY_B2C_INJURED_SHAKE_RATE = 50
ENEMY_B2C_INJURED_SHAKE_TIME = 20
ENEMY_B2C_INJURED_SHAKE_DAMP = -0.1
ENEMY_B2C_INJURED_SHAKE_SPEED = 0.5
-- Its cannon: the fire sound's volume near, middle and far (and those distances), the muzzle
-- flash's size and frames, the feign volley (shots, frames, rate, range, volume) and its tracer.
ENEMY_B2C_TO_CAMERA_DISTANCE_NEAR = 10
ENEMY_B2C_TO_CAMERA_DISTANCE_MIDDLE = 25
ENEMY_B2C_TO_CAMERA_DISTANCE_FAR = 60
ENEMY_B2C_FIRE_SE_VOLUM_NEAR = 1
ENEMY_B2C_FIRE_SE_VOLUM_MIDDLE = 0.7
ENEMY_B2C_FIRE_SE_VOLUM_FAR = 0.4
ENEMY_B2C_ATTACK_EFFECT_SCALE_X = 1
ENEMY_B2C_ATTACK_EFFECT_SCALE_Y = 1
ENEMY_B2C_ATTACK_EFFECT_SCALE_Z = 1
ENEMY_B2C_ATTACK_EFFECT_TIME = 20
ENEMY_B2C_FEIGN_ATTACK_NUMBER = 3
ENEMY_B2C_FEIGN_ATTACK_TIME = 10
ENEMY_B2C_FEIGN_ATTACK_RATE = 50
ENEMY_B2C_FEIGN_ATTACK_ENABLE_RANGE = 60
ENEMY_B2C_FEIGN_ATTACK_SE_VOLUME = 0.8
WEAPON_LIGHT_GUN_BULLET_SPEED_THUDD = 40
WEAPON_LIGHT_GUN_BULLET_LENGTH_THUDD = 2
WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER_THUDD = 1
WEAPON_LIGHT_GUN_EMIT_BULLET_CD_TIME_THUDD = 20
ENEMY_B2C_HP_ANIM_SPEED = 1
-- The B2R robot: hit points, score, and the frames of its blown-away motion before it goes limp.
ENEMY_B2R_HP = 12
ENEMY_B2R_SCORE = 300
ENEMY_B2R_FALLING_DOWN_FRAME = 10

-- The flyers: hit points (their gauge), the frames between feign bursts, the bullets of a burst
-- (a circle of them, and its spread), what an explosion wave takes from a mark, the eyes' tails,
-- and the speeds of the pieces they break into.
ENEMY_VOIDSHRIEK_HP = 30
ENEMY_AEROLIS_HP = 30
ENEMY_TEMPESTCRASHER_HP = 30
VOIDSHRIEK_FEIGN_ATTACK_CD_TIME = 30
VOIDSHRIEK_BULLET_NUM_PER_SHOT = 3
VOIDSHRIEK_BULLET_NUM_PER_CIRCLE = 6
VOIDSHRIEK_BULLET_EMIT_OFFSET_MAX = 0.5
ENEMY_VOIDSHRIEK_TYPE_HIT_BY_ENERGY_WAVE_PERCENT = 50
ENEMY_EYE_EFFECT_TAIL_HIDE_SPEED = 0.1
ENEMY_M7R_BREAKING_IMPSULE_MIN_POWER = 4
ENEMY_M7R_BREAKING_IMPSULE_MAX_POWER = 8
)";
}

// Returns the difficulty tables as Lua text. VehicleFamily hands it over in a place of its own,
// apart from the tuning, and it uses no local of the other texts, only ipairs and _G. The tables
// are indexed by level and then by players, both counted from 1 as Lua does, so
// ENEMY_ST2_B2C.Hp[3][2] is 30, the tank's hit points at level 3 with two players. The entries for
// level 3 and one player equal the single values in TroopTuningLua (tank 20, robot 12, flyers 30);
// they are written out twice, so a change to one leaves the other as it was.
std::string TroopDifficultyLua() {
    // Two players face one and a half times the hit points of one, a half going to the even
    // number: 16 gives 24, 11 gives 16 and 13 gives 20. Pow does not depend on the players and
    // grows only with the level, for the flyers on every second step (1, 1, 2, 2, 3). The robot's
    // table has no Pow, so reading that field gives nil. The loop runs the table constructor anew
    // for each flyer, so the three hold equal but separate tables: a value changed at run time in
    // ENEMY_ST2_AEROLIS leaves the other two alone.
    return R"(
-- Stage 2's tank, robot and flyers by difficulty level (1-5), then by the players in the game
-- (1-2): hit points and the life an attack takes.
ENEMY_ST2_B2C = {
  Hp = { { 16, 24 }, { 18, 27 }, { 20, 30 }, { 22, 33 }, { 24, 36 } },
  Pow = { { 6, 6 }, { 7, 7 }, { 8, 8 }, { 9, 9 }, { 10, 10 } },
}
ENEMY_ST2_B2R = {
  Hp = { { 10, 15 }, { 11, 16 }, { 12, 18 }, { 13, 20 }, { 14, 21 } },
}
for _, flyer in ipairs({ "VOIDSHRIEK", "AEROLIS", "TEMPESTCRASHER" }) do
  _G["ENEMY_ST2_" .. flyer] = {
    Hp = { { 24, 36 }, { 27, 40 }, { 30, 45 }, { 33, 50 }, { 36, 54 } },
    Pow = { { 1, 1 }, { 1, 1 }, { 2, 2 }, { 2, 2 }, { 3, 3 } },
  }
end
)";
}

}  // namespace sampledata
