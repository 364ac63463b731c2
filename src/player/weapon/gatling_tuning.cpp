#include "player/weapon/gatling_tuning.h"

#include "game/script_globals.h"

#include "framework/base/vo_debug.h"

namespace {

// The bullets of one burst are fired in a loop: a count that is no number or absurdly large is
// refused, so the loop stays bounded.
constexpr float kGatlingMaxShootCount = 256.0f;

int32_t GatlingShootCount(const char* key) {
    const float value = GetScriptGlobalNumber(key);
    if (value >= 0.0f && value <= kGatlingMaxShootCount) return static_cast<int32_t>(value);
    VoPrintWarning("[Gatling] %s = %f is outside 0..256; no invisible bullets are fired", key,
                   static_cast<double>(value));
    return 0;
}

}  // namespace

GatlingTuning GatlingTuning_ReadWorld() {
    GatlingTuning t{};
    t.damage0 = GetScriptGlobalNumber("GATLINGBULLET_DAMAGE0");
    t.damage1 = GetScriptGlobalNumber("GATLINGBULLET_DAMAGE1");
    t.invisible.velocity = GetScriptGlobalNumber("GATLINGBULLET_VELOCITY");
    t.invisible.velocityOffset = GetScriptGlobalNumber("GATLINGBULLET_VELOCITY_OFFSET");
    t.invisible.acceleration = GetScriptGlobalNumber("GATLINGBULLET_ACCELERATION");
    t.visible = t.invisible;
    t.lifeFrames = GetScriptGlobalNumber("GATLINGBULLET_LIFEFRAME");
    t.invisibleShootCount = GatlingShootCount("GATLINGBULLET_INVISIBLE_SHOOTCOUNT");
    t.longRadiusMin = GetScriptGlobalNumber("GATLINGBULLET_LONG_RADIUS_MIN");
    t.longRadiusMax = GetScriptGlobalNumber("GATLINGBULLET_LONG_RADIUS_MAX");
    t.shortRadiusMin = GetScriptGlobalNumber("GATLINGBULLET_SHORT_RADIUS_MIN");
    t.shortRadiusMax = GetScriptGlobalNumber("GATLINGBULLET_SHORT_RADIUS_MAX");
    t.radiusChangeFrames = GetScriptGlobalNumber("GATLINGBULLET_RADIUS_CHANGEFRAME");
    t.shotDistance = GetScriptGlobalNumber("GATLINGBULLET_SHOT_DISTANCE");
    t.bulletSoundInterval = GetScriptGlobalInt("GATLING_PLAY_BULLET_SE_SPACE");
    return t;
}

GatlingTuning GatlingTuning_ReadViewSpace() {
    GatlingTuning t{};
    t.damage0 = GetScriptGlobalNumber("GATLINGBULLETVIEWSPACE_DAMAGE0");
    t.damage1 = GetScriptGlobalNumber("GATLINGBULLETVIEWSPACE_DAMAGE1");
    t.invisible.velocity = GetScriptGlobalNumber("GATLINGBULLETVIEWSPACE_VELOCITY_REAL");
    t.invisible.velocityOffset = GetScriptGlobalNumber("GATLINGBULLETVIEWSPACE_VELOCITY_OFFSET_REAL");
    t.invisible.acceleration = GetScriptGlobalNumber("GATLINGBULLETVIEWSPACE_ACCELERATION_REAL");
    t.visible.velocity = GetScriptGlobalNumber("GATLINGBULLETVIEWSPACE_VELOCITY_DISP");
    t.visible.velocityOffset = GetScriptGlobalNumber("GATLINGBULLETVIEWSPACE_VELOCITY_OFFSET_DISP");
    t.visible.acceleration = GetScriptGlobalNumber("GATLINGBULLETVIEWSPACE_ACCELERATION_DISP");
    t.lifeFrames = GetScriptGlobalNumber("GATLINGBULLETVIEWSPACE_LIFEFRAME");
    t.invisibleShootCount = GatlingShootCount("GATLINGBULLETVIEWSPACE_INVISIBLE_SHOOTCOUNT");
    t.longRadiusMin = GetScriptGlobalNumber("GATLINGBULLETVIEWSPACE_LONG_RADIUS_MIN");
    t.longRadiusMax = GetScriptGlobalNumber("GATLINGBULLETVIEWSPACE_LONG_RADIUS_MAX");
    t.shortRadiusMin = GetScriptGlobalNumber("GATLINGBULLETVIEWSPACE_SHORT_RADIUS_MIN");
    t.shortRadiusMax = GetScriptGlobalNumber("GATLINGBULLETVIEWSPACE_SHORT_RADIUS_MAX");
    t.radiusChangeFrames = GetScriptGlobalNumber("GATLINGBULLETVIEWSPACE_RADIUS_CHANGEFRAME");
    t.shotDistance = GetScriptGlobalNumber("GATLINGBULLETVIEWSPACE_SHOT_DISTANCE");
    t.bulletSoundInterval = GetScriptGlobalInt("GATLINGVIEWSPACE_PLAY_BULLET_SE_SPACE");
    return t;
}

float GatlingTuning_BulletRadius() { return GetScriptGlobalNumber("GATLING_BULLET_RADIUS"); }

int32_t GatlingTuning_SparkPercent(bool viewSpace) {
    return GetScriptGlobalInt(viewSpace ? "GATLINGBULLETVIEWSPACE_INVISIBLE_HIT_SPARK_PERCENT"
                                        : "GATLINGBULLET_INVISIBLE_HIT_SPARK_PERCENT");
}

float GatlingTuning_ShootPointOffset() { return GetScriptGlobalNumber("GATLINGBULLETVIEWSPACE_SHOOT_POINT_OFFSET"); }

int32_t GatlingTuning_ShootTime(bool viewSpace, bool visible) {
    if (viewSpace) {
        return GetScriptGlobalInt(visible ? "GATLINGBULLETVIEWSPACE_VISIBLE_SHOOTTIME"
                                          : "GATLINGBULLETVIEWSPACE_INVISIBLE_SHOOTTIME");
    }
    return GetScriptGlobalInt(visible ? "GATLINGBULLET_VISIBLE_SHOOTTIME" : "GATLINGBULLET_INVISIBLE_SHOOTTIME");
}
