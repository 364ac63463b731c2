// The enemy record and its form interface, with the operations the engine sounds use. The enemy
// framework completes them.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

class EnemyWeapon;

class Enemy {
public:
    virtual ~Enemy() = default;
    // The id the stage scripts name the enemy by.
    virtual int32_t GetScriptId() const = 0;
    // World-space movement velocity.
    virtual void GetMoveVelocity(KaVector* out) const = 0;
    // The enemy's world matrix; identity without a node.
    virtual void GetWorldMatrix(KaMatrix* out) const = 0;
    // 0 or less: beaten. The enemy framework gives the real count.
    virtual float GetHitPoints() const { return 0.0f; }
    // True once the enemy has released itself; finished enemies count as gone.
    virtual bool IsFinished() const { return false; }
};

class EnemyForm {
public:
    virtual ~EnemyForm() = default;
    virtual Enemy* GetEnemy() const = 0;
    // The form's weapon interface, or null.
    virtual EnemyWeapon* GetWeapon() = 0;
    // The enemy type id 0..56.
    virtual int32_t GetTypeId() const = 0;
    // The world matrix of a body part's node.
    virtual void GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) = 0;
};
