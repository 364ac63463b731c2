// LensFlareEffect: a screen-space lens flare of ten 2D animations (slots 686 to 695) laid out on
// the line from a fixed light point through the centre of the display. One at most.
#pragma once

#include <cstdint>

#include "scene/node/scene_obj.h"

inline constexpr int32_t kLensFlareFirstSlot = 686;
inline constexpr int32_t kLensFlareElementCount = 10;
inline constexpr uint32_t kLensFlareSlotFlags = 0x20000;
// Distances from the light point along the flare line, in hundreds of screen units.
inline constexpr float kLensFlareElementDistances[kLensFlareElementCount] = {
    -0.33f, -0.17f, -1.5f, 0.0f, 0.0f, 4.21f, 7.14f, 11.6f, 15.31f, 17.38f};

struct LensFlarePoint {
    float x, y;
};

class LensFlareEffect : public SceneObj {
public:
    LensFlareEffect();
    ~LensFlareEffect() override;

    void Main() override;
    void Draw() override;

    static LensFlarePoint GetLightPosition() { return LensFlarePoint{200.0f, 200.0f}; }
    // Element i's screen point on a display of that size.
    static LensFlarePoint ElementPosition(int32_t i, float displayWidth, float displayHeight);

private:
    void PlaceElements();
};

LensFlareEffect* LensFlareEffect_Get();
void LensFlareCreate();
void LensFlareEffect_Remove();
inline void LensFlareDestroy() {
    LensFlareEffect_Remove();
}

inline void LensFlare_Create() {
    LensFlareCreate();
}
inline void LensFlare_Destroy() {
    LensFlareEffect_Remove();
}
