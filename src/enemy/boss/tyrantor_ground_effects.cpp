/*
 * Runs the tank's ground particles as scene objects hung on binders that follow model nodes. Each
 * time a generator's Main runs, it asks its callbacks what should be emitting and compares the
 * answer with the stored one; only a change drops the looping emitter and starts another. A dust
 * emitter hangs below its generator's node and moves with the track, while a snow emitter hangs
 * below the scene root and is placed at a ray hit. The callbacks reach the tank through
 * g_TyrantorForm and answer false once that is null. CreateTyrantorGroundEffects wires everything
 * and needs a tank that already has a scene node.
 */
#include "enemy/boss/tyrantor_ground_effects.h"

#include "enemy/boss/tyrantor_form.h"
#include "game/data_mgr.h"
#include "objects/common/object_math.h"
#include "physics/contact.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect_variants.h"

namespace {

constexpr int32_t kTankSnowState = 3;

// Takes the pointer by reference and nulls it, so Main and the destructor can both call this
// without releasing an emitter twice.
void TankGroundDropEmitter(PlixEmitter*& emitter) {
    if (emitter == nullptr) return;
    emitter->RemoveFromScene();
    emitter->Release();
    emitter = nullptr;
}

// Uses up the caller's reference to the node, so a freshly made node can be passed straight in.
// The emitter's own reference goes back to the caller, who gives it up through
// TankGroundDropEmitter.
PlixEmitter* TankGroundStartEmitter(SceneNode* node, const PlixEffectData* data, float value) {
    auto* emitter = new PlixEmitter(0, data, value);
    emitter->SetDrawLayer(kPlixDefaultLayer);
    emitter->Start();
    emitter->m_AutoRemove = 0;
    node->Attach(emitter);
    node->Release();
    return emitter;
}

}  // namespace

GroundEffectGenerator_TyrantorTank::GroundEffectGenerator_TyrantorTank(EnemyForm* owner)
    : SceneObj(""), m_Owner(owner) {
    m_Effects[GROUND_EFFECT_SNOW] = DataMgr_GetCameraMotion(kCommonEffectBank, kTyrantorDustEffect);
}

GroundEffectGenerator_TyrantorTank::~GroundEffectGenerator_TyrantorTank() {
    DropEmitter();
}

void GroundEffectGenerator_TyrantorTank::DropEmitter() {
    TankGroundDropEmitter(m_Emitter);
}

void GroundEffectGenerator_TyrantorTank::Main() {
    E_GROUND_EFFECT_TYPE wanted = GROUND_EFFECT_NONE;
    if (SceneNode* node = GetNode()) {
        const bool emit = m_EmitTest && m_EmitTest(node->GetWorldMatrix());
        if (emit && m_TypeQuery) wanted = m_TypeQuery();
    }
    if (wanted == m_CurrentType) return;
    DropEmitter();
    // The range check comes before the lookup because the wanted type may lie outside the table;
    // such a type, like an empty slot, gives no data and so no emitter.
    const PlixEffectData* data =
        wanted >= 0 && wanted < GROUND_EFFECT_TYPE_COUNT ? m_Effects[static_cast<int32_t>(wanted)] : nullptr;
    if (data != nullptr && GetNode() != nullptr) {
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        m_Emitter = TankGroundStartEmitter(new SceneNode(GetNode(), identity), data, kTyrantorDustEmitterValue);
    }
    // Stored even when no emitter could be started, so a type without data is not tried again on
    // each pass.
    m_CurrentType = wanted;
}

PlaneRaisingSnowGenerator::PlaneRaisingSnowGenerator(EnemyForm* owner) : SceneObj(""), m_Owner(owner) {}

PlaneRaisingSnowGenerator::~PlaneRaisingSnowGenerator() {
    DropEmitter();
}

void PlaneRaisingSnowGenerator::DropEmitter() {
    TankGroundDropEmitter(m_Emitter);
}

void PlaneRaisingSnowGenerator::Main() {
    int32_t wanted = 0;
    KaMatrix plume;
    KaMatrixIdentity(&plume);
    SceneNode* node = GetNode();
    if (node != nullptr && m_EmitTest && m_EmitTest()) {
        const KaMatrix& world = node->GetWorldMatrix();
        const D3DXVECTOR3 start(world.m[12], world.m[13], world.m[14]);
        // Elements 4 to 6 are the node's Y axis in the world. For an upright node that axis is (0,
        // 1, 0), which makes the ray (0, -30, 0).
        const D3DXVECTOR3 ray(-world.m[4] * kTyrantorSnowRayLength, -world.m[5] * kTyrantorSnowRayLength,
                              -world.m[6] * kTyrantorSnowRayLength);
        ContactFilterNotMe filter(kTyrantorSnowRayMask, nullptr);
        Contact hit{};
        // Only bits 4 to 7 of the attribute are compared: 0x853 masks to 0x50 and counts as snow,
        // 0x863 masks to 0x60 and does not.
        if (PhysicsWorld_RayTest(start, ray, &filter, &hit) && (hit.secondAttribute & 0xF0u) == kTyrantorSnowSurface) {
            wanted = kTankSnowState;
            D3DXMATRIX turned;
            MatrixRotationFromTo(&turned, D3DXVECTOR3(0.0f, 1.0f, 0.0f), hit.normal);
            for (int32_t i = 0; i < 16; ++i) plume.m[i] = turned.m[i / 4][i % 4];
            // The position goes in after the rotation copy, which writes all sixteen elements and
            // would wipe it.
            plume.m[12] = hit.point.x;
            plume.m[13] = hit.point.y + 0.4f;
            plume.m[14] = hit.point.z;
        }
    }
    // With the state unchanged, a running plume is only moved to the new hit point. The emitter
    // can be null here if its data or the root node was absent when the state changed.
    if (wanted == m_CurrentState) {
        if (wanted == kTankSnowState && m_Emitter != nullptr && m_Emitter->GetNode() != nullptr)
            m_Emitter->GetNode()->SetLocalMatrix(plume);
        return;
    }
    DropEmitter();
    if (wanted == kTankSnowState) {
        const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kTyrantorSnowEffect);
        SceneNode* root = SceneMgr_GetRootNode();
        if (data != nullptr && root != nullptr)
            m_Emitter = TankGroundStartEmitter(new SceneNode(root, plume), data, kTyrantorSnowEmitterValue);
    }
    m_CurrentState = wanted;
}

namespace {

// The tank's generators follow these model nodes; the right-hand ones are turned over.
struct TankGeneratorMount {
    int32_t node;
    bool flipped;
    float offsetY;
};
constexpr TankGeneratorMount kTankDustMounts[4] = {{26, false, -0.772f}, {29, false, -0.785f}, {34, true, 0.772f}, {37, true, 0.785f}};
constexpr TankGeneratorMount kTankSnowMounts[2] = {{26, false, -0.772f}, {34, true, 0.772f}};

EntityNodeBinder* TankGeneratorBinder(EntityObj* tank, const TankGeneratorMount& mount) {
    KaMatrix local;
    KaMatrixIdentity(&local);
    // The half turn points the binder's Y axis the other way, and both ground tests read that
    // axis. The offset is written afterwards, so the turn does not change its sign and the mount
    // table gives it per side.
    if (mount.flipped) KaMatrixRotateXAngSelf(&local, 0x8000);
    local.m[13] = mount.offsetY;
    return new EntityNodeBinder(tank, mount.node, local);
}

}  // namespace

void CreateTyrantorGroundEffects(EnemyForm_TYRANTOR* tank) {
    if (tank == nullptr || tank->GetNode() == nullptr) return;
    for (const TankGeneratorMount& mount : kTankDustMounts) {
        auto* generator = new GroundEffectGenerator_TyrantorTank(tank);
        // Through the tank pointer: the generators may outlive the form by a scene pass.
        generator->m_EmitTest = [](const KaMatrix& m) {
            return g_TyrantorForm != nullptr && g_TyrantorForm->IsTouchingGround(m);
        };
        generator->m_TypeQuery = [] { return GROUND_EFFECT_SNOW; };
        EntityNodeBinder* binder = TankGeneratorBinder(tank, mount);
        binder->Attach(generator);
        generator->Release();
        binder->Release();
    }
    for (const TankGeneratorMount& mount : kTankSnowMounts) {
        auto* generator = new PlaneRaisingSnowGenerator(tank);
        generator->m_EmitTest = [] { return g_TyrantorForm != nullptr && g_TyrantorForm->IsSnowing(); };
        EntityNodeBinder* binder = TankGeneratorBinder(tank, mount);
        binder->Attach(generator);
        generator->Release();
        binder->Release();
    }
}
