/*
 * Tunes, pushes, poses and tears down the physics bodies that take over a soldier's model. The
 * functions keep no state of their own; those that tune or push a body reach the Bullet body
 * through GetLibraryBody and do nothing when it is missing. For the pose, SoldierCopyRagdollPose
 * runs each body through SoldierPartUnoffset and SoldierBodyNodeWorld, then, except for a head
 * with its own node, through SoldierNodeOverride. Matrices multiply as row vectors, so the left
 * factor acts first. Teardown takes the joints before the bodies.
 */
#include "enemy/soldier/soldier_physics.h"

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <cstring>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "enemy/troop/ragdoll_joints.h"
#include "objects/object_math.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"

namespace {

constexpr int32_t kOverrideOnPose = 0;
constexpr int32_t kOverrideReplace = 1;
constexpr float kHiddenNodeDrop = -0.2f;

// A raw copy of the sixteen floats, valid only while both types keep the same element order.
D3DXMATRIX ToD3DX(const KaMatrix& m) {
    D3DXMATRIX out;
    std::memcpy(out.m, m.m, sizeof out.m);
    return out;
}

btVector3 ToBullet(const D3DXVECTOR3& v) {
    return btVector3(v.x, v.y, v.z);
}

}  // namespace

void SoldierSwitchOffHitVolume(RigidBody* hitVolume, uint32_t mask, HitVolumeActivation activation) {
    if (hitVolume == nullptr) return;
    hitVolume->SetCollisionCategories(hitVolume->GetGroup(), mask);
    btRigidBody* library = hitVolume->GetLibraryBody();
    if (library == nullptr) return;
    // setActivationState leaves DISABLE_DEACTIVATION and DISABLE_SIMULATION as they are.
    if (activation == HitVolumeActivation::Force)
        library->forceActivationState(DISABLE_SIMULATION);
    else
        library->setActivationState(DISABLE_SIMULATION);
    library->setCollisionFlags(library->getCollisionFlags() | btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT);
}

void SoldierSwitchOffHitVolumes(const SoldierBodyMap& hitVolumes, uint32_t mask, HitVolumeActivation activation) {
    for (const auto& [part, body] : hitVolumes) SoldierSwitchOffHitVolume(body, mask, activation);
}

SoldierBodySettings SoldierRagdollBodySettings() {
    SoldierBodySettings settings;
    settings.friction = 1.0f;
    settings.restitution = 0.0f;
    settings.linearDamping = 0.1f;
    settings.angularDamping = 0.85f;
    settings.deactivationTime = 0.8f;
    settings.linearSleeping = 1.6f;
    settings.angularSleeping = 2.5f;
    return settings;
}

SoldierBodySettings WithSoldierContinuousCollision(SoldierBodySettings settings) {
    settings.sweptSphereRadius = 0.5f;
    settings.motionThreshold = 0.5f;
    return settings;
}

void SoldierApplyBodySettings(RigidBody* body, const SoldierBodySettings& settings) {
    btRigidBody* library = body != nullptr ? body->GetLibraryBody() : nullptr;
    if (library == nullptr) return;
    if (settings.friction) library->setFriction(*settings.friction);
    if (settings.restitution) library->setRestitution(*settings.restitution);
    // Bullet takes both damping values in one call, so a missing one is filled with the body's
    // present value: with only angularDamping set, the linear damping is written back as it was.
    // The sleeping thresholds below work likewise.
    if (settings.linearDamping || settings.angularDamping)
        library->setDamping(settings.linearDamping.value_or(library->getLinearDamping()),
                            settings.angularDamping.value_or(library->getAngularDamping()));
    if (settings.deactivationTime) library->setDeactivationTime(*settings.deactivationTime);
    if (settings.linearSleeping || settings.angularSleeping)
        library->setSleepingThresholds(settings.linearSleeping.value_or(library->getLinearSleepingThreshold()),
                                       settings.angularSleeping.value_or(library->getAngularSleepingThreshold()));
    if (settings.sweptSphereRadius) library->setCcdSweptSphereRadius(*settings.sweptSphereRadius);
    if (settings.motionThreshold) library->setCcdMotionThreshold(*settings.motionThreshold);
    if (settings.linearVelocity) library->setLinearVelocity(ToBullet(*settings.linearVelocity));
    // Bullet's dynamics world gives a dynamic body the world gravity when it is added, unless the
    // body is flagged against it, so a body's own gravity has to be set after that.
    if (settings.gravity) library->setGravity(ToBullet(*settings.gravity));
}

void SoldierApplyCentralImpulse(RigidBody* body, const D3DXVECTOR3& impulse) {
    btRigidBody* library = body != nullptr ? body->GetLibraryBody() : nullptr;
    if (library == nullptr) return;
    library->applyCentralImpulse(ToBullet(impulse));
}

bool SoldierApplyShotImpulse(RigidBody* body, const float direction[3], float strength, float yScale) {
    if (body == nullptr || direction == nullptr) return false;
    // Summed in double so that the squares of large float components do not overflow to infinity.
    const double length = std::sqrt(double(direction[0]) * direction[0] + double(direction[1]) * direction[1] +
                                    double(direction[2]) * direction[2]);
    if (!std::isfinite(length) || length <= 0.0) return false;
    // One factor normalises and scales: direction (0, 3, 4) with strength 10 has length 5, so k is
    // 2, and yScale 0.5 makes the impulse (0, 3, 8). As yScale comes after normalising, the
    // impulse's length can differ from strength.
    const float k = static_cast<float>(strength / length);
    SoldierApplyCentralImpulse(body, D3DXVECTOR3(direction[0] * k, direction[1] * k * yScale, direction[2] * k));
    return true;
}

void SoldierApplyTorqueImpulse(RigidBody* body, const D3DXVECTOR3& torque) {
    btRigidBody* library = body != nullptr ? body->GetLibraryBody() : nullptr;
    if (library == nullptr) return;
    library->applyTorqueImpulse(ToBullet(torque));
}

D3DXVECTOR3 SoldierTurnDirection(const D3DXMATRIX& matrix, const D3DXVECTOR3& direction) {
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &direction, &matrix);
    return out;
}

KaMatrix SoldierPartUnoffset(const EnemyForm_Humanoid_BodyPart& table, int32_t part) {
    float offset[4];
    table.GetPartOffset(part, offset);
    D3DXMATRIX out;
    D3DXMatrixTranslation(&out, -offset[0], -offset[1], -offset[2]);
    return ToKaMatrix(out);
}

KaMatrix SoldierBodyNodeWorld(const KaMatrix& partFromBody, const RigidBody& body) {
    const D3DXMATRIX first = ToD3DX(partFromBody);
    const D3DXMATRIX world = body.GetWorldMatrix();
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, &first, &world);
    return ToKaMatrix(out);
}

KaMatrix SoldierNodeOverride(const KaMatrix& nodeWorld, const KaMatrix& reference) {
    const D3DXMATRIX node = ToD3DX(nodeWorld);
    const D3DXMATRIX ref = ToD3DX(reference);
    D3DXMATRIX inverse;
    // D3DXMatrixInverse returns null for a singular matrix; the override then falls back to the
    // plain world matrix.
    if (D3DXMatrixInverse(&inverse, nullptr, &ref) == nullptr) D3DXMatrixIdentity(&inverse);
    D3DXMATRIX out;
    // With a reference at (10, 0, 0) and a node at (12, 1, 0), both unrotated, the override places
    // the node at (2, 1, 0).
    D3DXMatrixMultiply(&out, &node, &inverse);
    return ToKaMatrix(out);
}

void SoldierHideModelNode(EntityObj* entity, int32_t node) {
    if (entity == nullptr) return;
    D3DXMATRIX hidden;
    // Zero scale collapses every vertex of the node onto one point; _42 below is the y of the
    // translation row.
    D3DXMatrixScaling(&hidden, 0.0f, 0.0f, 0.0f);
    hidden._42 = kHiddenNodeDrop;
    hidden._44 = 1.0f;
    const KaMatrix matrix = ToKaMatrix(hidden);
    entity->SetNodeMatrix(node, &matrix, kOverrideOnPose);
}

void SoldierCopyRagdollPose(EnemyForm_Humanoid& form, const SoldierBodyMap& bodies, const SoldierPoseCopy& copy) {
    for (const auto& [part, body] : bodies) {
        if (body == nullptr) continue;
        KaMatrix unoffset;
        KaMatrixIdentity(&unoffset);
        if (copy.table != nullptr) unoffset = SoldierPartUnoffset(*copy.table, part);
        const KaMatrix world = SoldierBodyNodeWorld(unoffset, *body);
        // The head node takes the world matrix as its local one, without the inverse reference.
        // The continue matters: the copy below would replace the hiding matrix and show the
        // model's own head again.
        if (part == copy.headPart && copy.headNode != nullptr) {
            copy.headNode->SetLocalMatrix(world);
            SoldierHideModelNode(&form, form.GetBodyPartNode(part));
            continue;
        }
        const KaMatrix override = SoldierNodeOverride(world, copy.reference);
        form.SetNodeMatrix(form.GetBodyPartNode(part), &override, kOverrideReplace);
    }
}

int32_t SoldierSetJointThresholds(btTypedConstraint* const* slots, size_t slotCount, const int32_t* list,
                                  size_t listCount, float threshold) {
    if (slots == nullptr || list == nullptr) return 0;
    int32_t changed = 0;
    for (size_t i = 0; i < listCount; ++i) {
        const int32_t slot = list[i];
        // Skipped entries are not counted, while a slot listed twice counts twice: with four slots
        // and a joint only in slot 1, the list {1, 7, -1, 1} returns 2.
        if (slot < 0 || static_cast<size_t>(slot) >= slotCount || slots[slot] == nullptr) continue;
        slots[slot]->setBreakingImpulseThreshold(threshold);
        ++changed;
    }
    return changed;
}

void SoldierReleaseBodies(SoldierBodyMap& bodies) {
    for (auto it = bodies.begin(); it != bodies.end();) {
        // The body leaves the world before its reference is dropped, so the world is not left
        // holding a body that Release may have destroyed. Null entries are just erased.
        if (RigidBody* body = it->second) {
            PhysicsWorld_RemoveBody(body);
            body->Release();
        }
        it = bodies.erase(it);
    }
}

void SoldierDestroyRagdoll(btTypedConstraint** slots, size_t slotCount, SoldierBodyMap& bodies) {
    // Bullet constraints refer to their bodies, and the teardown is handed the map, so the bodies
    // must still exist here. Null slots skip only the joints.
    if (slots != nullptr) TearDownRagdollJoints(slots, slotCount, bodies);
    SoldierReleaseBodies(bodies);
}
