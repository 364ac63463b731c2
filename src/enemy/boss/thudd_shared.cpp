/*
 * Holds the HP gauge and the combat effects common to both boss forms. The gauge is one global
 * object: create fills g_ThuddHpGauge, feeds write to it, and destroy empties it, so feeds before
 * creation or after destruction do nothing. A defeated mark goes from its world position to a
 * camera distance, then to a shake, an explosion, the script callback and a voice. The feign shot
 * reads script parameters, works out a muzzle point in the world and puts a bullet on a new scene
 * node.
 */
#include "enemy/boss/thudd_shared.h"

#include <cmath>
#include <limits>

#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/weapon/bullet.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "ui/hud/ui_hp_gauge.h"
#include "vfx/effect/effect_unit_pool.h"

UIHPGauge* g_ThuddHpGauge = nullptr;

namespace {

constexpr float kThuddShakeNearDistance = 10.0f;
constexpr int32_t kThuddShakeParameter = 512;
constexpr int32_t kThuddShakeKind = 6;
constexpr int32_t kThuddFirstVoice = 0x40001;
constexpr int32_t kThuddVoiceCount = 10;
constexpr float kThuddVoiceVolume = 1.3f;

}  // namespace

void ThuddHpGauge_Create(const Enemy* enemy) {
    // An existing gauge is kept as it is, even if the call names a different enemy.
    if (g_ThuddHpGauge != nullptr || enemy == nullptr) return;
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    // Maximum HP is passed twice, so the bar starts full even for a damaged enemy; the next feed
    // brings in the current HP.
    UIHPGauge* gauge = NewUIHPGauge(enemy->GetMaxHitPoints(), enemy->GetMaxHitPoints());
    if (gauge == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(root, identity);
    node->Attach(gauge);
    // Gives up the local reference to the node only. The gauge is not released here, because
    // g_ThuddHpGauge holds on to it until ThuddHpGauge_Destroy.
    node->Release();
    g_ThuddHpGauge = gauge;
}

void ThuddHpGauge_Destroy() {
    if (g_ThuddHpGauge == nullptr) return;
    UIHPGauge* gauge = g_ThuddHpGauge;
    // Cleared before the gauge is taken down, so a feed or second destroy reached during the
    // removal finds no gauge.
    g_ThuddHpGauge = nullptr;
    gauge->RemoveFromScene();
    gauge->Release();
}

void ThuddHpGauge_Feed(const Enemy* enemy) {
    if (g_ThuddHpGauge == nullptr || enemy == nullptr) return;
    const SceneNode* node = enemy->GetNode();
    // With two forms feeding one bar, this test keeps a form whose node is disabled from
    // overwriting the HP of the one in play.
    if (node == nullptr || !node->IsEnabled()) return;
    g_ThuddHpGauge->SetHp(NamedGaugeValue(enemy->GetHitPoints(), enemy->GetMaxHitPoints()));
}

KaVector ThuddAttackMarkShake(float distance) {
    KaVector shake{static_cast<float>(GetTuningInt("THUDD_ATTACKMARK_CAM_SHAKE_FREQUENCY")),
                   GetTuningNumber("THUDD_ATTACKMARK_CAM_SHAKE_AMPLITUDE"),
                   GetTuningNumber("THUDD_ATTACKMARK_CAM_SHAKE_ATTENUATION"), 1.0f};
    // The comparison is strict. With a frequency of 8, an amplitude of 2 and an attenuation of 4,
    // a distance of 9.9 gives (4, 1, 2), while exactly 10 gives (8, 2, 4).
    if (distance < kThuddShakeNearDistance) {
        shake.x *= 0.5f;
        shake.y *= 0.5f;
        shake.z *= 0.5f;
    }
    return shake;
}

void ThuddOnAttackMarkDefeated(EnemyForm_Humanoid* form, int32_t part, const char* scriptName) {
    if (form == nullptr) return;
    const KaVector at = NamedPartWorldPosition(form, part);
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    // Stays infinite when the camera position cannot be had, which selects the full, unhalved
    // shake.
    float distance = std::numeric_limits<float>::infinity();
    if (CamCtrlMgr_GetCameraPos(&eye) != 0) {
        const float dx = at.x - eye.x, dy = at.y - eye.y, dz = at.z - eye.z;
        distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    const KaVector shake = ThuddAttackMarkShake(distance);
    CamCtrlMgr_SetShake(&shake, GetTuningNumber("THUDD_ATTACKMARK_CAM_SHAKE_FRAME"), kThuddShakeParameter,
                        kThuddShakeKind, 0.0f);
    form->SpawnBodyPartExplosion(part);
    RunAttackMarkDefeatedCallback(scriptName, part);
    // Relies on the ten voices having consecutive ids, 0x40001 to 0x4000A.
    SoundMgr_PlaySE(kThuddFirstVoice + KaMathRandInt(kThuddVoiceCount), kThuddVoiceVolume);
}

void BossFireFeignBullet(const KaVector& muzzle, const KaVector& target, float speed) {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kThuddFeignBulletEffect);
    if (data == nullptr) return;
    // The w of 0 marks a direction, where the two points carry 1. The length is left as the
    // muzzle-to-target distance.
    const KaVector direction{target.x - muzzle.x, target.y - muzzle.y, target.z - muzzle.z, 0.0f};
    KaMatrix oriented;
    MakeOrientedMatrix(&oriented, muzzle, direction);
    auto* node = new SceneNode(root, oriented);
    if (Bullet* bullet = NewBullet(data, muzzle, target)) {
        node->Attach(bullet);
        bullet->SetSpeed(speed);
        bullet->Release();
    }
    // Outside the bullet test, so the local reference to the node is given up even when no bullet
    // could be made.
    node->Release();
}

bool ThuddFeignAttackFromPart(EnemyForm_Humanoid* form, int32_t part) {
    // The count is checked before any parameter is read; the parameter numbers start at 1, so the
    // fourth is the speed.
    if (form == nullptr || GetScriptExParamNum() < 4) return false;
    const KaVector target{GetExParamNumber(1), GetExParamNumber(2), GetExParamNumber(3), 1.0f};
    const float speed = GetExParamNumber(4);
    KaMatrix muzzle, pose, inModel, placed;
    KaMatrixIdentity(&muzzle);
    const KaVector lift{0.0f, 0.5f, 0.0f, 1.0f};
    KaMatrixTranslateSelf(&muzzle, &lift);
    form->GetNodeMatrix(&pose, form->GetBodyPartNode(part), 1);
    // The lift comes first, then the part's pose, then the form's world matrix, so the half unit
    // follows the part's own axes. With an unrotated pose at (2, 3, 0) and the form at (10, 0, 0),
    // the muzzle is (12, 3.5, 0).
    KaMatrixMultiplyAffine(&inModel, &muzzle, &pose);
    const KaMatrix world = BossFormNodeWorld(form);
    KaMatrixMultiplyAffine(&placed, &inModel, &world);
    BossFireFeignBullet(KaVector{placed.m[12], placed.m[13], placed.m[14], 1.0f}, target, speed);
    // True means that the parameters were there, not that a bullet exists: BossFireFeignBullet may
    // still find no scene root or effect.
    return true;
}

int32_t ThuddBodyPartNode(const EnemyForm_Humanoid_BodyPart& table, int32_t part) {
    return table.GetPartNode(part);
}

void ThuddBodyPartOffsetMatrix(const EnemyForm_Humanoid_BodyPart& table, KaMatrix* out, int32_t part) {
    // Written before the raw-id test, so the caller gets a valid matrix on both paths.
    KaMatrixIdentity(out);
    if (IsRawNodePart(part)) return;
    float offset[4];
    int32_t angles[3];
    table.GetPartOffset(part, offset);
    table.GetPartAngles(part, angles);
    const KaVector move{offset[0], offset[1], offset[2], 1.0f};
    KaMatrixTranslateSelf(out, &move);
    KaMatrixRotateZXYAngSelf(out, angles[0], angles[1], angles[2]);
}

KaMatrix BossFormNodeWorld(const EnemyForm_Humanoid* form) {
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (form != nullptr)
        if (const SceneNode* node = form->GetFormNode()) world = node->GetWorldMatrix();
    return world;
}
