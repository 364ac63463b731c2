// The E06's equipment and its real shot: a pass-all compound holding a light gun on each arm, the
// glowing eye, and the shot that hurts a player straight from the muzzle node.
#include <new>

#include "enemy/enemy_alloc.h"
#include "enemy/eye_effect.h"
#include "enemy/soldier/e06_form.h"
#include "enemy/weapon/weapon_compound.h"
#include "enemy/weapon/weapon_enemy_light_gun.h"
#include "game/data_mgr.h"
#include "game/diff_mgr.h"
#include "game/script_globals.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/screen/ka_screen.h"
#include "vfx/effect/effect_unit_pool.h"

namespace e06_weapons {

constexpr int32_t kEyeEffect = 308;
// 0x3FFF units: a hair under a quarter turn.
constexpr int32_t kGunTurn = 0x3FFF;
constexpr float kGunReach = -0.2f;

struct GunRow {
    int32_t bodyPart;
    float burstPause;
};

// The unequal pauses of 60 and 45 keep the two guns from repeating their bursts in step.
constexpr GunRow kGuns[2] = {{0x1001D, 60.0f}, {0x10024, 45.0f}};

constexpr int32_t kCameraSlot = 9;
constexpr int32_t kShotDamageKind = 8;
constexpr float kShotMarkScale = 0.33f;
constexpr float kShotMarkTurnRange = 10.0f;

}  // namespace e06_weapons

// The weapons are made first and do not depend on the eye: when its effect data or the eye itself
// cannot be had, the form simply goes without one and m_EyeMountId is not set here.
void EnemyForm_E06::CreateParts() {
    CreateWeapons();
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, e06_weapons::kEyeEffect);
    if (data == nullptr) return;
    EyeEffect* eye = NewEyeEffect(0, data);
    if (eye == nullptr) return;
    eye->Start();
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    m_EyeMountId = Mount(eye, kE06PartEye, identity);
    // Drops the reference held here once the eye is mounted; afterwards the form refers to it by
    // m_EyeMountId, which BuildRagdoll uses to take it off.
    eye->Release();
}

void EnemyForm_E06::CreateWeapons() {
    using namespace e06_weapons;
    auto* compound = new WeaponCompound(GetFormNode(), false);
    SetWeapon(compound);
    KaMatrix offset, turned;
    KaMatrixIdentity(&turned);
    // The two matrices take turns as source and result, so the finished mounting, turn and reach
    // together, ends up in turned.
    KaMatrixRotateXAng(&offset, &turned, kGunTurn);
    const KaVector reach{0.0f, 0.0f, kGunReach, 1.0f};
    KaMatrixTranslate(&turned, &offset, &reach);
    for (int32_t i = 0; i < 2; ++i) {
        auto* gun = new WeaponEnemyLightGun(this, kGuns[i].bodyPart, turned);
        gun->m_BurstInterval = kGuns[i].burstPause;
        compound->AddWeapon(gun);
        m_Guns[i] = gun;
    }
}

// Hurts a player directly, without going through the guns. The muzzle node is carried from model
// space to the world and then to the screen, where its place chooses the player and positions the
// hit mark.
void EnemyForm_E06::Attack(int32_t /*kind*/) {
    using namespace e06_weapons;
    KaMatrix muzzle;
    GetNodeMatrix(&muzzle, kE06MuzzleNode, 1);
    D3DXVECTOR3 at(muzzle.m[12], muzzle.m[13], muzzle.m[14]);
    const D3DXMATRIX world = FormWorld();
    D3DXVec3TransformCoord(&at, &at, &world);
    const KaVector point{at.x, at.y, at.z, 1.0f};
    KaVector screen{0.0f, 0.0f, 0.0f, 1.0f};
    KaScreen* view = CameraTable_GetScreen(kCameraSlot);
    if (KaCamera* camera = CameraTable_GetCamera(kCameraSlot)) camera->WorldToScreen(&point, &screen, view);
    const float turn = KaMathRandFloat(kShotMarkTurnRange) - kShotMarkTurnRange / 2.0f;
    if (view == nullptr) return;
    Enemy* enemy = GetEnemy();
    const int32_t power = static_cast<int32_t>(
        DiffMgr_GetEnemyParam("Pow", enemy != nullptr ? enemy->GetSpecialId() : -1, ENEMY_FORM_TYPE_E06));
    // The screen half decides who is hit: on a width of 1280, x = 639 is player 0 and x = 640 is
    // player 1. Without a camera x stays 0, which means player 0.
    const int32_t player = screen.x >= view->GetWidth() / 2.0f ? 1 : 0;
    const float position[4] = {screen.x, screen.y, screen.z, screen.w};
    PlayerMgr_DamagePlayer(player, ENEMY_FORM_TYPE_E06, kShotDamageKind, power, 0, position,
                           static_cast<int32_t>(turn), kShotMarkScale);
    IgnoreDamage(GetTuningNumber("ENEMY_E06_DAMAGE_IGNORE_AFTER_ATTACK"));
}
