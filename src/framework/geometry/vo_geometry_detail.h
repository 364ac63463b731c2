// Helpers shared by the geometry sources (not for callers).
#pragma once

#include "framework/geometry/vo_geometry.h"

namespace vogeom {

inline KaVector Sub(const KaVector& a, const KaVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w}; }
inline KaVector Add(const KaVector& a, const KaVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }
inline KaVector Scale(const KaVector& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w}; }
inline float Dot(const KaVector& a, const KaVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
KaVector Cross(const KaVector& a, const KaVector& b);
// KaVecNormalize: vectors of squared length 0 or 1 are kept as they are.
KaVector Normalized(const KaVector& v);
float Length(const KaVector& v);
inline bool SameXyz(const KaVector& a, const KaVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The line-plane step; *parallel tells that the crossing point was not written.
float LinePlane(const VoLine* line, const VoPlane* plane, KaVector* out, bool* parallel);

// Degeneracy of a triangle: squared edges, whether it is collinear, and its longest edge.
struct TriangleShape {
    float e01, e12, e20;
    bool collinear;
    VoLine longest;
};
TriangleShape ClassifyTriangle(const VoTriangle* t);

// Edge i as a segment: V0V1, V1V2, V2V0.
VoLine Edge(const VoTriangle* t, int i);

// A segment lying in the triangle's plane meets it when an end is inside or it passes within
// 0.01 of an edge.
bool InPlaneSegmentMeetsTriangle(const VoLine* segment, const VoTriangle* t);

}  // namespace vogeom
