// An enemy of the test form type 38 at a chosen place in the weapon rig's scene, carrying a weapon
// on body part 0, with the light-gun tuning keys set to small known values.
#pragma once

#include <cstdint>
#include <vector>

#include "scenegfx/math/ka_math_types.h"
#include "support/enemy/test_form.h"
#include "support/enemy/weapon_rig.h"

class BulletEnsureHit;
class Enemy;
class LightGunTracer;

namespace testsupport {

inline constexpr int32_t kGunFormType = 38;
inline constexpr float kGunTestDefaultDamage = 7.0f;

class GunFixture {
public:
    explicit GunFixture(const KaVector& enemyAt = KaVector{0.0f, 0.0f, -50.0f, 1.0f});
    ~GunFixture();
    GunFixture(const GunFixture&) = delete;
    GunFixture& operator=(const GunFixture&) = delete;

    WeaponRig rig;
    Enemy* enemy = nullptr;
    TestForm* form = nullptr;
};

KaMatrix IdentityMatrix();
// A matrix whose +Y axis is turned `degrees` from +z towards +y (x stays).
KaMatrix MuzzleTowardsPlusZ(float degrees);

std::vector<BulletEnsureHit*> SureHitBullets();
std::vector<LightGunTracer*> Tracers();

}  // namespace testsupport
