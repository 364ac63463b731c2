// View-frustum culling: four side planes from the current projection and the culling rectangle,
// a near and a far distance (the camera looks along -z in view space), and the volume tests.
//
// Result codes: 16 outside; 2 entirely inside; otherwise the volume intersects the frustum and the
// code is 4 (crosses near) plus 8 (crosses far), 0 when it crosses only side planes.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

inline constexpr int32_t XW_CULL_OUTSIDE = 16;
inline constexpr int32_t XW_CULL_INSIDE = 2;
inline constexpr int32_t XW_CULL_NEAR = 4;
inline constexpr int32_t XW_CULL_FAR = 8;

// Per-node flags words: 0x1 hidden, 0x400 culled (kept apart from hidden when the mode asks).
inline constexpr uint32_t XW_NODE_HIDDEN = 0x1;
inline constexpr uint32_t XW_NODE_CULLED = 0x400;

// Culling mode bits of the walks (0 = no frustum tests).
inline constexpr int32_t XW_CULLMODE_MARK_CULLED = 0x2;
inline constexpr int32_t XW_CULLMODE_ALL_NODES = 0x8;
inline constexpr int32_t XW_CULLMODE_OWN_SCALE = 0x10;
inline constexpr int32_t XW_CULLMODE_SPHERE_ONLY = 0x20;

// One side plane: an outward unit normal (a, b) through the eye for a perspective projection; for
// an orthographic one a + b is the plane's coordinate.
struct XwCullPlane {
    float a, b;
};
enum XwCullSide { XW_CULL_TOP, XW_CULL_BOTTOM, XW_CULL_RIGHT, XW_CULL_LEFT };

void xwSetCullRange(float zNear, float zFar);
// rect: x0, y0, x1, y1 in pixels (y downwards); stored relative to the screen centre.
void xwSetCullRect(const float* rect);
// Recomputes the four side planes from the current projection and the culling rectangle; called
// whenever the projection changes.
void xwUpdateCullPlanes();
const XwCullPlane* xwGetCullPlanes();

// The centre is transformed by the matrix (the object-to-view matrix of the volume).
int32_t xwCullSphere(const XwVector3* centre, float radius, const XwMatrix* matrix);
int32_t xwCullBox(const XwVector3* centre, float hx, float hy, float hz, const XwMatrix* matrix);
// An upper bound of the matrix's scale.
float xwMatrixMaxScale(const XwMatrix* m);

float xwRsqrt(float x);
// sqrt(x) for x >= 0, -sqrt(-x) otherwise.
float xwSignedSqrt(float x);
