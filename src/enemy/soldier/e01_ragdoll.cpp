// The soldier's three ragdolls (at death, after an impact, pinned by a stage script): the hit
// volumes give way to free bodies of the same shapes tied by ten joints, and from then on the
// bodies drive the model's nodes. The pinned ragdoll's chest also hangs on a pivot the script
// moves.
#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>
#include <BulletDynamics/Dynamics/btDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <cstring>

#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/e01_ragdoll_joints.h"
#include "enemy/soldier/soldier_physics.h"
#include "enemy/stage_dp_texture.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "objects/object_math.h"
#include "physics/physics_world.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"

namespace e01_ragdoll {

// These are keys into m_RagdollBodies and must agree with the part numbers in the joint table,
// where joint 2 ties part 1 to part 2.
constexpr int32_t kHeadPart = 2;
constexpr int32_t kChestPart = 1;
constexpr int32_t kHeadModelBank = 16;
constexpr int32_t kHeadModel = 1;
constexpr int32_t kStageTextureSurface = 2;
constexpr int32_t kStageTextureDecal = 1;
constexpr int32_t kNpcShooter = 1;
constexpr float kShotImpulseYScale = 0.1f;
constexpr float kPivotTau = 1.0f;
constexpr float kPivotImpulseClamp = 30.0f;

struct Settings {
    uint32_t hitVolumeMask;
    float gravityScale;
    // When false, as for an impact, StopAllMotions is skipped while the ragdoll is built.
    bool stopsMotions;
};

// Pinned shares the default branch, so a kind outside the enum gets the pinned settings.
Settings SettingsOf(E01RagdollKind kind) {
    switch (kind) {
        case E01RagdollKind::Death:
            return Settings{GetEnemyCollisionGroup(), 1.0f, true};
        case E01RagdollKind::Impact:
            return Settings{0u, 0.5f, false};
        case E01RagdollKind::Pinned:
        default:
            return Settings{0u, 1.0f, true};
    }
}

// The result is only a base for the pinned kind: BuildRagdollOf overwrites its linear velocity for
// each part before the settings reach a body.
SoldierBodySettings BodySettingsOf(E01RagdollKind kind) {
    SoldierBodySettings settings = WithSoldierContinuousCollision(SoldierRagdollBodySettings());
    switch (kind) {
        case E01RagdollKind::Death:
            settings.friction = GetTuningNumber("ENEMY_E01_RAGDOLL_FRICTION");
            settings.linearVelocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            break;
        case E01RagdollKind::Impact:
            // An impact drops the shared base chosen above and starts from the default settings.
            // Any field set before this line is lost, so impact values have to follow it.
            settings = SoldierBodySettings{};
            settings.friction = GetTuningNumber("ENEMY_E01_RAGDOLL_FRICTION_IMPACT");
            settings.linearDamping = 0.0f;
            settings.angularDamping = 0.0f;
            settings.deactivationTime = 0.8f;
            settings.linearSleeping = 1.6f;
            settings.angularSleeping = 2.5f;
            break;
        case E01RagdollKind::Pinned:
            break;  // the velocity is the part's own
    }
    return settings;
}

// A raw copy of the matrix elements. It works only while both types hold the same sixteen floats
// in the same order.
D3DXMATRIX D3DXOf(const KaMatrix& m) {
    D3DXMATRIX out;
    std::memcpy(out.m, m.m, sizeof out.m);
    return out;
}

// Without an enemy the identity comes back, so directions turned by it keep their values.
KaMatrix EnemyWorld(const Enemy* enemy) {
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (enemy != nullptr) enemy->GetWorldMatrix(&world);
    return world;
}

}  // namespace e01_ragdoll

// Acts only on a change of the switch. Asking for another kind while a ragdoll is on does nothing,
// because the kind is not compared; the old ragdoll has to be switched off first. When switching
// off, the kind is ignored.
void EnemyForm_E01::SwitchRagdoll(bool on, E01RagdollKind kind) {
    const int32_t request = on ? 1 : 0;
    if (request == m_RagdollOn) return;
    m_RagdollOn = request;
    if (on)
        BuildRagdollOf(kind);
    else
        DestroyRagdoll();
}

void EnemyForm_E01::SetRagdoll(bool on) {
    SwitchRagdoll(on, E01RagdollKind::Death);
}

void EnemyForm_E01::SetImpactRagdoll(bool on) {
    SwitchRagdoll(on, E01RagdollKind::Impact);
}

void EnemyForm_E01::SetPinnedRagdoll(bool on, float mass, float threshold) {
    // Both values are stored before the switch, because BuildRagdollOf reads them. They are stored
    // even if the switch does not change, but then take effect only at the next build. The mass
    // serves all three kinds, the threshold the impact ragdoll as well.
    m_RagdollMass = mass;
    m_ScriptBreakingThreshold = threshold;
    SwitchRagdoll(on, E01RagdollKind::Pinned);
}

RigidBody* EnemyForm_E01::GetRagdollBody(int32_t part) const {
    const auto found = m_RagdollBodies.find(part);
    return found != m_RagdollBodies.end() ? found->second : nullptr;
}

// The order matters: bodies first, since the head, the joints and the pivot all look them up in
// m_RagdollBodies, then the joints, then the pivot on the chest, and last the start of the rest
// watch.
void EnemyForm_E01::BuildRagdollOf(E01RagdollKind kind) {
    using namespace e01_ragdoll;
    const Settings settings = SettingsOf(kind);
    SoldierBodySettings bodySettings = BodySettingsOf(kind);
    const EnemyForm_Humanoid_BodyPart& table = m_Traits.table();
    const D3DXMATRIX enemyWorld = D3DXOf(EnemyWorld(GetEnemy()));
    float mass = m_RagdollMass;
    // The finite test is needed besides the comparison, because NaN < 0 is false and a NaN mass
    // would pass.
    if (!std::isfinite(mass) || mass < 0.0f) {
        VoPrintError("E01: ragdoll mass %g is not a finite mass; the bodies are built with mass 0\n", mass);
        mass = 0.0f;
    }
    // An impact ragdoll never gets the shot's push, a pinned one can always get it, and a dead one
    // only while SNIPE_IS_ENABLE is false.
    const bool pushesShot = kind == E01RagdollKind::Pinned ||
                            (kind == E01RagdollKind::Death && !GetScriptGlobalBool("SNIPE_IS_ENABLE"));
    const float shotStrength = GetScriptGlobalNumber(m_LastShooterKind == kNpcShooter
                                                         ? "NPC_BULLET_IMPULSE_TO_RAGDOLL_INIT"
                                                         : "PLAYER_BULLET_IMPULSE_TO_RAGDOLL_INIT");
    for (const auto& [part, hitVolume] : GetPartBodies()) {
        if (hitVolume == nullptr) continue;
        // This comes before the record check, so a part without a record or shape still loses its
        // hit volume although it gets no body.
        SoldierSwitchOffHitVolume(hitVolume, settings.hitVolumeMask);
        const BodyPartRecord* record = table.FindPart(part);
        if (record == nullptr || record->shape == nullptr) continue;
        // The body takes over the hit volume's current transform, so the ragdoll starts in the
        // pose the soldier was hit in.
        auto* body = new FragmentRigidBody(mass, record->shape, hitVolume->GetWorldMatrix(), settings.gravityScale);
        // A body still stored for this part is taken out of the world and released before the map
        // entry is overwritten; afterwards nothing here could reach it.
        if (RigidBody* previous = GetRagdollBody(part)) {
            PhysicsWorld_RemoveBody(previous);
            previous->Release();
        }
        m_RagdollBodies[part] = body;
        // The starting velocity of a pinned part is its animated node's velocity plus both fall
        // velocities, added in the enemy's space and then turned by the enemy's world matrix. With
        // a node at (0, 0, 1) and falls of (0, -2, 0) and (0, -1, 0), the sum is (0, -3, 1) before
        // the turn.
        if (kind == E01RagdollKind::Pinned) {
            KaVector node{0.0f, 0.0f, 0.0f, 1.0f};
            GetMotionNodeVelocity(&node, GetBodyPartNode(part));
            const D3DXVECTOR3 v(node.x + m_FallVelocity[0].x + m_FallVelocity[1].x,
                                node.y + m_FallVelocity[0].y + m_FallVelocity[1].y,
                                node.z + m_FallVelocity[0].z + m_FallVelocity[1].z);
            bodySettings.linearVelocity = SoldierTurnDirection(enemyWorld, v);
        }
        SoldierApplyBodySettings(body, bodySettings);
        PhysicsWorld_AddBody(body);
        // Only the part hit last is pushed; the joints pass the motion on to the others.
        if (pushesShot && part == m_LastHitPart)
            SoldierApplyShotImpulse(body, m_LastShotDirection, shotStrength, kShotImpulseYScale);
    }
    // Motions stop after the loop, which still reads node velocities from them for the pinned
    // kind.
    if (settings.stopsMotions) StopAllMotions();
    const bool headSkipped = kind == E01RagdollKind::Death && m_Traits.deathHeadSkippedInStage2Scene5 &&
                             GmMgr_GetStageNo() == 2 && GmMgr_GetSceneNo() == 5;
    // A head that already flew off is not given a second model. The skip needs all of: a death,
    // the form's trait, stage 2 and scene 5.
    if (m_FlyingHead == nullptr && !headSkipped) CreateRagdollHead();
    const float factor =
        kind == E01RagdollKind::Pinned ? 1.0f : GetTuningNumber("ENEMY_E01_RAGDOLL_ConstraintFactor");
    // Only a death uses its own threshold; impact and pinned ragdolls use the one last stored by
    // SetPinnedRagdoll.
    const float threshold = kind == E01RagdollKind::Death ? m_DeathBreakingThreshold : m_ScriptBreakingThreshold;
    RagdollJointRow rows[kE01RagdollJointCount];
    E01RagdollJointRows(kind, factor, threshold, rows);
    BuildRagdollJoints(rows, kE01RagdollJointCount, m_RagdollBodies, m_Joints, kE01JointCount);
    if (kind == E01RagdollKind::Pinned) CreatePivotJoint();
    m_RagdollRest.Start(GetEnemy() != nullptr ? GetEnemy()->GetScriptId() : -1, GetState() == enemy::EFS_EXPLOSION_WAVE);
}

void EnemyForm_E01::CreateRagdollHead() {
    using namespace e01_ragdoll;
    RigidBody* head = GetRagdollBody(kHeadPart);
    SceneNode* root = SceneMgr_GetRootNode();
    // Does nothing if part 2 got no body, there is no scene root, or a head from an earlier build
    // is still held.
    if (head == nullptr || root == nullptr || m_RagdollHead != nullptr) return;
    const KaMatrix at = SoldierBodyNodeWorld(SoldierPartUnoffset(m_Traits.table(), kHeadPart), *head);
    auto* node = new SceneNode(root, at);
    m_RagdollHead = CreateEntityObj(DataMgr_CreateObject3D(kHeadModelBank, kHeadModel), 1);
    ApplyStageDpTexture(m_RagdollHead, kStageTextureSurface, kStageTextureDecal);
    node->Attach(m_RagdollHead);
    // The local reference is given up once the head is attached; SyncRagdollPose reaches the node
    // through the head object.
    node->Release();
}

void EnemyForm_E01::CreatePivotJoint() {
    using namespace e01_ragdoll;
    RigidBody* chest = GetRagdollBody(kChestPart);
    btRigidBody* library = chest != nullptr ? chest->GetLibraryBody() : nullptr;
    if (library == nullptr || m_PivotJoint != nullptr) return;
    // Bullet puts slow bodies to sleep, and a sleeping chest would not follow when the pivot is
    // moved.
    library->forceActivationState(DISABLE_DEACTIVATION);
    btVector3 anchor(0.0f, 0.0f, 0.0f);
    if (SceneNode* node = GetNode()) {
        const KaMatrix& world = node->GetWorldMatrix();
        anchor = btVector3(world.m[12], world.m[13], world.m[14]);
    }
    // The one-body constructor ties the chest to a fixed point in the world. It wants the anchor
    // in the chest's space, hence the inverse: with an unturned chest at (0, 10, 0) and the node
    // at (0, 8, 0) it is (0, -2, 0). The joint thus starts without any error to correct.
    auto* pivot = new btPoint2PointConstraint(*library, library->getWorldTransform().inverse() * anchor);
    pivot->m_setting.m_tau = kPivotTau;
    pivot->m_setting.m_impulseClamp = kPivotImpulseClamp;
    if (btDynamicsWorld* world = PhysicsWorld_GetDynamicsWorld()) world->addConstraint(pivot, false);
    m_PivotJoint = pivot;
}

// Carries the bodies' transforms over to the model's nodes and then moves the pivot, which acts on
// the chest from the next physics step on.
void EnemyForm_E01::SyncRagdollPose() {
    using namespace e01_ragdoll;
    if (m_RagdollOn == 0) return;
    SoldierPoseCopy copy;
    copy.table = &m_Traits.table();
    copy.headNode = m_RagdollHead != nullptr ? m_RagdollHead->GetNode() : nullptr;
    copy.headPart = kHeadPart;
    copy.alwaysHideHead = true;
    // With the trait set and no explosion death the pose is measured against the form's own node,
    // otherwise against the enemy's world matrix.
    const bool byNode = m_Traits.ragdollPoseByExplosionDeath && m_ExplosionDeath == 0;
    if (byNode && GetNode() != nullptr)
        copy.reference = GetNode()->GetWorldMatrix();
    else
        copy.reference = EnemyWorld(GetEnemy());
    SoldierCopyRagdollPose(*this, m_RagdollBodies, copy);
    // The cast holds because CreatePivotJoint is what fills the pointer, always with this type.
    // Pivot B belongs to the fixed side, so m_ThrowPivot is a world position.
    if (auto* pivot = static_cast<btPoint2PointConstraint*>(m_PivotJoint))
        pivot->setPivotB(btVector3(m_ThrowPivot[0], m_ThrowPivot[1], m_ThrowPivot[2]));
    m_RagdollRest.Watch(m_RagdollBodies);
}

void EnemyForm_E01::DestroyRagdoll() {
    // The rest watcher is told first, while the map still holds the bodies.
    m_RagdollRest.TornDown(m_RagdollBodies);
    SoldierDestroyRagdoll(m_Joints, kE01JointCount, m_RagdollBodies);
    if (m_RagdollHead != nullptr) {
        m_RagdollHead->RemoveFromScene();
        m_RagdollHead->Release();
        m_RagdollHead = nullptr;
    }
    if (m_PivotJoint != nullptr) {
        if (btDynamicsWorld* world = PhysicsWorld_GetDynamicsWorld()) world->removeConstraint(m_PivotJoint);
        delete m_PivotJoint;
        m_PivotJoint = nullptr;
    }
}
