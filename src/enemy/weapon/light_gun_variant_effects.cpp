/*
 * Builds the scene pieces of a shot: a node or binder is created, an effect or tracer is hung on
 * it, and the local references are dropped so that the scene graph alone keeps the carrier.
 * Functions that return an effect hand the caller one reference, which the two drop helpers give
 * back; those that return nothing leave the caller nothing to release. The gun-frame helpers turn
 * points and directions from the gun's own space into world space.
 */
#include "enemy/weapon/light_gun_variant_effects.h"

#include "app/frame_timer.h"
#include "enemy/enemy_form.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/math/ka_vector.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace {
constexpr int32_t kLightGunLoopingFireCues[4] = {0x10004, 0x10005, 0x10006, 0x10007};
}  // namespace

EntityNodeBinder* NewBodyPartBinder(EnemyForm* form, int32_t bodyPart, const KaMatrix& local) {
    EntityObj* entity = form != nullptr ? form->GetEntity(bodyPart) : nullptr;
    // Both checks come before the allocation, so a failure leaves nothing to release.
    if (entity == nullptr || entity->GetNode() == nullptr) return nullptr;
    return new EntityNodeBinder(entity, form->GetBodyPartNode(bodyPart), local);
}

KaMatrix BodyPartOffsetMoved(EnemyForm* form, int32_t bodyPart, const KaVector& move) {
    KaMatrix offset;
    KaMatrixIdentity(&offset);
    if (form != nullptr) form->GetBodyPartOffsetMatrix(&offset, bodyPart);
    KaMatrix moved;
    KaMatrixTranslate(&moved, &offset, &move);
    return moved;
}

PlixEffect* StartCommonEffect(SceneNode* parent, int32_t effect, const KaVector& scale) {
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, effect);
    if (parent == nullptr || data == nullptr) return nullptr;
    PlixEffect* created = nullptr;
    PlixEffect_Create(&created, 0, data, parent, kPlixDefaultLayer, scale, 0.0f);
    return created;
}

PlixEffect* StartCommonEffectAtBodyPart(EnemyForm* form, int32_t bodyPart, const KaMatrix& local, int32_t effect,
                                        const KaVector& scale) {
    EntityNodeBinder* binder = NewBodyPartBinder(form, bodyPart, local);
    if (binder == nullptr) return nullptr;
    PlixEffect* created = StartCommonEffect(binder, effect, scale);
    // The creating reference goes whether or not an effect started; a running effect relies on the
    // scene graph to keep its binder.
    binder->Release();
    return created;
}

void StopAndDropEffect(PlixEffect*& effect) {
    if (effect == nullptr) return;
    effect->Stop();
    // Release comes after the last use because it may destroy the effect. The caller's own pointer
    // is then cleared, so a second call does nothing.
    effect->Release();
    effect = nullptr;
}

void StopRemoveAndDropEffect(PlixEffect*& effect) {
    if (effect == nullptr) return;
    effect->Stop();
    effect->RemoveFromScene();
    effect->Release();
    effect = nullptr;
}

bool EffectHasFinished(PlixEffect* effect) { return effect == nullptr || effect->IsFinished(); }

float MuzzleFlashSizeAt(const KaVector& position) {
    return CalcScaleByCameraDistance(position, kPlixDefaultLayer,
                                     GetTuningNumber("VOIDSHRIEK_MUZZLE_FLASH_MIN_SIZE_REFERENCE_DISTANCE"),
                                     GetTuningNumber("VOIDSHRIEK_MUZZLE_FLASH_MAX_SIZE_REFERENCE_DISTANCE"),
                                     GetTuningNumber("VOIDSHRIEK_MUZZLE_FLASH_SCALE_DEFAULT"));
}

void PlayLoopingFireSound(int32_t port, float volume) {
    // The argument has to match the length of the cue table, since the draw is used directly as an
    // index from 0 to 3.
    SoundMgr_PlaySEOnPort(port, kLightGunLoopingFireCues[KaMathRandInt(4)], volume);
}

void StartRealTimeFlash(SceneNode* gunNode, int32_t effect, const KaVector& at, float scale) {
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, effect);
    if (gunNode == nullptr || data == nullptr) return;
    auto* node = new SceneNode(gunNode, at, SceneNodeRotation{});
    auto* flash = new PlixEffect(0, data);
    flash->SetScale(KaVector{scale, scale, scale, 1.0f});
    flash->Start();
    flash->m_TimeScaler = SpeederNOGS::GetInstance();
    // No pointer to the flash leaves this function, so it has to remove itself when it ends.
    flash->m_AutoRemove = 1;
    node->Attach(flash);
    // Both creating references are dropped only after Attach; released earlier, the flash could be
    // destroyed before the node holds it.
    flash->Release();
    node->Release();
}

void LaunchTracer(SceneObj* bullet) {
    if (SceneNode* root = SceneMgr_GetRootNode()) {
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        auto* node = new SceneNode(root, identity);
        node->Attach(bullet);
        node->Release();
    }
    // This runs without a root node too, so the caller's creating reference is used up in either
    // case and the bullet must not be touched through it afterwards.
    bullet->Release();
}

KaVector RealShotStart(const KaMatrix& cameraFrame) {
    const KaVector muzzle{0.0f, 0.2f, 0.0f, 1.0f};
    KaVector start;
    KaVecTransformCoord(&start, &cameraFrame, &muzzle);
    return start;
}

namespace {
KaMatrix VariantGunWorld(SceneNode* gunNode) {
    KaMatrix world;
    // Without a node the identity stays, and GunPoint and GunDirection return the coordinates they
    // were given.
    KaMatrixIdentity(&world);
    if (gunNode != nullptr) world = gunNode->GetWorldMatrix();
    return world;
}
}  // namespace

KaVector GunPoint(SceneNode* gunNode, const KaVector& point) {
    const KaMatrix world = VariantGunWorld(gunNode);
    const KaVector p{point.x, point.y, point.z, 1.0f};
    KaVector out;
    KaVecTransformCoord(&out, &world, &p);
    return out;
}

KaVector GunDirection(SceneNode* gunNode, const KaVector& direction) {
    const KaMatrix world = VariantGunWorld(gunNode);
    // A w of 0 keeps the gun's position out of the result. The length is not normalised: a gun
    // scaled by 2 turns (0, 1, 0) into a vector of length 2.
    const KaVector d{direction.x, direction.y, direction.z, 0.0f};
    KaVector out;
    KaVecTransformNormal(&out, &world, &d);
    return out;
}

PlixEffect* StartSizedFlashAtBodyPart(EnemyForm* form, int32_t bodyPart, const KaMatrix& local, int32_t effect) {
    EntityNodeBinder* binder = NewBodyPartBinder(form, bodyPart, local);
    if (binder == nullptr) return nullptr;
    // The binder has to exist first, because its origin in world space is the place measured. The
    // size is taken once, so later movement of the part or camera does not change the scale set
    // here.
    const float size = MuzzleFlashSizeAt(GunPoint(binder, KaVector{0.0f, 0.0f, 0.0f, 1.0f}));
    PlixEffect* created = StartCommonEffect(binder, effect, KaVector{size, size, size, 1.0f});
    binder->Release();
    return created;
}

KaVector RandomNearAimPoint() {
    // Subtracting half the range centres the draw: 0.3 becomes an x of 0.1. x is drawn before y,
    // which fixes the order in which random numbers are consumed.
    const float x = KaMathRandFloat(0.4f) - 0.2f;
    const float y = KaMathRandFloat(0.2f) - 0.1f;
    return KaVector{x, y, 0.0f, 1.0f};
}

void SpawnTimedEffectAt(const KaVector& point, int32_t effect, float life) {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    auto* node = new SceneNode(root, point, SceneNodeRotation{});
    if (PlixEffect* created = StartCommonEffect(node, effect, KaVector{1.0f, 1.0f, 1.0f, 1.0f})) {
        created->m_TimeScaler = SpeederNOGS::GetInstance();
        created->m_TimeScale = 1.0f;
        created->SetLifeTime(life);
        created->Release();
    }
    // The node's creating reference is dropped even if no effect could be started.
    node->Release();
}
