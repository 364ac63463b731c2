/*
 * Draws caller vertex arrays at once, either as pre-transformed 2D triangles or as small 3D
 * arrays, handing them to the splitter that feeds the dynamic vertex ring. The test, blend,
 * texture and matrix setters only record choices in one shared state; a begin call pushes them to
 * the state cache and the device, so a change made after begin waits for the next one. The draw
 * calls read the recorded mode or vertex type to learn the input layout. A begin that saves the
 * render states must be paired with xwPrimEnd, while the Again forms redo the set-up in between
 * without a second save.
 */
#include "xw/prim/xw_prim.h"

#include <cstring>

#include "xw/device/xw_device.h"
#include "xw/device/xw_projection.h"
#include "xw/device/xw_state_cache.h"
#include "xw/math/xw_matrix.h"
#include "xw/prim/xw_prim_resources.h"
#include "xw/prim/xw_prim_split.h"
#include "xw/shader/xw_shader_uniforms.h"
#include "xw/texture/xw_texture.h"
#include "xw/transform/xw_transform.h"

namespace {

constexpr DWORD kGlSrcAlpha = 0x302, kGlOneMinusSrcAlpha = 0x303, kGlOne = 1, kGlFuncAdd = 0x8006;

XwMatrix Identity() {
    XwMatrix m;
    xwMatrixIdentity(&m);
    return m;
}

// Tests and blending of one path. The blend triple counts only while customBlend is set; otherwise
// the style shared by both paths decides.
struct PathState {
    DWORD alphaTest = 1, alphaFunction = 0x204, alphaReference = 0;
    DWORD depthTest = 1, depthFunction = 0x203, depthWrite = 1;
    bool customBlend = false;
    DWORD blendSource = kGlSrcAlpha, blendDestination = kGlOneMinusSrcAlpha, blendEquation = kGlFuncAdd;
};

struct PrimState {
    PathState path2D, path3D;
    int32_t blendStyle = 1;
    const XwTexture* texture = nullptr;
    int32_t pixelShaderChoice = 0, coordinateGeneration = 0, clampU = 0, clampV = 0;
    XwMatrix matrix = Identity();
    int32_t mode = kXwPrimModeNone;
    int32_t type = 0;
    int32_t coordinateMode = 0;
};

PrimState g_State;

// The declaration index and the vertex size in bytes must agree, because the size is also the
// stride the data is copied and drawn with.
struct TypeInfo {
    int32_t declaration;
    UINT size;
};
// Indexed by vertex type. Type 5, for example, uses declaration 11: position 12 + normal 12 +
// colour 4 + uv 8 = 36 bytes.
constexpr TypeInfo kTypes[7] = {{2, 12}, {5, 24}, {3, 16}, {6, 32}, {4, 24}, {11, 36}, {7, 20}};

void ApplyTests(const PathState& p) {
    xwSetAlphaTest(p.alphaTest, p.alphaFunction, p.alphaReference);
    xwSetDepthTest(p.depthTest, p.depthFunction, p.depthWrite);
}

// Only a blend argument of 1 turns blending on. Then a custom function of the path wins over the
// style, and a style other than 1 adds the source, scaled by its alpha, to the target. With blend
// 1, no custom function and style 0 the factors are therefore source alpha and one.
void ApplyBlend(const PathState& p, int32_t blend) {
    if (blend != 1)
        xwSetBlend(0, kGlSrcAlpha, kGlOneMinusSrcAlpha, kGlFuncAdd);
    else if (p.customBlend)
        xwSetBlend(1, p.blendSource, p.blendDestination, p.blendEquation);
    else if (g_State.blendStyle == 1)
        xwSetBlend(1, kGlSrcAlpha, kGlOneMinusSrcAlpha, kGlFuncAdd);
    else
        xwSetBlend(1, kGlSrcAlpha, kGlOne, kGlFuncAdd);
}

// Falls back to 8 stages when the caps are missing or report none, so the unbinding loops still
// run.
DWORD MaxStages() {
    const D3DCAPS9* caps = xwGetDeviceCaps();
    return caps != nullptr && caps->MaxSimultaneousTextures > 0 ? caps->MaxSimultaneousTextures : 8;
}

// Clears the upper stages too, so that textures left by earlier drawing do not stay bound next to
// these primitives.
void UnbindStagesFrom(DWORD first) {
    for (DWORD stage = first; stage < MaxStages(); ++stage) xwSetTexture(stage, nullptr);
}

void BindStageZeroTexture() {
    UnbindStagesFrom(1);
    xwSetTextureWrap(0, g_State.clampU == 1 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP,
                     g_State.clampV == 1 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
    xwBindTexture(0, g_State.texture);
}

void Setup2D(bool textured, int32_t blend) {
    IDirect3DDevice9* device = xwGetDevice();
    xwSetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ApplyTests(g_State.path2D);
    ApplyBlend(g_State.path2D, blend);
    // The cached states above are set even without a device; what follows needs one.
    if (device == nullptr) return;
    if (textured) {
        BindStageZeroTexture();
        device->SetVertexDeclaration(xwPrimGetDeclaration(1));
        // Declarations 0 and 1 hold already transformed positions, which skip vertex processing,
        // so no vertex shader is bound.
        device->SetVertexShader(nullptr);
        // A choice other than 0 or 1 leaves the pixel shader that is already bound in place.
        if (g_State.pixelShaderChoice == 0)
            device->SetPixelShader(xwPrimGetPixelShader(kXwPrim2DTexMul));
        else if (g_State.pixelShaderChoice == 1)
            device->SetPixelShader(xwPrimGetPixelShader(kXwPrim2DTexRep));
    } else {
        UnbindStagesFrom(0);
        device->SetVertexDeclaration(xwPrimGetDeclaration(0));
        device->SetVertexShader(nullptr);
        device->SetPixelShader(xwPrimGetPixelShader(kXwPrim2DColor));
    }
}

// Matches declaration 0 byte for byte: four floats, then the colour at offset 16, 20 bytes in all.
// Textured vertices append their uv at offset 20, as declaration 1 expects.
struct Vertex2DOut {
    float x, y, z, rhw;
    uint32_t color;
};

}  // namespace

void xwPrimResetState() {
    g_State = PrimState{};
}

// Switches off the custom functions of both paths, so a custom function has to be set after the
// style, not before it, to have an effect.
void xwPrimSetAlphaBlend(int32_t style) {
    g_State.blendStyle = style;
    g_State.path2D.customBlend = false;
    g_State.path3D.customBlend = false;
}

// Returns copies, so the result still holds the old selection after later setter calls and can be
// handed to xwPrimSetBlendState to put it back.
XwPrimBlendState xwPrimGetBlendState() {
    const PathState& a = g_State.path2D;
    const PathState& b = g_State.path3D;
    return {g_State.blendStyle,
            a.customBlend,
            b.customBlend,
            {a.blendSource, a.blendDestination, a.blendEquation},
            {b.blendSource, b.blendDestination, b.blendEquation}};
}

void xwPrimSetBlendState(const XwPrimBlendState& state) {
    g_State.blendStyle = state.style;
    PathState& a = g_State.path2D;
    PathState& b = g_State.path3D;
    a.customBlend = state.custom2D;
    b.customBlend = state.custom3D;
    a.blendSource = state.function2D[0], a.blendDestination = state.function2D[1], a.blendEquation = state.function2D[2];
    b.blendSource = state.function3D[0], b.blendDestination = state.function3D[1], b.blendEquation = state.function3D[2];
}

// Storing a function also activates it for that path. It stays active until a style is chosen, a
// saved selection is put back or the state is reset.
static void SetBlendFunc(PathState& p, DWORD source, DWORD destination, DWORD equation) {
    p.blendSource = source;
    p.blendDestination = destination;
    p.blendEquation = equation;
    p.customBlend = true;
}

void xwPrimSetBlendFunc(DWORD s, DWORD d, DWORD e) {
    SetBlendFunc(g_State.path2D, s, d, e);
}
void xwPrimSetBlendFunc3D(DWORD s, DWORD d, DWORD e) {
    SetBlendFunc(g_State.path3D, s, d, e);
}
void xwPrimSetAlphaTestEnable(DWORD on) {
    g_State.path2D.alphaTest = on;
}
void xwPrimSetAlphaFunc(DWORD function, DWORD reference) {
    g_State.path2D.alphaFunction = function;
    g_State.path2D.alphaReference = reference;
}
void xwPrimSetAlphaTestEnable3D(DWORD on) {
    g_State.path3D.alphaTest = on;
}
void xwPrimSetAlphaFunc3D(DWORD function, DWORD reference) {
    g_State.path3D.alphaFunction = function;
    g_State.path3D.alphaReference = reference;
}
// Sends the recorded 3D alpha test to the state cache at once, for callers that do not go through
// a 3D begin.
void xwPrimApplyAlphaTest3D() {
    xwSetAlphaTest(g_State.path3D.alphaTest, g_State.path3D.alphaFunction, g_State.path3D.alphaReference);
}
void xwPrimSetDepthEnable(DWORD on) {
    g_State.path2D.depthTest = on;
}
void xwPrimSetDepthFunc(DWORD function) {
    g_State.path2D.depthFunction = function;
}
void xwPrimSetDepthWrite(DWORD on) {
    g_State.path2D.depthWrite = on;
}
void xwPrimSetDepthEnable3D(DWORD on) {
    g_State.path3D.depthTest = on;
}
void xwPrimSetDepthFunc3D(DWORD function) {
    g_State.path3D.depthFunction = function;
}
void xwPrimSetDepthWrite3D(DWORD on) {
    g_State.path3D.depthWrite = on;
}
DWORD xwPrimGetDepthEnable3D() {
    return g_State.path3D.depthTest;
}

// Keeps a pointer into the list's own entries, not a copy, so those entries must outlive its use
// by later begin calls.
void xwPrimSetTexture(const XwTextureList* list, int32_t index) {
    if (list == nullptr || index < 0 || list->m_Count <= 0)
        g_State.texture = nullptr;
    else
        g_State.texture = list->m_Entries.get() + index;
}

void xwPrimSetTextureMode(int32_t pixelShaderChoice, int32_t coordinateGeneration, int32_t clampU,
                          int32_t clampV) {
    g_State.pixelShaderChoice = pixelShaderChoice;
    g_State.coordinateGeneration = coordinateGeneration;
    g_State.clampU = clampU;
    g_State.clampV = clampV;
}

// The matrix is copied, so the caller may change or drop its own afterwards; the next 3D begin
// makes it the world matrix.
void xwPrimSetMatrix(const XwMatrix* matrix) {
    g_State.matrix = *matrix;
}
void xwPrimSetVertexType(int32_t type) {
    g_State.type = type;
}
void xwPrimSetVertexDeclaration(int32_t index) {
    if (IDirect3DDevice9* device = xwGetDevice()) device->SetVertexDeclaration(xwPrimGetDeclaration(index));
}

void xwPrimBegin(int32_t mode, int32_t blend) {
    xwSaveRenderStates();
    xwPrimBeginAgain(mode, blend);
}

void xwPrimBeginAgain(int32_t mode, int32_t blend) {
    xwSetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    // Any mode except the colour one gets the textured set-up, but xwPrimDraw accepts only the
    // colour and textured modes.
    Setup2D(mode != kXwPrimModeColor, blend);
    g_State.mode = mode;
}

// Expands each input vertex to the device layout while the splitter fills the ring: 12 bytes
// become 20, or 20 become 28 with uv. Nothing is drawn unless a 2D begin has set a drawable mode.
void xwPrimDraw(int32_t primitive, const void* vertices, int32_t count, float depth) {
    if (g_State.mode != kXwPrimModeColor && g_State.mode != kXwPrimModeTextured) return;
    if (primitive != 0 && primitive != 1) return;
    const bool textured = g_State.mode == kXwPrimModeTextured;
    const size_t inStride = textured ? 20 : 12;
    const UINT outStride = textured ? 28 : 20;
    // One depth serves the whole call, so it is projected once, outside the vertex loop.
    const float z = xwProjectDepth(depth);
    const auto* in = static_cast<const uint8_t*>(vertices);
    xwprim::DrawTriangles(primitive == 1, count, outStride, [&](void* out, int32_t first, int32_t n) {
        auto* o = static_cast<uint8_t*>(out);
        for (int32_t i = 0; i < n; ++i, o += outStride) {
            // The index counts from the start of the caller's array, since a later piece begins at
            // first and, for strips, repeats vertices already sent.
            const uint8_t* v = in + size_t(first + i) * inStride;
            float xy[2];
            uint32_t rgba;
            // Copying bytes avoids any demand on the alignment of the caller's array.
            std::memcpy(xy, v, 8);
            std::memcpy(&rgba, v + 8, 4);
            // Direct3D 9 has pixel centres at whole coordinates, so positions move by half a
            // pixel: x = 10 becomes 9.5. The colour is rotated from RGBA to the ARGB order of
            // D3DCOLOR: 0x11223344 becomes 0x44112233.
            const Vertex2DOut vertex{xy[0] - 0.5f, xy[1] - 0.5f, z, 1.0f, (rgba >> 8) | (rgba << 24)};
            std::memcpy(o, &vertex, sizeof vertex);
            if (textured) std::memcpy(o + 20, v + 12, 8);
        }
    });
}

void xwPrimBeginVertexType(int32_t type, int32_t blend, int32_t lighting, int32_t cull) {
    xwSaveRenderStates();
    xwPrimBeginVertexTypeAgain(type, blend, lighting, cull);
}

// Accepts types 0 to 4 and changes nothing for others. Types 5 and 6 get their declaration and
// shader through xwPrimSetupEffectShader.
void xwPrimBeginVertexTypeAgain(int32_t type, int32_t blend, int32_t lighting, int32_t cull) {
    if (type < 0 || type > 4) return;
    xwSetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    g_State.type = type;
    const bool hasTexture = g_State.texture != nullptr;
    // Type 1 has no uv, so it is textured only with generated coordinates, whereas types 3 and 4
    // bring their own. Types 0 and 2 are drawn untextured even when a texture is set.
    const bool textured = (type == 1 && hasTexture && g_State.coordinateGeneration == 1) ||
                          ((type == 3 || type == 4) && hasTexture);
    // Culling modes none, clockwise, counter-clockwise; any other argument culls nothing.
    xwSetRenderState(D3DRS_CULLMODE, cull >= 0 && cull <= 2 ? DWORD(1 + cull) : DWORD(D3DCULL_NONE));
    ApplyTests(g_State.path3D);
    ApplyBlend(g_State.path3D, blend);
    if (textured) {
        BindStageZeroTexture();
        g_State.coordinateMode = g_State.coordinateGeneration;
    } else {
        UnbindStagesFrom(0);
        // Without a texture the mode is forced to 0, so the shader is not asked to generate
        // coordinates.
        g_State.coordinateMode = 0;
    }
    xwSetPaletteMatrices(nullptr);
    xwSetWorldMatrix(&g_State.matrix);
    xwPrimSetVertexDeclaration(kTypes[type].declaration);
    xwBindVertexTypeShader(lighting, type == 1 || type == 3, type == 2 || type == 4, textured ? 1 : 0,
                           g_State.coordinateMode);
}

// An unknown type keeps the current declaration and binds a variant with neither normal nor
// colour. Type 5 is the one that has both.
void xwPrimSetupEffectShader(int32_t type, int32_t textured, int32_t lighting, int32_t coordMode, int32_t userTexture) {
    const bool known = type >= 0 && type <= 6;
    if (known) xwPrimSetVertexDeclaration(kTypes[type].declaration);
    const int32_t normal = known && (type == 1 || type == 3 || type == 5);
    const int32_t colour = known && (type == 2 || type == 4 || type == 5);
    xwBindPrimShader(lighting, normal, colour, textured, coordMode, userTexture, xwGetPrimFogOff());
}

// The data already has the layout of its declaration, so pieces are copied unchanged. The type is
// read here and not at begin, so one set later through xwPrimSetVertexType changes the stride of
// the next draw.
void xwPrimDrawVertexType(int32_t primitive, const void* vertices, int32_t count) {
    if (g_State.type < 1 || g_State.type > 6 || primitive < 0 || primitive > 4) return;
    const UINT stride = kTypes[g_State.type].size;
    const auto* in = static_cast<const uint8_t*>(vertices);
    const xwprim::VertexWriter copy = [&](void* out, int32_t first, int32_t n) {
        std::memcpy(out, in + size_t(first) * stride, size_t(n) * stride);
    };
    switch (primitive) {
        case 0:
        case 1: xwprim::DrawTriangles(primitive == 1, count, stride, copy); break;
        case 2:
        case 3: xwprim::DrawLines(primitive == 3, count, stride, copy); break;
        default: xwprim::DrawPoints(count, stride, copy); break;
    }
}

// Unbinds both shaders as well, so that later drawing does not run with the primitive ones by
// accident.
void xwPrimEnd() {
    xwRestoreRenderStates();
    if (IDirect3DDevice9* device = xwGetDevice()) {
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
    }
}

int32_t xwPrimGetMode() {
    return g_State.mode;
}
int32_t xwPrimGetVertexType() {
    return g_State.type;
}
const XwTexture* xwPrimGetTexture() {
    return g_State.texture;
}
// Reports what the last 3D begin settled on, which may differ from the requested generation when
// no texture was used.
int32_t xwPrimGetCoordinateMode() {
    return g_State.coordinateMode;
}
// Points at the live state, so a later xwPrimSetMatrix or reset changes what the caller sees.
const XwMatrix* xwPrimGetMatrix() {
    return &g_State.matrix;
}
