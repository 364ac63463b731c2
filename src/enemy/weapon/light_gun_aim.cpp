/*
 * Computes where a real shot aims in camera space and which player that point threatens.
 * PickRandomTargetPoint reads the camera, lets PickAimSide choose a half from the caller's
 * counters, then draws x and y. The counters are function statics, so a streak carries over from
 * one shot to the next.
 */
#include "enemy/weapon/light_gun_aim.h"

#include <cmath>
#include <cstring>

#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_random.h"

namespace {

constexpr int32_t kAimCameraSlot = 9;
constexpr float kAimDepth = 3.0f;
constexpr float kAngleUnitsToRadians = 6.2831855f / 65536.0f;

}  // namespace

SideCounters& LightGunSideCounters() {
    static SideCounters counters;
    return counters;
}

SideCounters& CannonSideCounters() {
    static SideCounters counters;
    return counters;
}

// The draw is made even when a streak overrides it. Three draws of +1 from fresh counters give +1,
// +1 and a forced -1, leaving plusInARow 0 and minusInARow 1.
int32_t PickAimSide(SideCounters& c) {
    int32_t side = KaMathRandFloat(2.0f) >= 1.0f ? 1 : -1;
    if (c.plusInARow >= 2) {
        if (c.minusInARow < 2) {
            side = -1;
            c.minusInARow += 1;
            c.plusInARow = 0;
        }
    } else if (c.minusInARow >= 2) {
        side = 1;
        c.plusInARow += 1;
        c.minusInARow = 0;
    } else if (side == 1) {
        c.plusInARow += 1;
        c.minusInARow = 0;
    } else {
        c.minusInARow += 1;
        c.plusInARow = 0;
    }
    return side;
}

KaVector PickRandomTargetPoint(SideCounters& counters) {
    float fovy = 0.0f, aspect = 0.0f;
    if (KaCamera* camera = CameraTable_GetCamera(kAimCameraSlot)) {
        fovy = static_cast<float>(camera->GetFovy()) * kAngleUnitsToRadians;
        aspect = camera->GetAspect();
    }
    // h is negative, so side +1 gives x <= 0. At 60 degrees h is about -1.73 and y stays within
    // 0.87 of the centre; with no camera h is zero and the point lies straight ahead.
    const float h = -kAimDepth * std::tan(fovy / 2.0f);
    const int32_t side = PickAimSide(counters);
    const float x = static_cast<float>(side) * KaMathRandFloat(aspect * h / 2.0f);
    const float y = KaMathRandFloat(h) - h / 2.0f;
    return KaVector{x, y, -kAimDepth, 1.0f};
}

KaVector WeaponEnemyLightGun_PickRandomTargetPoint() { return PickRandomTargetPoint(LightGunSideCounters()); }

bool IsTargetPointSet(const KaVector& point) {
    const float unset[3] = {kUnsetTargetCoordinate, kUnsetTargetCoordinate, 0.0f};
    const float given[3] = {point.x, point.y, point.z};
    // This compares bits, not values: a z of -0.0 already counts as set.
    return std::memcmp(unset, given, sizeof(unset)) != 0;
}

int32_t VictimForAimPoint(int32_t targetPlayer, const KaVector& aim) {
    if (targetPlayer != -1) return targetPlayer;
    return aim.x >= 0.0f ? 1 : 0;
}
