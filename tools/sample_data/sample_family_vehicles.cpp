// The vehicles, robot cars, the transporter, troop tanks and robots, and the flyers of the sample
// set's stage 2: their banks, tuning and waves.
#include "sample_data/sample_enemy_family.h"
#include "sample_data/sample_family_vehicles.h"

namespace sampledata {

namespace {

// Returns the Lua of the car waves and of the helpers the troop waves share. The helpers work on
// enemy ids: VehicleSpawn makes one, VehicleWaitDefeated holds its caller until the whole list is
// down or the frames run out, and VehicleClear removes what remains. Because that wait holds the
// caller, whatever must happen during a fight is started as a coroutine before it. In
// VehicleCarWave car 401 stays spared for 120 + 60 = 180 frames and 403 for 240, which leaves
// about 720 and 660 of the 900 fight frames to shoot them.
std::string VehicleWavesLua() {
    // VehicleSpawn skips the mark only when its part is nil or false; 0 counts as true in Lua, so
    // the B2R robot's VEHICLE_PELVIS does get one. VehicleWaitDefeated stores the form names
    // first, since a defeat can change the form, and asks EnemyIsCreated before EnemyIsDefeated so
    // that a vehicle already removed is reported as gone. In VehicleRobotCarWave id is a new local
    // in each pass, so each coroutine keeps its own: the second car, type 51, is 432 and takes the
    // right lane. It changes body at 60 and 120 frames, before VehiclePass removes it at 240.
    return R"(
local VEHICLE_E01 = 1
local VEHICLE_C01, VEHICLE_C02, VEHICLE_C03, VEHICLE_C04, VEHICLE_F04, VEHICLE_C11 = 43, 44, 45, 46, 47, 48
local VEHICLE_ROBOT_CARS = { 50, 51, 52, 53, 54, 55 }
local VEHICLE_ZEPHYRKIN_CAR = 51
-- Paths of the family's path bank: three lanes that end in front of the camera, two that pass it
-- (the troops' and flyers' follow).
local VEHICLE_PATH_MIDDLE, VEHICLE_PATH_LEFT, VEHICLE_PATH_RIGHT, VEHICLE_PATH_PAST_LEFT, VEHICLE_PATH_PAST_RIGHT = 0, 1, 2, 3, 4
local VEHICLE_PASS_FRAMES = 240
-- Frames a wave waits for its vehicles to be shot down, and for what they leave to go.
local VEHICLE_FIGHT_FRAMES = 900
local VEHICLE_WRECK_FRAMES = 150

local function VehicleSay(text) print("stage2: " .. text) end

-- A vehicle on one of the family's paths; one that can be shot carries an attack mark on the given
-- part, and one that is `spared` takes no damage until the script lets it (after what it is there
-- to show).
local function VehicleSpawn(id, type, path, markPart, spared)
  EnemyCreate(id, type, BANK_Truck, path)
  EnemySetPathSpeed(id, 1)
  if markPart then
    EnemyCreateAttackMark(id, markPart, ATTACK_MARK_AROUND_ONE, 10, 0, 0, VEHICLE_FIGHT_FRAMES, 1, 100, false, 10, false)
  end
  if spared then EnemySetEnableDamage(id, false) end
  VehicleSay("vehicle " .. id .. " " .. EnemyGetFormName(id) .. " created")
end

-- A spared vehicle changes into the robot that drove it (in the given pose), which can be shot.
local function VehicleTransform(id, pose)
  if not EnemyIsCreated(id) then return end
  local from = EnemyGetFormName(id)
  EnemyTransform(id, VEHICLE_E01, pose)
  EnemySetEnableDamage(id, true)
  VehicleSay(from .. " " .. id .. " transforms into " .. EnemyGetFormName(id))
end

-- Waits until every vehicle is shot down or gone, at most `frames` frames, saying each defeat with
-- the form it leaves behind (a vehicle that removes itself as it blows up, the motorcycle, is
-- seen gone).
local function VehicleWaitDefeated(ids, frames)
  local named, down = {}, {}
  for _, id in ipairs(ids) do named[id] = EnemyGetFormName(id) end
  for frame = 1, frames do
    local left = false
    for _, id in ipairs(ids) do
      if not down[id] then
        if not EnemyIsCreated(id) then
          down[id] = true
          VehicleSay("vehicle " .. id .. " " .. named[id] .. " gone")
        elseif EnemyIsDefeated(id) then
          down[id] = true
          VehicleSay("vehicle " .. id .. " " .. named[id] .. " defeated, leaving " .. EnemyGetFormName(id))
        else
          left = true
        end
      end
    end
    if not left then break end
    coroutine.yield()
  end
  for _, id in ipairs(ids) do
    if not down[id] then VehicleSay("vehicle " .. id .. " " .. named[id] .. " not defeated") end
  end
end

-- Gives the wrecks time to go and removes what is left.
local function VehicleClear(ids)
  WaitGone(ids, VEHICLE_WRECK_FRAMES)
  for _, id in ipairs(ids) do EnemyRemove(id) end
end

local function VehicleFight(ids, frames)
  VehicleWaitDefeated(ids, frames)
  VehicleClear(ids)
end

-- Vehicles that cannot be shot drive their path and are taken off at its end.
local function VehiclePass(ids)
  Wait(VEHICLE_PASS_FRAMES)
  for _, id in ipairs(ids) do
    if EnemyIsCreated(id) then
      EnemyRemove(id)
      VehicleSay("vehicle " .. id .. " removed")
    end
  end
end

-- Enemy cars drive up and are shot down: C01 laying tyre tracks on the road, then on grass, then
-- none and clearing them; C11; and C03, which rams the players once it has arrived.
local function VehicleC01Tracks(id, substate)
  SetExParams(substate)
  EnemyCallProc(id, ENEMY_PROC_SET_SUBSTATE)
  SetExParams()
end

local function VehicleCarWave()
  VehicleSpawn(401, VEHICLE_C01, VEHICLE_PATH_LEFT, BODY, true)
  VehicleC01Tracks(401, C01_SUBSTATE_ENABLE_TRACK_ON_ROAD)
  StartCoroutine(function()
    Wait(120)
    VehicleC01Tracks(401, C01_SUBSTATE_ENABLE_TRACK_ON_GRASS)
    Wait(60)
    VehicleC01Tracks(401, C01_SUBSTATE_DISABLE_TRACK)
    VehicleC01Tracks(401, C01_SUBSTATE_CLEAR_TRACK)
    EnemySetEnableDamage(401, true)
    VehicleSay("C01 401 laid and cleared its tracks")
  end)
  VehicleSpawn(402, VEHICLE_C11, VEHICLE_PATH_MIDDLE, BODY)
  VehicleSpawn(403, VEHICLE_C03, VEHICLE_PATH_RIGHT, BODY, true)
  StartCoroutine(function()
    Wait(240)
    if EnemyIsCreated(403) then
      EnemyAttack(403, 0)
      EnemySetEnableDamage(403, true)
      VehicleSay("C03 rams the players")
    end
  end)
  VehicleFight({401, 402, 403}, VEHICLE_FIGHT_FRAMES)
end

-- Cars that stop and change into the robots that drove them, which are then shot down; the
-- motorcycle is shot down as it rides, a second one jumps off as a robot; a robot changes into
-- its car.
local function VehicleTransformWave()
  VehicleSpawn(411, VEHICLE_C01, VEHICLE_PATH_LEFT, BODY, true)
  VehicleSpawn(412, VEHICLE_C11, VEHICLE_PATH_RIGHT, BODY, true)
  VehicleSpawn(413, VEHICLE_C02, VEHICLE_PATH_MIDDLE, BODY, true)
  Wait(120)
  VehicleTransform(411, 3)
  VehicleTransform(412, 1)
  EnemySetEnableDamage(413, true)
  VehicleFight({411, 412, 413}, VEHICLE_FIGHT_FRAMES)
  VehicleSpawn(414, VEHICLE_C02, VEHICLE_PATH_LEFT, BODY, true)
  Wait(90)
  VehicleTransform(414, 4)
  VehicleFight({414}, VEHICLE_FIGHT_FRAMES)
  -- A robot on foot changes into its car, which is then shot down.
  EnemyCreate(415, VEHICLE_E01)
  EnemySetPos(415, -3, 0, -12)
  EnemySetState(415, EFS_MOVING)
  EnemySetEnableDamage(415, false)
  VehicleSay("vehicle 415 " .. EnemyGetFormName(415) .. " created")
  Wait(30)
  EnemyTransform(415, VEHICLE_C01, 1)
  EnemyCreateAttackMark(415, BODY, ATTACK_MARK_AROUND_ONE, 10, 0, 0, VEHICLE_FIGHT_FRAMES, 1, 100, false, 10, false)
  EnemySetEnableDamage(415, true)
  VehicleSay("E01 415 transforms into " .. EnemyGetFormName(415))
  VehicleFight({415}, VEHICLE_FIGHT_FRAMES)
end

-- The trucks: C04 cannot be shot and drives past; F04 drives up and is shot down.
local function VehicleTruckWave()
  VehicleSpawn(421, VEHICLE_C04, VEHICLE_PATH_PAST_LEFT)
  VehicleSpawn(422, VEHICLE_F04, VEHICLE_PATH_MIDDLE, BODY)
  StartCoroutine(function() VehiclePass({421}) end)
  VehicleFight({422}, VEHICLE_FIGHT_FRAMES)
  WaitGone({421}, VEHICLE_PASS_FRAMES)
end

-- The robot cars drive past two abreast, a pair every VEHICLE_ROBOT_CAR_GAP frames; Zephyrkin's
-- car changes to its event body and back.
local VEHICLE_ROBOT_CAR_GAP = 70

local function VehicleRobotCarWave()
  local ids = {}
  for k, type in ipairs(VEHICLE_ROBOT_CARS) do
    local id = 430 + k
    VehicleSpawn(id, type, k % 2 == 1 and VEHICLE_PATH_PAST_LEFT or VEHICLE_PATH_PAST_RIGHT)
    ids[#ids + 1] = id
    StartCoroutine(function() VehiclePass({id}) end)
    if type == VEHICLE_ZEPHYRKIN_CAR then
      StartCoroutine(function()
        Wait(60)
        EnemyCallProc(id, ENEMY_PROC_CHANGE_OBJECT_WITH_EVENT)
        VehicleSay("CAR_ZEPHYRKIN " .. id .. " shows its event body")
        Wait(60)
        EnemyCallProc(id, ENEMY_PROC_CHANGE_OBJECT_WITH_NORMAL)
        VehicleSay("CAR_ZEPHYRKIN " .. id .. " shows its normal body")
      end)
    end
    if k % 2 == 0 then Wait(VEHICLE_ROBOT_CAR_GAP) end
  end
  WaitGone(ids, VEHICLE_PASS_FRAMES)
end
)";
}

// The waves function: the cars', then the troop machines' and flyers'. The family's helpers and
// waves are locals of a block of their own, so that the stage script's main chunk (which holds at
// most 200 locals) keeps only the waves function.
constexpr const char* kVehicleWavesFunction = R"(
function VehicleWaves()
  VehicleCarWave()
  VehicleTransformWave()
  VehicleTruckWave()
  VehicleRobotCarWave()
  VehicleTroopWaves()
end
end
)";

// Joins the texts in the one order that works: the helpers and car waves, the troop waves that use
// them, then VehicleWaves, which calls both. That name is declared local before the block opens,
// so the function statement inside fills it and it can still be called once the block is closed.
std::string VehicleFamilyWavesLua() {
    // The do opened here is closed by the last end of kVehicleWavesFunction; the end before it
    // closes the function. Dropping either one breaks the script that takes in this text. The
    // leading newline keeps the declaration off the last line of any text put before it.
    return "\nlocal VehicleWaves\ndo\n" + VehicleWavesLua() + TroopWavesLua() + kVehicleWavesFunction;
}

// The loop forms its names from the type, so C01 gets ENEMY_C01_HP = 12 and ENEMY_C01_SCORE = 200,
// and a type added to the list gets both. C04 is not listed, as VehicleTruckWave lets it drive
// past without a mark.
std::string VehicleTuningLua() {
    // Angles come in two units here: the shakes are in degrees but
    // ENEMY_CAR_DEFAULT_SLOPE_MAX_ANGLE is in radians, where 0.15 is about 8.6 degrees. The
    // motorcycle's cool-down is made of two values, so it lasts at least 10 frames and less than
    // 10 + 10 = 20.
    return R"(
-- The vehicles: wheel radii, hit points and the score of a kill of those that can be shot.
ENEMY_C01_WHEEL_RADIUS = 0.35
ENEMY_C02_WHEEL_RADIUS = 0.3
ENEMY_C03_WHEEL_RADIUS = 0.4
ENEMY_C11_WHEEL_RADIUS = 0.4
CAR_VASK_WHEEL_RADIUS = 0.35
CAR_ZEPHYRKIN_WHEEL_RADIUS = 0.35
CAR_VALORIN_WHEEL_RADIUS = 0.5
CAR_CRAGWHEEL_WHEEL_RADIUS = 0.35
CAR_EVILZEPHYRKIN_WHEEL_RADIUS = 0.35
CAR_EVILCRAGWHEEL_WHEEL_RADIUS = 0.35
for _, type in ipairs({ "C01", "C02", "C03", "C11", "F04" }) do
  _G["ENEMY_" .. type .. "_HP"] = 12
  _G["ENEMY_" .. type .. "_SCORE"] = 200
end
ENEMY_C03_DAMAGE = 5
-- A car's body: the shake of a hit about each axis in degrees and the roll in a turn (radians,
-- most), for every vehicle type; how a turn rolls it (per radian of turn, rate change, damping).
ENEMY_CAR_DEFAULT_SHAKE_X_ANGLE = 3
ENEMY_CAR_DEFAULT_SHAKE_Y_ANGLE = 3
ENEMY_CAR_DEFAULT_SHAKE_Z_ANGLE = 3
ENEMY_CAR_DEFAULT_SLOPE_MAX_ANGLE = 0.15
ENEMY_CAR_SLOPE_ANG_FACTOR = 1
ENEMY_CAR_SLOPE_ANG_ACC = 0.02
ENEMY_CAR_SLOPE_ANG_VEL_DAMP = 0.2
-- The shake: the chance of one a shot in percent, its frames and its envelope's exponent.
ENEMY_CAR_SHAKE_RATE = 50
ENEMY_CAR_SHAKE_TIME = 20
ENEMY_CAR_SHAKE_DAMP = -0.1
-- The motorcycle's own shake: frames, angles in degrees, envelope, rate, and the cool-down (least
-- frames, and a random number of frames below the second).
ENEMY_C02_SHAKE_TIME = 20
ENEMY_C02_SHAKE_X_ANGLE = 0
ENEMY_C02_SHAKE_Y_ANGLE = 6
ENEMY_C02_SHAKE_Z_ANGLE = 6
ENEMY_C02_SHAKE_DAMP = -0.1
ENEMY_C02_SHAKE_CYCLE = 0.8
ENEMY_C02_SHAKE_MIN_CD_TIME = 10
ENEMY_C02_SHAKE_RANDOM_CD_TIME = 10
-- A wreck's pieces: the random impulse factor's range and how they bounce.
EXPLOSION_IMPULSE_FACTOR_MIN = 0.5
EXPLOSION_IMPULSE_FACTOR_MAX = 1
ENEMY_FRAGMENTS_RESTITUTION = 0.3
)";
}

// The troops' text runs last, so a global set in both would keep the troops' value.
std::string VehicleFamilyTuningLua() { return VehicleTuningLua() + TroopTuningLua(); }

// Builds one Lua row a bank, the first being { "BANK_Truck", false, 0, 0 }. No braces enclose the
// rows, so the text is valid only inside a table constructor, which also accepts the comma after
// the last row.
std::string VehicleBankRowsLua() {
    std::string rows;
    // The list holds the part of each name after BANK_; the waves use the full ones, BANK_Truck in
    // VehicleSpawn and BANK_M8R for the robot's motion. All rows get the same three values, so a
    // bank that needs others cannot simply be added here.
    for (const char* bank : {"Truck", "C04", "F04", "Vask", "EvilZephyrkin", "EvilCragwheel", "Transporter", "M8C",
                             "Thudd", "M8R", "M6R", "M5R", "M7R"})
        rows += std::string("  { \"BANK_") + bank + "\", false, 0, 0 },\n";
    return rows;
}

}  // namespace

// Ties the family together for stage 2. The functions are handed over uncalled, so no Lua text or
// bank is built here, only when one of them is called.
EnemyFamily VehicleFamily() {
    // The values are matched by position. The three functions after the waves' name all return Lua
    // text, so two of them swapped would still compile: tuning, difficulty, then bank rows. The
    // string "VehicleWaves" must stay the same as the function's name in kVehicleWavesFunction.
    return {"vehicles", 2, VehicleFamilyWavesLua, "VehicleWaves", VehicleFamilyTuningLua, TroopDifficultyLua, VehicleBankRowsLua,
            VehicleFillsBank, VehicleBankLists, NoFamilyFiles};
}

}  // namespace sampledata
