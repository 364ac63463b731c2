// AttackMarkForAutoTest: the mark the bosses make in the automated play mode. Every frame it takes
// one shot of the first player through the ordinary shot entry, so marks fall without a player.
#pragma once

#include "objects/attack_mark/attack_mark.h"

inline constexpr float kAutoTestShotDamage = 10.0f;

class AttackMarkForAutoTest : public AttackMark {
public:
    using AttackMark::AttackMark;

    void Update() override;
};
