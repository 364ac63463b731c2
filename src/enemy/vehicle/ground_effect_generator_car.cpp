/*
 * Chooses a ground effect in each Main and changes the emitter only when the choice differs from
 * the last one. The emit delegate is asked first, then the ground delegate, whose surface kind is
 * mapped to an effect type and through it to effect data loaded in the constructor. The
 * constructor binds both delegates to the object's own methods, and since they are public,
 * creators can replace them.
 */
#include "enemy/vehicle/ground_effect_generator_car.h"

#include <cmath>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form.h"
#include "game/data_mgr.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect_variants.h"

// Surface kinds are numbered differently from effect types: kind 3 gives type 1 and thereby asset
// 285. Kinds without a case raise nothing.
E_GROUND_EFFECT_TYPE GroundEffectTypeOfSurface(uint32_t surfaceKind) {
    switch (surfaceKind) {
        case 3:
            return GROUND_EFFECT_DUST;
        case 2:
            return GROUND_EFFECT_DIRT;
        case 5:
            return GROUND_EFFECT_SNOW;
        case 8:
            return GROUND_EFFECT_DUST_B;
        default:
            return GROUND_EFFECT_NONE;
    }
}

GroundEffectGenerator_Car::GroundEffectGenerator_Car(EnemyForm* owner) : SceneObj(""), m_OwnerForm(owner) {
    // Starts after GROUND_EFFECT_NONE, whose entry stays null; Main relies on that null to create
    // no emitter.
    for (int32_t type = GROUND_EFFECT_DUST; type < GROUND_EFFECT_TYPE_COUNT; ++type)
        m_Effects[type] = DataMgr_GetCameraMotion(kCommonEffectBank, kGroundEffectAssets[type]);
    m_ShouldEmit = K::UTILITY::Delegate0<bool>(this, &GroundEffectGenerator_Car::IsMovingFast);
    m_GetGroundType =
        K::UTILITY::Delegate0<E_GROUND_EFFECT_TYPE>(this, &GroundEffectGenerator_Car::ProbeGround);
}

GroundEffectGenerator_Car::~GroundEffectGenerator_Car() {
    if (m_Emitter != nullptr) m_Emitter->Release();
    m_Emitter = nullptr;
    m_GetGroundType.Destroy();
    m_ShouldEmit.Destroy();
}

const PlixEffectData* GroundEffectGenerator_Car::GetEffect(int32_t type) const {
    return type >= 0 && type < GROUND_EFFECT_TYPE_COUNT ? m_Effects[type] : nullptr;
}

void GroundEffectGenerator_Car::DropEmitter() {
    if (m_Emitter == nullptr) return;
    // Taken out of the scene while the reference is still held, and released after that.
    m_Emitter->RemoveFromScene();
    m_Emitter->Release();
    m_Emitter = nullptr;
}

void GroundEffectGenerator_Car::Main() {
    E_GROUND_EFFECT_TYPE wanted = GROUND_EFFECT_NONE;
    // The order of the tests avoids a ray cast while the vehicle is not emitting. A missing node
    // or an empty delegate counts as no ground, which also ends a running emitter.
    if (GetNode() != nullptr && !m_ShouldEmit.IsEmpty() && m_ShouldEmit() && !m_GetGroundType.IsEmpty())
        wanted = m_GetGroundType();
    if (wanted == m_CurrentType) return;
    DropEmitter();
    const PlixEffectData* data = GetEffect(wanted);
    if (data != nullptr && GetNode() != nullptr) {
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        auto* node = new SceneNode(GetNode(), identity);
        auto* emitter = new PlixEmitter(0, data, kGroundEffectEmitterTime);
        emitter->SetDrawLayer(kGroundEffectLayer);
        emitter->Start();
        // With auto removal off, the emitter's end is left to DropEmitter.
        emitter->m_AutoRemove = 0;
        node->Attach(emitter);
        // The new node's construction reference is given up here, while the emitter's stays in
        // m_Emitter until DropEmitter or the destructor releases it.
        node->Release();
        m_Emitter = emitter;
    }
    // Recorded even when the effect has no data, so a missing effect is not tried again in each
    // frame.
    m_CurrentType = wanted;
}

bool GroundEffectGenerator_Car::IsMovingFast() {
    if (m_OwnerForm == nullptr || m_OwnerForm->GetState() != enemy::EFS_MOVING) return false;
    Enemy* enemy = m_OwnerForm->GetEnemy();
    if (enemy == nullptr) return false;
    KaVector v;
    enemy->GetMoveVelocity(&v);
    // Vertical speed counts too, and exactly 1 is not enough: (1, 0, 1) has length 1.41 and
    // passes, (0, 0, 1) does not.
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) > 1.0f;
}

E_GROUND_EFFECT_TYPE GroundEffectGenerator_Car::ProbeGround() {
    if (GetNode() == nullptr) return GROUND_EFFECT_NONE;
    const KaMatrix& world = GetNode()->GetWorldMatrix();
    // The up axis is not normalised, so a scaled node scales the probe. At scale 1 the ray starts
    // 0.15 above the node, and start plus direction lies 0.20 below it.
    const D3DXVECTOR3 up(world.m[4], world.m[5], world.m[6]);
    const D3DXVECTOR3 start(world.m[12] + 0.15f * up.x, world.m[13] + 0.15f * up.y,
                            world.m[14] + 0.15f * up.z);
    const D3DXVECTOR3 direction(-0.35f * up.x, -0.35f * up.y, -0.35f * up.z);
    ContactFilterNotMe filter(kGroundProbeMask, nullptr);
    Contact hit{};
    if (!PhysicsWorld_RayTest(start, direction, &filter, &hit)) return GROUND_EFFECT_NONE;
    // An attribute of 0x35 yields surface kind 3, which is dust.
    return GroundEffectTypeOfSurface((hit.secondAttribute >> 4) & 0xFu);
}
