// Distances, intersections and containment tests on simple float shapes. Points and vectors are
// QmxVector (w ignored on input, not written unless stated); output pointers may be null. Angles
// are 16-bit units. The 2D tests read x and y only.
#pragma once

#include <cstdint>

#include "effect/core/qmx_vector.h"

struct QmxSegment {
    QmxVector start;
    QmxVector end;
};

// Origin and direction (the direction need not be of unit length).
struct QmxLine {
    QmxVector origin;
    QmxVector direction;
};

// A point on the plane and its normal (normalised by the functions that need it).
struct QmxPlane {
    QmxVector point;
    QmxVector normal;
};

struct QmxSphere {
    QmxVector centre;
    float radius;
};

// In the x-y plane.
struct QmxRect {
    float x, y, width, height;
};

// Four corners in order around it.
struct QmxQuad {
    QmxVector corner[4];
};

struct QmxTriangle {
    QmxVector p, q, r;
};

float QmxDistance(const QmxVector* a, const QmxVector* b);
float QmxDistanceSq(const QmxVector* a, const QmxVector* b);
// t with point = start + t (end - start), read on the axis where the segment extends most; the
// point is taken to lie on the segment's line.
float QmxSegmentParam(const QmxVector* point, const QmxSegment* segment);
int32_t QmxIntersectLinePlane(const QmxLine* line, const QmxPlane* plane, QmxVector* point);
int32_t QmxIntersectSegmentPlane(const QmxPlane* plane, const QmxSegment* segment);
// Distances below 0.1 read as 0.
float QmxPointLineDistance(const QmxVector* point, const QmxLine* line, QmxVector* foot);
float QmxPointPlaneDistance(const QmxVector* point, const QmxPlane* plane, QmxVector* foot);
float QmxPointSegmentDistance(const QmxVector* point, const QmxSegment* segment, QmxVector* nearest);
int32_t QmxSpheresOverlap(const QmxSphere* a, const QmxSphere* b);
// Touching edges overlap; the centre (x and y written) only when they do.
int32_t QmxRectsOverlap(const QmxRect* a, const QmxRect* b, QmxVector* centre);
float QmxRectsDistance(const QmxRect* a, const QmxRect* b);
int32_t QmxQuadsIntersect(const QmxQuad* a, const QmxQuad* b);
float QmxQuadsDistance(const QmxQuad* a, const QmxQuad* b);
// Proper crossings only (touching and collinear segments do not count). The point (w = 0) is
// written only together with the parameter t on s1.
int32_t QmxSegmentsIntersect2D(const QmxSegment* s1, const QmxSegment* s2, float* t, QmxVector* point);
float QmxCross2D(const QmxVector* a, const QmxVector* b, const QmxVector* c);
// 0 to 32768.
int32_t QmxVectorAngle(const QmxVector* u, const QmxVector* v);
int32_t QmxPointInPolygon(const QmxVector* point, const QmxVector* polygon, int32_t count);
int32_t QmxPolygonContainsAnyCorner(const QmxQuad* polygon, const QmxQuad* quad);
// (Q - P) x (R - P), not normalised.
void QmxTriangleNormal(const QmxTriangle* triangle, QmxVector* out);
int32_t QmxPointInTriangle(const QmxVector* point, const QmxTriangle* triangle);
int32_t QmxSegmentTouchesTriangle(const QmxSegment* segment, const QmxTriangle* triangle);
// Distance of the closest points, the first on s1 and the second on s2.
float QmxSegmentsDistance(const QmxSegment* s1, const QmxSegment* s2, QmxVector* p1, QmxVector* p2);
void QmxVec3Mul(QmxVector* v, const QmxVector* w);
void QmxVec2Set(float* v, float x, float y);
