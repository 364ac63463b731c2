// The break and hit effects of the attack-mark widgets: a fading effect of common bank 2 on a
// new node under the UI camera, placed along the view direction of the mark's screen point.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

inline constexpr int32_t kAttackMarkDefeatEffect = 117;
inline constexpr int32_t kAttackMarkBreakEffect = 118;
inline constexpr int32_t kAttackMarkSparkEffect = 351;

struct UIAttackMarkEffectRequest {
    int32_t entry = 0;
    // Translation of the new node under the UI camera node.
    KaVector translation{0.0f, 0.0f, 0.0f, 1.0f};
    bool tinted = false;
    uint32_t argb = 0;
};

// Builds the request for an effect at a screen point `distance` away from the UI camera; false
// when the UI camera gives no direction.
bool UIAttackMarkEffect_Place(int32_t entry, float screenX, float screenY, float distance,
                              UIAttackMarkEffectRequest* out);
// 255 alpha, then (int)(c x 255) & 0xFF of red, green and blue, saturated.
uint32_t UIAttackMarkEffect_Tint(float r, float g, float b);
// Creates the effect; without a UI camera node nothing is created.
void UIAttackMarkEffect_Spawn(const UIAttackMarkEffectRequest& request);

// Creation seam: while set, every request goes to the creator instead of the scene (null: the scene).
using UIAttackMarkEffectCreator = void (*)(const UIAttackMarkEffectRequest& request);
void UIAttackMarkEffect_SetCreator(UIAttackMarkEffectCreator creator);
