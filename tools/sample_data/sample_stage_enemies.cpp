// Stage 1's enemies: three waves of common-form enemies on paths that shoot at the camera and
// soldiers that raise their guns and fire at the player, each carrying an attack mark, with camera
// moves between the waves; the function the soldier forms call to ignore damage, and the enemies'
// tuning.
#include "sample_data/sample_set.h"

namespace sampledata {

// EnemyWaves is a Lua local, so the flow that calls it has to follow this piece in the same chunk;
// Wave, Standing and ENEMY_SOLDIER come from the rest of the script. In the Wave calls the 2, 3
// and 4 are path motions and the closing 5, 6 and 7 camera moves, both by index into the entries
// WriteStageBank pushes, so moving an entry there means changing the number here.
std::string StageOneEnemyWavesLua() {
    // Damage goes back on right after the aiming loop, ahead of both returns, so a soldier that
    // did not take aim can still be shot. Each loop asks Standing first because the enemy may go
    // during a yield; the state is then not queried. A soldier that reaches the attacking state
    // after 10 yields fires with frame at 10, and one that gets there on the 60th still fires,
    // since the state is read again after the loop.
    return R"(
local ENEMY_E03 = 3
-- Frames a soldier may take to raise its gun before it gives up its shot, and frames it waits
-- between its attacks.
local AIM_FRAMES = 60
local ATTACK_PAUSE = 60

-- A soldier of a wave attacks again and again while it stands: it cannot be hurt while it raises
-- its gun (so the player sees the shot come), fires at the player from the attacking state, can
-- then be shot down, and pauses before its next attack. Its wave removes it at the latest when the
-- wave's time is up, which ends the attacks.
SoldierAttacks = function(id)
  while Standing(id) do
    EnemySetEnableDamage(id, false)
    EnemyStartFeignAttack(id)
    local frame = 0
    while Standing(id) and EnemyGetState(id) ~= EFS_ATTACKING and frame < AIM_FRAMES do
      coroutine.yield()
      frame = frame + 1
    end
    EnemySetEnableDamage(id, true)
    if not Standing(id) then return end
    if EnemyGetState(id) ~= EFS_ATTACKING then
      print("stage1: soldier " .. id .. " did not take aim")
      return
    end
    print("stage1: soldier " .. id .. " (" .. EnemyGetFormName(id) .. ") fires after " .. frame .. " frames")
    EnemyAttack(id, 0)
    EnemyStopFeignAttack(id)
    frame = 0
    while Standing(id) and frame < ATTACK_PAUSE do
      coroutine.yield()
      frame = frame + 1
    end
  end
end

-- The last wave brings the second kind of soldier beside its first one (far enough apart for their
-- bodies not to land on each other, and far enough back for its aim point to lie in the view).
local function EnemyWaves()
  Wave(1, {11, 12}, 2, {{13, ENEMY_SOLDIER, -1.5, 0, -4}}, 5)
  Wave(2, {21, 22}, 3, {{23, ENEMY_SOLDIER, 1.5, 0, -6}}, 6)
  Wave(3, {31, 32, 33}, 4, {{34, ENEMY_SOLDIER, 0, 0, -5}, {35, ENEMY_E03, 2.5, 0, -11}}, 7)
end
)";
}

// The window and SoldierAttacks both call EnemySetEnableDamage on a soldier and know nothing of
// each other, so the later call decides. A 20-frame window opened at a shot ends well inside the
// 60-frame pause; one that outlasted the pause would turn damage on while the soldier raises its
// gun again.
std::string EnemyScriptFunctionsLua() {
    // The empty table is a token: Lua compares tables by identity, so a coroutine ends the window
    // only if its own is still the current one. With 20 frames asked at frame 0 and again at frame
    // 10, the first coroutine wakes at 20, finds another table and does nothing; the second turns
    // damage on at 30. The test "not (frames > 0)" also refuses NaN, which "frames <= 0" would let
    // through. Lengths round up, then are capped: 0.5 gives 1 frame, 1000 gives 600.
    return R"(
-- The soldier forms ask for a window in which an enemy takes no damage (after its attack): its
-- damage is off for that many frames, counted by a coroutine of its own. A later window replaces
-- an earlier one; a window of no frames, or one that is not a number, is refused.
IGNORE_DAMAGE_WINDOWS = {}
IGNORE_DAMAGE_MAX_FRAMES = 600

function EnemyIgnoreDamage(id, frames)
  if type(frames) ~= "number" or not (frames > 0) then
    print("EnemyIgnoreDamage: enemy " .. tostring(id) .. ": refused a window of " .. tostring(frames) .. " frames")
    return
  end
  local length = math.min(math.ceil(frames), IGNORE_DAMAGE_MAX_FRAMES)
  local window = {}
  IGNORE_DAMAGE_WINDOWS[id] = window
  print("EnemyIgnoreDamage: enemy " .. id .. " takes no damage for " .. length .. " frames")
  EnemySetEnableDamage(id, false)
  StartCoroutine(function()
    for i = 1, length do coroutine.yield() end
    if IGNORE_DAMAGE_WINDOWS[id] == window then
      IGNORE_DAMAGE_WINDOWS[id] = nil
      EnemySetEnableDamage(id, true)
    end
  end)
end
)";
}

// The values are Lua globals, as a local would be gone once the chunk has run. E03's hit points,
// score and damage are one and a half times E01's (15 to 10, 22500 to 15000, 12 to 8). The same
// hit points and damage stand at level 3 for one player in EnemyDifficultyLua, so change the two
// together if they are to agree.
std::string EnemyTuningLua() {
    // The raw string starts and ends with a newline, so text appended to another script cannot run
    // on from its last line. It would end early at a closing parenthesis directly followed by a
    // double quote, so keep that pair out of the Lua. The loop over pickers builds its global
    // names through _G, from ENEMY_E01_FALLING_DOWN_MOTION_FRAME_CROUCH_BACK_1 to the third
    // STAND_FORWARD, 20 in all; the order pairs takes does not matter, as each name is set once.
    return R"(
-- The soldiers (E03 reads the E01 keys but its own hit points, score and damage): hit points,
-- the score for a kill and the life an attack takes from the player. The scores are of the size
-- the stage result's grades are counted in: a stage shot through reaches a grade above the lowest.
ENEMY_E01_HP = 10
ENEMY_E01_SCORE = 15000
ENEMY_E01_DAMAGE = 8
ENEMY_E03_HP = 15
ENEMY_E03_SCORE = 22500
ENEMY_E03_DAMAGE = 12
-- Frames between hurt motions (base, growth per hurt, most), between the gun's bursts, of hurt
-- and damage ignored after an attack, and cut from the attack mark's time by a hit.
ENEMY_E01_HURT_MOTION_CD_BASE = 12
ENEMY_E01_HURT_MOTION_CD_DELTA = 6
ENEMY_E01_HURT_MOTION_CD_MAX = 40
ENEMY_E01_ATTACT_CD_TIME = 45
ENEMY_E01_PERFORM_HURT_IGNORE_AFTER_ATTACK = 20
ENEMY_E01_DAMAGE_IGNORE_AFTER_ATTACK = 20
ENEMY_E01_ATTACK_MARK_DECREASE_TIMER = 10
-- Hurt motions: the upper-body and whole-body lengths in frames, their blend back, and the share
-- in percent of whole-body hurts; random lengths are on.
ENEMY_E01_PERFORM_UP_BODY_HURT_FRAME_MIN = 8
ENEMY_E01_PERFORM_UP_BODY_HURT_FRAME_MAX = 14
ENEMY_E01_PERFORM_UP_BODY_HURT_MOTION_LINK_FRAME = 6
ENEMY_E01_PERFORM_WHOLE_BODY_HURT_FRAME_MIN = 12
ENEMY_E01_PERFORM_WHOLE_BODY_HURT_FRAME_MAX = 20
ENEMY_E01_PERFORM_WHOLE_BODY_HURT_MOTION_LINK_FRAME = 8
ENEMY_E01_PERFORM_WHOLE_BODY_PERCENTAGE = 30
ENABLE_ENEMY_E01_PERFORM_UP_BODY_HURT_RANDOM_FRAME = true
ENABLE_ENEMY_E01_PERFORM_WHOLE_BODY_HURT_RANDOM_FRAME = true
-- Falling down: the motion's speed (base and growth), the share of it played before the ragdoll
-- takes over, the fade-in, the frame a laser-sight kill falls at, and the upward speed of a blast.
ENEMY_E01_FALLING_DOWN_MOTION_SPEED_BASE = 1
ENEMY_E01_FALLING_DOWN_MOTION_SPEED_PARAM = 0.5
ENEMY_E01_FALLING_DOWN_MOTION_FRAME_PERCENT_BEFORE_RAGDOLL = 0.4
ENEMY_E01_FALLING_DOWN_FADEIN_FRAME = 6
ENEMY_E01_FALLING_DOWN_MOTION_FRAME_BY_LASERSIGHT = 10
ENEMY_E01_FALLING_DOWN_MOTION_SPEED_BY_LASERSIGHT = 1.5
ENEMY_E01_EXPLODE_INIT_VERTICAL_VELOCITY = 4
-- The frame each falling motion starts at, by the picker and the place in its rotation.
for picker, count in pairs({CROUCH_BACK = 5, CROUCH_FORWARD = 4, RUN = 4, STAND_BACK = 4, STAND_FORWARD = 3}) do
  for place = 1, count do _G["ENEMY_E01_FALLING_DOWN_MOTION_FRAME_" .. picker .. "_" .. place] = 0 end
end
-- The ragdoll: mass, friction and breaking impulse, and the same under an impact.
ENEMY_E01_RAGDOLL_MASS = 3
ENEMY_E01_RAGDOLL_FRICTION = 0.8
ENEMY_E01_RAGDOLL_BREAKING_IMPULSE_THRESHOLD = 400
ENEMY_E01_RAGDOLL_MASS_IMPACT = 2
ENEMY_E01_RAGDOLL_FRICTION_IMPACT = 0.5
ENEMY_E01_RAGDOLL_BREAKING_IMPULSE_THRESHOLD_IMPACT = 200
-- The factor on the ragdoll's joint limits.
ENEMY_E01_RAGDOLL_ConstraintFactor = 1
-- A head shot off: its impulse, the impulse's upward part and its gravity.
ENEMY_E01_SINGLE_FLYING_HEAD_IMPULSE = 3
ENEMY_E01_SINGLE_FLYING_HEAD_IMPULSE_Y_AXIS = 2
ENEMY_E01_SINGLE_FLYING_HEAD_GRAVITY = -9.8

-- Every humanoid: the chance in percent that a hit plays a hurt, the hurt blend's delay and speed,
-- the hit effect's delay a distance unit, the frames between heavy-hit sounds, explosion sizes by
-- distance and the farthest explosion heard.
ENEMY_HURT_PROBABILITY_PERCENTAGE = 60
ENEMY_HURT_MOTION_BLEND_DELAY_FRAME = 2
ENEMY_HURT_MOTION_BLEND_MOTION_SPEED = 1
ENEMY_HIT_EFFECT_DELAY_FRAME = 0.2
ENEMY_PLAY_HEAVY_HIT_SOUND_CDTIME = 10
ENEMY_EXPLODE_MIN_SIZE_REFERENCE_DISTANCE = 5
ENEMY_EXPLODE_MAX_SIZE_REFERENCE_DISTANCE = 40
ENEMY_MAX_DISTANCE_FOR_EXPLODE_SE = 60
-- An explosion's ripple on water: its radius from the nearest to the farthest distance.
ENEMY_EXPLOSION_WAVE_WATER_EFFECT_DIST = 40
ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MIN_RADIUS = 1
ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MAX_RADIUS = 4
-- The enemies' hit-point gauge: frames the trailing bar waits, its scale from near to far up to
-- its farthest distance, and its height over the enemy.
ENEMY_B2C_HP_ANIM_DELAY = 20
ENEMY_B2C_HP_MAX_SCALE = 1.2
ENEMY_B2C_HP_MIN_SCALE = 0.6
ENEMY_B2C_HP_MAX_DISTANCE = 40
ENEMY_B2C_HP_Y_OFFSET = 0.5
-- The width of an enemy's highlight border.
ENEMY_BORDER_WIDTH = 2
-- A common-form enemy's hit shakes the camera a little: frequency, amplitude in degrees,
-- attenuation and frames.
ENEMY_COMMON_SHAKE_FREQUENCY = 20
ENEMY_COMMON_SHAKE_AMPLITUDE = 0.5
ENEMY_COMMON_SHAKE_ATTENUATION = 0.9
ENEMY_COMMON_SHAKE_FRAME = 6
-- A defeated attack mark does not turn the camera toward it; engine sounds of the loudest kind
-- playing at once.
ENEMY_FOCUS_FALL = false
ENEMY_E08_MAX_SE_ENGINE_NUM = 2
-- A blast's light: frames, colour (0xAARRGGBB) and fall-off, and its slowing.
BLAST_LIGHT_FRAME = 12
BLAST_LIGHT_COLOR = 0xFFFFC080
BLAST_LIGHT_FALLOFF_START = 1
BLAST_LIGHT_FALLOFF_END = 8
BLAST_SPEED_REDUCTION_FRAME = 10

-- The enemies' light gun: seconds a shot takes to reach the player, the shots of a feign burst and
-- the frames between them, its charge and the tracer's speed.
WEAPON_LIGHT_GUN_BULLET_TIME = 0.3
WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER = 3
WEAPON_LIGHT_GUN_EMIT_BULLET_CD_TIME = 8
WEAPON_LIGHT_GUN_CHARGE_FRAME = 10
WEAPON_LIGHT_GUN_BULLET_EFFECT_SPEED = 2
-- The tracer's length, thickness and speed in units a second.
WEAPON_LIGHT_GUN_BULLET_LENGTH = 1.5
WEAPON_LIGHT_GUN_BULLET_THICKNESS = 0.05
WEAPON_LIGHT_GUN_BULLET_VELOCITY = 60
)";
}

// Lua counts from 1, so level and player count index the rows directly: ENEMY_ST1_E01.Hp[4][2] is
// 18. A level or player count outside the tables yields nil, so a new level needs a row in both Hp
// and Pow of each soldier.
std::string EnemyDifficultyLua() {
    // A second player raises hit points by about half (8 to 12, 15 to 22) and leaves the damage of
    // an attack as it is.
    return R"(
-- Stage 1's soldiers by difficulty level (1-5), then by the players in the game (1-2): hit points
-- and the life an attack takes.
ENEMY_ST1_E01 = {
  Hp = { { 8, 12 }, { 9, 13 }, { 10, 15 }, { 12, 18 }, { 14, 21 } },
  Pow = { { 6, 6 }, { 7, 7 }, { 8, 8 }, { 9, 9 }, { 10, 10 } },
}
ENEMY_ST1_E03 = {
  Hp = { { 12, 18 }, { 13, 20 }, { 15, 22 }, { 17, 25 }, { 20, 30 } },
  Pow = { { 9, 9 }, { 10, 10 }, { 12, 12 }, { 13, 13 }, { 15, 15 } },
}
)";
}

}  // namespace sampledata
