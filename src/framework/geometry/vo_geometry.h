// Distances, closest points and overlap tests between points, lines, segments, planes, triangles,
// spheres, capsules and boxes, in single precision on four-float vectors (w is carried, never
// used). Nothing allocates or keeps state. Tolerances: 1e-4 for "zero" lengths, dot products and
// parameters; 0.01 for squared distances and touching distances in the point-on-line,
// triangle-degeneracy and segment-triangle tests. Optional outs may be null.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

// Infinite line, or a segment from point (parameter 0) to point + dir (parameter 1).
struct VoLine {
    KaVector point;
    KaVector dir;
};

struct VoPlane {
    KaVector point;
    KaVector normal;
};

struct VoPointPair {
    KaVector first;
    KaVector second;
};

struct VoTriangle {
    KaVector p[3];
};

struct VoSphere {
    KaVector centre;
    float radius;
};

struct VoCapsule {
    KaVector end0;
    KaVector end1;
    float radius;
};

// origin + a e1 + b e2 + c e3, a, b, c in [0, 1].
struct VoBox {
    KaVector origin;
    KaVector e1, e2, e3;
};

// Corners 0-3 follow one face, 4-7 the opposite face, corner i + 4 faces corner i.
struct VoHexahedron {
    KaVector c[8];
};

inline constexpr float VO_GEOM_EPSILON = 1e-4f;
inline constexpr float VO_GEOM_TOUCH = 0.01f;

float VoDistanceSquared(const KaVector* a, const KaVector* b);
float VoDistancePointPoint(const KaVector* a, const KaVector* b);
float VoAbsDot(const KaVector* a, const KaVector* b);
void VoLineFromPoints(VoLine* out, const KaVector* a, const KaVector* b);
void VoLineFromSegment(VoLine* out, const VoPointPair* pair);
// Corners from three floats each; p1 and p2 may be null (p2 is used only with p1).
void VoTriangleSet(VoTriangle* out, const float* p0, const float* p1, const float* p2);
// (p1 - p0) x (p2 - p0), not normalised.
void VoTriangleNormal(KaVector* out, const VoTriangle* t);
void VoNormalOfPoints(float* out, const float* a, const float* b, const float* c);
// Parameter of a point already on the line, measured on the direction's dominant axis.
float VoLineParameter(const KaVector* p, const VoLine* line);
int32_t VoIsParallel(const KaVector* a, const KaVector* b);
int32_t VoIsLinesParallel(const VoLine* a, const VoLine* b);
int32_t VoIsLinesPerpendicular(const VoLine* a, const VoLine* b);
// Corners: 0 origin, 1 +e1, 2 +e2, 3 +e3, 4 +e1+e2, 5 +e2+e3, 6 +e3+e1, 7 +e1+e2+e3. Returns 1.
int32_t VoBoxCorners(const VoBox* box, KaVector* corners);
void VoBoxBounds(KaVector* outMax, KaVector* outMin, const VoBox* box);
void VoCornerBounds(KaVector* outMax, KaVector* outMin, const KaVector* corners);
void VoCapsuleBounds(KaVector* outMax, KaVector* outMin, const VoCapsule* capsule);
const VoSphere* VoSphereBounds(KaVector* outMax, KaVector* outMin, const VoSphere* sphere);

// Points closer than 0.1 to the line count as on it (distance 0).
float VoDistancePointToLine(const KaVector* p, const VoLine* line, KaVector* closest);
float VoDistancePointSegment(KaVector* closest, const KaVector* p, const VoLine* segment);
float VoDistancePointPlane(const KaVector* p, const VoPlane* plane, KaVector* foot);
// 0 with the crossing point, or for a line parallel to the plane the distance of its point from
// the plane (out untouched).
float VoIntersectLinePlane(const VoLine* line, const VoPlane* plane, KaVector* out);
float VoDistanceLineLine(const VoLine* a, const VoLine* b, KaVector* closestA, KaVector* closestB);
float VoDistanceSegmentSegment(KaVector* closestA, KaVector* closestB, const VoLine* a, const VoLine* b);
// 0 with the intersection line (its point nearest the origin), or the distance between parallel
// planes (the out line zeroed).
float VoIntersectPlanePlane(const VoPlane* a, const VoPlane* b, VoLine* out);
// 1 when the segment crosses the triangle (distance 0), else 0; the distance goes to outDistance.
int32_t VoDistanceSegmentTriangle(const VoPointPair* segment, const VoTriangle* t, float* outDistance);

// Tests: 1 on overlap or contact.
// p is assumed to lie in the triangle's plane; a point on an edge's line counts as inside.
int32_t VoIsPointInTriangle(const KaVector* p, const VoTriangle* t);
int32_t VoIsPointOnSegment(const KaVector* p, const VoLine* segment);
// A point off the plane by any distance is not on the triangle.
int32_t VoIsPointOnTriangle(const KaVector* p, const VoTriangle* t);
int32_t VoIntersectSegmentTriangle(const VoLine* segment, const VoTriangle* t);
int32_t VoIntersectSphereSphere(const VoSphere* a, const VoSphere* b);
// out: where a's centre must go to just touch b (along +y for equal centres).
int32_t VoPushOutSphereSphere(const VoSphere* a, const VoSphere* b, KaVector* out);
int32_t VoIntersectSphereCapsule(const VoSphere* s, const VoCapsule* c);
int32_t VoPushOutSphereCapsule(const VoSphere* s, const VoCapsule* c, KaVector* out);
int32_t VoIntersectCapsuleCapsule(const VoCapsule* a, const VoCapsule* b);
// out (required): push of a away from b by the overlap; (0, 0, 0) and 0 when apart.
int32_t VoPushOutCapsuleCapsule(KaVector* out, const VoCapsule* a, const VoCapsule* b);
int32_t VoIntersectBoxBox(const VoBox* a, const VoBox* b);
int32_t VoIntersectBoxCapsule(const VoBox* box, const VoCapsule* c);
int32_t VoIntersectBoxSphere(const VoBox* box, const VoSphere* s);
// Corner and edge-midpoint containment only: crossing hexahedra with no corner or midpoint inside
// the other are not found. Face normals (corners 0, 2, 1 and so on) must point outwards.
int32_t VoIntersectHexahedra(const VoHexahedron* a, const VoHexahedron* b);
// Expects the opposite winding to VoIntersectHexahedra: the normal of corners (0, 1, 2) points out.
int32_t VoIntersectHexahedronSphere(const VoHexahedron* h, const VoSphere* s);
int32_t VoIntersectHexahedronCapsule(const VoHexahedron* h, const VoCapsule* c);

// Names other areas use for the same functions.
inline float VoClosestPointsLineLine(const VoLine* a, const VoLine* b, KaVector* closestA, KaVector* closestB) {
    return VoDistanceLineLine(a, b, closestA, closestB);
}
inline void VoSegmentBounds(KaVector* outMax, KaVector* outMin, const VoCapsule* c) { VoCapsuleBounds(outMax, outMin, c); }
inline int32_t VoSegmentTriangleTest(const VoLine* s, const VoTriangle* t) { return VoIntersectSegmentTriangle(s, t); }
inline int32_t VoSphereSphereContact(const VoSphere* a, const VoSphere* b, KaVector* out) {
    return VoPushOutSphereSphere(a, b, out);
}
inline int32_t VoSphereCapsuleOverlap(const VoSphere* s, const VoCapsule* c) { return VoIntersectSphereCapsule(s, c); }
inline int32_t VoSphereCapsuleContact(const VoSphere* s, const VoCapsule* c, KaVector* out) {
    return VoPushOutSphereCapsule(s, c, out);
}
inline int32_t VoCapsuleCapsuleContact(KaVector* out, const VoCapsule* a, const VoCapsule* b) {
    return VoPushOutCapsuleCapsule(out, a, b);
}
