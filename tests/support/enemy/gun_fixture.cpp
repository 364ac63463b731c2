/*
 * Puts one test-form enemy into the weapon rig with fixed light-gun tuning, and offers helpers for
 * muzzle matrices and for finding bullets in the scene. The tuning script and the form
 * registration come before the enemy is created. Teardown releases the enemy, shuts down the
 * effects and then unregisters the form.
 */
#include "support/enemy/gun_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "enemy/enemy.h"
#include "enemy/weapon/bullet_ensure_hit.h"
#include "enemy/weapon/bullet_light_gun.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"

namespace testsupport {

GunFixture::GunFixture(const KaVector& enemyAt) {
    rig.Script(
        "WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER = 3 WEAPON_LIGHT_GUN_EMIT_BULLET_CD_TIME = 4 "
        "WEAPON_LIGHT_GUN_BULLET_TIME = 0.5 WEAPON_LIGHT_GUN_BULLET_VELOCITY = 100 "
        "WEAPON_LIGHT_GUN_BULLET_LENGTH = 6 WEAPON_LIGHT_GUN_BULLET_THICKNESS = 0.5 "
        "WEAPON_LIGHT_GUN_BULLET_EFFECT_SPEED = 2 ENEMY_DAMAGE_DEFAULT = 7");
    RegisterTestForm(kGunFormType);
    enemy = Enemy::Create(1, kGunFormType, SceneMgr_GetRootNode(), enemyAt, SceneNodeRotation{}, -1);
    EXPECT_NE(enemy, nullptr);
    form = LastTestForm();
    if (enemy != nullptr) enemy->SetPosition(enemyAt);
    rig.Frame();
}

GunFixture::~GunFixture() {
    if (enemy != nullptr) enemy->Grabable::Release();
    rig.Effects().ShutDownScene();
    UnregisterTestForm(kGunFormType);
}

KaMatrix IdentityMatrix() {
    KaMatrix m;
    KaMatrixIdentity(&m);
    return m;
}

// Rows 1 and 2 become (0, sin a, cos a) and (0, -cos a, sin a), which stay perpendicular unit
// vectors. At 0 degrees +Y points along +z, at 30 it is about (0, 0.5, 0.87), and at 90 the matrix
// is the identity up to rounding.
KaMatrix MuzzleTowardsPlusZ(float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    KaMatrix m;
    KaMatrixIdentity(&m);
    m.m[4] = 0.0f, m.m[5] = std::sin(a), m.m[6] = std::cos(a);
    m.m[8] = 0.0f, m.m[9] = -std::cos(a), m.m[10] = std::sin(a);
    return m;
}

namespace {
template <typename T>
std::vector<T*> Under(::SceneNode* parent) {
    std::vector<T*> found;
    for (PlixEffect* effect : EffectsUnder(parent))
        if (auto* typed = dynamic_cast<T*>(effect)) found.push_back(typed);
    return found;
}
}  // namespace

// Sure-hit bullets are looked for under the camera node, tracers under the root node.
std::vector<BulletEnsureHit*> SureHitBullets() { return Under<BulletEnsureHit>(SceneMgr_GetCameraNode()); }
std::vector<LightGunTracer*> Tracers() { return Under<LightGunTracer>(SceneMgr_GetRootNode()); }

}  // namespace testsupport
