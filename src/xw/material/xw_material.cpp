#include "xw/material/xw_material.h"

namespace {

constexpr XwMaterialUniforms kDefaultMaterial{{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 1.0f, {0, 0, 0}};

struct MaterialRecords {
    XwMaterialUniforms sides[2] = {kDefaultMaterial, kDefaultMaterial};
    float shadowColors[2][3] = {};
    XwMatrix projection2{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
} g_Material;

}  // namespace

XwMaterialUniforms* xwGetMaterialUniforms(int32_t side) { return &g_Material.sides[side == 1 ? 1 : 0]; }

const float* xwGetShadowStageColor(int32_t slot) { return g_Material.shadowColors[slot == 1 ? 1 : 0]; }

void xwSetShadowStageColor(int32_t slot, float x, float y, float z) {
    if (slot != 0 && slot != 1) return;
    g_Material.shadowColors[slot][0] = x;
    g_Material.shadowColors[slot][1] = y;
    g_Material.shadowColors[slot][2] = z;
}

void xwSetTextureProjection2(const XwMatrix* matrix) {
    if (matrix) g_Material.projection2 = *matrix;
}
const XwMatrix* xwGetTextureProjection2() { return &g_Material.projection2; }

// The device side of materials (states, colours, texture stages) belongs to the material
// application, which is not built yet; until then the hook applies nothing and lets the draw go on.
int32_t xwApplyMaterial(XwDrawState*) { return 1; }

uint32_t xwGetTextureKindMask(uint32_t, uint32_t drawOptions) {
    constexpr uint32_t kAll = 0xFFFFF;
    if ((drawOptions & 0x3FFFC00u) == 0) return kAll;
    // Option bit -> the kind it removes.
    static constexpr uint32_t kRemoved[16] = {0x1,    0x8,    0x200,  0x400,   0x800,   0x10,    0x20,    0x40,
                                              0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000};
    uint32_t mask = kAll;
    for (int bit = 10; bit <= 25; ++bit) {
        if (drawOptions & (1u << bit)) mask &= ~kRemoved[bit - 10];
    }
    return mask;
}
