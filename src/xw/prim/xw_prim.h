// Immediate primitives: caller vertex arrays drawn at once through the dynamic vertex ring, in
// screen space (2D, pre-transformed, built-in pixel shaders) or as small 3D arrays of fixed
// vertex types. Begin saves the blending, alpha-test, depth and culling states and the textures;
// End restores them. Main thread only.
//
// 2D input vertex: f32 x, f32 y, u32 colour 0xRRGGBBAA (12 bytes), textured mode + f32 u, v (20).
// 3D vertex types (declaration, size): 0 position (2, 12), 1 +normal (5, 24), 2 +colour (3, 16),
// 3 +normal+uv (6, 32), 4 +colour+uv (4, 24), 5 +normal+colour+uv (11, 36), 6 +uv (7, 20).
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_device.h"
#include "xw/math/xw_math_types.h"

struct XwTexture;
struct XwTextureList;

enum XwPrimMode : int32_t { kXwPrimModeNone = 0, kXwPrimModeColor = 1, kXwPrimModeTextured = 2 };

// State (GL-style enumerants as in the state cache's convenience setters). The 2D and the 3D
// path keep separate alpha-test, depth and custom blend settings.
void xwPrimSetAlphaBlend(int32_t style);  // 1 normal alpha, 0 additive; custom blends off
void xwPrimSetBlendFunc(DWORD source, DWORD destination, DWORD equation);
void xwPrimSetBlendFunc3D(DWORD source, DWORD destination, DWORD equation);
// The whole blend selection (style and each path's custom blend), for callers that change it for
// a pass and put it back after.
struct XwPrimBlendState {
    int32_t style;
    bool custom2D, custom3D;
    DWORD function2D[3], function3D[3];  // source, destination, equation
};
XwPrimBlendState xwPrimGetBlendState();
void xwPrimSetBlendState(const XwPrimBlendState& state);
void xwPrimSetAlphaTestEnable(DWORD on);
void xwPrimSetAlphaFunc(DWORD function, DWORD reference);
void xwPrimSetAlphaTestEnable3D(DWORD on);
void xwPrimSetAlphaFunc3D(DWORD function, DWORD reference);
void xwPrimApplyAlphaTest3D();
void xwPrimSetDepthEnable(DWORD on);
void xwPrimSetDepthFunc(DWORD function);
void xwPrimSetDepthWrite(DWORD on);
void xwPrimSetDepthEnable3D(DWORD on);
void xwPrimSetDepthFunc3D(DWORD function);
void xwPrimSetDepthWrite3D(DWORD on);
DWORD xwPrimGetDepthEnable3D();
// Entry index of the list; a null list, a negative index or an empty list selects none.
void xwPrimSetTexture(const XwTextureList* list, int32_t index);
// 2D pixel shader (0 multiply, 1 replace), 3D coordinate generation (1 generated), clamp U / V
// (1 clamp, else wrap).
void xwPrimSetTextureMode(int32_t pixelShaderChoice, int32_t coordinateGeneration, int32_t clampU,
                          int32_t clampV);
void xwPrimSetMatrix(const XwMatrix* matrix);
void xwPrimSetVertexType(int32_t type);
void xwPrimSetVertexDeclaration(int32_t index);

// Drawing. primitive: 0 triangle list, 1 triangle strip.
void xwPrimBegin(int32_t mode, int32_t blend);
void xwPrimBeginAgain(int32_t mode, int32_t blend);
// depth: a view-space distance, projected into every vertex's z.
void xwPrimDraw(int32_t primitive, const void* vertices, int32_t count, float depth);
void xwPrimBeginVertexType(int32_t type, int32_t blend, int32_t lighting, int32_t cull);
void xwPrimBeginVertexTypeAgain(int32_t type, int32_t blend, int32_t lighting, int32_t cull);
// primitive: 0 triangle list, 1 triangle strip, 2 line list, 3 line strip, 4 point list; other
// values draw nothing.
void xwPrimDrawVertexType(int32_t primitive, const void* vertices, int32_t count);
// For the effect runtime: the declaration of type 0..6 and the primitive variant for it (normal
// for types 1, 3, 5; colour for 2, 4, 5) with the primitive fog switch.
void xwPrimSetupEffectShader(int32_t type, int32_t textured, int32_t lighting, int32_t coordMode, int32_t userTexture);
void xwPrimEnd();

// The names the effect runtime calls these by.
inline void xwPrimSetVertexKind(int32_t type) { xwPrimSetVertexType(type); }
inline void xwPrimApplyAlphaTest() { xwPrimApplyAlphaTest3D(); }
inline void xwPrimSelectShader(int32_t type, int32_t textured, int32_t lighting, int32_t coordMode, int32_t userTexture) {
    xwPrimSetupEffectShader(type, textured, lighting, coordMode, userTexture);
}

// Read-back for the layers above and tests.
int32_t xwPrimGetMode();
int32_t xwPrimGetVertexType();
const XwTexture* xwPrimGetTexture();
// The texture-coordinate mode the 3D set-up chose (0, or 1 generated).
int32_t xwPrimGetCoordinateMode();
const XwMatrix* xwPrimGetMatrix();
// Restores every primitive setting to its initial value (device init and tests).
void xwPrimResetState();
