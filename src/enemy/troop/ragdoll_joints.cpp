/*
 * Turns rows of joint data into Bullet constraints and later takes them down. A form's table is
 * filled with the row builders, whose frames are converted to library transforms when a row is
 * built; each finished joint is then stored in a caller-owned slot array and linked into the
 * dynamics world. The slots are the shared state: they must be null before the first build,
 * because a non-null slot counts as taken. Teardown has to run while the bodies are still alive,
 * since removing a constraint also unlinks it from its two bodies.
 */
#include "enemy/troop/ragdoll_joints.h"

#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/Dynamics/btDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "framework/base/vo_debug.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"

namespace {

constexpr float kRagdollDegreesToRadians = 0.017453292f;

// Starts from identity, so an unlisted form value would leave the frame unrotated. The Euler
// setter applies the X turn first, then Y, then Z, and expects radians: a degree frame of (90, 0,
// 0) reaches it as (1.5708, 0, 0).
btTransform RagdollFrameTransform(const RagdollJointFrame& frame) {
    btTransform t;
    t.setIdentity();
    const float* r = frame.rotation;
    switch (frame.form) {
        case RagdollFrameForm::BasisRows:
            t.getBasis().setValue(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
            break;
        case RagdollFrameForm::EulerRadians:
            t.getBasis().setEulerZYX(r[0], r[1], r[2]);
            break;
        case RagdollFrameForm::EulerDegrees:
            t.getBasis().setEulerZYX(r[0] * kRagdollDegreesToRadians, r[1] * kRagdollDegreesToRadians,
                                     r[2] * kRagdollDegreesToRadians);
            break;
    }
    t.setOrigin(btVector3(frame.origin[0], frame.origin[1], frame.origin[2]));
    return t;
}

// Gives null in three cases the caller treats alike: the part is not in the map, its entry is
// null, or the wrapper has no library body yet.
btRigidBody* RagdollLibraryBody(const RagdollBodyMap& bodies, int32_t part) {
    const auto found = bodies.find(part);
    if (found == bodies.end() || found->second == nullptr) return nullptr;
    return found->second->GetLibraryBody();
}

// The caller owns the returned joint. It is not in the world yet, so limits and threshold are in
// force before the solver first sees it.
btTypedConstraint* RagdollMakeJoint(const RagdollJointRow& row, btRigidBody& a, btRigidBody& b) {
    const btTransform frameA = RagdollFrameTransform(row.frameA);
    const btTransform frameB = RagdollFrameTransform(row.frameB);
    btTypedConstraint* joint = nullptr;
    if (row.kind == RagdollJointKind::Hinge) {
        // Bullet's hinge turns about the Z axis of each frame, so a table row has to aim Z along
        // the joint's axis. The limits are in radians.
        auto* hinge = new btHingeConstraint(a, b, frameA, frameB, false);
        hinge->setLimit(row.limits[0], row.limits[1], row.softness, row.bias, row.relaxation);
        joint = hinge;
    } else {
        // Bullet takes the X axis of the frames as the twist axis, and the two swing spans lean
        // away from it. All three spans are in radians.
        auto* cone = new btConeTwistConstraint(a, b, frameA, frameB);
        cone->setLimit(row.limits[0], row.limits[1], row.limits[2], row.softness, row.bias, row.relaxation);
        joint = cone;
    }
    // A new Bullet constraint has an infinite threshold. Passing 0 on would let the joint break at
    // the first solver step, so 0 is kept to mean unbreakable.
    if (row.breakingThreshold > 0.0f) joint->setBreakingImpulseThreshold(row.breakingThreshold);
    return joint;
}

}  // namespace

RagdollJointFrame RagdollEulerFrame(float x, float y, float z, float ox, float oy, float oz) {
    RagdollJointFrame frame;
    frame.form = RagdollFrameForm::EulerDegrees;
    frame.rotation[0] = x;
    frame.rotation[1] = y;
    frame.rotation[2] = z;
    frame.origin[0] = ox;
    frame.origin[1] = oy;
    frame.origin[2] = oz;
    return frame;
}

RagdollJointRow RagdollHingeRow(int32_t slot, int32_t partA, int32_t partB, const RagdollJointFrame& frameA,
                                const RagdollJointFrame& frameB, float low, float high, float breakingThreshold) {
    RagdollJointRow row;
    row.slot = slot;
    row.kind = RagdollJointKind::Hinge;
    row.partA = partA;
    row.partB = partB;
    row.frameA = frameA;
    row.frameB = frameB;
    row.limits[0] = low;
    row.limits[1] = high;
    row.softness = 0.9f;
    row.bias = 0.3f;
    row.relaxation = 1.0f;
    row.breakingThreshold = breakingThreshold;
    return row;
}

RagdollJointRow RagdollConeRow(int32_t slot, int32_t partA, int32_t partB, const RagdollJointFrame& frameA,
                               const RagdollJointFrame& frameB, float swing1, float swing2, float twist,
                               float breakingThreshold) {
    RagdollJointRow row;
    row.slot = slot;
    row.kind = RagdollJointKind::ConeTwist;
    row.partA = partA;
    row.partB = partB;
    row.frameA = frameA;
    row.frameB = frameB;
    row.limits[0] = swing1;
    row.limits[1] = swing2;
    row.limits[2] = twist;
    row.softness = 1.0f;
    row.bias = 0.3f;
    row.relaxation = 1.0f;
    row.breakingThreshold = breakingThreshold;
    return row;
}

// A bad row is reported and passed over, so the rest of the ragdoll still gets its joints, and the
// result can be less than rowCount.
int32_t BuildRagdollJoints(const RagdollJointRow* rows, size_t rowCount, const RagdollBodyMap& bodies,
                           btTypedConstraint** slots, size_t slotCount) {
    btDynamicsWorld* world = PhysicsWorld_GetDynamicsWorld();
    int32_t made = 0;
    for (size_t i = 0; i < rowCount; ++i) {
        const RagdollJointRow& row = rows[i];
        // The range tests must come before the slot is read. With slotCount 5, slot 5 is refused
        // by the second test without touching memory past the array.
        if (row.slot < 0 || static_cast<size_t>(row.slot) >= slotCount || slots[row.slot] != nullptr) {
            VoPrintError("Ragdoll: joint row %zu names slot %d, which is out of range or taken; skipped\n", i,
                         row.slot);
            continue;
        }
        btRigidBody* a = RagdollLibraryBody(bodies, row.partA);
        btRigidBody* b = RagdollLibraryBody(bodies, row.partB);
        if (a == nullptr || b == nullptr) {
            VoPrintError("Ragdoll: joint %d has no body for part %d; skipped\n", row.slot,
                         a == nullptr ? row.partA : row.partB);
            continue;
        }
        btTypedConstraint* joint = RagdollMakeJoint(row, *a, *b);
        // The slot is filled even without a world, so the joint still has an owner that teardown
        // can find.
        slots[row.slot] = joint;
        if (world != nullptr) world->addConstraint(joint, true);
        ++made;
    }
    return made;
}

// An empty slot returns at once, which lets teardown run over partly filled arrays or run twice.
void RemoveRagdollJoint(btTypedConstraint** slot, const RagdollBodyMap& bodies) {
    btTypedConstraint* joint = *slot;
    if (joint == nullptr) return;
    if (btDynamicsWorld* world = PhysicsWorld_GetDynamicsWorld()) {
        // The world drops the joint from its own list and from the reference lists of both bodies,
        // so neither keeps a pointer to the joint deleted below.
        world->removeConstraint(joint);
    } else {
        // The slot does not record which parts it joins, so each body in the map is asked to
        // forget the joint; for bodies that do not hold it this changes nothing.
        for (const auto& [part, body] : bodies) {
            if (body != nullptr && body->GetLibraryBody() != nullptr)
                body->GetLibraryBody()->removeConstraintRef(joint);
        }
    }
    delete joint;
    *slot = nullptr;
}

void TearDownRagdollJoints(btTypedConstraint** slots, size_t slotCount, const RagdollBodyMap& bodies) {
    for (size_t i = 0; i < slotCount; ++i) RemoveRagdollJoint(&slots[i], bodies);
}
