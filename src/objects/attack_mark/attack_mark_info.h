// The twelve-word description of an attack mark, as scripts fill it; copied into the mark.
#pragma once

#include <cstdint>

struct AttackMarkDesc {
    int32_t type = 3;  // ATTACK_MARK_* 0..16; 13..16 are the controllable kinds
    int32_t move = 0;  // ATTACK_MARK_MOVE_*
    float hp = 100000.0f;  // before the two-player factor
    float gaugeHp = -1.0f;  // ring count of types 4, 10 and 16; below 0: the max HP
    float appearDelay = 0.0f;  // frames before the mark shows at all
    float invulnerableTime = 0.0f;  // frames a non-moving mark cannot be shot at its start
    float timeLimit = 130.0f;  // frames of the marker's time bar
    float radius = 0.7f;  // hit radius, also of the own collision sphere
    int32_t score = 3000;  // at least 100 is paid
    int32_t ownCollision = 1;  // the mark gets its own sphere collision
    int32_t spare = 0;
    int32_t cooperation = 0;  // pay the co-operation bonus at defeat
};
static_assert(sizeof(AttackMarkDesc) == 12 * 4, "an attack-mark description is twelve words");
using AttackMarkInfo = AttackMarkDesc;

inline bool IsControllableAttackMarkType(int32_t type) {
    return type >= 13 && type <= 16;
}
