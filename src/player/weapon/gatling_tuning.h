// The tuning values of the gatling guns, read from the stage script's globals when a gun is made:
// one set of keys for the gun with world-space bullets, one for the view-space gun.
#pragma once

#include <cstdint>

// Speed, its random variation and acceleration of one bullet family.
struct GatlingBulletMotion {
    float velocity;
    float velocityOffset;
    float acceleration;
};

struct GatlingTuning {
    float damage0;  // one player plays
    float damage1;  // both play
    GatlingBulletMotion invisible;
    GatlingBulletMotion visible;
    float lifeFrames;
    int32_t invisibleShootCount;
    float longRadiusMin, longRadiusMax;
    float shortRadiusMin, shortRadiusMax;
    float radiusChangeFrames;
    float shotDistance;
    int32_t bulletSoundInterval;
};

GatlingTuning GatlingTuning_ReadWorld();
GatlingTuning GatlingTuning_ReadViewSpace();

// Read at every use.
float GatlingTuning_BulletRadius();
int32_t GatlingTuning_SparkPercent(bool viewSpace);
float GatlingTuning_ShootPointOffset();
// The shot timers that gate nothing (both guns read them at every shot).
int32_t GatlingTuning_ShootTime(bool viewSpace, bool visible);
