// The twelve-word description of an attack mark, as scripts fill it.
#pragma once

#include <cstdint>

struct AttackMarkInfo {
    int32_t type = 0;  // ATTACK_MARK_* 0..16; 13..16 are the controllable kinds
    int32_t param1 = 0;
    float hitPoints = 0.0f;
    float gaugeValue = 0.0f;
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t param8 = 0;
    // Bools stored as words; word 9 makes the mark a wave target.
    int32_t flags[3] = {0, 0, 0};
};
static_assert(sizeof(AttackMarkInfo) == 12 * 4, "an attack-mark description is twelve words");

inline bool IsControllableAttackMarkType(int32_t type) {
    return type >= 13 && type <= 16;
}
