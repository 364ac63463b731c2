// Physics steps the soldier forms share when a ragdoll or loose fragments take over their body:
// switching a hit volume off, giving a new body its settings and pushes, copying the bodies' pose
// onto the model's nodes, breaking joints and tearing the bodies down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "platform/d3d9/d3dx_math.h"
#include "scenegfx/math/ka_math_types.h"

class btTypedConstraint;
class EnemyForm_Humanoid;
class EnemyForm_Humanoid_BodyPart;
class EntityObj;
class RigidBody;
class SceneNode;

using SoldierBodyMap = std::map<int32_t, RigidBody*>;

// How a switched-off hit volume stops simulating. KeepPinned leaves a body already in
// DISABLE_DEACTIVATION or DISABLE_SIMULATION as it is; Force always sets DISABLE_SIMULATION.
enum class HitVolumeActivation : int32_t { KeepPinned, Force };

// The hit volume's collision mask becomes `mask`, its library body stops simulating and the
// debug view no longer draws it. A null body is ignored.
void SoldierSwitchOffHitVolume(RigidBody* hitVolume, uint32_t mask,
                               HitVolumeActivation activation = HitVolumeActivation::KeepPinned);
// Every hit volume of the map, in ascending part id.
void SoldierSwitchOffHitVolumes(const SoldierBodyMap& hitVolumes, uint32_t mask,
                                HitVolumeActivation activation = HitVolumeActivation::KeepPinned);

// Settings of a free body; an unset entry keeps the library's value.
struct SoldierBodySettings {
    std::optional<float> friction;
    std::optional<float> restitution;
    std::optional<float> linearDamping;  // damping is set as a pair
    std::optional<float> angularDamping;
    std::optional<float> deactivationTime;
    std::optional<float> linearSleeping;  // sleeping thresholds are set as a pair
    std::optional<float> angularSleeping;
    std::optional<float> sweptSphereRadius;  // continuous collision
    std::optional<float> motionThreshold;
    std::optional<D3DXVECTOR3> linearVelocity;
    std::optional<D3DXVECTOR3> gravity;  // the body's own gravity
};

// Friction 1, restitution 0, damping 0.1 and 0.85, deactivation 0.8, sleeping 1.6 and 2.5: the
// settings most soldier ragdoll and fragment bodies start from.
SoldierBodySettings SoldierRagdollBodySettings();
// Continuous collision with swept sphere radius 0.5 and motion threshold 0.5 added to `settings`.
SoldierBodySettings WithSoldierContinuousCollision(SoldierBodySettings settings);

// Applies every set entry to the body's library body; nothing wakes the body.
void SoldierApplyBodySettings(RigidBody* body, const SoldierBodySettings& settings);

// Velocity += impulse x linear factor / mass (a central impulse).
void SoldierApplyCentralImpulse(RigidBody* body, const D3DXVECTOR3& impulse);
// The bullet push of a shot: the normalised direction x strength, its y component x yScale,
// applied at the centre of mass. False (nothing applied) for a zero or non-finite direction.
bool SoldierApplyShotImpulse(RigidBody* body, const float direction[3], float strength, float yScale);
// Angular velocity += inverse world inertia x torque, times the angular factor.
void SoldierApplyTorqueImpulse(RigidBody* body, const D3DXVECTOR3& torque);

// A direction carried by a matrix without its translation.
D3DXVECTOR3 SoldierTurnDirection(const D3DXMATRIX& matrix, const D3DXVECTOR3& direction);

// Translation by minus the part's offset ((0, 0, 0) for raw node ids and parts the table lacks):
// from a hit body's frame back to its model node.
KaMatrix SoldierPartUnoffset(const EnemyForm_Humanoid_BodyPart& table, int32_t part);
// `partFromBody` followed by the body's world transform: the model node's world matrix.
KaMatrix SoldierBodyNodeWorld(const KaMatrix& partFromBody, const RigidBody& body);
// The node's world matrix followed by the inverse of `reference`: the override a model node takes
// from its body, in the space `reference` places.
KaMatrix SoldierNodeOverride(const KaMatrix& nodeWorld, const KaMatrix& reference);

// The override that hides a model node: scale 0 with translation (0, -0.2, 0), on top of the
// pose (mode 0).
void SoldierHideModelNode(EntityObj* entity, int32_t node);

// The per-frame pose copy of a ragdoll or of loose fragments onto the form's model.
struct SoldierPoseCopy {
    const EnemyForm_Humanoid_BodyPart* table = nullptr;  // part offsets
    KaMatrix reference{};                                  // the space of the node overrides
    // When set: the head part's matrix goes to this node's local matrix and the model's own head
    // node is hidden; otherwise the head is copied like any other part.
    SceneNode* headNode = nullptr;
    int32_t headPart = 2;
};
// For each (part, body): M = SoldierPartUnoffset followed by the body's world transform. The head
// goes to the head node as above; every other part's node (the form's GetBodyPartNode) gets M
// followed by the inverse reference, replacing its pose (mode 1).
void SoldierCopyRagdollPose(EnemyForm_Humanoid& form, const SoldierBodyMap& bodies, const SoldierPoseCopy& copy);

// The breaking impulse threshold of each listed slot that holds a joint becomes `threshold`;
// entries outside 0..slotCount-1 and empty slots are skipped. Returns how many joints changed.
int32_t SoldierSetJointThresholds(btTypedConstraint* const* slots, size_t slotCount, const int32_t* list,
                                  size_t listCount, float threshold);

// Every ragdoll body removed from the physics world, released and erased from the map.
void SoldierReleaseBodies(SoldierBodyMap& bodies);
// The joints of the slots torn down (TearDownRagdollJoints, with or without a dynamics world),
// then the bodies released as SoldierReleaseBodies. Hit volumes stay as they are.
void SoldierDestroyRagdoll(btTypedConstraint** slots, size_t slotCount, SoldierBodyMap& bodies);
