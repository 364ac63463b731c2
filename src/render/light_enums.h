// Background point-light kinds and blink animations. Stage scripts name them by the enumerators' own names.
#pragma once

namespace render {

// Kinds of background point lights.
enum BGPointLightType : int {
    BG_POINT_LIGHT_TYPE_NONE = 0,
    BG_POINT_LIGHT_TYPE_ANIMATION,
    BG_POINT_LIGHT_TYPE_ANIMATION_SLOW,
    BG_POINT_LIGHT_TYPE_FIXED,
    BG_POINT_LIGHT_TYPE_ANIMATION_BLINK,
    BG_POINT_LIGHT_TYPE_ANIMATION_RAN,
};

// Blink animations.
enum AnimationBlink : int {
    ANIMATON_BLINK_A = 0,
    ANIMATON_BLINK_B,
};

}  // namespace render
