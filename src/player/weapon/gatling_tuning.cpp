/*
 * Turns script globals into a GatlingTuning value for either gatling gun. The world-space and
 * view-space entry points differ only in the table of key names they pass to one shared reader,
 * which fetches each value through range-checking helpers, so a bad number becomes 0 before it
 * reaches a gun. The struct is a snapshot for the gun to keep, whereas the functions at the end go
 * back to the globals on each call and keep nothing.
 */
#include "player/weapon/gatling_tuning.h"

#include "framework/base/vo_debug.h"
#include "game/script_globals.h"

namespace {

// The bullets of one burst are fired in a loop: a count that is no number or absurdly large is
// refused, so the loop stays bounded.
constexpr float kGatlingMaxShootCount = 256.0f;

// Tuning keys with their ranges; a number outside one (NaN, infinities, 1e30) reads 0, the value
// of a missing key, after one warning naming the key.
constexpr float kGatlingFramesMax = 16777216.0f;
constexpr float kGatlingWorldMax = 1.0e6f;
constexpr float kGatlingDamageMax = 1.0e7f;

float GatlingNumber(const char* key, float min, float max) {
    return GetScriptGlobalNumberChecked(key, min, max, 0.0f);
}

int32_t GatlingInt(const char* key, int32_t min, int32_t max) {
    return GetScriptGlobalIntChecked(key, min, max, 0);
}

int32_t GatlingShootCount(const char* key) {
    const float value = GetScriptGlobalNumber(key);
    // NaN fails both comparisons, so it ends in the warning together with negative values and
    // those above 256. An accepted value loses its fraction: 12.9 gives 12 bullets, and 0.5 gives
    // none without a warning.
    if (value >= 0.0f && value <= kGatlingMaxShootCount) return static_cast<int32_t>(value);
    VoPrintWarning("[Gatling] %s = %g is outside 0..256; no invisible bullets are fired", key,
                   static_cast<double>(value));
    return 0;
}

// The keys of one gun's tuning; the world-space gun's tracers fly as its bursts do.
struct GatlingTuningKeys {
    // Both tables below fill these fields by position and all of them hold strings, so a swapped
    // pair still compiles and simply reads the wrong global. A new field needs its key at the same
    // place in both tables.
    const char* damage0;
    const char* damage1;
    const char* invisible[3];  // velocity, its offset, acceleration
    const char* visible[3];
    const char* lifeFrames;
    const char* shootCount;
    const char* longRadius[2];  // min, max
    const char* shortRadius[2];
    const char* changeFrames;
    const char* shotDistance;
    const char* soundInterval;
};

constexpr GatlingTuningKeys kGatlingWorldKeys = {
    "GATLINGBULLET_DAMAGE0",
    "GATLINGBULLET_DAMAGE1",
    {"GATLINGBULLET_VELOCITY", "GATLINGBULLET_VELOCITY_OFFSET", "GATLINGBULLET_ACCELERATION"},
    {"GATLINGBULLET_VELOCITY", "GATLINGBULLET_VELOCITY_OFFSET", "GATLINGBULLET_ACCELERATION"},
    "GATLINGBULLET_LIFEFRAME",
    "GATLINGBULLET_INVISIBLE_SHOOTCOUNT",
    {"GATLINGBULLET_LONG_RADIUS_MIN", "GATLINGBULLET_LONG_RADIUS_MAX"},
    {"GATLINGBULLET_SHORT_RADIUS_MIN", "GATLINGBULLET_SHORT_RADIUS_MAX"},
    "GATLINGBULLET_RADIUS_CHANGEFRAME",
    "GATLINGBULLET_SHOT_DISTANCE",
    "GATLING_PLAY_BULLET_SE_SPACE",
};

// The two motions have separate keys here, unlike the world gun, whose visible and invisible
// bullets share one set: the _REAL keys drive the invisible bullets and the _DISP keys the
// tracers.
constexpr GatlingTuningKeys kGatlingViewSpaceKeys = {
    "GATLINGBULLETVIEWSPACE_DAMAGE0",
    "GATLINGBULLETVIEWSPACE_DAMAGE1",
    {"GATLINGBULLETVIEWSPACE_VELOCITY_REAL", "GATLINGBULLETVIEWSPACE_VELOCITY_OFFSET_REAL",
     "GATLINGBULLETVIEWSPACE_ACCELERATION_REAL"},
    {"GATLINGBULLETVIEWSPACE_VELOCITY_DISP", "GATLINGBULLETVIEWSPACE_VELOCITY_OFFSET_DISP",
     "GATLINGBULLETVIEWSPACE_ACCELERATION_DISP"},
    "GATLINGBULLETVIEWSPACE_LIFEFRAME",
    "GATLINGBULLETVIEWSPACE_INVISIBLE_SHOOTCOUNT",
    {"GATLINGBULLETVIEWSPACE_LONG_RADIUS_MIN", "GATLINGBULLETVIEWSPACE_LONG_RADIUS_MAX"},
    {"GATLINGBULLETVIEWSPACE_SHORT_RADIUS_MIN", "GATLINGBULLETVIEWSPACE_SHORT_RADIUS_MAX"},
    "GATLINGBULLETVIEWSPACE_RADIUS_CHANGEFRAME",
    "GATLINGBULLETVIEWSPACE_SHOT_DISTANCE",
    "GATLINGVIEWSPACE_PLAY_BULLET_SE_SPACE",
};

// The keys must come in the order velocity, offset, acceleration. The range is symmetric, so
// negative numbers pass: a negative acceleration slows a bullet that starts with a positive speed.
GatlingBulletMotion ReadGatlingMotion(const char* const keys[3]) {
    return GatlingBulletMotion{GatlingNumber(keys[0], -kGatlingWorldMax, kGatlingWorldMax),
                               GatlingNumber(keys[1], -kGatlingWorldMax, kGatlingWorldMax),
                               GatlingNumber(keys[2], -kGatlingWorldMax, kGatlingWorldMax)};
}

GatlingTuning ReadGatlingTuning(const GatlingTuningKeys& keys) {
    GatlingTuning t{};
    t.damage0 = GatlingNumber(keys.damage0, -kGatlingDamageMax, kGatlingDamageMax);
    t.damage1 = GatlingNumber(keys.damage1, -kGatlingDamageMax, kGatlingDamageMax);
    t.invisible = ReadGatlingMotion(keys.invisible);
    t.visible = ReadGatlingMotion(keys.visible);
    t.lifeFrames = GatlingNumber(keys.lifeFrames, 0.0f, kGatlingFramesMax);
    t.invisibleShootCount = GatlingShootCount(keys.shootCount);
    // Radii, distances and frame counts start at 0, unlike motion and damage, so -5 reads 0 here.
    // Min and max are not compared with each other: a min above the max makes the spread narrow
    // with time.
    t.longRadiusMin = GatlingNumber(keys.longRadius[0], 0.0f, kGatlingWorldMax);
    t.longRadiusMax = GatlingNumber(keys.longRadius[1], 0.0f, kGatlingWorldMax);
    t.shortRadiusMin = GatlingNumber(keys.shortRadius[0], 0.0f, kGatlingWorldMax);
    t.shortRadiusMax = GatlingNumber(keys.shortRadius[1], 0.0f, kGatlingWorldMax);
    t.radiusChangeFrames = GatlingNumber(keys.changeFrames, 0.0f, kGatlingFramesMax);
    t.shotDistance = GatlingNumber(keys.shotDistance, 0.0f, kGatlingWorldMax);
    t.bulletSoundInterval = GatlingInt(keys.soundInterval, 0, 1000000);
    return t;
}

}  // namespace

GatlingTuning GatlingTuning_ReadWorld() {
    return ReadGatlingTuning(kGatlingWorldKeys);
}

GatlingTuning GatlingTuning_ReadViewSpace() {
    return ReadGatlingTuning(kGatlingViewSpaceKeys);
}

float GatlingTuning_BulletRadius() {
    return GetTuningNumber("GATLING_BULLET_RADIUS");
}

// A percentage out of range is not clamped to the nearer end: 150 reads 0, not 100.
int32_t GatlingTuning_SparkPercent(bool viewSpace) {
    return GatlingInt(viewSpace ? "GATLINGBULLETVIEWSPACE_INVISIBLE_HIT_SPARK_PERCENT"
                                : "GATLINGBULLET_INVISIBLE_HIT_SPARK_PERCENT",
                      0, 100);
}

float GatlingTuning_ShootPointOffset() {
    return GetTuningNumber("GATLINGBULLETVIEWSPACE_SHOOT_POINT_OFFSET");
}

// The shots store the result in a float timer; whole numbers up to 16777216 convert to float
// without loss.
int32_t GatlingTuning_ShootTime(bool viewSpace, bool visible) {
    if (viewSpace) {
        return GatlingInt(visible ? "GATLINGBULLETVIEWSPACE_VISIBLE_SHOOTTIME"
                                  : "GATLINGBULLETVIEWSPACE_INVISIBLE_SHOOTTIME",
                          0, 16777216);
    }
    return GatlingInt(visible ? "GATLINGBULLET_VISIBLE_SHOOTTIME" : "GATLINGBULLET_INVISIBLE_SHOOTTIME", 0,
                      16777216);
}
