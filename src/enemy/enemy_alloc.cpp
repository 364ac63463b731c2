/*
 * Each helper is one non-throwing new that passes its arguments on unchecked and adds the fixed
 * ones, such as an empty entity name. When the memory for the object is not there, its constructor
 * never runs and the caller gets null, so every result needs a test before use.
 */
#include "enemy/enemy_alloc.h"

#include <new>

#include "enemy/enemy_rigid_body.h"
#include "enemy/eye_effect.h"
#include "enemy/weapon/bullet.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/collision_shape.h"
#include "scene/entity/entity_obj.h"

EntityObj* CreateEntityObj(KaObject3D* model, int32_t ownsObject) {
    return new (std::nothrow) EntityObj(model, ownsObject, "");
}

CapsuleShape* NewCapsuleShape(int32_t axis, float radius, float height) {
    return new (std::nothrow) CapsuleShape(axis, radius, height);
}

CylinderShape* NewCylinderShape(int32_t axis, float radius, float halfHeight) {
    return new (std::nothrow) CylinderShape(axis, radius, halfHeight);
}

// On a null result no constructor has seen the shape, so it is still entirely the caller's.
FragmentRigidBody* NewFragmentRigidBody(float mass, CollisionShape* shape, const D3DXMATRIX& start) {
    return new (std::nothrow) FragmentRigidBody(mass, shape, start, kFragmentGravityScale);
}

Bullet* NewBullet(const PlixEffectData* data, const KaVector& start, const KaVector& target) {
    return new (std::nothrow) Bullet(data, start, target);
}

// A description left at its defaults passes a null owner and node index -1 straight to the
// constructor.
AttackMark* NewAttackMarkFromDescription(const AttackMarkDescription& description) {
    return new (std::nothrow) AttackMark(description.info, description.owner, description.nodeIndex,
                                         description.transform, false, description.parameter);
}

EyeEffect* NewEyeEffect(int32_t kind, const PlixEffectData* data) {
    return new (std::nothrow) EyeEffect(kind, data);
}
