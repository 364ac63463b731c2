// The flyer's chain saws: binding onto the lower arms with two hit volumes each, the spin, the
// hit sound, and the water spray on the most recently bound saw.
#include <cmath>
#include <numbers>

#include "app/frame_timer.h"
#include "app/hit_signal.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/troop/troop_hit_sound.h"
#include "enemy/troop/void_shriek_form.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

namespace {

constexpr float kSawTwoPi = 2.0f * std::numbers::pi_v<float>;
// SpinSaws writes its rotation to this node, while the hit volumes and the water emitters are
// bound through kSawVolumeNode.
constexpr int32_t kSawBladeNode = 2;
constexpr int32_t kSawVolumeNode = 1;
constexpr int32_t kSawWaterEffect = 55;
constexpr int32_t kSawMountParts[kFlyerSawCount] = {BODY_PART_TRIPLETS_LEFT_SAW_ROOT,
                                                    BODY_PART_TRIPLETS_RIGHT_SAW_ROOT};

struct SawVolume {
    float radius;
    float halfHeight;
    KaVector at;
};
// Each bound saw gets both cylinders: a wide, thin one and a narrow, thicker one at the same
// height, the wide one shifted 0.4 along x.
constexpr SawVolume kSawVolumes[2] = {
    {1.4f, 0.1f, KaVector{0.4f, 5.65f, 0.0f, 1.0f}},
    {0.38f, 0.3f, KaVector{0.0f, 5.65f, 0.0f, 1.0f}},
};

constexpr KaVector kWaterPositions[kFlyerWaterEffectCount] = {
    {0.0f, 5.5f, 1.0f, 1.0f},  {0.0f, 5.5f, -1.0f, 1.0f}, {0.0f, 6.0f, 0.0f, 1.0f},
    {0.0f, 5.0f, 0.0f, 1.0f},  {0.0f, 5.75f, 0.8f, 1.0f}, {0.0f, 5.25f, -0.8f, 1.0f},
};

// Fills the cue list at compile time with consecutive ids, so it follows kRandomHitSeCount: slot 0
// is 0x80059, slot 1 is 0x8005a.
struct SawHitCues {
    int32_t ids[kRandomHitSeCount];
    constexpr SawHitCues() : ids() {
        for (int32_t k = 0; k < kRandomHitSeCount; ++k) ids[k] = 0x80059 + k;
    }
};
constexpr SawHitCues kSawHitCues;

// Into [0, 2 pi): the angle keeps its precision however long the saw runs.
float WrapSawAngle(float angle) {
    float wrapped = std::fmod(angle, kSawTwoPi);
    if (wrapped < 0.0f) wrapped += kSawTwoPi;
    return wrapped;
}

}  // namespace

// Full volume up to 15, then a linear fall: 35 gives 2.4 * (1 - 20/40) = 1.2 and 40 gives 0.9.
// Beyond 40 the result is 0.7.
float FlyerSawHitVolume(float distance) {
    if (distance <= 15.0f) return 2.4f;
    if (distance <= 40.0f) return std::fmax(2.4f * (1.0f - (distance - 15.0f) / 40.0f), 0.7f);
    return 0.7f;
}

// Both saws share the single m_SawEntity, which moves to the saw bound last. After binding 0 and
// then 1, water goes onto saw 1, while saw 0 still spins through its own mount id. If no entity
// can be created, the fields stay as they were.
void EnemyForm_VOIDSHRIEK_TYPE::BindChainSaw(int32_t index) {
    if (!IsSawIndex(index)) return;
    EntityObj* saw = CreateEntityObj(DataMgr_CreateObject3D(kFlyerSawBank, kFlyerSawModel), 1);
    if (saw == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    const int32_t mountPart = kSawMountParts[index];
    m_SawMountId[index] = Mount(saw, mountPart, identity);
    for (const SawVolume& volume : kSawVolumes)
        AddSawHitVolume(saw, mountPart, volume.radius, volume.halfHeight, volume.at);
    // The creator's reference becomes the field's.
    if (m_SawEntity != nullptr) m_SawEntity->Release();
    m_SawEntity = saw;
}

// Builds the chain shape, body, collision, binder. Each local reference is released once the next
// object has been given the piece, so this function keeps none of them.
void EnemyForm_VOIDSHRIEK_TYPE::AddSawHitVolume(EntityObj* saw, int32_t mountPart, float radius, float halfHeight,
                                               const KaVector& at) {
    if (saw->GetNode() == nullptr) return;
    CylinderShape* shape = NewCylinderShape(0, radius, halfHeight);
    auto* body = new EnemyRigidBody(shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    shape->Release();
    // The group stays as constructed; only the bits of kNamedPartMaskRemoved are cleared from the
    // mask.
    body->SetCollisionCategories(body->GetGroup(), body->GetMask() & ~kNamedPartMaskRemoved);
    auto* collision = new EnemyCollision(GetEnemy(), mountPart, body, 1);
    body->Release();
    // Only the saw sound: the form's shot handler is not connected.
    HitSignal::Connect(collision->GetHitListeners(), HitListener(this, &EnemyForm_VOIDSHRIEK_TYPE::PlaySawHitSe));
    auto* binder = new EntityNodeBinder(saw, kSawVolumeNode, at, SceneNodeRotation{});
    binder->Attach(collision);
    collision->Release();
    binder->Release();
}

// The mount id of -1 is what makes the spin and the speed accessors treat the saw as unbound.
// Angle and speed are not reset, so a saw bound again on this index resumes with them.
void EnemyForm_VOIDSHRIEK_TYPE::UnbindChainSaw(int32_t index) {
    if (!IsSawIndex(index) || m_SawMountId[index] < 0) return;
    Unmount(m_SawMountId[index]);
    m_SawMountId[index] = -1;
    // The newest saw's entity goes whichever saw it belongs to.
    if (m_SawEntity != nullptr) {
        m_SawEntity->Release();
        m_SawEntity = nullptr;
    }
}

float EnemyForm_VOIDSHRIEK_TYPE::GetChainSawSpeed(int32_t index) const {
    if (!IsSawIndex(index) || m_SawMountId[index] < 0) return 1.0f;
    return m_SawSpeed[index];
}

// A speed set while the saw is unbound is dropped, so scripts have to bind first.
void EnemyForm_VOIDSHRIEK_TYPE::SetChainSawSpeed(int32_t index, float speed) {
    if (!IsSawIndex(index) || m_SawMountId[index] < 0) return;
    // The angle is accumulated from this speed, so one NaN or infinity would turn it into NaN, and
    // it would stay NaN on later frames.
    if (!std::isfinite(speed)) {
        VoPrintf("[VoidShriek]Saw %d: speed is not a finite number; kept %g\n", index, m_SawSpeed[index]);
        return;
    }
    m_SawSpeed[index] = speed;
}

void EnemyForm_VOIDSHRIEK_TYPE::SpinSaws() {
    const float delta = FrameTimer_GetDeltaGS();
    for (int32_t i = 0; i < kFlyerSawCount; ++i) {
        if (m_SawMountId[i] < 0) continue;
        // With delta 1 and speed 1 the angle goes from 0 to 4.2237, then 8.4474 wraps to 2.1642.
        // It advances even when the mounted object is not an EntityObj.
        m_SawAngle[i] = WrapSawAngle(m_SawAngle[i] + delta * (m_SawSpeed[i] * kFlyerSawSpinRate));
        auto* saw = dynamic_cast<EntityObj*>(GetMountedObject(m_SawMountId[i]));
        if (saw == nullptr) continue;
        // The rotation is rebuilt from the stored angle each time, so rounding errors do not pile
        // up in a matrix.
        KaMatrix spin;
        D3DXMatrixRotationX(reinterpret_cast<D3DXMATRIX*>(&spin), m_SawAngle[i]);
        saw->SetNodeMatrix(kSawBladeNode, &spin, 0);
    }
}

void EnemyForm_VOIDSHRIEK_TYPE::PlaySawHitSe(E_RAYCAST_TYPE /*type*/, const Contact& contact, void* /*data*/) {
    // Loudness depends on how far the contact point is from the camera, not on the saw's own
    // position.
    const float distance = DistanceFromCamera(contact.point.x, contact.point.y, contact.point.z);
    PlayRandomHitSe(kSawHitCues.ids, FlyerSawHitVolume(distance));
}

// Needs a bound saw, and leaves existing effects alone if the effect data cannot be found.
void EnemyForm_VOIDSHRIEK_TYPE::BindChainSawWaterEffects() {
    if (m_SawEntity == nullptr || m_SawEntity->GetNode() == nullptr) return;
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kSawWaterEffect);
    if (data == nullptr) return;
    for (int32_t k = 0; k < kFlyerWaterEffectCount; ++k) {
        // Clears the slot first, so calling this twice does not leave two sprays in one place.
        RemoveWaterEffect(k);
        auto* binder = new EntityNodeBinder(m_SawEntity, kSawVolumeNode, kWaterPositions[k], SceneNodeRotation{});
        auto* effect = new PlixEffect(0, data);
        effect->Start();
        binder->Attach(effect);
        binder->Release();
        // The slot takes over the creator's reference, which RemoveWaterEffect gives back; the
        // binder's was released above.
        m_WaterEffects[k] = effect;
    }
}

// Take the spray off before unbinding a saw: UnbindChainSaw clears m_SawEntity, and without it
// this call does nothing.
void EnemyForm_VOIDSHRIEK_TYPE::UnbindChainSawWaterEffect(int32_t index) {
    if (m_SawEntity == nullptr) return;
    if (index == -1) {
        for (int32_t k = 0; k < kFlyerWaterEffectCount; ++k) RemoveWaterEffect(k);
    } else if (index >= 0 && index < kFlyerWaterEffectCount) {
        RemoveWaterEffect(index);
    }
}

void EnemyForm_VOIDSHRIEK_TYPE::RemoveWaterEffect(int32_t k) {
    PlixEffect* effect = m_WaterEffects[k];
    if (effect == nullptr) return;
    // Leaves the scene while the slot's reference still keeps the effect alive; the cleared slot
    // makes a second removal harmless.
    effect->RemoveFromScene();
    effect->Release();
    m_WaterEffects[k] = nullptr;
}
