// The foot soldiers, the troops that fight on foot and the chainsaws of the sample set's stage 2:
// their banks, tuning and waves.
#include "sample_data/sample_family_soldiers.h"

#include "sample_data/sample_enemy_family.h"

namespace sampledata {

namespace {

// Builds the Lua text that describes the family to the script side and gathers it, with the
// family's bank functions and waves, into one EnemyFamily record. The three texts made here are
// the bank rows, the tuning globals and a table by difficulty. The row function is local to the
// namespace above, so the record is the only way to it from outside. Each row ends in a comma and
// a line break, a form that fits inside a Lua table constructor, which also accepts the comma
// after the last row. Nothing here runs Lua or keeps state: each text is a constant, the same on
// every call.
std::string SoldierFamilyBankRowsLua() {
    // E05's and E09's stage banks (stage 1 writes them) and the flyers' banks, which hold the
    // chainsaws' models; the rest of the family's are resident.
    return "  { \"BANK_E05\", false, 0, 0 },\n"
           "  { \"BANK_E09\", false, 0, 0 },\n"
           "  { \"BANK_M6R\", false, 0, 0 },\n"
           "  { \"BANK_M7R\", false, 0, 0 },\n"
           "  { \"BANK_M5R\", false, 0, 0 },\n";
}

}  // namespace

// The text sets plain Lua globals, so running it again only writes the same values. The first loop
// joins each name into four keys of _G: "E09_SPECIAL" gives ENEMY_E09_SPECIAL_HP = 10, then
// _SCORE, _DAMAGE and _DAMAGE_IGNORE_AFTER_ATTACK. To give one enemy its own value, assign it
// below the loop, as the loop would overwrite anything set above it.
std::string SoldierFamilyTuningLua() {
    // The literal runs to the first closing parenthesis directly followed by a double quote, so
    // the Lua inside must not hold that pair. In BLAST_LIGHT_COLOR_WEAK, 0xFF806040 is alpha 255,
    // red 128, green 96 and blue 64.
    return R"(
-- Stage 2's foot soldiers and troops: hit points, the score for a kill, the life an attack takes
-- (little: some twenty of them strike, and the families after them too), and the frames an
-- attacker takes no damage after its attack.
for _, name in ipairs({"E02", "E05", "E06", "E07", "E08", "E09", "E09_SPECIAL", "E08P", "SOLDIER"}) do
  _G["ENEMY_" .. name .. "_HP"] = 10
  _G["ENEMY_" .. name .. "_SCORE"] = 200
  _G["ENEMY_" .. name .. "_DAMAGE"] = 2
  _G["ENEMY_" .. name .. "_DAMAGE_IGNORE_AFTER_ATTACK"] = 20
end
-- The bike rider: its tilt on slopes, its charge (speeds a frame, frames), the jump over the
-- camera, the ride away, and its fall, ragdoll and fade.
ENEMY_E02_SLOPE_RAD_MAX_X = 0.3
ENEMY_E02_SLOPE_START_VELOCITY = 0.1
ENEMY_E02_ATTACKING_X_VELOCITY = 0.05
ENEMY_E02_ATTACKING_Z_VELOCITY_FIRST = 0.1
ENEMY_E02_ATTACKING_Z_VELOCITY_SECOND = 0.05
ENEMY_E02_ATTACKING_SECOND_TIME = 20
ENEMY_E02_ATTACK_IN_START_X_VELOCITY = 2
ENEMY_E02_ATTACK_IN_START_Z_VELOCITY = 2
ENEMY_E02_ATTACK_IN_END_X_VELOCITY = 2
ENEMY_E02_ATTACK_IN_END_Z_VELOCITY = 2
ENEMY_E02_ATTACK_IN_JUMP_HEIGHT_MAX = 2
ENEMY_E02_ATTACK_IN_JUMP_ATTACK_TIMING = 30
ENEMY_E02_ATTACK_IN_JUMP_RISING_TIME = 0.5
ENEMY_E02_ATTACKING_JUMP_LEAVE_TIME = 30
ENEMY_E02_ATTACK_OUT_TIME = 30
ENEMY_E02_ATTACK_OUT_JUMP_TOTAL_FRAME = 40
ENEMY_E02_ATTACK_OUT_X_VELOCITY = 2
ENEMY_E02_ATTACK_OUT_Z_VELOCITY = 2
ENEMY_E02_FALLING_DOWN_TOTAL_FRAME_BEFORE_RAGDOLL = 20
ENEMY_E02_EXPLODE_INIT_VERTICAL_VELOCITY = 0.2
ENEMY_E02_FALLING_DOWN_MOTION_SPEED = 1
ENEMY_E02_FALLING_DOWN_FADEIN_FRAME = 6
ENEMY_E02_RAGDOLL_FRICTION = 0.8
-- The jumping soldier: its leap (motion speed, start tangent), its hurts, its guard and its dust.
ENEMY_E05_ATTACKING_MOTION_SPEED = 1
ENEMY_E05_DEFENCE_COEFFICIENT = 1
ENEMY_E05_EFFECT_ALPHA_CHANGE_FRAME = 30
ENEMY_E05_HURT_INTERVAL = 10
ENEMY_E05_HURT_MOTION_SPEED = 1
ENEMY_E05_JUMP_ATTACK_START_VELOCITY_X = 0
ENEMY_E05_JUMP_ATTACK_START_VELOCITY_Y = 5
ENEMY_E05_JUMP_ATTACK_START_VELOCITY_Z = 5
ENEMY_E05_USE_EFFECT_DISTANCE = 30
-- The flyer: where on the near plane its claw and nib attacks end and the frames they glide, its
-- fall when shot down.
for _, kind in ipairs({"CLAW", "NIB"}) do
  _G["ENEMY_E07_" .. kind .. "_ATTACK_END_NEAR_PLANE"] = 1.5
  _G["ENEMY_E07_" .. kind .. "_ATTACK_GLIDE_FRAME"] = 30
  _G["ENEMY_E07_" .. kind .. "_ATTACK_RANGE_XMIN_ON_NEAR_PLANE"] = -0.5
  _G["ENEMY_E07_" .. kind .. "_ATTACK_RANGE_XMAX_ON_NEAR_PLANE"] = 0.5
  _G["ENEMY_E07_" .. kind .. "_ATTACK_RANGE_YMIN_ON_NEAR_PLANE"] = -0.5
  _G["ENEMY_E07_" .. kind .. "_ATTACK_RANGE_YMAX_ON_NEAR_PLANE"] = 0.5
end
ENEMY_E07_FALLING_FRAME_NUM = 60
ENEMY_E07_FALLING_GRAVITY_ACCELERATION = 0.02
ENEMY_E07_FALLING_INIT_SPEED = 0.05
ENEMY_E07_FALLING_SHOT_IMPULSE_DAMPING = 0.9
ENEMY_E07_FALLING_SHOT_IMPULSE_FACTOR = 0.1
ENEMY_E07_FALLING_SPEED_MAX = 0.5
ENEMY_E07_FALLING_SPEED_MIN = 0.01
-- The flying robot: its feigned attack's sound, its turn to the camera, its fall (gravity a frame
-- near the camera and in the world) and its explosion.
ENEMY_E08_ENABLE_FEIGN_ATTACK_SE = true
ENEMY_E08_EXPLODE_RADIUS = 3
ENEMY_E08_FALLING_DOWN_IN_CAMERA = -0.01
ENEMY_E08_FALLING_DOWN_IN_WORLD = -0.02
ENEMY_E08_FALLING_DOWN_MOTION_SPEED = 1
ENEMY_E08_FALLING_DOWN_TOTAL_FRAME_BEFORE_RAGDOLL = 20
ENEMY_E08_FAR_FROM_PLAYER_DIST = 30
ENEMY_E08_ROTATE_TO_CAMERA_MAX_FRAME = 30
-- The diving soldier: its blast, the pieces it throws and their fate under the sea; the special
-- one's reach for its attack and the push of its explosion.
E09_BLAST_PLIX_SPEED = 1
E09_EXPLODE_ANGLE_X = 30
E09_EXPLODE_ANGLE_Y = 30
E09_UNDERSEA_FRAG_BLACK_TIME = 30
E09_UNDERSEA_FRAG_FADE_TIME = 30
E09_UNDERSEA_FRAG_LIFE = 90
EXTRA_GRAVITY_FOR_E09_UNDERSEA = 0
TO_ATTACK_LENGTH = 5
EXPLOSION_IMPULSE_ANGLE = 30
EXPLOSION_IMPULSE_FACTOR1 = 1
EXPLOSION_IMPULSE_FACTOR2 = 1
EXPLOSION_IMPULSE_FACTOR_MIN = 0.8
EXPLOSION_IMPULSE_FACTOR_MAX = 1.2
EXPLOSION_IMPULSE_FRICTION = 0.8
EXPLOSION_IMPULSE_IMPLUSE_DOT_FACTOR1 = 0.5
EXPLOSION_IMPULSE_IMPLUSE_DOT_FACTOR2 = 0.5
EXPLOSION_IMPULSE_LINE_DAMPING = 0.1
-- The smaller blasts' light: frames, colour (0xAARRGGBB) and fall-off.
BLAST_LIGHT_FRAME_SHORT = 6
BLAST_LIGHT_COLOR_WEAK = 0xFF806040
BLAST_LIGHT_FALLOFF_START_SMALL = 1
BLAST_LIGHT_FALLOFF_END_SMALL = 5
BLAST_LIGHT_FALLOFF_START_TINY = 0.5
BLAST_LIGHT_FALLOFF_END_TINY = 3
)";
}

// A value is read by field, then level, then players: ENEMY_ST2_E09_SPECIAL.JumpTiming[3][1] is
// 35. Lua counts from 1, so levels 1-5 and players 1-2 index the rows directly, while a level of 0
// or 6 finds nil and indexing that again raises an error.
std::string SoldierFamilyDifficultyLua() {
    // Keep five rows of two values in every field. The two values of a row are equal throughout,
    // so only the level changes the outcome: level 4 gives 30 frames to the leap, 50 to the
    // attack, speed 1.2 and 3 life taken.
    return R"(
-- Stage 2's special E09 by difficulty level (1-5), then by the players in the game (1-2): the
-- frames to its leap and its attack, its attack motion's speed and the life its claw takes.
ENEMY_ST2_E09_SPECIAL = {
  JumpTiming = { { 40, 40 }, { 40, 40 }, { 35, 35 }, { 30, 30 }, { 30, 30 } },
  AtkTiming = { { 60, 60 }, { 60, 60 }, { 55, 55 }, { 50, 50 }, { 45, 45 } },
  AtkSpeed = { { 1, 1 }, { 1, 1 }, { 1, 1 }, { 1.2, 1.2 }, { 1.2, 1.2 } },
  Pow = { { 2, 2 }, { 2, 2 }, { 2, 2 }, { 3, 3 }, { 3, 3 } },
}
)";
}

// The fields are filled by position. The four functions that return Lua text share one signature,
// so two of them swapped would still compile. "SoldierWaves" must match the function that the
// waves' text defines. The functions are named here, not called. IsSoldierFamilyBank and
// SoldierFamilyBankLists belong together: the second returns empty lists for a bank that the first
// rejects.
EnemyFamily SoldierFamily() {
    return {"soldiers",          2, SoldierFamilyWavesLua, "SoldierWaves", SoldierFamilyTuningLua, SoldierFamilyDifficultyLua,
            SoldierFamilyBankRowsLua, IsSoldierFamilyBank, SoldierFamilyBankLists, NoFamilyFiles};
}

}  // namespace sampledata
