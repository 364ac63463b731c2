// Small helpers, bounds, and distances from points to lines and planes.
#include <algorithm>
#include <cmath>

#include "framework/geometry/vo_geometry_detail.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_vector.h"

namespace vogeom {

// r starts as a copy of a, so a component that KaVecCross does not write holds a's value instead
// of being uninitialised.
KaVector Cross(const KaVector& a, const KaVector& b) {
    KaVector r = a;
    KaVecCross(&r, &a, &b);
    return r;
}

KaVector Normalized(const KaVector& v) {
    KaVector r = v;
    KaVecNormalize(&r, nullptr);
    return r;
}

float Length(const KaVector& v) { return KaVecLength(&v); }

}  // namespace vogeom

using namespace vogeom;

// Skips the square root, which is enough for comparing distances.
float VoDistanceSquared(const KaVector* a, const KaVector* b) {
    KaVector d = Sub(*a, *b);
    return Dot(d, d);
}

float VoDistancePointPoint(const KaVector* a, const KaVector* b) { return KaMathSqrt(VoDistanceSquared(a, b)); }

float VoAbsDot(const KaVector* a, const KaVector* b) { return KaMathAbs(KaVecDot(a, b)); }

// The direction is not normalised, so parameter 0 is a and parameter 1 is b;
// VoDistancePointSegment relies on this scale. It is computed before out is written, so a and b
// may point into out.
void VoLineFromPoints(VoLine* out, const KaVector* a, const KaVector* b) {
    KaVector dir = Sub(*b, *a);
    out->point = *a;
    out->dir = dir;
}

void VoLineFromSegment(VoLine* out, const VoPointPair* pair) { VoLineFromPoints(out, &pair->first, &pair->second); }

// Sets the leading corners only. Without p1 the other two keep their values and p2 is ignored.
void VoTriangleSet(VoTriangle* out, const float* p0, const float* p1, const float* p2) {
    out->p[0].Set(p0[0], p0[1], p0[2]);
    if (!p1) return;
    out->p[1].Set(p1[0], p1[1], p1[2]);
    if (p2) out->p[2].Set(p2[0], p2[1], p2[2]);
}

// The normal is not of unit length: its length is twice the triangle's area, and 0 when the
// corners lie on one line. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1), and swapping two
// corners flips the sign.
void VoTriangleNormal(KaVector* out, const VoTriangle* t) {
    KaVector n = Cross(Sub(t->p[1], t->p[0]), Sub(t->p[2], t->p[0]));
    out->Set(n.x, n.y, n.z);
}

// The same product on plain float arrays. Both edges are taken before out is written, so out may
// be one of the inputs.
void VoNormalOfPoints(float* out, const float* a, const float* b, const float* c) {
    float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
}

// Gives t in point + t * dir for a p that lies on the line. It divides along the axis where dir is
// largest, which avoids dividing by a component near zero; dir itself must not be zero. With point
// (1,0,0), dir (0,4,2) and p (1,2,1), y is chosen and t is 2 / 4 = 0.5.
float VoLineParameter(const KaVector* p, const VoLine* line) {
    const KaVector& d = line->dir;
    float ax = KaMathAbs(d.x), ay = KaMathAbs(d.y), az = KaMathAbs(d.z);
    if (ax >= ay && ax >= az) return (p->x - line->point.x) / d.x;
    if (ay >= ax && ay >= az) return (p->y - line->point.y) / d.y;
    return (p->z - line->point.z) / d.z;
}

// Compares the ratios of the components, so opposite directions count as parallel too. (2,4,0) and
// (1,2,0) give the ratios 2, 2 and a zero pair, hence 1.
int32_t VoIsParallel(const KaVector* a, const KaVector* b) {
    const float av[3] = {a->x, a->y, a->z};
    const float bv[3] = {b->x, b->y, b->z};
    // Rejects an axis where one vector is near zero and the other is not exactly zero. After this
    // loop each axis has either two exact zeros or two values large enough to divide.
    for (int k = 0; k < 3; ++k) {
        if (KaMathAbs(av[k]) < VO_GEOM_EPSILON && bv[k] != 0.0f) return 0;
        if (av[k] != 0.0f && KaMathAbs(bv[k]) < VO_GEOM_EPSILON) return 0;
    }
    int zeros = 0;
    float r[3];
    for (int k = 0; k < 3; ++k) {
        if (KaMathAbs(av[k]) < VO_GEOM_EPSILON && KaMathAbs(bv[k]) < VO_GEOM_EPSILON) {
            ++zeros;
            r[k] = 0.0f;
        } else {
            r[k] = av[k] / bv[k];
        }
    }
    bool xy = KaMathAbs(r[0] - r[1]) < VO_GEOM_EPSILON;
    bool yz = KaMathAbs(r[1] - r[2]) < VO_GEOM_EPSILON;
    bool zx = KaMathAbs(r[2] - r[0]) < VO_GEOM_EPSILON;
    // Three ratios must all agree. With one zero axis the other two have to match, and with two or
    // three there is nothing left to compare, so two zero vectors count as parallel.
    return ((xy && yz) || zeros > 1 || (zeros == 1 && (xy || yz || zx))) ? 1 : 0;
}

int32_t VoIsLinesParallel(const VoLine* a, const VoLine* b) { return VoIsParallel(&a->dir, &b->dir); }

// The directions are not normalised, so the tolerance applies to the raw dot product and depends
// on their lengths.
int32_t VoIsLinesPerpendicular(const VoLine* a, const VoLine* b) {
    return VoAbsDot(&a->dir, &b->dir) < VO_GEOM_EPSILON ? 1 : 0;
}

// e1, e2 and e3 are whole edges from the origin corner, not half extents. Corners 1 to 3 are one
// edge away, 4 to 6 two edges and 7 is opposite the origin.
int32_t VoBoxCorners(const VoBox* box, KaVector* corners) {
    const KaVector& o = box->origin;
    const KaVector offsets[8] = {
        {0, 0, 0, 0},
        box->e1,
        box->e2,
        box->e3,
        Add(box->e1, box->e2),
        Add(box->e2, box->e3),
        Add(box->e3, box->e1),
        Add(Add(box->e1, box->e2), box->e3),
    };
    for (int i = 0; i < 8; ++i) {
        KaVector c = Add(o, offsets[i]);
        corners[i].Set(c.x, c.y, c.z);
    }
    return 1;
}

void VoCornerBounds(KaVector* outMax, KaVector* outMin, const KaVector* corners) {
    // Starts from the first corner, not from zero, so a box far from the origin gets tight bounds.
    // The array must hold eight corners.
    KaVector hi = corners[0], lo = corners[0];
    for (int i = 1; i < 8; ++i) {
        const KaVector& c = corners[i];
        hi.Set(std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z));
        lo.Set(std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z));
    }
    if (outMax) outMax->Set(hi.x, hi.y, hi.z);
    if (outMin) outMin->Set(lo.x, lo.y, lo.z);
}

void VoBoxBounds(KaVector* outMax, KaVector* outMin, const VoBox* box) {
    KaVector corners[8] = {};
    VoBoxCorners(box, corners);
    VoCornerBounds(outMax, outMin, corners);
}

// Bounds the two end points and widens the result by the radius. Both outputs are required,
// whereas VoSphereBounds accepts null for either.
void VoCapsuleBounds(KaVector* outMax, KaVector* outMin, const VoCapsule* c) {
    const KaVector& a = c->end0;
    const KaVector& b = c->end1;
    float r = c->radius;
    outMax->Set(std::max(a.x, b.x) + r, std::max(a.y, b.y) + r, std::max(a.z, b.z) + r);
    outMin->Set(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::min(a.z, b.z) - r);
}

const VoSphere* VoSphereBounds(KaVector* outMax, KaVector* outMin, const VoSphere* s) {
    const KaVector& c = s->centre;
    float r = s->radius;
    if (outMax) outMax->Set(c.x + r, c.y + r, c.z + r);
    if (outMin) outMin->Set(c.x - r, c.y - r, c.z - r);
    return s;
}

// Treats the line as endless. For a line through the origin along (2,0,0) and p (3,4,0), t is 3
// and s is 25 - 9 = 16, so the distance is 4 and the closest point (3,0,0).
float VoDistancePointToLine(const KaVector* p, const VoLine* line, KaVector* closest) {
    KaVector u = Normalized(line->dir);
    KaVector v = Sub(*p, line->point);
    float t = Dot(v, u);
    float s = Dot(v, v) - t * t;
    if (closest) {
        KaVector c = Add(line->point, Scale(u, t));
        closest->Set(c.x, c.y, c.z);
    }
    // Rounding can push s slightly below zero for a point on the line, so the root is taken only
    // above the threshold.
    return s > VO_GEOM_TOUCH ? KaMathSqrt(s) : 0.0f;
}

// The segment runs from point to point + dir. For (0,0,0) with dir (2,0,0) and p (5,4,0), the foot
// (5,0,0) has t = 2.5, so it moves to the end (2,0,0) and the distance is 5. closest must not be
// p, which is read again after closest is written.
float VoDistancePointSegment(KaVector* closest, const KaVector* p, const VoLine* segment) {
    KaVector f = segment->point;
    VoDistancePointToLine(p, segment, &f);
    float t = VoLineParameter(&f, segment);
    if (t < 0.0f) {
        f = segment->point;
    } else if (t > 1.0f) {
        f = Add(segment->point, segment->dir);
    }
    if (closest) *closest = f;
    return VoDistancePointPoint(p, &f);
}

float VoDistancePointPlane(const KaVector* p, const VoPlane* plane, KaVector* foot) {
    const KaVector& N = plane->normal;
    // No check for a zero normal: the result is then not finite.
    float len = Length(N);
    KaVector n = {N.x / len, N.y / len, N.z / len, N.w};
    float dist = KaMathAbs(Dot(Sub(*p, plane->point), n));
    if (foot) {
        KaVector f = Add(*p, Scale(n, dist));
        // dist carries no sign, so the side of p is unknown. The step along the normal is tried
        // first; if that point is off the plane, the foot lies the other way. For p (1,3,0), the
        // plane y = 0 and normal (0,2,0), (1,6,0) is rejected and (1,0,0) taken.
        if (KaMathAbs(Dot(Sub(f, plane->point), N)) >= VO_GEOM_EPSILON) f = Sub(*p, Scale(n, dist));
        foot->Set(f.x, f.y, f.z);
    }
    return dist;
}

namespace vogeom {

// Returns 0 when the endless line crosses the plane, with the crossing in out if given. A parallel
// line returns its distance from the plane and leaves out untouched.
float LinePlane(const VoLine* line, const VoPlane* plane, KaVector* out, bool* parallel) {
    KaVector n = Normalized(plane->normal);
    float a = Dot(n, line->dir);
    if (KaMathAbs(a) < VO_GEOM_EPSILON) {
        *parallel = true;
        return VoDistancePointPlane(&line->point, plane, nullptr);
    }
    *parallel = false;
    if (out) {
        // For a line from (0,5,0) along (0,-2,0) and the plane y = 1 with normal (0,1,0), k is (1
        // - 5) / -2 = 2 and the crossing is (0,1,0). k may be negative or above 1.
        float k = (Dot(n, plane->point) - Dot(n, line->point)) / a;
        KaVector x = Add(line->point, Scale(line->dir, k));
        out->Set(x.x, x.y, x.z);
    }
    return 0.0f;
}

}  // namespace vogeom

// Drops the parallel flag, so a result of 0 can also mean that the line lies in the plane, in
// which case out has not been written.
float VoIntersectLinePlane(const VoLine* line, const VoPlane* plane, KaVector* out) {
    bool parallel = false;
    return LinePlane(line, plane, out, &parallel);
}
