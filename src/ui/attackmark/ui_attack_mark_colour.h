// The colour phases the attack-mark widgets share.
#pragma once

#include "ui/attackmark/ui_attack_mark_base.h"

inline UIAttackMarkColour UIAttackMark_Blend(const UIAttackMarkColour& a, const UIAttackMarkColour& b, float t) {
    return UIAttackMarkColour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                              a.a + (b.a - a.a) * t};
}

// k = x modulo 3p: red below p, red to yellow up to 2p, then yellow.
UIAttackMarkColour UIAttackMark_Blink(float x, int32_t period);
