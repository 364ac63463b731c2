// Splitting long vertex arrays into pieces that fit the dynamic vertex ring, and drawing a piece
// from it. Shared by the immediate primitives and the line drawing.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/d3d9/d3d9_device.h"

namespace xwprim {

// Writes count vertices starting at first into out.
using VertexWriter = std::function<void(void* out, int32_t first, int32_t count)>;

// Locks count * stride bytes of the ring, fills them, binds stream 0 there, draws and unbinds.
void DrawPiece(D3DPRIMITIVETYPE type, int32_t first, int32_t count, UINT stride, const VertexWriter& write);

// Triangle lists and strips (strip pieces keep an even start, so the winding holds).
void DrawTriangles(bool strip, int32_t count, UINT stride, const VertexWriter& write);
// Line lists and strips (strip pieces share one vertex).
void DrawLines(bool strip, int32_t count, UINT stride, const VertexWriter& write);
// Point lists.
void DrawPoints(int32_t count, UINT stride, const VertexWriter& write);

}  // namespace xwprim
