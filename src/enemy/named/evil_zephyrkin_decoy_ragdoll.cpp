// The broken decoy's ragdoll: every hit volume becomes a free body, ten joints tie the trunk and
// limbs (the cone twists let go at their first impulse, the hinges hold), a random burst blows
// the pieces apart and each frame the bodies pose the model's nodes.
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "enemy/enemy_rigid_body.h"
#include "enemy/named/evil_zephyrkin_decoy_form.h"
#include "enemy/named/evil_zephyrkin_form.h"
#include "game/script_globals.h"
#include "physics/physics_world.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"

namespace {

constexpr float kDecoyPi = 3.14159265f;
constexpr float kDecoyC = 0.7071f;
constexpr float kDecoyRagdollMass = 50.0f;
constexpr float kDecoySpawnGravity = 0.5f;
// A draw r becomes the impulse (r - 15) * 50 along one axis: 0 gives -750, 15 gives 0 and 30 gives
// 750.
constexpr float kDecoyBurstRange = 30.0f;
constexpr float kDecoyBurstCentre = 15.0f;
constexpr float kDecoyBurstScale = 50.0f;

// These numbers must match the part keys of the body-part table, since m_RagdollBodies is filled
// under those keys and the joint rows name their two bodies by them.
constexpr int32_t kDecoyPelvis = 0, kDecoySpine = 1, kDecoyHead = 2, kDecoyLeftUpperLeg = 19, kDecoyLeftLowerLeg = 23, kDecoyRightUpperLeg = 20,
                  kDecoyRightLowerLeg = 24, kDecoyLeftUpperArm = 11, kDecoyLeftLowerArm = 15, kDecoyRightUpperArm = 12,
                  kDecoyRightLowerArm = 16;

using DecoyBasis = float[9];
// Read three by three, each basis is a rotation with determinant +1. M1 is a quarter turn about y,
// M2 a quarter turn about z, and M3 and M4 turn about z by 45 and 135 degrees.
constexpr DecoyBasis kDecoyM1 = {0, 0, 1, 0, 1, 0, -1, 0, 0};
constexpr DecoyBasis kDecoyM2 = {0, -1, 0, 1, 0, 0, 0, 0, 1};
constexpr DecoyBasis kDecoyM3 = {kDecoyC, -kDecoyC, 0, kDecoyC, kDecoyC, 0, 0, 0, 1};
constexpr DecoyBasis kDecoyM4 = {-kDecoyC, -kDecoyC, 0, kDecoyC, -kDecoyC, 0, 0, 0, 1};
// The x and y block alone would be a mirror, with determinant -1; the -1 for z brings the whole
// back to +1. M6 below is likewise a half turn and not a mirror.
constexpr DecoyBasis kDecoyM5 = {-kDecoyC, -kDecoyC, 0, -kDecoyC, kDecoyC, 0, 0, 0, -1};
constexpr DecoyBasis kDecoyM6 = {0, 0, -1, 0, -1, 0, -1, 0, 0};
constexpr DecoyBasis kDecoyM7 = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
constexpr DecoyBasis kDecoyIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Copies the nine numbers in order and leaves the frame's form at its default; only the Euler
// frame in EvilZephyrkinDecoyJointRows sets another.
RagdollJointFrame DecoyFrame(const DecoyBasis& basis, float x, float y, float z) {
    RagdollJointFrame frame;
    for (int32_t k = 0; k < 9; ++k) frame.rotation[k] = basis[k];
    frame.origin[0] = x;
    frame.origin[1] = y;
    frame.origin[2] = z;
    return frame;
}

// What the limits hold depends on the kind: the hinge rows give a low and a high angle with 0 in
// third place, the cone rows give three spans. All are in radians.
RagdollJointRow DecoyJoint(int32_t slot, RagdollJointKind kind, int32_t a, int32_t b, const RagdollJointFrame& fa,
                      const RagdollJointFrame& fb, float l0, float l1, float l2) {
    RagdollJointRow row;
    row.slot = slot;
    row.kind = kind;
    row.partA = a;
    row.partB = b;
    row.frameA = fa;
    row.frameB = fb;
    row.limits[0] = l0;
    row.limits[1] = l1;
    row.limits[2] = l2;
    row.softness = kind == RagdollJointKind::Hinge ? 0.9f : 1.0f;
    row.bias = 0.3f;
    row.relaxation = 1.0f;
    return row;
}

// Switched off for good: no collisions, no simulation, not drawn by the debug view.
void SwitchOffDecoyHitBody(RigidBody* body) {
    // The group is kept and only the mask is emptied, so the body no longer asks to collide with
    // anything.
    body->SetCollisionCategories(body->GetGroup(), 0);
    if (btRigidBody* library = body->GetLibraryBody()) {
        // The forced call sets the state even on a body held in DISABLE_DEACTIVATION, where
        // Bullet's plain setActivationState would leave it as it was.
        library->forceActivationState(DISABLE_SIMULATION);
        library->setCollisionFlags(library->getCollisionFlags() | btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT);
    }
}

}  // namespace

// Fills the rows so that each slot equals its index. The factor f scales the limits of rows 0, 1,
// 4 and 6 and the Euler frame of row 8; the other rows ignore it. For row 0, f = 1 allows -45 to
// 90 degrees and f = 0.5 allows -22.5 to 45.
void EvilZephyrkinDecoyJointRows(float f, RagdollJointRow (&rows)[kEvilZephyrkinDecoyJointCount]) {
    constexpr auto kDecoyHinge = RagdollJointKind::Hinge;
    constexpr auto kDecoyCone = RagdollJointKind::ConeTwist;
    RagdollJointFrame m9;
    m9.form = RagdollFrameForm::EulerRadians;
    // Only the first three entries are angles; for f = 1 they are 0, 180 and 90 degrees. The other
    // six just fill the nine-element array.
    const float euler[9] = {0.0f, f * kDecoyPi, f * kDecoyPi / 2, 0, 0, 0, 0, 0, 0};
    for (int32_t k = 0; k < 9; ++k) m9.rotation[k] = euler[k];
    m9.origin[1] = -0.35f;
    // The joint sits 0.42 above the centre of part A and 0.42 below that of part B, so with both
    // bodies aligned their centres are 0.84 apart.
    rows[0] = DecoyJoint(0, kDecoyHinge, kDecoyPelvis, kDecoySpine, DecoyFrame(kDecoyM1, 0, 0.42f, 0), DecoyFrame(kDecoyM1, 0, -0.42f, 0), -f * kDecoyPi / 4,
                    f * kDecoyPi / 2, 0);
    rows[1] = DecoyJoint(1, kDecoyCone, kDecoySpine, kDecoyHead, DecoyFrame(kDecoyM2, 0, 0.57f, 0), DecoyFrame(kDecoyM2, 0, -0.3f, 0), f * kDecoyPi / 4,
                    f * kDecoyPi / 4, f * kDecoyPi / 2);
    rows[2] = DecoyJoint(2, kDecoyCone, kDecoyPelvis, kDecoyLeftUpperLeg, DecoyFrame(kDecoyM3, 0.53f, -0.12f, 0), DecoyFrame(kDecoyM3, 0, 0.6f, 0), kDecoyPi / 4,
                    kDecoyPi / 4, 0);
    rows[3] = DecoyJoint(3, kDecoyHinge, kDecoyLeftUpperLeg, kDecoyLeftLowerLeg, DecoyFrame(kDecoyM1, 0, -0.68f, 0), DecoyFrame(kDecoyM1, 0, 0.65f, 0),
                    -kDecoyPi / 2, 0, 0);
    // Right limbs carry their y offsets with the opposite sign to the left ones: 0.6 on the left
    // thigh in row 2, -0.6 here. Their hinges mirror the range too, 0 to 90 degrees against -90 to
    // 0, so a change to one side needs its mirror on the other.
    rows[4] = DecoyJoint(4, kDecoyCone, kDecoyPelvis, kDecoyRightUpperLeg, DecoyFrame(kDecoyM4, -0.53f, -0.12f, 0), DecoyFrame(kDecoyM5, 0, -0.6f, 0),
                    f * kDecoyPi / 4, f * kDecoyPi / 4, 0);
    rows[5] = DecoyJoint(5, kDecoyHinge, kDecoyRightUpperLeg, kDecoyRightLowerLeg, DecoyFrame(kDecoyM6, 0, 0.68f, 0), DecoyFrame(kDecoyM6, 0, -0.65f, 0), 0,
                    kDecoyPi / 2, 0);
    rows[6] = DecoyJoint(6, kDecoyCone, kDecoySpine, kDecoyLeftUpperArm, DecoyFrame(kDecoyM7, 0.95f, 0.3f, 0), DecoyFrame(kDecoyM2, 0, 0.35f, 0),
                    f * kDecoyPi / 2, f * kDecoyPi / 2, 0);
    rows[7] = DecoyJoint(7, kDecoyHinge, kDecoyLeftUpperArm, kDecoyLeftLowerArm, DecoyFrame(kDecoyM6, 0, -0.6f, 0), DecoyFrame(kDecoyM6, 0, 0.6f, 0),
                    -kDecoyPi / 2, 0, 0);
    rows[8] = DecoyJoint(8, kDecoyCone, kDecoySpine, kDecoyRightUpperArm, DecoyFrame(kDecoyIdentity, -0.95f, 0.3f, 0), m9, kDecoyPi / 2, kDecoyPi / 2, 0);
    rows[9] = DecoyJoint(9, kDecoyHinge, kDecoyRightUpperArm, kDecoyRightLowerArm, DecoyFrame(kDecoyM1, 0, 0.6f, 0), DecoyFrame(kDecoyM1, 0, -0.6f, 0), 0,
                    kDecoyPi / 2, 0);
}

void EnemyForm_EVILZEPHYRKIN_DECOY::SetRagdoll(int32_t on) {
    // Reduced to 0 or 1 so that any non-zero value counts as the same "on"; a repeated switch-on
    // then returns early and does not build a second set of bodies. BurstRagdoll also compares the
    // flag with exactly 1.
    const int32_t flag = on != 0 ? 1 : 0;
    if (flag == m_RagdollOn) return;
    m_RagdollOn = flag;
    if (flag != 0)
        BuildRagdoll();
    else
        TeardownRagdoll();
}

// Makes every body first and the joints last, because the joint builder finds its bodies in
// m_RagdollBodies by part number.
void EnemyForm_EVILZEPHYRKIN_DECOY::BuildRagdoll() {
    const float friction = GetTuningNumber("ENEMY_E01_RAGDOLL_FRICTION");
    const float factor = GetTuningNumber("ENEMY_E01_RAGDOLL_ConstraintFactor");
    const EnemyForm_Humanoid_BodyPart& table = EnemyForm_EVILZEPHYRKIN_BodyPart::Get();
    for (const auto& [part, hitBody] : GetPartBodies()) {
        if (hitBody == nullptr) continue;
        // Switched off before the record is checked, so a part without a shape loses its hit
        // volume and gets no ragdoll body.
        SwitchOffDecoyHitBody(hitBody);
        const BodyPartRecord* record = table.FindPart(part);
        if (record == nullptr || record->shape == nullptr) continue;
        // Starting from the hit volume's world matrix makes the ragdoll begin in the pose the
        // decoy had when it broke.
        auto* body = new FragmentRigidBody(kDecoyRagdollMass, record->shape, hitBody->GetWorldMatrix(), kDecoySpawnGravity);
        body->SetGravityScale(1.0f);
        m_RagdollBodies[part] = body;
        if (btRigidBody* library = body->GetLibraryBody()) {
            library->setFriction(friction);
            library->setRestitution(0.0f);
            // Linear damping, then angular. Bullet keeps (1 - damping) of the velocity per second,
            // so a piece keeps 90% of its drift but only 15% of its spin.
            library->setDamping(0.1f, 0.85f);
            library->setDeactivationTime(0.8f);
            // A body may fall asleep only when its linear speed is below 1.6 and its angular speed
            // below 2.5 at once.
            library->setSleepingThresholds(1.6f, 2.5f);
            library->setLinearVelocity(btVector3(0, 0, 0));
            library->setCcdSweptSphereRadius(0.5f);
            // Bullet sweeps the 0.5 sphere only for a body that moves more than this distance in
            // one step, which keeps fast pieces from passing through thin geometry.
            library->setCcdMotionThreshold(0.5f);
        }
        PhysicsWorld_AddBody(body);
    }
    // Stopped so that a playing motion does not compete with the node matrices SyncRagdollPose
    // writes.
    if (EntityObj* entity = GetEntity(0)) entity->StopAllMotions();
    RagdollJointRow rows[kEvilZephyrkinDecoyJointCount];
    EvilZephyrkinDecoyJointRows(factor, rows);
    BuildRagdollJoints(rows, kEvilZephyrkinDecoyJointCount, m_RagdollBodies, m_Joints, kEvilZephyrkinDecoyJointCount);
    // The cone twists let go at their first impulse.
    for (int32_t i = 0; i < kEvilZephyrkinDecoyJointCount; ++i)
        if (rows[i].kind == RagdollJointKind::ConeTwist && m_Joints[i] != nullptr)
            m_Joints[i]->setBreakingImpulseThreshold(0.0f);
}

void EnemyForm_EVILZEPHYRKIN_DECOY::TeardownRagdoll() {
    // Joints go before bodies, because a Bullet constraint holds references to the two bodies it
    // ties.
    TearDownRagdollJoints(m_Joints, kEvilZephyrkinDecoyJointCount, m_RagdollBodies);
    for (auto& [part, body] : m_RagdollBodies) {
        if (body == nullptr) continue;
        // Taken out of the world before the release, so the world is not left stepping a body that
        // may be gone.
        PhysicsWorld_RemoveBody(body);
        body->Release();
    }
    // With the map empty, the destructor's call after an earlier switch-off finds no body to
    // release twice.
    m_RagdollBodies.clear();
}

void EnemyForm_EVILZEPHYRKIN_DECOY::BurstRagdoll() {
    if (m_RagdollOn != 1) return;
    for (const auto& [part, body] : m_RagdollBodies) {
        // Drawn before the null test, so each map entry uses three random numbers even when it is
        // skipped.
        const float r1 = KaMathRandFloat(kDecoyBurstRange);
        const float r2 = KaMathRandFloat(kDecoyBurstRange);
        const float r3 = KaMathRandFloat(kDecoyBurstRange);
        btRigidBody* library = body != nullptr ? body->GetLibraryBody() : nullptr;
        if (library == nullptr) continue;
        library->applyCentralImpulse(btVector3((r1 - kDecoyBurstCentre) * kDecoyBurstScale, (r2 - kDecoyBurstCentre) * kDecoyBurstScale,
                                               (r3 - kDecoyBurstCentre) * kDecoyBurstScale));
    }
}

// Undoes the part offset, then moves the body's world matrix into form space. For an unrotated
// body at (10, 3, 0), an offset of (0, 0.5, 0) and a form at (10, 0, 0), the node lands at (0,
// 2.5, 0).
void EnemyForm_EVILZEPHYRKIN_DECOY::SyncRagdollPose() {
    D3DXMATRIX formInverse;
    D3DXMatrixIdentity(&formInverse);
    if (SceneNode* node = GetFormNode())
        D3DXMatrixInverse(&formInverse, nullptr, reinterpret_cast<const D3DXMATRIX*>(&node->GetWorldMatrix()));
    const EnemyForm_Humanoid_BodyPart& table = EnemyForm_EVILZEPHYRKIN_BodyPart::Get();
    for (const auto& [part, body] : m_RagdollBodies) {
        if (body == nullptr) continue;
        float offset[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        table.GetPartOffset(part, offset);
        D3DXMATRIX back, placed, m;
        D3DXMatrixTranslation(&back, -offset[0], -offset[1], -offset[2]);
        const D3DXMATRIX world = body->GetWorldMatrix();
        D3DXMatrixMultiply(&placed, &back, &world);
        D3DXMatrixMultiply(&m, &placed, &formInverse);
        SetNodeMatrix(GetBodyPartNode(part), reinterpret_cast<const KaMatrix*>(&m), 1);
    }
}
