// The soldier's blast when it explodes (a drifting effect with a point light, sized by the camera
// distance, and a ripple on the water pass) and the small effect bound to the chest of a soldier
// the laser sight killed.
#include <cstring>
#include <iterator>
#include <new>

#include "enemy/enemy.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/soldier_blast.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/object_math.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace e01_blast {

constexpr int32_t kChestPart = 1;
constexpr int32_t kBlastLayer = 11;
constexpr int32_t kSizeCameraChannel = 11;
constexpr int32_t kSpecialBlastEffect = 162;
constexpr int32_t kBlastEffects[] = {155, 157, 158, 159, 160, 161};
constexpr int32_t kLaserSightChestEffect = 97;
constexpr float kChestEffectDrop = -0.5f;
constexpr float kChestEffectScale = 0.75f;
constexpr float kChestEffectLife = 60.0f;

// Copies the sixteen floats as they are; both types must keep the same element order.
D3DXMATRIX D3DXOf(const KaMatrix& m) {
    D3DXMATRIX out;
    std::memcpy(out.m, m.m, sizeof out.m);
    return out;
}

// The matrix followed by a translation along the axes it lands in.
KaMatrix ThenTranslated(const KaMatrix& m, float x, float y, float z) {
    // Only the translation elements change. The factor m[15] is what multiplying by a translation
    // matrix would give, and is 1 for an ordinary affine matrix.
    KaMatrix out = m;
    out.m[12] += x * out.m[15];
    out.m[13] += y * out.m[15];
    out.m[14] += z * out.m[15];
    return out;
}

}  // namespace e01_blast

// Places a node at the chest, creates the effect on it, then adds the ripple at the same point.
// Nothing is spawned without an enemy or a root node.
void EnemyForm_E01::SpawnExplosion(float scale, const KaVector& offset) {
    using namespace e01_blast;
    Enemy* enemy = GetEnemy();
    SceneNode* root = SceneMgr_GetRootNode();
    if (enemy == nullptr || root == nullptr) return;
    KaMatrix chest, world;
    GetBodyPartWorldMatrix(kChestPart, &chest);
    enemy->GetWorldMatrix(&world);
    // The offset is added before the enemy's world matrix is applied, so it turns with the enemy
    // and is not along the world's axes.
    const D3DXMATRIX moved = D3DXOf(ThenTranslated(chest, offset.x, offset.y, offset.z));
    const D3DXMATRIX enemyWorld = D3DXOf(world);
    D3DXMATRIX placed;
    D3DXMatrixMultiply(&placed, &moved, &enemyWorld);

    auto* node = new SceneNode(root, ToKaMatrix(placed));
    // The world matrix has to be brought up to date before it is read, since the size and the
    // ripple both use the position taken from it.
    node->UpdateWorldMatrix();
    const KaMatrix& at = node->GetWorldMatrix();
    const KaVector position{at.m[12], at.m[13], at.m[14], 1.0f};

    // Stays zero without a placeholder, so the drift is then computed from a standing anchor.
    KaVector anchor{0.0f, 0.0f, 0.0f, 1.0f};
    if (EntityObj* placeholder = enemy->GetPlaceholder())
        placeholder->GetMotionNodeVelocity(&anchor, enemy->GetPathNodeIndex());
    const BlastDrift drift = SoldierBlastDrift(D3DXVECTOR3(anchor.x, anchor.y, anchor.z),
                                               GetTuningNumber("BLAST_SPEED_REDUCTION_FRAME"));
    // The distance factor from the camera is multiplied by the caller's scale: a factor of 0.5 and
    // a scale of 2 give a size of 1.
    const float size = CalcScaleByCameraDistance(position, kSizeCameraChannel,
                                                 GetTuningNumber("ENEMY_EXPLODE_MAX_SIZE_REFERENCE_DISTANCE"),
                                                 GetTuningNumber("ENEMY_EXPLODE_MIN_SIZE_REFERENCE_DISTANCE"),
                                                 1.0f) *
                       scale;
    int32_t effectId = 0;
    // A laser sight kill takes precedence over the special effect; otherwise one of the six common
    // blasts is picked at random.
    if (m_LaserSightKill != 0)
        effectId = m_Traits.laserSightBlastEffect;
    else if (GetUseSpecialExplosionEffect() != 0)
        effectId = kSpecialBlastEffect;
    else
        effectId = kBlastEffects[KaMathRandInt(static_cast<int32_t>(std::size(kBlastEffects)))];

    PlixEffect* effect = nullptr;
    PlixEffect_Create(&effect, 0, DataMgr_GetCameraMotion(kCommonEffectBank, effectId), node, kBlastLayer,
                      KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
    if (effect != nullptr) {
        // The effect gets half of the drift's velocity but its whole acceleration, so a drift
        // velocity of 4 starts it at 2.
        effect->m_Velocity = KaVector{drift.velocity.x * 0.5f, drift.velocity.y * 0.5f, drift.velocity.z * 0.5f, 1.0f};
        effect->m_Acceleration = KaVector{drift.acceleration.x, drift.acceleration.y, drift.acceleration.z, 1.0f};
        effect->SetScale(KaVector{size, size, size, 1.0f});
        SoldierSetBlastLight(effect);
        effect->Release();
    }
    // Releases this function's own reference, whether or not an effect was created. The ripple
    // below doesn't depend on the effect either.
    node->Release();
    SoldierAddBlastRipple(D3DXVECTOR3(position.x, position.y, position.z), RippleClamp::ZeroThenRange);
}

// Acts only on a laser sight kill, and leaves before creating the binder if the effect's data
// isn't there.
void EnemyForm_E01::AttachLaserSightEffect() {
    using namespace e01_blast;
    if (m_LaserSightKill == 0) return;
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kLaserSightChestEffect);
    if (data == nullptr) return;
    KaMatrix chest;
    GetBodyPartWorldMatrix(kChestPart, &chest);
    // The binder ties the effect to the chest's node, with the chest matrix lowered by half a unit
    // as its placement.
    auto* binder = new EntityNodeBinder(GetEntity(0), GetBodyPartNode(kChestPart),
                                        ThenTranslated(chest, 0.0f, kChestEffectDrop, 0.0f));
    // A failed allocation gives null here instead of an exception, so the binder is still released
    // below.
    if (auto* effect = new (std::nothrow) PlixEffect(0, data)) {
        effect->Start();
        effect->SetScale(KaVector{kChestEffectScale, kChestEffectScale, kChestEffectScale, 1.0f});
        effect->SetLifeTime(kChestEffectLife);
        binder->Attach(effect);
        // Given back only after the binder has attached the effect, so this function keeps no
        // reference of its own.
        effect->Release();
    }
    binder->Release();
}
