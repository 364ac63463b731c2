// An enemy and its form with a position, a velocity and a type the test sets, and a weapon that
// records its active flag.
#pragma once

#include <cstdint>

#include "enemy/enemy_form.h"
#include "enemy/weapon/weapon.h"

namespace testsupport {

class FakeEnemy : public Enemy {
public:
    int32_t GetScriptId() const override { return id; }
    void GetMoveVelocity(KaVector* out) const override { *out = velocity; }
    void GetWorldMatrix(KaMatrix* out) const override;

    int32_t id = 0;
    KaVector position{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector velocity{0.0f, 0.0f, 0.0f, 0.0f};
};

class FakeWeapon : public Weapon {
public:
    void Release() override {}
    void StartFeignAttack() override {}
    void StopFeignAttack() override {}
    void Attack(int32_t) override {}
    void SetTargetPlayer(int32_t) override {}
    void SetAttackPower(float) override {}
    void SetTargetPoint(float, float) override {}
    void SpareHook(int32_t) override {}
    void SetFeignAttackSeEnabled(bool value) override {
        active = value;
        ++calls;
    }
    bool active = false;
    int32_t calls = 0;
};

// Holds the enemy so that it exists before the form part connects to it.
struct FakeEnemyHolder {
    FakeEnemy enemy;
};

class FakeEnemyForm : public FakeEnemyHolder, public EnemyForm {
public:
    FakeEnemyForm(int32_t type, int32_t id, float z) : EnemyForm(&enemy), type(type) {
        enemy.id = id;
        enemy.position.z = z;
    }
    Weapon* GetWeapon() override { return &weapon; }
    int32_t GetTypeId() const override { return type; }
    // Relative to the enemy, as a form's body-part matrices are: body part 1 is moved by the
    // offset the test sets, the others sit at the enemy.
    void GetBodyPartWorldMatrix(int32_t part, KaMatrix* out) override;

    int32_t type;
    FakeWeapon weapon;
    KaVector bodyPartOffset{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace testsupport
