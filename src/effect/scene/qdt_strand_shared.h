// What the strand, trail and bolt node types share: the current camera, random unit directions,
// resampling a position history into ring points (linearly or along a spline), the camera-facing
// ribbon strip, and the bounds of the key arrays their records point to.
#pragma once

#include <cmath>
#include <cstdint>

#include "effect/core/qmx_vector.h"

class QmxDynamicPrimitive;
class QmxInterpolationKBSpline;
class QmxQdtDynamicPrimitive;
class QmxQuimbel;

namespace qmxstrand {

// The current environment camera's position and target; (0, 0, 0) without one.
QmxVector CameraPosition();
QmxVector CameraTarget();

// (QmxRandFloat(2) - 1 for x, y, z) normalised, as the emitter shapes draw it.
QmxVector RandomDirection();

// A unit vector, or v itself at length 0 (nothing to divide).
QmxVector Normalized(const QmxVector& v);
float Length(const QmxVector& v);
QmxVector Lerp(const QmxVector& a, const QmxVector& b, float t);
// The 3x3 part of m applied to v (no translation), and the full affine transform of p.
QmxVector Rotate(const QmxVector& v, const QmxMatrix& m);
QmxVector Transform(const QmxVector& p, const QmxMatrix& m);
// a then b (p x a x b) for affine matrices.
QmxMatrix MultiplyAffine(const QmxMatrix& a, const QmxMatrix& b);
// Moves the node toward the camera by offset along the camera position's direction, in the
// node's local axes; nothing for offsets of 1e-7 or less, or without a camera.
void ApplyCameraOffset(QmxMatrix* world, float offset);

// Ring points R[0 .. n-1] from the history H[0 .. valid-1]. R[0] = H[0]; inner points blend the
// two history entries around f = i / (n - 1) * stretch * (valid - 1); with toLast the last ring
// point is H[valid - 1], else it is resampled too. Needs n >= 2 and valid >= 2.
void ResampleLinear(const QmxVector* history, int32_t valid, QmxVector* ring, int32_t n, float stretch,
                    bool toLast);
// The same along a spline through the history (key i at time i, shape parameters 0).
void ResampleSpline(QmxInterpolationKBSpline* spline, const QmxVector* history, int32_t valid, QmxVector* ring,
                    int32_t n, float stretch, bool toLast);

// Begins a camera-facing strip (vertex format 2, triangle strip) for vertexCount vertices; the
// caller adds its vertices to the returned primitive and calls End. Null when refused.
QmxDynamicPrimitive* BeginStrip(QmxQdtDynamicPrimitive* primitive, void* sorter, int32_t vertexCount,
                                const QmxMatrix* matrix, int32_t passCode);

// A made dynamic primitive for the node, or null (then the node fails).
QmxQdtDynamicPrimitive* MakeDynamicPrimitive(QmxQuimbel* node);

// Position arrays from the runtime allocator; null for counts below 1 or of 2^28 entries or more.
QmxVector* NewPoints(int64_t count);
void DeletePoints(QmxVector* points);

// A trail samples once per time unit: when the accumulated time passes a whole unit this frame.
inline bool SampleTick(float before, float after) {
    return after - std::floor(before) >= 1.0f;
}

// A node-type record's key array (line colour keys, thunder keys): its data offset and bytes,
// sized in 64 bits. False when the type has no key array or its count is negative.
bool KeyArrayOf(uint32_t typeId, const void* typeRecord, uint32_t* offset, uint64_t* bytes);

}  // namespace qmxstrand
