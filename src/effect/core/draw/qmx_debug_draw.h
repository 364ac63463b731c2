// Debugging shapes drawn with throw-away dynamic primitives (position and colour vertices): lines,
// arrows, axes, circles, rings, grids, boxes, spheres, a camera symbol with its view frustum, and
// screen-space rectangles and quadrilaterals. World-space shapes use the environment's draw
// colour and the top of its matrix stack. Each answers 1 when it drew (also when the frame arena
// refused its vertices) and 0 when it cannot draw: no primitive, bad arguments, a vertex count
// beyond one frame arena, or a matrix stack that cannot be pushed.
#pragma once

#include <cstdint>

#include "effect/core/qmx_vector.h"

class QmTextureList;

int32_t QmxDrawLine3D(const QmxVector* from, const QmxVector* to);
int32_t QmxDrawArrow3D(const QmxVector* from, const QmxVector* to, float size);
// Red, green and blue arrows along the matrix's x, y and z axes, length long, centred.
int32_t QmxDrawAxes(const QmxMatrix* matrix, float length);
int32_t QmxDrawCircle(float radius, int32_t segments, uint32_t colour);
int32_t QmxDrawRings(float radius, int32_t segments);
int32_t QmxDrawGrid(int32_t columns, int32_t rows, float cell, const QmxVector* centre);
int32_t QmxDrawGridYZ(int32_t rows, int32_t columns, float cell, const QmxVector* centre);
int32_t QmxDrawGridXZ(int32_t rows, int32_t columns, float cell, const QmxVector* centre);
int32_t QmxDrawBox(float width, float height, float depth);
// At least 2 rings and 3 segments are drawn.
int32_t QmxDrawSphere(float radius, int32_t rings, int32_t segments);
// Replaces the stack top with the inverse of the view matrix (callers push and pop around it).
int32_t QmxDrawCameraIcon(const QmxMatrix* view, uint32_t colour, int32_t fieldOfView, float aspect, float nearZ,
                          float farZ);
int32_t QmxDrawRect2D(float x, float y, float width, float height, uint32_t colour, const QmxMatrix* matrix);
// Four points in order around the quadrilateral.
int32_t QmxDrawQuad2D(const QmxVector* corners, uint32_t colour, const QmxMatrix* matrix, float z);
// pitch, yaw, roll (0) in 16-bit angle units.
void QmxDirectionToAngles(int32_t* angles, const QmxVector* direction);

// The names the scene graph's nodes, behaviours and script functions call the shapes by.
inline int32_t QmxDrawDebugLine(const QmxVector* a, const QmxVector* b) { return QmxDrawLine3D(a, b); }
// Lines have no width on this path.
inline int32_t QmxDrawLine(const QmxVector* from, const QmxVector* to, float) { return QmxDrawLine3D(from, to); }
inline int32_t QmxDrawDebugCircle(float radius, int32_t segments, uint32_t colour) {
    return QmxDrawCircle(radius, segments, colour);
}
// The wire sphere of the light and camera nodes: half as many rings as segments.
inline int32_t QmxDrawSphere(float radius, int32_t segments) { return QmxDrawSphere(radius, segments / 2, segments); }
inline int32_t QmxDrawFrustum(const QmxMatrix* view, uint32_t colour, int32_t fieldOfView, float aspect, float nearZ,
                              float farZ) {
    return QmxDrawCameraIcon(view, colour, fieldOfView, aspect, nearZ, farZ);
}
inline int32_t QmxDrawQuadStrip2D(const QmxVector* corners, uint32_t colour, float z) {
    return QmxDrawQuad2D(corners, colour, nullptr, z);
}
// The screen rectangle at depth z; the shapes draw untextured, so a texture is not bound.
int32_t QmxDrawRect2D(float x, float y, float width, float height, uint32_t colour, const QmTextureList* texture,
                      float z);
