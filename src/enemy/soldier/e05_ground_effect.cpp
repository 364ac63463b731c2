/*
 * Keeps one looping dust emitter in step with the ground under a moving form. Main asks two
 * delegates each frame, first whether to emit and then which ground type, and replaces the emitter
 * only when the answer changes. The delegates start out bound to the generator's own speed test
 * and ground ray; an owner can put its own in through SetDelegates. An owner that goes away first
 * must call ForgetOwner, because the scene node can keep the generator running after it.
 */
#include "enemy/soldier/e05_ground_effect.h"

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form.h"
#include "enemy/soldier/e05_form.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect_variants.h"

// Surface kinds other than 3 and 5 raise no dust.
E_GROUND_EFFECT_TYPE E05GroundTypeOfSurface(uint32_t surfaceKind) {
    switch (surfaceKind) {
        case 3:
            return GROUND_EFFECT_DUST;
        case 5:
            return GROUND_EFFECT_SNOW;
        default:
            return GROUND_EFFECT_NONE;
    }
}

GroundEffectGenerator_E05::GroundEffectGenerator_E05(EnemyForm* owner) : SceneObj(""), m_Owner(owner) {
    m_Effects[GROUND_EFFECT_DUST] = DataMgr_GetCameraMotion(kCommonEffectBank, kE05DustEffect);
    m_Effects[GROUND_EFFECT_SNOW] = DataMgr_GetCameraMotion(kCommonEffectBank, kE05DustEffectPhase3);
    m_ShouldEmit = K::UTILITY::Delegate0<bool>(this, &GroundEffectGenerator_E05::IsOwnerMoving);
    m_GetGroundType = K::UTILITY::Delegate0<E_GROUND_EFFECT_TYPE>(this, &GroundEffectGenerator_E05::ProbeGroundType);
    m_ColourCountdown = GetTuningNumber("ENEMY_E05_EFFECT_ALPHA_CHANGE_FRAME");
}

// Only gives back the reference to the emitter; taking it out of the scene is DropEmitter's work.
GroundEffectGenerator_E05::~GroundEffectGenerator_E05() {
    if (m_Emitter != nullptr) m_Emitter->Release();
    m_Emitter = nullptr;
    m_ShouldEmit.Destroy();
    m_GetGroundType.Destroy();
}

void GroundEffectGenerator_E05::SetDelegates(const K::UTILITY::Delegate0<bool>& predicate,
                                             const K::UTILITY::Delegate0<E_GROUND_EFFECT_TYPE>& query) {
    m_ShouldEmit.Destroy();
    m_GetGroundType.Destroy();
    m_ShouldEmit = predicate;
    m_GetGroundType = query;
}

// With a null owner IsOwnerMoving answers false, so the next Main gets GROUND_EFFECT_NONE and
// drops a running emitter.
void GroundEffectGenerator_E05::ForgetOwner() {
    m_Owner = nullptr;
    SetDelegates(K::UTILITY::Delegate0<bool>(this, &GroundEffectGenerator_E05::IsOwnerMoving),
                 K::UTILITY::Delegate0<E_GROUND_EFFECT_TYPE>(this, &GroundEffectGenerator_E05::ProbeGroundType));
}

const PlixEffectData* GroundEffectGenerator_E05::GetEffect(int32_t type) const {
    return type >= 0 && type < GROUND_EFFECT_TYPE_COUNT ? m_Effects[type] : nullptr;
}

void GroundEffectGenerator_E05::DropEmitter() {
    if (m_Emitter == nullptr) return;
    m_Emitter->RemoveFromScene();
    m_Emitter->Release();
    m_Emitter = nullptr;
}

void GroundEffectGenerator_E05::Main() {
    if (m_ColourCountdown > 0.0f) m_ColourCountdown -= FrameTimer_GetDeltaGS();
    int32_t type = GROUND_EFFECT_NONE;
    // The type is asked for only after the emit test passes, so a form that should not emit costs
    // no ground ray.
    if (GetNode() != nullptr && !m_ShouldEmit.IsEmpty() && m_ShouldEmit() && !m_GetGroundType.IsEmpty())
        type = m_GetGroundType();
    // An unchanged type keeps the running emitter; rebuilding it each frame would restart the
    // dust.
    if (type == m_CurrentType) return;
    DropEmitter();
    const PlixEffectData* data = GetEffect(type);
    if (data != nullptr && GetNode() != nullptr) {
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        auto* node = new SceneNode(GetNode(), identity);
        auto* emitter = new PlixEmitter(0, data, kE05DustEmitterTime);
        emitter->SetDrawLayer(kGroundEffectLayer);
        emitter->Start();
        emitter->m_AutoRemove = 0;
        // The tint is chosen when the emitter is made. One started before the countdown ends keeps
        // its own colour until the type changes and a new one is built.
        if (m_ColourCountdown <= 0.0f) {
            if (type == GROUND_EFFECT_DUST) emitter->SetColor(-1, kE05DustTint);
            if (type == GROUND_EFFECT_SNOW) emitter->SetColor(-1, kE05DustTintPhase3);
        }
        node->Attach(emitter);
        node->Release();
        // The creation reference is kept here for DropEmitter or the destructor to release.
        m_Emitter = emitter;
    }
    // Stored even when the type has no effect data, so the lookup is not repeated every frame.
    m_CurrentType = type;
}

// The default emit test: the owner must be in EFS_MOVING and faster than 1.0.
bool GroundEffectGenerator_E05::IsOwnerMoving() {
    if (m_Owner == nullptr || m_Owner->GetState() != enemy::EFS_MOVING) return false;
    Enemy* enemy = m_Owner->GetEnemy();
    if (enemy == nullptr) return false;
    KaVector v;
    enemy->GetMoveVelocity(&v);
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) > 1.0f;
}

E_GROUND_EFFECT_TYPE GroundEffectGenerator_E05::ProbeGroundType() {
    if (GetNode() == nullptr) return GROUND_EFFECT_NONE;
    const KaMatrix& world = GetNode()->GetWorldMatrix();
    const D3DXVECTOR3 up(world.m[4], world.m[5], world.m[6]);
    // The ray starts 0.15 along the node's up axis and runs 0.35 back down, ending 0.2 below the
    // node. The axis is not normalised, so a scaled node scales the reach.
    const D3DXVECTOR3 start(world.m[12] + 0.15f * up.x, world.m[13] + 0.15f * up.y, world.m[14] + 0.15f * up.z);
    const D3DXVECTOR3 direction(-0.35f * up.x, -0.35f * up.y, -0.35f * up.z);
    ContactFilterNotMe filter(kE05DustProbeGroup, nullptr);
    Contact hit{};
    if (!PhysicsWorld_RayTest(start, direction, &filter, &hit)) return GROUND_EFFECT_NONE;
    // The surface kind is in bits 4 to 7 of the attribute: 0x35 gives 3, dust, and 0x52 gives 5,
    // snow.
    return E05GroundTypeOfSurface((hit.secondAttribute >> 4) & 0xFu);
}
