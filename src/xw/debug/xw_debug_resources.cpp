/*
 * Holds the fixed geometry and vertex layouts that debug drawing shares: line-list points for
 * three unit circles, and three D3D9 vertex declarations with their vertex sizes. The points stay
 * zero until xwDebugInitShapes has run. The declarations are made from the current device and stay
 * in a static table until they are released. Declarations and sizes are looked up by the same
 * index 0..2, so the two tables must keep the same order.
 */
#include "xw/debug/xw_debug_resources.h"

#include <cmath>

#include "platform/d3d9/d3d9_device.h"
#include "xw/device/xw_device.h"

namespace {

float g_SpherePoints[kXwDebugSpherePoints * 3];

IDirect3DVertexDeclaration9* g_DebugDeclarations[3] = {};

constexpr D3DVERTEXELEMENT9 DebugElement(WORD offset, BYTE type, BYTE usage) {
    return {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, 0};
}

constexpr D3DVERTEXELEMENT9 kDebugDeclarations[3][5] = {
    {DebugElement(0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION),
     DebugElement(12, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR), D3DDECL_END()},
    {DebugElement(0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION),
     DebugElement(12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BLENDWEIGHT),
     DebugElement(24, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR), D3DDECL_END()},
    {DebugElement(0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION),
     DebugElement(12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BLENDWEIGHT),
     DebugElement(24, D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES),
     DebugElement(28, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR), D3DDECL_END()},
};
// Each size is the offset of the last element plus its 4 colour bytes: 12 + 4, 24 + 4 and 28 + 4.
// It must follow any change to the element table above.
constexpr uint32_t kDebugVertexSizes[3] = {16, 28, 32};

}  // namespace

void xwDebugInitShapes() {
    constexpr float kTurn = 6.28318530718f;
    float* out = g_SpherePoints;
    for (int32_t circle = 0; circle < 3; ++circle) {
        for (int32_t i = 0; i < kXwDebugSphereSegments; ++i) {
            for (int32_t end = 0; end < 2; ++end) {
                // A segment ends at the angle where the next one starts; segment 19 ends at 20/20
                // of a turn, which closes the circle.
                const float angle = kTurn * float(i + end) / float(kXwDebugSphereSegments);
                const float c = std::cos(angle), s = std::sin(angle);
                // The circle's two axes: xy, yz, zx.
                float p[3] = {0, 0, 0};
                p[circle] = c;
                // The modulo wraps circle 2 round to axis 0, so there z takes the cosine and x the
                // sine.
                p[(circle + 1) % 3] = s;
                for (float v : p) *out++ = v;
            }
        }
    }
}

const float* xwDebugGetSpherePoints() {
    return g_SpherePoints;
}

void xwDebugCreateDeclarations() {
    // Releasing first keeps a repeated call from leaking the declarations already held.
    xwDebugReleaseDeclarations();
    IDirect3DDevice9* device = xwGetDevice();
    if (device == nullptr) return;
    for (int32_t kind = 0; kind < 3; ++kind) {
        if (device->CreateVertexDeclaration(kDebugDeclarations[kind], &g_DebugDeclarations[kind]) < 0)
            g_DebugDeclarations[kind] = nullptr;
    }
}

void xwDebugReleaseDeclarations() {
    for (IDirect3DVertexDeclaration9*& declaration : g_DebugDeclarations) {
        if (declaration != nullptr) declaration->Release();
        declaration = nullptr;
    }
}

IDirect3DVertexDeclaration9* xwDebugGetDeclaration(int32_t skinningKind) {
    return skinningKind >= 0 && skinningKind < 3 ? g_DebugDeclarations[skinningKind] : nullptr;
}

uint32_t xwDebugVertexSize(int32_t skinningKind) {
    return skinningKind >= 0 && skinningKind < 3 ? kDebugVertexSizes[skinningKind] : 0;
}
