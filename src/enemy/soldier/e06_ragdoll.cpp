// The E06's ragdoll: its hit volumes switched off and replaced by free bodies carrying the bones,
// either four loose pieces (after a hit from another source) or a jointed body (after a player's
// shot), with the head drawn as the separate model 1 that follows the head body.
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <cstring>

#include "enemy/enemy_alloc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/e06_form.h"
#include "enemy/soldier/soldier_physics.h"
#include "enemy/troop/ragdoll_joints.h"
#include "game/data_mgr.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"

namespace e06_ragdoll {

constexpr float kPi = 3.14159265f;
constexpr float kBodyMass = 50.0f;
constexpr float kSpawnGravity = 0.5f;
constexpr float kJointedGravity = 1.0f;
constexpr float kLooseAngularDamping = 0.5f;
// The other parts lose their hit volumes in BuildLoosePieces too, but get no body of their own.
constexpr int32_t kLooseParts[] = {1, 2, 23, 24};
constexpr float kLooseSpread = 10.0f;
// This is added to the height difference before kLooseSpread multiplies it, so it is worth 0.2 *
// 10 = 2 of upward velocity.
constexpr float kLooseLift = 0.2f;
constexpr float kLooseShotImpulse = 1000.0f;
constexpr float kLooseShotLift = 0.1f;
constexpr float kLooseShotSpread = 0.2f;
constexpr float kSpecialImpulse = 7000.0f;
constexpr float kSpecialRandom = 0.3f;
constexpr float kHitPartImpulse = 5000.0f;
constexpr float kHitPartLift = 0.75f;
constexpr float kBreakingThreshold = 3000.0f;
constexpr int32_t kBaseSlots = 4;

bool IsLoosePart(int32_t part) {
    for (int32_t p : kLooseParts)
        if (p == part) return true;
    return false;
}

const auto Euler = &RagdollEulerFrame;

// Cone-twists swing alike both ways; hinges bend -90..0 degrees.
RagdollJointRow Cone(int32_t slot, int32_t a, int32_t b, const RagdollJointFrame& fa, const RagdollJointFrame& fb,
                     float swing, float twist, bool breaks) {
    // A threshold of 0 is what a joint that must not break passes.
    return RagdollConeRow(slot, a, b, fa, fb, swing, swing, twist, breaks ? kBreakingThreshold : 0.0f);
}

RagdollJointRow Hinge(int32_t slot, int32_t a, int32_t b, const RagdollJointFrame& fa, const RagdollJointFrame& fb,
                      bool breaks) {
    return RagdollHingeRow(slot, a, b, fa, fb, -kPi / 2.0f, 0.0f, breaks ? kBreakingThreshold : 0.0f);
}

constexpr int32_t kJointCount = 9;

// Slots 1..9; the neck and both knees break at 3000 unless the enemy is special.
void JointRows(bool special, RagdollJointRow (&rows)[kJointCount]) {
    const bool breaks = !special;
    // A row gives the joint slot, the two parts it ties and a frame on each. Part 1 is the hub: 2,
    // 19, 20, 11 and 12 hang from it by cone-twists, and 23, 24, 15 and 16 follow on hinges from
    // 19, 20, 11 and 12. Paired limbs mirror each other, as in the x offsets 0.3 and -0.3, so
    // change both rows together.
    rows[0] = Cone(1, 2, 1, Euler(0, -90, 0, 0, 0, -0.28f), Euler(0, -90, 0, 0, 0.2f, 0.78f), kPi / 4, kPi / 2, breaks);
    rows[1] = Cone(2, 19, 1, Euler(0, 0, -45, 0, 0, 0), Euler(0, 0, -45, 0.3f, 0, -0.5f), kPi / 4, 0, false);
    rows[2] = Hinge(3, 19, 23, Euler(0, 90, 0, 0, -0.26f, 0), Euler(0, 90, 0, 0, 0.28f, 0), breaks);
    rows[3] = Cone(4, 20, 1, Euler(-180, 0, 135, 0, 0, 0), Euler(0, 0, -135, -0.3f, 0, -0.5f), kPi / 4, 0, false);
    rows[4] = Hinge(5, 20, 24, Euler(0, 90, 0, 0, 0.26f, 0), Euler(0, 90, 0, 0, -0.28f, 0), breaks);
    rows[5] = Cone(6, 11, 1, Euler(0, 0, -45, 0, 0, 0), Euler(0, 0, -45, 0.32f, 0.08f, 0.3f), kPi / 2, 0, false);
    rows[6] = Hinge(7, 11, 15, Euler(0, 90, 180, 0, -0.3f, 0), Euler(0, 90, 180, 0, 0.3f, 0), false);
    rows[7] = Cone(8, 12, 1, Euler(-180, 0, 135, 0, 0, 0), Euler(0, 0, -135, -0.32f, 0.08f, 0.3f), kPi / 2, 0, false);
    rows[8] = Hinge(9, 12, 16, Euler(0, 90, 180, 0, 0.3f, 0), Euler(0, 90, 180, 0, -0.3f, 0), false);
}

// Unit vector of v, or false for a zero or non-finite v (no push is applied then).
bool Normalise(const D3DXVECTOR3& v, D3DXVECTOR3* out) {
    const float length = D3DXVec3Length(&v);
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    *out = v / length;
    return true;
}

}  // namespace e06_ragdoll

// A repeated request for the current state does nothing, so a second call cannot build another set
// of bodies over the first.
void EnemyForm_E06::SetRagdoll(bool on) {
    const int32_t flag = on ? 1 : 0;
    if (flag == m_RagdollOn) return;
    m_RagdollOn = flag;
    if (flag != 0)
        BuildRagdoll();
    else
        DestroyRagdoll();
}

// Null is a normal answer: after BuildLoosePieces the map holds bodies for at most four parts.
RigidBody* EnemyForm_E06::GetRagdollBody(int32_t part) const {
    const auto found = m_RagdollBodies.find(part);
    return found != m_RagdollBodies.end() ? found->second : nullptr;
}

void EnemyForm_E06::BreakJoints(const int32_t* slots, int32_t count, float threshold) {
    // A negative count must stop here, since the cast to size_t below would turn it into a huge
    // one.
    if (slots == nullptr || count <= 0) return;
    SoldierSetJointThresholds(m_RagdollJoints, kE06JointSlots, slots, static_cast<size_t>(count), threshold);
}

// Makes the body where the hit volume now stands and enters it in m_RagdollBodies, but does not
// put it into the physics world. The caller first applies settings and then adds it. A part
// without a shape or hit volume gives null, and both builders pass over it.
RigidBody* EnemyForm_E06::NewRagdollBody(int32_t part, RigidBody* hitVolume, float gravityScale) {
    const BodyPartRecord* record = E06BodyPartTable::Get().FindPart(part);
    CollisionShape* shape = record != nullptr ? record->shape : nullptr;
    if (shape == nullptr || hitVolume == nullptr) return nullptr;
    auto* body = new FragmentRigidBody(e06_ragdoll::kBodyMass, shape, hitVolume->GetWorldMatrix(), gravityScale);
    m_RagdollBodies[part] = body;
    return body;
}

void EnemyForm_E06::BuildRagdoll() {
    if (m_LastHitKind == 1)
        BuildLoosePieces();
    else
        BuildJointedRagdoll();
    // The eye mounted by CreateParts is taken off after either kind of build.
    Unmount(m_EyeMountId);
}

void EnemyForm_E06::BuildLoosePieces() {
    using namespace e06_ragdoll;
    KaMatrix root;
    GetNodeMatrix(&root, 1, 1);
    for (const auto& [part, hitVolume] : GetPartBodies()) {
        SoldierSwitchOffHitVolume(hitVolume, 0);
        if (IsLoosePart(part)) {
            RigidBody* body = NewRagdollBody(part, hitVolume, kSpawnGravity);
            if (body != nullptr) {
                KaMatrix at;
                GetBodyPartWorldMatrix(part, &at);
                SoldierBodySettings settings = SoldierRagdollBodySettings();
                settings.angularDamping = kLooseAngularDamping;
                settings.linearVelocity = D3DXVECTOR3(at.m[12] - root.m[12], at.m[13] - root.m[13] + kLooseLift,
                                                      at.m[14] - root.m[14]) *
                                          kLooseSpread;
                SoldierApplyBodySettings(body, settings);
                PhysicsWorld_AddBody(body);
                D3DXVECTOR3 dir;
                btRigidBody* library = body->GetLibraryBody();
                // One push goes in through the spine, and just when the last shot has a usable
                // direction; otherwise the pieces have their starting velocity alone.
                if (part == kE06PartSpine && library != nullptr && Normalise(m_LastShotDirection, &dir)) {
                    // The vertical part counts for a tenth: a level shot along x pushes with 1000,
                    // one straight up with 100.
                    const btVector3 impulse(dir.x * kLooseShotImpulse, dir.y * kLooseShotImpulse * kLooseShotLift,
                                            dir.z * kLooseShotImpulse);
                    // Taking off half the range centres the random value on zero. An impulse
                    // applied away from the centre of mass also sets the piece spinning.
                    const btVector3 offset(KaMathRandFloat(kLooseShotSpread) - kLooseShotSpread / 2.0f,
                                           KaMathRandFloat(kLooseShotSpread) - kLooseShotSpread / 2.0f,
                                           KaMathRandFloat(kLooseShotSpread) - kLooseShotSpread / 2.0f);
                    library->applyImpulse(impulse, offset);
                    // Bullet does not move a sleeping body, so it is woken for the impulse to
                    // show.
                    library->activate(true);
                }
            }
        }
        SetSlotFilter(0, E06RootFilter());
    }
    // This has to follow the loop, because the head model is placed from the head body and is not
    // made when that body is missing.
    CreateHeadEntity();
}

// Gives a body to each part that has a shape, then ties them together. A special enemy starts at
// rest, is pushed through the spine, keeps its own head and gets joints that do not break. Any
// other enemy keeps the speed of its bones, is pushed at the part last hit and has its head
// replaced by the separate model.
void EnemyForm_E06::BuildJointedRagdoll() {
    using namespace e06_ragdoll;
    Enemy* enemy = GetEnemy();
    // An id of -1 marks an ordinary enemy, and a form without an enemy is treated the same way.
    const bool special = enemy != nullptr && enemy->GetSpecialId() != -1;
    KaMatrix enemyWorld;
    KaMatrixIdentity(&enemyWorld);
    if (enemy != nullptr) enemy->GetWorldMatrix(&enemyWorld);
    D3DXMATRIX world;
    std::memcpy(&world, &enemyWorld, sizeof(world));
    for (const auto& [part, hitVolume] : GetPartBodies()) {
        SoldierSwitchOffHitVolume(hitVolume, 0);
        RigidBody* body = NewRagdollBody(part, hitVolume, kSpawnGravity);
        if (body == nullptr) continue;
        // The cast holds because NewRagdollBody creates nothing but FragmentRigidBody objects.
        static_cast<FragmentRigidBody*>(body)->SetGravityScale(kJointedGravity);
        KaVector bone{0.0f, 0.0f, 0.0f, 0.0f};
        if (!special) GetMotionNodeVelocity(&bone, GetBodyPartNode(part));
        SoldierBodySettings settings = SoldierRagdollBodySettings();
        settings.linearVelocity = special ? D3DXVECTOR3(0.0f, 0.0f, 0.0f)
                                          : SoldierTurnDirection(world, D3DXVECTOR3(bone.x, bone.y, bone.z));
        SoldierApplyBodySettings(body, settings);
        PhysicsWorld_AddBody(body);
        // Without a defeat impulse the push is skipped, but the body is already in the world and
        // still falls.
        if (m_DefeatImpulse == 0) continue;
        const D3DXVECTOR3& h = m_LastShotDirection;
        D3DXVECTOR3 dir;
        if (special && part == kE06PartSpine) {
            const float r1 = KaMathRandFloat(kSpecialRandom);
            const float r2 = KaMathRandFloat(kSpecialRandom);
            // The constant 0.5 on y lifts the push and leaves a direction even when h is zero. The
            // sum is normalised before use, so its length does not matter and the impulse has a
            // strength of 7000.
            const D3DXVECTOR3 d(1.5f * h.x + 0.5f * r1, 1.5f * h.y + 0.5f, 1.5f * h.z + 0.5f * r2);
            if (Normalise(d, &dir)) SoldierApplyCentralImpulse(body, dir * kSpecialImpulse);
        } else if (!special && part == m_LastHitPart) {
            // A level hit along x becomes (1, 0.75, 0), of length 1.25. Normalised that is (0.8,
            // 0.6, 0), so the impulse is (4000, 3000, 0).
            if (Normalise(D3DXVECTOR3(h.x, h.y + kHitPartLift, h.z), &dir))
                SoldierApplyCentralImpulse(body, dir * kHitPartImpulse);
        }
    }
    if (special) {
        // The slots are halted rather than cleared, so the motions keep their present frames.
        for (int32_t slot = 0; slot < kBaseSlots; ++slot) SetSlotSpeed(slot, 0.0f);
    } else {
        StopAllMotions();
        CreateHeadEntity();
    }
    RagdollJointRow rows[kJointCount];
    JointRows(special, rows);
    // The joints come last, since they tie bodies that the loop above has entered in
    // m_RagdollBodies.
    BuildRagdollJoints(rows, kJointCount, m_RagdollBodies, m_RagdollJoints, kE06JointSlots);
}

void EnemyForm_E06::CreateHeadEntity() {
    RigidBody* head = GetRagdollBody(kE06PartHead);
    // The check for an existing entity keeps a single head model, whose pointer would otherwise be
    // overwritten and its reference lost.
    if (head == nullptr || m_HeadEntity != nullptr) return;
    const KaMatrix unoffset = SoldierPartUnoffset(E06BodyPartTable::Get(), kE06PartHead);
    const KaMatrix placed = SoldierBodyNodeWorld(unoffset, *head);
    EntityObj* entity = CreateEntityObj(DataMgr_CreateObject3D(kE06Bank, kE06HeadModel), 1);
    if (entity == nullptr) return;
    auto* node = new SceneNode(SceneMgr_GetRootNode(), placed);
    node->Attach(entity);
    node->UpdateWorldMatrix();
    // This drops the reference held here on the new node. The entity's own reference stays in
    // m_HeadEntity until DestroyRagdoll releases it.
    node->Release();
    m_HeadEntity = entity;
}

void EnemyForm_E06::SyncRagdollPose() {
    if (m_RagdollOn == 0) return;
    SoldierPoseCopy copy;
    copy.table = &E06BodyPartTable::Get();
    KaMatrixIdentity(&copy.reference);
    if (SceneNode* node = GetNode()) copy.reference = node->GetWorldMatrix();
    // A null head node means the head is still part of the main model, as it is for a special
    // enemy.
    copy.headNode = m_HeadEntity != nullptr ? m_HeadEntity->GetNode() : nullptr;
    copy.headPart = kE06PartHead;
    SoldierCopyRagdollPose(*this, m_RagdollBodies, copy);
}

void EnemyForm_E06::DestroyRagdoll() {
    SoldierDestroyRagdoll(m_RagdollJoints, kE06JointSlots, m_RagdollBodies);
    if (m_HeadEntity != nullptr) {
        m_HeadEntity->RemoveFromScene();
        m_HeadEntity->Release();
        // Clearing the pointer lets CreateHeadEntity make a new head for a later ragdoll and stops
        // SyncRagdollPose from using the released one.
        m_HeadEntity = nullptr;
    }
}
