// Allocation shortcuts for the objects the enemy forms build over and over. Each returns the new
// object with its creator's reference, or null when the allocation fails.
#pragma once

#include <cstdint>

#include "objects/attack_mark/attack_mark_info.h"
#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/effect_data.h"

class AttackMark;
class Bullet;
class CapsuleShape;
class CollisionShape;
class CylinderShape;
class EntityObj;
class EyeEffect;
class FragmentRigidBody;
class KaObject3D;
struct D3DXMATRIX;

inline constexpr float kFragmentGravityScale = 0.5f;

// An attack mark's description with its anchor.
struct AttackMarkDescription {
    AttackMarkInfo info;
    EntityObj* owner = nullptr;
    int32_t nodeIndex = -1;
    KaMatrix transform;
    float parameter = 0.0f;
};

// An entity with an empty name; `ownsObject` as for EntityObj.
EntityObj* CreateEntityObj(KaObject3D* model, int32_t ownsObject);
CapsuleShape* NewCapsuleShape(int32_t axis, float radius, float height);
CylinderShape* NewCylinderShape(int32_t axis, float radius, float halfHeight);
// Gravity scale 0.5.
FragmentRigidBody* NewFragmentRigidBody(float mass, CollisionShape* shape, const D3DXMATRIX& start);
Bullet* NewBullet(const PlixEffectData* data, const KaVector& start, const KaVector& target);
AttackMark* NewAttackMarkFromDescription(const AttackMarkDescription& description);
// Three extra steps.
EyeEffect* NewEyeEffect(int32_t kind, const PlixEffectData* data);
