// Point, segment and triangle tests, and the segment-to-triangle distance.
#include <algorithm>

#include "framework/geometry/vo_geometry_detail.h"
#include "scenegfx/math/ka_math_scalar.h"

using namespace vogeom;

namespace {

struct Uv {
    float u, v;
};

// Parameter of p along line on the first non-zero component of the direction; false when the
// direction is zero.
bool FirstComponentParameter(const KaVector& p, const VoLine& line, float* t) {
    const KaVector& d = line.dir;
    if (d.x != 0.0f) {
        *t = (p.x - line.point.x) / d.x;
    } else if (d.y != 0.0f) {
        *t = (p.y - line.point.y) / d.y;
    } else if (d.z != 0.0f) {
        *t = (p.z - line.point.z) / d.z;
    } else {
        return false;
    }
    return true;
}

float ZeroSmall(float f) { return KaMathAbs(f) < VO_GEOM_EPSILON ? 0.0f : f; }

// Whether the foot of p along the plane's normal falls in the triangle; the distance in *dist.
bool ProjectsIntoTriangle(const KaVector& p, const VoPlane& plane, const VoTriangle* t, float* dist) {
    KaVector foot = p;
    *dist = VoDistancePointPlane(&p, &plane, &foot);
    return VoIsPointInTriangle(&foot, t) != 0;
}

}  // namespace

namespace vogeom {

VoLine Edge(const VoTriangle* t, int i) {
    const KaVector& a = t->p[i];
    const KaVector& b = t->p[(i + 1) % 3];
    return {a, Sub(b, a)};
}

// Squared side lengths are compared with the tolerances, so VO_GEOM_TOUCH means a side of 0.1 here
// and VO_GEOM_EPSILON one of 0.01. Callers use the result to choose between treating the triangle
// as a point, a segment or a proper face.
TriangleShape ClassifyTriangle(const VoTriangle* t) {
    const KaVector &v0 = t->p[0], &v1 = t->p[1], &v2 = t->p[2];
    TriangleShape s;
    s.e01 = VoDistanceSquared(&v0, &v1);
    s.e12 = VoDistanceSquared(&v1, &v2);
    s.e20 = VoDistanceSquared(&v2, &v0);
    VoLine base;
    // Takes a side long enough to give the line a usable direction; its sign does not matter
    // because the line is used as infinite.
    if (s.e01 > VO_GEOM_EPSILON) {
        base = {v0, Sub(v0, v1)};
    } else if (s.e12 > VO_GEOM_EPSILON) {
        base = {v1, Sub(v1, v2)};
    } else {
        base = {v2, Sub(v2, v0)};
    }
    bool bigEdges = s.e01 >= VO_GEOM_TOUCH && s.e12 >= VO_GEOM_TOUCH && s.e20 >= VO_GEOM_TOUCH;
    // This can be true only when no side is short, so a false value does not by itself mean a
    // proper triangle; callers test the three side lengths as well.
    s.collinear = bigEdges;
    for (int i = 0; i < 3 && s.collinear; ++i)
        if (VoDistancePointToLine(&t->p[i], &base, nullptr) > VO_GEOM_TOUCH) s.collinear = false;
    if (s.e01 > s.e12 && s.e01 > s.e20) {
        s.longest = Edge(t, 0);
    } else if (s.e12 > s.e01 && s.e12 > s.e20) {
        s.longest = Edge(t, 1);
    } else {
        s.longest = Edge(t, 2);
    }
    return s;
}

bool InPlaneSegmentMeetsTriangle(const VoLine* segment, const VoTriangle* t) {
    KaVector end = Add(segment->point, segment->dir);
    if (VoIsPointInTriangle(&segment->point, t) || VoIsPointInTriangle(&end, t)) return true;
    for (int i = 0; i < 3; ++i) {
        VoLine edge = Edge(t, i);
        if (VoDistanceSegmentSegment(nullptr, nullptr, segment, &edge) < VO_GEOM_TOUCH) return true;
    }
    return false;
}

}  // namespace vogeom

// Projects to 2D and checks for each edge line that the point is not on the far side from the
// centroid, so either winding works. Example in (u, v): corners (0, 0), (4, 0), (0, 4) have g =
// (1.33, 1.33); for q = (3, 3) the edge v = 4 - u has g below and q above, so the result is 0.
int32_t VoIsPointInTriangle(const KaVector* p, const VoTriangle* t) {
    KaVector n;
    VoTriangleNormal(&n, t);
    float ax = KaMathAbs(n.x), ay = KaMathAbs(n.y), az = KaMathAbs(n.z);
    auto project = [ax, ay, az](const KaVector& v) -> Uv {
        // Dropping the axis on which the normal is largest keeps a proper triangle from collapsing
        // to a line in the projection.
        if (ax >= ay && ax >= az) return {v.y, v.z};
        if (ay >= az) return {v.x, v.z};
        return {v.x, v.y};
    };
    Uv c[3] = {project(t->p[0]), project(t->p[1]), project(t->p[2])};
    Uv q = project(*p);
    Uv g = {(c[0].u + c[1].u + c[2].u) / 3.0f, (c[0].v + c[1].v + c[2].v) / 3.0f};
    for (int i = 0; i < 3; ++i) {
        const Uv& a = c[i];
        const Uv& b = c[(i + 1) % 3];
        // A vertical edge has no slope to compute, so the sides are compared on u alone.
        if (a.u == b.u) {
            float k = a.u;
            if ((q.u < k && g.u > k) || (q.u > k && g.u < k)) return 0;
            continue;
        }
        float m = (b.v - a.v) / (b.u - a.u);
        float off = a.v - m * a.u;
        if (g.v > m * g.u + off) {
            if (q.v < m * q.u + off) return 0;
        } else if (q.v > m * q.u + off) {
            return 0;
        }
    }
    return 1;
}

int32_t VoIsPointOnSegment(const KaVector* p, const VoLine* segment) {
    // An exact match with the start is settled first, since d would be zero and have no direction
    // to compare.
    if (SameXyz(*p, segment->point)) return 1;
    KaVector d = Sub(*p, segment->point);
    if (!VoIsParallel(&d, &segment->dir)) return 0;
    float t = VoLineParameter(p, segment);
    return (t >= 0.0f && t <= 1.0f) ? 1 : 0;
}

int32_t VoIsPointOnTriangle(const KaVector* p, const VoTriangle* t) {
    TriangleShape s = ClassifyTriangle(t);
    // Two sides under 0.01 put the third corner within 0.02 of the first, so p[0] stands for all
    // three.
    if (s.e01 < VO_GEOM_EPSILON && s.e12 < VO_GEOM_EPSILON)
        return VoDistancePointPoint(p, &t->p[0]) < VO_GEOM_TOUCH ? 1 : 0;
    if (s.e01 >= VO_GEOM_TOUCH && s.e12 >= VO_GEOM_TOUCH && s.e20 >= VO_GEOM_TOUCH && !s.collinear) {
        VoPlane plane = {t->p[0], {}};
        VoTriangleNormal(&plane.normal, t);
        if (VoDistancePointPlane(p, &plane, nullptr) > 0.0f) return 0;
        return VoIsPointInTriangle(p, t);
    }
    return VoIsPointOnSegment(p, &s.longest);
}

int32_t VoIntersectSegmentTriangle(const VoLine* segment, const VoTriangle* t) {
    TriangleShape s = ClassifyTriangle(t);
    // The triangle has shrunk to a point here, so the roles swap: its corner is tested against the
    // segment.
    if (s.e01 < VO_GEOM_TOUCH && s.e12 < VO_GEOM_TOUCH) return VoIsPointOnSegment(&t->p[0], segment);
    if (s.e01 >= VO_GEOM_TOUCH && s.e12 >= VO_GEOM_TOUCH && s.e20 >= VO_GEOM_TOUCH && !s.collinear) {
        VoPlane plane = {t->p[0], {}};
        VoTriangleNormal(&plane.normal, t);
        KaVector x = segment->point;
        bool parallel = false;
        float c = LinePlane(segment, &plane, &x, &parallel);
        if (c > 0.0f) return 0;
        // In the plane there is no single crossing point.
        if (parallel) return InPlaneSegmentMeetsTriangle(segment, t) ? 1 : 0;
        // x lies on the infinite line, so it counts only if its parameter falls between the
        // segment's ends.
        float u = VoLineParameter(&x, segment);
        return (u >= 0.0f && u <= 1.0f && VoIsPointInTriangle(&x, t)) ? 1 : 0;
    }
    return VoDistanceSegmentSegment(nullptr, nullptr, segment, &s.longest) < VO_GEOM_TOUCH ? 1 : 0;
}

int32_t VoDistanceSegmentTriangle(const VoPointPair* pair, const VoTriangle* t, float* outDistance) {
    const KaVector &p0 = pair->first, &p1 = pair->second;
    VoLine segment;
    VoLineFromPoints(&segment, &p0, &p1);
    VoPlane plane = {t->p[0], {}};
    VoTriangleNormal(&plane.normal, t);
    VoLine edges[3];
    for (int i = 0; i < 3; ++i) {
        edges[i] = Edge(t, i);
        KaVector& d = edges[i].dir;
        // FirstComponentParameter divides by the first non-zero component, so rounding residue
        // there would give a wild parameter. A direction of (0.00005, 3, 0) becomes (0, 3, 0) and
        // is measured on y.
        d.Set(ZeroSmall(d.x), ZeroSmall(d.y), ZeroSmall(d.z));
    }

    KaVector x = p0;
    bool parallel = false;
    float c = LinePlane(&segment, &plane, &x, &parallel);

    if (c >= VO_GEOM_EPSILON) {
        if (outDistance) {
            float d;
            // A segment parallel to the plane keeps one distance from it, so either end whose foot
            // is inside gives the answer; the short circuit leaves d from the end that passed.
            // Otherwise the nearest edge decides.
            if (ProjectsIntoTriangle(p0, plane, t, &d) || ProjectsIntoTriangle(p1, plane, t, &d)) {
                *outDistance = d;
            } else {
                float best = VoDistanceSegmentSegment(nullptr, nullptr, &segment, &edges[0]);
                for (int i = 1; i < 3; ++i)
                    best = std::min(best, VoDistanceSegmentSegment(nullptr, nullptr, &segment, &edges[i]));
                *outDistance = best;
            }
        }
        return 0;
    }

    KaVector candidates[2] = {p0, p1};
    int count = 2;
    float u;
    if (parallel) {
        // Lying in (or within the epsilon of) the plane: no crossing point was computed.
        if (InPlaneSegmentMeetsTriangle(&segment, t)) {
            if (outDistance) *outDistance = 0.0f;
            return 1;
        }
    } else if (FirstComponentParameter(x, segment, &u) && u >= VO_GEOM_EPSILON && u <= 1.0f) {
        if (VoIsPointInTriangle(&x, t)) {
            if (outDistance) *outDistance = 0.0f;
            return 1;
        }
        candidates[0] = x;
        count = 1;
    }
    if (!outDistance) return 0;

    // -1 marks an end whose foot falls outside the triangle; lower ignores negative values, so
    // such an end adds nothing.
    float planeDist0 = -1.0f, planeDist1 = -1.0f, d;
    if (ProjectsIntoTriangle(p0, plane, t, &d)) planeDist0 = d;
    if (ProjectsIntoTriangle(p1, plane, t, &d)) planeDist1 = d;
    float best = VoDistancePointPoint(&candidates[0], &t->p[2]);
    auto lower = [&best](float v) {
        if (v >= 0.0f && v < best) best = v;
    };
    for (int k = 0; k < count; ++k) {
        const KaVector& cand = candidates[k];
        for (const VoLine& edge : edges) {
            KaVector foot = edge.point;
            float dist = VoDistancePointToLine(&cand, &edge, &foot);
            // A foot beyond the edge's ends is skipped because the nearest point of that edge is
            // then a corner, measured below: on an edge from x = 0 to 4, a foot at 5 gives s =
            // 1.25.
            float s;
            if (FirstComponentParameter(foot, edge, &s) && s >= 0.0f && s <= 1.0f) lower(dist);
        }
        lower(planeDist0);
        lower(planeDist1);
        for (const KaVector& corner : t->p) lower(VoDistancePointPoint(&cand, &corner));
    }
    *outDistance = best;
    return 0;
}
