#include "xw/debug/xw_debug_colours.h"

#include <algorithm>

#include "platform/win32/msvc_rand.h"

namespace {

constexpr uint32_t kDebugSeedScale = 986956175u;
constexpr float kDebugRandScale = 32767.0f;

XwDebugColour g_FixedColour{1, 1, 1, 1};
constexpr XwDebugColour kInitialVectorColours[3] = {{1, 1, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
XwDebugColour g_VectorColours[3] = {kInitialVectorColours[0], kInitialVectorColours[1],
                                    kInitialVectorColours[2]};
float g_VectorLengths[3] = {1.0f, 1.0f, 1.0f};

constexpr XwDebugColour kStageCountColours[8] = {{0, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 1, 1}, {0, 1, 0, 1},
                                                 {1, 1, 0, 1}, {1, 0, 0, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}};

XwDebugColour DebugDrawnColour() {
    XwDebugColour c{};
    c.r = float(msvc::rand()) / kDebugRandScale;
    c.g = float(msvc::rand()) / kDebugRandScale;
    c.b = float(msvc::rand()) / kDebugRandScale;
    c.a = 1.0f;
    return c;
}

bool DebugVectorIndex(int32_t vector) {
    return vector >= 0 && vector < 3;
}

}  // namespace

XwDebugColour xwDebugSeedColour(uint32_t seed) {
    msvc::srand(seed * kDebugSeedScale);
    return DebugDrawnColour();
}

XwDebugColour xwDebugKeyColour(const uint32_t key[4]) {
    uint32_t h = 0;
    int32_t red = 0, green = 0, blue = 0;
    for (int32_t i = 0; i < 4; ++i) {
        h ^= key[i] * kDebugSeedScale;
        msvc::srand(h);
        const uint32_t d = uint32_t(msvc::rand()), e = uint32_t(msvc::rand()), f = uint32_t(msvc::rand());
        red ^= msvc::rand();
        green ^= msvc::rand();
        blue ^= msvc::rand();
        h ^= d ^ (e << 10) ^ (f << 20);
    }
    return {float(red) / kDebugRandScale, float(green) / kDebugRandScale, float(blue) / kDebugRandScale,
            1.0f};
}

XwDebugColour xwDebugStageCountColour(int32_t n) {
    return kStageCountColours[std::clamp(n, 0, 7)];
}

void xwDebugStripColours(int32_t strip, int32_t group, int32_t subMesh, XwDebugColour out[2]) {
    msvc::srand(uint32_t(10007 * strip + 7 * group + subMesh) * kDebugSeedScale);
    out[0] = DebugDrawnColour();
    out[1] = DebugDrawnColour();
}

XwDebugColour xwDebugSubMeshColour(uint32_t mode, const XwDebugSubject& s) {
    switch (mode & 0x7000u) {
        case 0x1000u:
            return g_FixedColour;
        case 0x2000u:
            return xwDebugStageCountColour(s.stageCount >= 0 ? s.stageCount : 0);
        case 0x3000u: {
            XwDebugColour strip[2];
            xwDebugStripColours(0, s.group, s.subMesh, strip);
            return strip[0];
        }
        case 0x4000u:
            return xwDebugSeedColour(uint32_t(7 * s.subMesh + s.group));
        case 0x5000u:
            return xwDebugSeedColour(uint32_t(s.material));
        case 0x6000u:
            return (s.vertexFormat & 0xF000u) == 0x7000u ? XwDebugColour{0, 1, 0, 1}
                                                         : XwDebugColour{0, 0, 1, 1};
        case 0x7000u:
            return s.shaderKey != nullptr ? xwDebugKeyColour(s.shaderKey) : XwDebugColour{0, 0, 0, 1};
        default:
            return {1, 1, 1, 1};
    }
}

void xwDebugSetFixedColour(const XwDebugColour& colour) {
    g_FixedColour = colour;
}

XwDebugColour xwDebugGetFixedColour() {
    return g_FixedColour;
}

void xwDebugSetVectorColour(int32_t vector, const XwDebugColour& colour) {
    if (DebugVectorIndex(vector)) g_VectorColours[vector] = colour;
}

XwDebugColour xwDebugGetVectorColour(int32_t vector) {
    return DebugVectorIndex(vector) ? g_VectorColours[vector] : XwDebugColour{};
}

void xwDebugSetVectorLength(int32_t vector, float length) {
    if (DebugVectorIndex(vector)) g_VectorLengths[vector] = length;
}

float xwDebugGetVectorLength(int32_t vector) {
    return DebugVectorIndex(vector) ? g_VectorLengths[vector] : 0.0f;
}

void xwDebugResetSettings() {
    g_FixedColour = {1, 1, 1, 1};
    for (int32_t i = 0; i < 3; ++i) {
        g_VectorColours[i] = kInitialVectorColours[i];
        g_VectorLengths[i] = 1.0f;
    }
}
