// Drawing a closed batch's runs inside its entry's callback.
#include <cmath>
#include <cstring>

#include "platform/d3d9/d3d9_device.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "scenegfx/prim/ka_prim_texture.h"
#include "scenegfx/render/ka_render_state.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_projection.h"
#include "xw/device/xw_state_cache.h"
#include "xw/math/xw_matrix.h"
#include "xw/prim/xw_lines.h"
#include "xw/prim/xw_prim.h"
#include "xw/prim/xw_prim_split.h"
#include "xw/shader/xw_shader_uniforms.h"

namespace {

// Bits of the entry's flags0. The first makes KaPrimBatchDraw turn colour writes off for the
// entry.
constexpr uint32_t kPrimBatchColorWritesOff = 0x400000u;
// Either bit makes the entry's runs opaque, overruling both the run's own translucent setting and
// the alpha override below.
constexpr uint32_t kPrimBatchNeverTranslucent = 0x2000000u | 0x8000000u;
constexpr uint32_t kPrimBatchAlphaOverride = 0x8u;

// Screen vertices already carry their final position, with rhw fixed at 1, so no matrix applies to
// them. Their sizes, 20 and 28 bytes, are passed to DrawTriangles as the vertex size, so fields
// cannot be added or reordered freely.
struct PrimBatchScreenVertex {
    float x, y, z, rhw;
    uint32_t color;  // ARGB
};
struct PrimBatchScreenTexVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

// Undoes the rotation made when the run was stored: 0x11223380 becomes 0x80112233, alpha on top
// again.
uint32_t PrimBatchRotateRight(uint32_t rgba) {
    return rgba >> 8 | rgba << 24;
}

// The depth limit of screen-space runs: -near of the drawing environment's camera.
float PrimBatchDepthLimit() {
    return KaDrawingEnvDepthLimit();
}

// The texture attribute's filter pair goes to the unit's filter operation, which does nothing
// in this system, so only addressing and blending remain.
void PrimBatchApplyRunState(const KaPrimBatchState& state) {
    // Bit 1 is passed first, for U, and bit 0 second, for V: a texAddress of 2 passes 1 and 0.
    // Blend mode 4 is the one that turns alpha blending off.
    xwPrimSetTextureMode(0, 0, (state.texAddress >> 1) & 1, state.texAddress & 1);
    xwPrimSetAlphaBlend(state.blendMode == 4 ? 0 : 1);
}

// Screen-space strips of p vertices each through the dynamic ring, one depth per primitive.
void PrimBatchDrawScreen(const KaPrimRun& run, bool textured, float limit) {
    int32_t p = run.perPrimitive;
    // Whole primitives only: 10 vertices at 4 per primitive give 2 strips and the last 2 vertices
    // are ignored. A perPrimitive of 0 or less gives no strips and avoids the division.
    int32_t n = p > 0 ? run.count / p : 0;
    for (int32_t k = 0; k < n; ++k) {
        if (textured) {
            const auto* v = static_cast<const KaPrimStoredPCT*>(run.vertices) + static_cast<int64_t>(k) * p;
            // The first vertex's z stands for the whole strip. View depth is negative going away,
            // so fmin keeps it at or beyond the limit: with a limit of -1, a z of -0.5 becomes -1
            // while -20 stays. The depth is worked out before the fill callback, which may be
            // handed a range starting at first rather than at 0.
            float d = xwProjectDepth(std::fmin(v[0].z, limit));
            xwprim::DrawTriangles(true, p, sizeof(PrimBatchScreenTexVertex), [&](void* out, int32_t first, int32_t c) {
                auto* o = static_cast<PrimBatchScreenTexVertex*>(out);
                for (int32_t i = 0; i < c; ++i) {
                    const KaPrimStoredPCT& s = v[first + i];
                    // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift
                    // lines texels up with pixels.
                    o[i] = PrimBatchScreenTexVertex{s.x - 0.5f, s.y - 0.5f, d, 1.0f, PrimBatchRotateRight(s.color), s.u, s.v};
                }
            });
        } else {
            const auto* v = static_cast<const KaPrimStoredPC*>(run.vertices) + static_cast<int64_t>(k) * p;
            float d = xwProjectDepth(std::fmin(v[0].z, limit));
            // Untextured strips are flat: the first vertex's colour is used for the whole strip
            // and the others' colours are not read.
            uint32_t color = PrimBatchRotateRight(v[0].color);
            xwprim::DrawTriangles(true, p, sizeof(PrimBatchScreenVertex), [&](void* out, int32_t first, int32_t c) {
                auto* o = static_cast<PrimBatchScreenVertex*>(out);
                for (int32_t i = 0; i < c; ++i) o[i] = PrimBatchScreenVertex{v[first + i].x, v[first + i].y, d, 1.0f, color};
            });
        }
    }
}

// Widens a segment by half a pixel to either side along its normal. From (10, 10) to (20, 10) the
// length is 10 and k is 0.05, so the corners lie at y 10.5 and 9.5, listed in strip order.
void PrimBatchDrawSegmentQuad(const float a[3], const float b[3], uint32_t color) {
    float dx = b[0] - a[0], dy = b[1] - a[1];
    float length = std::sqrt(dx * dx + dy * dy);
    // Written as a negated test so that a NaN length is dropped along with a zero one; a zero
    // length would make the division below fail.
    if (!(length > 0.0f)) return;
    float k = 0.5f / length;
    PrimBatchScreenVertex quad[4] = {
        {a[0] - k * dy, a[1] + k * dx, a[2], 1.0f, color},
        {a[0] + k * dy, a[1] - k * dx, a[2], 1.0f, color},
        {b[0] - k * dy, b[1] + k * dx, b[2], 1.0f, color},
        {b[0] + k * dy, b[1] - k * dx, b[2], 1.0f, color},
    };
    xwprim::DrawTriangles(true, 4, sizeof(PrimBatchScreenVertex), [&](void* out, int32_t first, int32_t c) {
        std::memcpy(out, quad + first, sizeof(PrimBatchScreenVertex) * static_cast<size_t>(c));
    });
}

// One-pixel-wide world lines: projected on the CPU and drawn as thin screen quads. An end
// behind the far plane (sz > 1) is moved to where sz would be 0 and drawn at depth 1.
void PrimBatchDrawWorldLines(const KaPrimRun& run, const XwMatrix& modelView) {
    XwMatrix w;
    // One matrix takes a vertex from the run's space to clip space, so project needs a single
    // multiplication per point.
    xwMatrixMultiply(&w, xwGetProjection(), &modelView);
    const KaDisplayInfo* display = KaGetDisplayInfo();
    float hx = display->screenWidth * 0.5f, hy = display->screenHeight * 0.5f;
    const auto* v = static_cast<const KaPrimStoredPC*>(run.vertices);
    // Reading the first vertex needs a run that is not empty, which holds because KaPrimAppend
    // refuses a count below 1 and KaPrimDrawRun skips runs without vertices.
    uint32_t firstColor = PrimBatchRotateRight(v[0].color);
    float rgba[4] = {((firstColor >> 16) & 0xFF) / 255.0f, ((firstColor >> 8) & 0xFF) / 255.0f,
                     (firstColor & 0xFF) / 255.0f, (firstColor >> 24) / 255.0f};
    xwBeginLines2D(rgba, 1);
    const float* m = w.m;
    auto project = [&](const KaPrimStoredPC& s, float out[3], float* clipZ) {
        float X = s.x * m[0] + s.y * m[4] + s.z * m[8] + m[12];
        float Y = s.x * m[1] + s.y * m[5] + s.z * m[9] + m[13];
        float Z = s.x * m[2] + s.y * m[6] + s.z * m[10] + m[14];
        float W = s.x * m[3] + s.y * m[7] + s.z * m[11] + m[15];
        // Maps -1 to 1 onto the screen with y turned over: on a 1280 by 720 display the centre
        // goes to (640, 360) and a Y / W of 1 to the top row.
        out[0] = (X / W + 1.0f) * hx;
        out[1] = (1.0f - Y / W) * hy;
        out[2] = Z / W;
        *clipZ = out[2];
    };
    int32_t p = run.perPrimitive;
    int32_t n = p > 0 ? run.count / p : 0;
    for (int32_t k = 0; k < n; ++k) {
        const KaPrimStoredPC* prim = v + static_cast<int64_t>(k) * p;
        uint32_t color = PrimBatchRotateRight(prim[0].color);
        // A primitive is an open polyline: 4 vertices give 3 segments, and the last is not joined
        // to the first. The colour of its first vertex serves for all of them.
        for (int32_t i = 1; i < p; ++i) {
            float a[3], b[3], za, zb;
            project(prim[i - 1], a, &za);
            project(prim[i], b, &zb);
            if (za > 1.0f && zb > 1.0f) continue;
            if (za > 1.0f || zb > 1.0f) {
                float* far = za > 1.0f ? a : b;
                const float* nearEnd = za > 1.0f ? b : a;
                // The divisor cannot be 0, since one end is above 1 and the other is not. With
                // depths 0.5 and 1.5, t is -0.5, so x values of 100 and 200 put the moved end at
                // 50, on the far side of the kept end.
                float t = nearEnd[2] / (nearEnd[2] - far[2]);
                far[0] = nearEnd[0] + (far[0] - nearEnd[0]) * t;
                far[1] = nearEnd[1] + (far[1] - nearEnd[1]) * t;
                far[2] = 1.0f;
            }
            PrimBatchDrawSegmentQuad(a, b, color);
        }
    }
    xwEndLines2D();
}

// Coordinates are taken as pixels without projection. One depth, from the run's very first vertex,
// serves the whole run, whereas PrimBatchDrawScreen takes a depth per primitive.
void PrimBatchDrawScreenLines(const KaPrimRun& run, float limit) {
    const auto* v = static_cast<const KaPrimStoredPC*>(run.vertices);
    float depth = xwProjectDepth(std::fmin(v[0].z, limit));
    uint32_t first = PrimBatchRotateRight(v[0].color);
    float rgba[4] = {((first >> 16) & 0xFF) / 255.0f, ((first >> 8) & 0xFF) / 255.0f, (first & 0xFF) / 255.0f,
                     (first >> 24) / 255.0f};
    xwBeginLines2D(rgba, 1);
    int32_t p = run.perPrimitive;
    int32_t n = p > 0 ? run.count / p : 0;
    for (int32_t k = 0; k < n; ++k) {
        const KaPrimStoredPC* prim = v + static_cast<int64_t>(k) * p;
        uint32_t color = PrimBatchRotateRight(prim[0].color);
        for (int32_t i = 1; i < p; ++i) {
            float a[3] = {prim[i - 1].x, prim[i - 1].y, depth}, b[3] = {prim[i].x, prim[i].y, depth};
            PrimBatchDrawSegmentQuad(a, b, color);
        }
    }
    xwEndLines2D();
}

// The vertex type also fixes the step through the stored vertices: type 4 means KaPrimStoredPCT at
// 24 bytes, any other KaPrimStoredPC at 16. A run must have been added with the matching
// KaPrimAddVertices call, as its vertices are kept as an untyped pointer.
void PrimBatchDrawStrips3D(const KaPrimRun& run, int32_t vertexType, int32_t cull) {
    xwPrimBeginVertexType(vertexType, 1, 0, cull);
    int32_t p = run.perPrimitive;
    int32_t n = p > 0 ? run.count / p : 0;
    size_t stride = vertexType == 4 ? sizeof(KaPrimStoredPCT) : sizeof(KaPrimStoredPC);
    for (int32_t k = 0; k < n; ++k) {
        xwPrimDrawVertexType(1, static_cast<const uint8_t*>(run.vertices) + stride * static_cast<size_t>(k) * p, p);
    }
}

void PrimBatchDrawShaded(const KaPrimRun& run, float limit) {
    const KaPrimShaderParams& shader = *run.shader;
    int32_t translucent = run.state.translucent;
    xwPrimSetAlphaTestEnable(translucent);
    xwPrimBegin(kXwPrimModeTextured, translucent);
    IDirect3DDevice9* device = xwGetDevice();
    if (device != nullptr) {
        device->SetVertexShader(shader.vertexShader);
        device->SetPixelShader(shader.pixelShader);
        // Stage texture i is bound to stage i + 1: a stageCount of 2 fills stages 1 and 2. A null
        // entry is passed over without unbinding anything.
        for (int32_t i = 0; i < run.state.stageCount && i < KA_PRIM_STAGES; ++i) {
            if (run.state.stageTextures[i] != nullptr) KaPrimBindUnitStage(run.state.stageTextures[i], i + 1);
        }
        // A single pointer walks both loops, because the pixel slots are packed directly behind
        // the vertex ones. The tables need no null check: a stage without a table has a count of
        // 0.
        const KaPrimShaderSlot* slot = shader.slots;
        for (int32_t i = 0; i < shader.vertexCount; ++i, ++slot)
            shader.vertexConstants->SetFloat(device, slot->handle, slot->value);
        for (int32_t i = 0; i < shader.pixelCount; ++i, ++slot)
            shader.pixelConstants->SetFloat(device, slot->handle, slot->value);
    }
    PrimBatchDrawScreen(run, true, limit);
    xwPrimEnd();
    // Alpha testing is switched back on whatever translucent was, so an opaque run does not leave
    // it off for what is drawn next.
    xwPrimSetAlphaTestEnable(1);
}

}  // namespace

// Picks the drawing path from the run's program. The run's vertex layout is not checked against
// the program: 1, 3 and 21 read textured vertices, 2, 4, 6 and 8 coloured ones, and 23 reads none.
void KaPrimDrawRun(const KaPrimRun* run, const KaMatrix* view) {
    if (run == nullptr || run->vertices == nullptr) return;
    const KaPrimBatchState& state = run->state;
    KaFlushRenderState();
    // These are the programs for which a texture is selected; with a null one the current
    // selection is left alone.
    bool odd = state.program == 1 || state.program == 3 || state.program == 21 || state.program == 23;
    if (odd && state.texture != nullptr) KaPrimSelectUnitTexture(state.texture);
    XwMatrix modelView;
    KaMatrix identity{};
    identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1.0f;
    const KaMatrix* v = view != nullptr ? view : &identity;
    // Row-vector run x view: the run matrix applies first.
    xwMatrixMultiply(&modelView, reinterpret_cast<const XwMatrix*>(v), reinterpret_cast<const XwMatrix*>(&run->matrix));
    // The line programs 6 and 8 are left out, so a run's addressing and blend mode have no effect
    // on them.
    switch (state.program) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 21:
        case 23: PrimBatchApplyRunState(state); break;
        default: break;
    }
    switch (state.program) {
        case 1:
        case 2: {
            xwPrimSetMatrix(&modelView);
            // Coloured runs get a weaker material than textured ones: alpha 0.7 against 1, and
            // ambient 0.2 against 0.5.
            float diffuse[4] = {1.0f, 1.0f, 1.0f, state.program == 1 ? 1.0f : 0.7f};
            float ambient[3] = {state.program == 1 ? 0.5f : 0.2f, state.program == 1 ? 0.5f : 0.2f,
                                state.program == 1 ? 0.5f : 0.2f};
            xwSetPrimMaterial(diffuse, ambient, 0.5f);
            PrimBatchDrawStrips3D(*run, state.program == 1 ? 4 : 2, 0);
            xwRestoreRenderStates();
            break;
        }
        case 3:
        case 4:
            xwPrimBegin(state.program == 3 ? kXwPrimModeTextured : kXwPrimModeColor, 1);
            PrimBatchDrawScreen(*run, state.program == 3, PrimBatchDepthLimit());
            xwPrimEnd();
            break;
        case 6:
            xwPrimSetMatrix(&modelView);
            PrimBatchDrawWorldLines(*run, modelView);
            break;
        case 8: PrimBatchDrawScreenLines(*run, PrimBatchDepthLimit()); break;
        case 21: PrimBatchDrawShaded(*run, PrimBatchDepthLimit()); break;
        case 23: {
            xwPrimSetMatrix(&modelView);
            float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            float ambient[3] = {1.0f, 1.0f, 1.0f};
            xwSetPrimMaterial(diffuse, ambient, 0.5f);
            xwPrimBeginVertexType(4, 1, 0, 1);
            // The callback takes no arguments and does its own drawing, with the matrix, material
            // and vertex type set up above. The shader pointer itself is never null, since
            // KaPrimBegin starts a batch with the shared empty record.
            if (run->shader->drawCallback != nullptr) run->shader->drawCallback();
            xwRestoreRenderStates();
            break;
        }
        default: KaReportError(3, 119); break;
    }
}

// Walks the runs in the order they were added. Pass 1 draws the opaque ones, pass 2 the
// translucent ones, and any other pass value draws both kinds. It returns 0 only for a missing or
// unclosed batch, so a pass in which no run matched still returns 1.
int32_t KaPrimBatchDraw(KaQmxEnvEntry* entry, KaEnv*, int32_t pass) {
    const auto* header = entry != nullptr ? static_cast<const KaPrimBatchHeader*>(entry->GetData()) : nullptr;
    if (header == nullptr || header->closed == 0) return 0;
    const KaAttr* attr = entry->GetAttr();
    uint32_t flags = attr != nullptr ? attr->flags0 : 0;
    // 15 enables the red, green, blue and alpha channels together.
    xwSetRenderState(D3DRS_COLORWRITEENABLE, (flags & kPrimBatchColorWritesOff) != 0 ? 0u : 15u);
    const KaTextureUnit* previous = nullptr;
    for (const KaPrimRun* run = header->firstRun; run != nullptr; run = run->next) {
        bool translucent = (run->state.translucent != 0 || (flags & kPrimBatchAlphaOverride) != 0) &&
                           (flags & kPrimBatchNeverTranslucent) == 0;
        if ((pass == 1 && translucent) || (pass == 2 && !translucent)) continue;
        // Neighbouring runs with the same texture prepare it once: textures A, A, B, A lead to
        // three calls. Runs left out of this pass neither prepare a texture nor change previous.
        if (run->state.texture != previous && run->state.texture != nullptr) run->state.texture->Prepare();
        previous = run->state.texture;
        KaPrimDrawRun(run, entry->GetViewMatrix());
    }
    return 1;
}
