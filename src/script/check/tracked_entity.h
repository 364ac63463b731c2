// The checker's book entry for an entity a stage script created. Entry points receive it from
// the hooks and only pass it on; the checker fills and reads it.
#pragma once

#include <cstdint>

struct TrackedEquipment {
    int32_t index = 0;
    int32_t bank = -1;
    TrackedEquipment* next = nullptr;
};

// Bank slots: 0 the model or form, 1 the motion (or, at enemy creation, the path), 2 an enemy's
// path motion, 3 a background's material motion; -1 is none.
inline constexpr int32_t TRACKED_ENTITY_BANK_SLOTS = 4;

struct TrackedEntity {
    int32_t id = 0;
    int32_t banks[TRACKED_ENTITY_BANK_SLOTS] = {-1, -1, -1, -1};
    TrackedEquipment* equipment = nullptr;  // head first
    bool dead = false;
};
