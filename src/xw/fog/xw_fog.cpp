#include "xw/fog/xw_fog.h"

#include <cstring>

#include "xw/device/xw_screen.h"

namespace {

struct FogValues {
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float density = 1.0f;
    float start = 0.0f;
    float end = 1.0f;
    float scale = 1.0f;
};

struct FogBlock {
    FogValues configured;
    FogValues effective;
    int32_t active = 0;
    int32_t enable = 0;
};

FogBlock g_Fog;

}  // namespace

int32_t xwSetFogEnable(int32_t on) {
    g_Fog.enable = on;
    return on;
}
int32_t xwGetFogEnable() {
    return g_Fog.enable;
}
int32_t xwIsFogEnabled() {
    return g_Fog.enable;
}

int32_t xwSetFogActive(int32_t on) {
    FogValues& e = g_Fog.effective;
    std::memcpy(e.color, g_Fog.configured.color, sizeof e.color);
    g_Fog.active = on;
    if (on) {
        e.density = g_Fog.configured.density;
        e.start = g_Fog.configured.start;
        e.end = g_Fog.configured.end;
        e.scale = g_Fog.configured.scale;
    } else {
        e.start = xwGetScreen()->m_CullFar;
        e.end = e.start + 1.0f;
        e.density = 0.0f;
        e.scale = 1.0f;
    }
    return on;
}
int32_t xwGetFogActive() {
    return g_Fog.active;
}

void xwSetFogColor(float r, float g, float b) {
    g_Fog.configured.color[0] = r;
    g_Fog.configured.color[1] = g;
    g_Fog.configured.color[2] = b;
}
void xwSetFogDensity(float density) {
    g_Fog.configured.density = density;
}
void xwSetFogDensity2(float density) {
    xwSetFogDensity(density);
}
void xwSetFogDensity3(float density) {
    xwSetFogDensity(density);
}

void xwSetFogRange(float start, float end) {
    g_Fog.configured.start = start;
    g_Fog.configured.end = end;
    g_Fog.configured.scale = 1.0f / (end - start);
}
void xwSetFogRange2(float start, float end) {
    xwSetFogRange(start, end);
}

const float* xwGetFogColor() {
    return g_Fog.effective.color;
}
float xwGetFogDensity() {
    return g_Fog.effective.density;
}
float xwGetFogStart() {
    return g_Fog.effective.start;
}
float xwGetFogEnd() {
    return g_Fog.effective.end;
}
float xwGetFogScale() {
    return g_Fog.effective.scale;
}

void xwResetFog() {
    g_Fog = FogBlock{};
}
