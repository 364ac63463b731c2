// The E05's break on death: the head and forearms turn into physics fragments and their hit
// volumes switch off; and the blast of its explosion.
#include <cmath>
#include <cstring>

#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/e05_form.h"
#include "enemy/soldier/soldier_blast.h"
#include "enemy/soldier/soldier_physics.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace e05_fragments {

constexpr float kFragmentMass = 50.0f;
// Against the fragment mass of 50, an impulse of 800 adds a speed of 16, and the lift share of
// 0.45 adds 7.2 upwards.
constexpr float kBreakImpulse = 800.0f;
constexpr float kBreakLift = 0.45f;
constexpr int32_t kChestNode = 2;
constexpr int32_t kSpinePart = 1;
constexpr int32_t kScaleChannel = 11;
constexpr int32_t kBlastLayer = 13;
constexpr float kSoftParticleFactor = 5.0f;
constexpr float kFragmentAngularDamping = 0.5f;

// The sphere on bone 4 and the capsules on bones 6 and 16 in the form's part table; the other
// parts never become fragments.
bool BreaksOff(int32_t part) {
    return part == 2 || part == 15 || part == 16;
}

// Gives 0 for nodes 0 and 1 and 1 for the nodes after them. BreakParts installs it as the filter
// of slot 0.
int32_t SkipRootNodes(int32_t node) {
    return node > 1 ? 1 : 0;
}

}  // namespace e05_fragments

// Acts on the stored break record. Mode 1 switches off every hit volume and throws off all three
// breakable parts; mode 0 breaks just m_BreakPart and leaves the other volumes working. Without a
// record, or with the initial mode -1, nothing happens.
void EnemyForm_E05::BreakParts() {
    using namespace e05_fragments;
    if (!m_HasBreakRecord) return;
    const PartBodyMap& bodies = GetPartBodies();
    if (m_BreakMode == 1) {
        KaMatrix world;
        // Stays identity if there is no enemy, so the push away from the chest is then not turned.
        KaMatrixIdentity(&world);
        if (Enemy* enemy = GetEnemy()) enemy->GetWorldMatrix(&world);
        for (const auto& [part, volume] : bodies) {
            if (volume == nullptr) continue;
            DisableHitVolume(volume);
            if (BreaksOff(part)) {
                FragmentRigidBody* fragment = AddFragment(part, volume);
                KaMatrix partMatrix, chest;
                GetBodyPartWorldMatrix(part, &partMatrix);
                GetNodeMatrix(&chest, kChestNode, 1);
                // One factor scales all three components, so it changes the strength and not the
                // direction. Draws of 3, 1.4 and 1 with factor 2 give (1, 1.6, -1), then (2, 3.2,
                // -2). The constant 0.2 keeps ry tilted upwards.
                const float rx = KaMathRandFloat(4.0f) - 2.0f;
                const float ry = KaMathRandFloat(2.8f) + 0.2f;
                const float rz = KaMathRandFloat(4.0f) - 2.0f;
                const float factor = KaMathRandFloat(4.0f);
                // Points from the chest node to the part and is not normalised, so a part further
                // from the chest gets a larger push. It is turned by the enemy's world matrix
                // before it is added to the random velocity.
                const D3DXVECTOR3 d(partMatrix.m[12] - chest.m[12], partMatrix.m[13] - chest.m[13],
                                    partMatrix.m[14] - chest.m[14]);
                D3DXMATRIX turn;
                // Copies the raw floats, which relies on KaMatrix and D3DXMATRIX having the same
                // size and element order.
                std::memcpy(&turn, &world, sizeof turn);
                SoldierBodySettings start;
                start.linearVelocity = D3DXVECTOR3(rx * factor, ry * factor, rz * factor) + SoldierTurnDirection(turn, d);
                SoldierApplyBodySettings(fragment, start);
            }
            SetSlotFilter(0, &SkipRootNodes);
        }
        return;
    }
    // A recorded part that cannot break off, including the initial -1, leaves its hit volume on.
    if (m_BreakMode != 0 || !BreaksOff(m_BreakPart)) return;
    const auto found = bodies.find(m_BreakPart);
    if (found == bodies.end() || found->second == nullptr) return;
    DisableHitVolume(found->second);
    FragmentRigidBody* fragment = AddFragment(m_BreakPart, found->second);
    // AddFragment gives null when the part has already been shed. The vertical push is fixed and
    // ignores m_BreakDirection.y: a direction with x 0.6 and z 0.8 gives the impulse (480, 360,
    // 640).
    if (fragment != nullptr)
        SoldierApplyCentralImpulse(fragment, D3DXVECTOR3(m_BreakDirection.x * kBreakImpulse, kBreakLift * kBreakImpulse,
                                                         m_BreakDirection.z * kBreakImpulse));
}

void EnemyForm_E05::DisableHitVolume(RigidBody* body) {
    SoldierSwitchOffHitVolume(body, 0u, HitVolumeActivation::KeepPinned);
}

// Makes at most one fragment per part: an entry in m_Fragments blocks a second one. It starts at
// the hit volume's current transform and is given the part table's own shape pointer. Returns null
// for a missing volume, record or shape.
FragmentRigidBody* EnemyForm_E05::AddFragment(int32_t part, RigidBody* volume) {
    using namespace e05_fragments;
    if (volume == nullptr || m_Fragments.count(part) != 0) return nullptr;
    const BodyPartRecord* record = E05BodyPartTable::Get().FindPart(part);
    if (record == nullptr || record->shape == nullptr) return nullptr;
    FragmentRigidBody* fragment = NewFragmentRigidBody(kFragmentMass, record->shape, volume->GetWorldMatrix());
    if (fragment == nullptr) return nullptr;
    // Fragments do not hit enemy bodies.
    fragment->SetCollisionCategories(fragment->GetGroup(), fragment->GetMask() & ~kHumanoidPartGroup);
    SoldierBodySettings settings = SoldierRagdollBodySettings();
    // Set after the ragdoll settings are fetched, since they would otherwise replace it.
    settings.angularDamping = kFragmentAngularDamping;
    SoldierApplyBodySettings(fragment, settings);
    m_Fragments[part] = fragment;
    PhysicsWorld_AddBody(fragment);
    return fragment;
}

// Centres the blast on part 1 and not on the offset argument. Does nothing without an enemy or a
// root node.
void EnemyForm_E05::SpawnExplosion(float scale, const KaVector& /*offset*/) {
    using namespace e05_fragments;
    Enemy* enemy = GetEnemy();
    SceneNode* root = SceneMgr_GetRootNode();
    if (enemy == nullptr || root == nullptr) return;
    KaMatrix spine, frame, placed;
    GetBodyPartWorldMatrix(kSpinePart, &spine);
    KaMatrixIdentity(&frame);
    EntityObj* placeholder = enemy->GetPlaceholder();
    SceneNode* placeNode = placeholder != nullptr ? placeholder->GetNode() : nullptr;
    // With a reference entity the placeholder's local matrix gives the placement; otherwise the
    // enemy's world matrix does.
    if (m_ReferenceEntity != nullptr && placeNode != nullptr)
        frame = placeNode->GetLocalMatrix();
    else
        enemy->GetWorldMatrix(&frame);
    // The part matrix is relative to the form, so it is multiplied by the frame before the node is
    // hung directly under the root.
    KaMatrixMultiplyAffine(&placed, &spine, &frame);
    auto* node = new SceneNode(root, placed);
    // The node is new, so its world matrix must be worked out before the position is read from it
    // for the camera distance.
    node->UpdateWorldMatrix();
    const KaMatrix& world = node->GetWorldMatrix();
    const KaVector at{world.m[12], world.m[13], world.m[14], 1.0f};
    // The size grows from the near key's distance to the far key's.
    const float size = CalcScaleByCameraDistance(at, kScaleChannel,
                                                 GetTuningNumber("ENEMY_EXPLODE_MAX_SIZE_REFERENCE_DISTANCE"),
                                                 GetTuningNumber("ENEMY_EXPLODE_MIN_SIZE_REFERENCE_DISTANCE"), 1.0f);
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kE05BlastEffect);
    if (data != nullptr) {
        if (PlixEffect* effect =
                PlixEffect_Create(nullptr, 0, data, node, kBlastLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f)) {
            const float s = size * scale;
            effect->SetScale(KaVector{s, s, s, 1.0f});
            // Follows the final size: a distance size of 0.5 with scale 2 gives s = 1 and a
            // soft-particle scale of 5.
            effect->m_SoftParticleScale = kSoftParticleFactor * s;
            // The blast stays where it is made.
            SoldierSetBlastLight(effect);
        }
    }
    // Gives back the reference from new whether or not an effect was made.
    node->Release();
}
