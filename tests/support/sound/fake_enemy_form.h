// An enemy and its form with a position, a velocity and a type the test sets, and a weapon that
// records its active flag.
#pragma once

#include <cstdint>

#include "enemy/enemy_form.h"
#include "enemy/enemy_weapon.h"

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

class FakeWeapon : public EnemyWeapon {
public:
    void SetActive(bool value) override {
        active = value;
        ++calls;
    }
    bool active = false;
    int32_t calls = 0;
};

class FakeEnemyForm : public EnemyForm {
public:
    FakeEnemyForm(int32_t type, int32_t id, float z) : type(type) {
        enemy.id = id;
        enemy.position.z = z;
        bodyPart = enemy.position;
    }
    Enemy* GetEnemy() const override { return const_cast<FakeEnemy*>(&enemy); }
    EnemyWeapon* GetWeapon() override { return &weapon; }
    int32_t GetTypeId() const override { return type; }
    // Body part 1 sits where the test puts it; others at the enemy.
    void GetBodyPartWorldMatrix(int32_t part, KaMatrix* out) override;

    int32_t type;
    FakeEnemy enemy;
    FakeWeapon weapon;
    KaVector bodyPart;
};

}  // namespace testsupport
