// Screen layouts of the 2D layers and the small math helpers the game's subsystems share.
#pragma once

#include <cstdint>

inline constexpr int32_t SCREEN_LAYOUT_COUNT = 16;
// Means "the current layout" wherever a layout index is taken.
inline constexpr int32_t SCREEN_LAYOUT_CURRENT = 16;

struct ScreenLayout {
    int32_t index = SCREEN_LAYOUT_CURRENT;
    int32_t width = 0;
    int32_t height = 0;
    double aspect = 0.0;
    int32_t wide = 0;

    void Set(int32_t layoutIndex);
};

struct LayoutPoint {
    float x;
    float y;
};

// Also copies the sprite layer's default layer word, read back with GetScreenLayoutSpriteLayer.
void SetScreenLayouts(int32_t currentIndex, int32_t secondaryIndex);
const ScreenLayout& GetScreenLayout();
const ScreenLayout& GetSecondaryScreenLayout();
// The sprite layer's default layer word as it was at the last SetScreenLayouts (0 before).
int32_t GetScreenLayoutSpriteLayer();
// 12 (1280 x 720) for the hdtv display mode, else 13 (1920 x 1080).
int32_t GetDisplayLayout();
void GetLayoutScale(LayoutPoint* scale, int32_t destinationIndex, int32_t sourceIndex);
// Keeps the point's place relative to the screen centre, scaled by the width ratio on both axes.
void ConvertLayoutPosition(LayoutPoint* out, int32_t destinationIndex, const LayoutPoint& point, int32_t sourceIndex);

struct Angle16 {
    uint16_t x, y, z;
};

void MakeAngle16(Angle16* out, uint16_t x, uint16_t y, uint16_t z);
void RadiansToAngle16(Angle16* out, float x, float y, float z);
void Angle16ToRadians(float out[3], const Angle16& angle);
float EvalCubicBezier(float a, float b, float c, float d, float t);
// The easing curve with these control values, solved for x to 1e-5.
float SolveCubicBezierAt(float a, float b, float c, float d, float x);
inline float EaseCubicBezier(float x1, float y1, float x2, float y2, float t) {
    return SolveCubicBezierAt(x1, y1, x2, y2, t);
}
void PolarToPoint2(float out[3], float a, float b, float degrees);
inline void EllipsePoint(float out[3], float a, float b, float degrees) {
    PolarToPoint2(out, a, b, degrees);
}
void NormalizeVector2(float out[2], const float in[2]);
