/*
 * Keeps a current and a secondary screen layout, both filled from a fixed table of screen sizes,
 * and converts scales and positions between any two table entries. SetScreenLayouts fills the
 * stored layouts, and the getters return what it last stored. The angle, curve and vector helpers
 * further down work on their arguments alone and share no state with the layouts.
 */
#include "game/screen_layout.h"

#include <cmath>

#include "app/display_mode.h"
#include "ui2d/math/cubic_bezier.h"
#include "ui2d/sprite/spr_draw_queue_services.h"

namespace {

struct LayoutRow {
    int32_t width;
    int32_t height;
    // 1 in the rows with an aspect of 1.6 or more, 0 in those of 4:3 or less.
    int32_t wide;
};

constexpr LayoutRow kScreenLayoutTable[SCREEN_LAYOUT_COUNT] = {
    {320, 240, 0},   {640, 480, 0},   {800, 600, 0},   {1024, 768, 0},  {1280, 1024, 0}, {1400, 1050, 0},
    {1600, 1200, 0}, {800, 480, 1},   {1024, 600, 1},  {1280, 768, 1},  {1360, 768, 1},  {1920, 1200, 1},
    {1280, 720, 1},  {1920, 1080, 1}, {496, 384, 0},   {992, 768, 0},
};

ScreenLayout g_CurrentLayout;
ScreenLayout g_SecondaryLayout;
int32_t g_SpriteLayer = 0;

bool IsTableIndex(int32_t index) {
    return index >= 0 && index < SCREEN_LAYOUT_COUNT;
}

}  // namespace

void ScreenLayout::Set(int32_t layoutIndex) {
    // An index outside the table copies the current layout instead; when the current layout itself
    // is being set, that leaves it unchanged.
    if (!IsTableIndex(layoutIndex)) {
        *this = g_CurrentLayout;
        return;
    }
    const LayoutRow& row = kScreenLayoutTable[layoutIndex];
    index = layoutIndex;
    width = row.width;
    height = row.height;
    aspect = static_cast<double>(row.width) / row.height;
    wide = row.wide;
}

void SetScreenLayouts(int32_t currentIndex, int32_t secondaryIndex) {
    // The current layout goes first, so that a bad secondary index falls back on the new current
    // layout and not the previous one.
    g_CurrentLayout.Set(currentIndex);
    g_SecondaryLayout.Set(secondaryIndex);
    g_SpriteLayer = SprMgr_GetDefaultLayer();
}

const ScreenLayout& GetScreenLayout() {
    return g_CurrentLayout;
}

const ScreenLayout& GetSecondaryScreenLayout() {
    return g_SecondaryLayout;
}

int32_t GetScreenLayoutSpriteLayer() {
    return g_SpriteLayer;
}

int32_t GetDisplayLayout() {
    // Row 12 is 1280x720 and row 13 is 1920x1080, so every display mode other than 14 counts as
    // 1920x1080.
    return App_GetDisplayMode() == 14 ? 12 : 13;
}

void GetLayoutScale(LayoutPoint* scale, int32_t destinationIndex, int32_t sourceIndex) {
    if (!IsTableIndex(destinationIndex) || !IsTableIndex(sourceIndex)) {
        *scale = {1.0f, 1.0f};
        return;
    }
    // The width ratio serves both axes, which keeps shapes undistorted: 640x480 to 1920x1080 gives
    // 3, although the heights differ by only 2.25.
    const float s = static_cast<float>(kScreenLayoutTable[destinationIndex].width) /
                    static_cast<float>(kScreenLayoutTable[sourceIndex].width);
    *scale = {s, s};
}

void ConvertLayoutPosition(LayoutPoint* out, int32_t destinationIndex, const LayoutPoint& point, int32_t sourceIndex) {
    if (!IsTableIndex(destinationIndex) || !IsTableIndex(sourceIndex)) {
        *out = point;
        return;
    }
    const LayoutRow& dst = kScreenLayoutTable[destinationIndex];
    const LayoutRow& src = kScreenLayoutTable[sourceIndex];
    const float s = static_cast<float>(dst.width) / static_cast<float>(src.width);
    // Scales the offset from the source's centre and adds it to the destination's centre. From
    // 1920x1080 to 1280x720, (1440, 270) becomes (960, 180). With unequal aspects points can fall
    // outside: (0, 0) in 640x480 becomes (0, -180) in 1920x1080.
    out->x = dst.width / 2.0f + (point.x - src.width / 2.0f) * s;
    out->y = dst.height / 2.0f + (point.y - src.height / 2.0f) * s;
}

void MakeAngle16(Angle16* out, uint16_t x, uint16_t y, uint16_t z) {
    *out = {x, y, z};
}

namespace {
uint16_t ToAngle16(float radians) {
    // Truncated to an integer first, then masked: negative angles wrap as well. A value with no
    // 64-bit integer (NaN, infinities, beyond +-9.2e18) gives 0.
    const float units = radians * 10430.378f;
    // Written as a negated less-than because comparisons with NaN are false; a plain >= test would
    // let NaN through to the cast, whose result is undefined.
    if (!(std::fabs(units) < 9.2e18f)) return 0;
    // -1 radian is -10430 units after truncation and wraps to 55106.
    return static_cast<uint16_t>(static_cast<int64_t>(units) & 0xFFFF);
}
}  // namespace

void RadiansToAngle16(Angle16* out, float x, float y, float z) {
    *out = {ToAngle16(x), ToAngle16(y), ToAngle16(z)};
}

// The result runs from 0 to just under 2 pi, so an angle that was negative before RadiansToAngle16
// comes back as its positive equivalent.
void Angle16ToRadians(float out[3], const Angle16& angle) {
    out[0] = angle.x * 9.58738e-5f;
    out[1] = angle.y * 9.58738e-5f;
    out[2] = angle.z * 9.58738e-5f;
}

float EvalCubicBezier(float a, float b, float c, float d, float t) {
    // t is not clamped: 0 gives a and 1 gives d, and values outside that range extrapolate the
    // curve.
    const float u = 1.0f - t;
    return u * u * u * a + 3.0f * u * u * t * b + 3.0f * u * t * t * c + t * t * t * d;
}

float SolveCubicBezierAt(float a, float b, float c, float d, float x) {
    const CubicBezier curve(a, b, c, d);
    return curve.Solve(x, 1e-5f);
}

// a and b are separate radii, so the point lies on an ellipse, or on a circle when they are equal;
// 90 degrees with a = 2 and b = 3 gives about (0, 3, 0).
void PolarToPoint2(float out[3], float a, float b, float degrees) {
    out[0] = std::cos(degrees * 0.017453292f) * a;
    out[1] = std::sin(degrees * 0.017453292f) * b;
    out[2] = 0.0f;
}

void NormalizeVector2(float out[2], const float in[2]) {
    const float length = std::sqrt(in[0] * in[0] + in[1] * in[1]);
    // A zero vector has no direction and would divide by zero, so it stays zero. Otherwise (3, 4)
    // has length 5 and gives (0.6, 0.8); as the length is taken beforehand, out may be the same
    // array as in.
    if (length == 0.0f) {
        out[0] = out[1] = 0.0f;
        return;
    }
    out[0] = in[0] / length;
    out[1] = in[1] / length;
}
