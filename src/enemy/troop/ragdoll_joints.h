// Joints of a ragdoll from a form's joint table: each row names its slot, its kind, the parts of
// its two bodies, a frame in each body and its limits. The joints are hinges (limit low..high) or
// cone-twists (swing 1, swing 2, twist), linked in the dynamics world with collisions between
// their two bodies disabled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

class btTypedConstraint;
class RigidBody;

using RagdollBodyMap = std::map<int32_t, RigidBody*>;

enum class RagdollJointKind : int32_t { Hinge, ConeTwist };

// How a frame's nine numbers give its rotation: the rows of its basis, or Euler angles (the first
// three numbers) through the physics library's Euler-ZYX setter, in radians or degrees.
enum class RagdollFrameForm : int32_t { BasisRows, EulerRadians, EulerDegrees };

struct RagdollJointFrame {
    RagdollFrameForm form = RagdollFrameForm::BasisRows;
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float origin[3] = {0, 0, 0};
};

struct RagdollJointRow {
    // Index into the form's joint slots; slots no row names stay empty.
    int32_t slot = 0;
    RagdollJointKind kind = RagdollJointKind::Hinge;
    int32_t partA = 0;
    int32_t partB = 0;
    RagdollJointFrame frameA;
    RagdollJointFrame frameB;
    // Hinge: low, high. Cone-twist: swing span 1, swing span 2, twist span.
    float limits[3] = {0, 0, 0};
    float softness = 0.0f;
    float bias = 0.0f;
    float relaxation = 1.0f;
    // Above 0: the joint breaks at this impulse.
    float breakingThreshold = 0.0f;
};

// A frame turned by Euler angles in degrees (x, y, z through the Euler-ZYX setter) at an origin.
RagdollJointFrame RagdollEulerFrame(float x, float y, float z, float ox, float oy, float oz);
// A hinge limited to low..high, softness 0.9, bias 0.3, relaxation 1.
RagdollJointRow RagdollHingeRow(int32_t slot, int32_t partA, int32_t partB, const RagdollJointFrame& frameA,
                                const RagdollJointFrame& frameB, float low, float high, float breakingThreshold = 0.0f);
// A cone-twist with its swing spans and twist span, softness 1, bias 0.3, relaxation 1.
RagdollJointRow RagdollConeRow(int32_t slot, int32_t partA, int32_t partB, const RagdollJointFrame& frameA,
                               const RagdollJointFrame& frameB, float swing1, float swing2, float twist,
                               float breakingThreshold = 0.0f);

// Creates each row's joint between the bodies of its parts in `bodies`, limits it and adds it to
// the dynamics world (when there is one). A row whose body is missing, or whose slot is outside
// 0..slotCount-1 or already taken, is skipped with a message. Returns how many joints were made.
int32_t BuildRagdollJoints(const RagdollJointRow* rows, size_t rowCount, const RagdollBodyMap& bodies,
                           btTypedConstraint** slots, size_t slotCount);
// One joint out of its slot: removed from the dynamics world when there is one, else unlinked
// from every body of `bodies` by hand; then deleted and the slot cleared.
void RemoveRagdollJoint(btTypedConstraint** slot, const RagdollBodyMap& bodies);
// Every slot in order, as RemoveRagdollJoint.
void TearDownRagdollJoints(btTypedConstraint** slots, size_t slotCount, const RagdollBodyMap& bodies);
