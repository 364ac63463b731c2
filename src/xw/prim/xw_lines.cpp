#include "xw/prim/xw_lines.h"

#include <cstring>

#include "xw/device/xw_device.h"
#include "xw/device/xw_projection.h"
#include "xw/device/xw_state_cache.h"
#include "xw/prim/xw_prim.h"
#include "xw/prim/xw_prim_split.h"
#include "xw/shader/xw_shader_uniforms.h"

namespace {

uint32_t g_Color2D = 0;
float g_Color3D[4] = {0.8f, 0.8f, 0.8f, 1.0f};
float g_SavedColor3D[4] = {0.8f, 0.8f, 0.8f, 1.0f};

// The primitive material that 3D lines replace with their colour while they draw.
struct SavedPrimMaterial {
    float diffuse[4];
    float ambient[3];
    float specularGrey;
} g_SavedPrimMaterial;

uint32_t Channel(float value) {
    return static_cast<uint32_t>(static_cast<int32_t>(value * 255.0f)) & 0xff;
}

void UnbindShaders() {
    if (IDirect3DDevice9* device = xwGetDevice()) {
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
    }
}

struct LineVertex2D {
    float x, y, z, rhw;
    uint32_t color;
};

}  // namespace

void xwBeginLines2D(const float* color, int32_t blend) {
    xwSaveRenderStates();
    // The "again" form: a second save would drop the texture references of the first.
    xwPrimBeginAgain(kXwPrimModeColor, blend);
    g_Color2D =
        (Channel(color[3]) << 24) | (Channel(color[0]) << 16) | (Channel(color[1]) << 8) | Channel(color[2]);
}

void xwDrawLines2D(int32_t mode, const float* points, int32_t count, float depth) {
    if (mode != 0 && mode != 1) return;
    const float z = xwProjectDepth(depth);
    xwprim::DrawLines(mode == 1, count, sizeof(LineVertex2D), [&](void* out, int32_t first, int32_t n) {
        auto* o = static_cast<LineVertex2D*>(out);
        for (int32_t i = 0; i < n; ++i) {
            const float* p = points + size_t(first + i) * 2;
            const LineVertex2D v{p[0] - 0.5f, p[1] - 0.5f, z, 1.0f, g_Color2D};
            std::memcpy(o + i, &v, sizeof v);
        }
    });
}

void xwEndLines2D() {
    xwRestoreRenderStates();
    UnbindShaders();
}

void xwBeginLines3D(const float* color, int32_t blend) {
    xwSaveRenderStates();
    std::memcpy(g_SavedColor3D, g_Color3D, sizeof g_Color3D);
    for (int i = 0; i < 4; ++i) g_Color3D[i] = color != nullptr ? color[i] : 0.0f;
    // The colour-only variant draws in the material's diffuse colour.
    SavedPrimMaterial& saved = g_SavedPrimMaterial;
    xwGetPrimMaterial(saved.diffuse, saved.ambient, &saved.specularGrey);
    xwSetPrimMaterial(g_Color3D, saved.ambient, saved.specularGrey);
    xwPrimBeginVertexTypeAgain(0, blend, 0, 0);
}

void xwDrawLines3D(int32_t mode, const float* points, int32_t count) {
    if (mode != 0 && mode != 1) return;
    xwprim::DrawLines(mode == 1, count, 12, [&](void* out, int32_t first, int32_t n) {
        std::memcpy(out, points + size_t(first) * 3, size_t(n) * 12);
    });
}

void xwEndLines3D() {
    xwRestoreRenderStates();
    std::memcpy(g_Color3D, g_SavedColor3D, sizeof g_Color3D);
    const SavedPrimMaterial& saved = g_SavedPrimMaterial;
    xwSetPrimMaterial(saved.diffuse, saved.ambient, saved.specularGrey);
    UnbindShaders();
}

uint32_t xwGetLineColor2D() {
    return g_Color2D;
}
const float* xwGetLineColor3D() {
    return g_Color3D;
}
