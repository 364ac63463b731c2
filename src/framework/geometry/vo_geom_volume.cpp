// Sphere, capsule, box and hexahedron overlap tests.
#include <algorithm>

#include "framework/geometry/vo_geometry_detail.h"
#include "scenegfx/math/ka_math_scalar.h"

using namespace vogeom;

namespace {

const KaVector kUp = {0.0f, 1.0f, 0.0f, 0.0f};

// Where a sphere centre must go to touch at distance r from k: along centre - k, or +y.
void PushFrom(const KaVector& k, const KaVector& centre, float r, KaVector* out) {
    KaVector dir = SameXyz(centre, k) ? kUp : Sub(centre, k);
    KaVector p = Add(k, Scale(Normalized(dir), r));
    out->Set(p.x, p.y, p.z);
}

// The capsule axis parameter of the sphere centre's foot, or -1 when the sphere misses. A
// zero-length axis has no defined parameter; it is handled as its first end.
float SphereCapsuleParameter(const VoSphere* s, const VoCapsule* c) {
    float r = s->radius + c->radius;
    VoLine axis;
    VoLineFromPoints(&axis, &c->end0, &c->end1);
    KaVector foot = c->end0;
    float k = VoDistancePointToLine(&s->centre, &axis, &foot);
    // The infinite axis line is never farther away than the segment on it, so a miss here is
    // final.
    if (r < k) return -1.0f;
    float t = VoLineParameter(&foot, &axis);
    if (t >= 0.0f && t <= 1.0f) return t;
    // Past an end the line distance is too short, so the end itself is measured. With an axis from
    // (0, 0, 0) to (10, 0, 0), both radii 1 and the sphere at (11, 1, 0), t is 1.1, the end is
    // 1.41 away and r is 2, so the result is 1.
    if (t > 1.0f) return r >= VoDistancePointPoint(&s->centre, &c->end1) ? 1.0f : -1.0f;
    return r >= VoDistancePointPoint(&s->centre, &c->end0) ? 0.0f : -1.0f;
}

// A box as centre, unit axes and half lengths, ready for projection. An edge of (4, 0, 0) becomes
// axis (1, 0, 0) and half 2.
struct BoxFrame {
    KaVector centre;
    KaVector axis[3];
    float half[3];
};

BoxFrame FrameOf(const VoBox* b) {
    BoxFrame f;
    const KaVector* e[3] = {&b->e1, &b->e2, &b->e3};
    for (int i = 0; i < 3; ++i) {
        f.half[i] = Length(*e[i]) / 2.0f;
        f.axis[i] = Normalized(*e[i]);
    }
    f.centre = Add(b->origin, Scale(Add(Add(b->e1, b->e2), b->e3), 0.5f));
    return f;
}

// L separates the boxes when the centre offset along it exceeds the sum of both projected half
// extents. The length of L scales both sides alike, and the strict comparison makes touching boxes
// overlap.
bool Separates(const KaVector& L, const KaVector& T, const BoxFrame& a, const BoxFrame& b) {
    float ra = 0.0f, rb = 0.0f;
    for (int i = 0; i < 3; ++i) {
        ra += KaMathAbs(Dot(L, a.axis[i])) * a.half[i];
        rb += KaMathAbs(Dot(L, b.axis[i])) * b.half[i];
    }
    return KaMathAbs(Dot(T, L)) > ra + rb;
}

KaVector FaceNormal(const VoHexahedron* h, int a, int b, int c) {
    VoTriangle t = {{h->c[a], h->c[b], h->c[c]}};
    KaVector n;
    VoTriangleNormal(&n, &t);
    return n;
}

// x is inside when it is in front of no face plane, so a point on the surface counts as inside.
// The corner order in kFaces has to turn the normals outwards, or the sign test inverts.
bool InsideHexahedron(const KaVector& x, const VoHexahedron* h) {
    static const int kFaces[6][3] = {{0, 2, 1}, {4, 5, 6}, {0, 1, 4}, {2, 3, 6}, {0, 4, 3}, {1, 2, 5}};
    for (const auto& f : kFaces) {
        KaVector n = Normalized(FaceNormal(h, f[0], f[1], f[2]));
        if (Dot(Sub(x, h->c[f[0]]), n) > 0.0f) return false;
    }
    return true;
}

// This works one way, trying the points of the first against the second, so VoIntersectHexahedra
// runs it in both directions to catch either one enclosing the other.
bool AnyPointInside(const VoHexahedron* points, const VoHexahedron* h) {
    static const int kEdges[12][2] = {{0, 1}, {2, 1}, {3, 2}, {3, 0}, {4, 5}, {6, 5},
                                      {7, 6}, {7, 4}, {4, 0}, {1, 5}, {6, 2}, {7, 3}};
    for (const KaVector& c : points->c)
        if (InsideHexahedron(c, h)) return true;
    for (const auto& e : kEdges)
        if (InsideHexahedron(Scale(Add(points->c[e[0]], points->c[e[1]]), 0.5f), h)) return true;
    return false;
}

}  // namespace

int32_t VoIntersectSphereSphere(const VoSphere* a, const VoSphere* b) {
    return a->radius + b->radius >= VoDistancePointPoint(&a->centre, &b->centre) ? 1 : 0;
}

int32_t VoPushOutSphereSphere(const VoSphere* a, const VoSphere* b, KaVector* out) {
    float r = a->radius + b->radius;
    // Exact contact passes this check and still yields a position; when the spheres are apart, out
    // is left untouched.
    if (r < VoDistancePointPoint(&a->centre, &b->centre)) return 0;
    if (out) PushFrom(b->centre, a->centre, r, out);
    return 1;
}

int32_t VoIntersectSphereCapsule(const VoSphere* s, const VoCapsule* c) {
    return SphereCapsuleParameter(s, c) >= 0.0f ? 1 : 0;
}

int32_t VoPushOutSphereCapsule(const VoSphere* s, const VoCapsule* c, KaVector* out) {
    float t = SphereCapsuleParameter(s, c);
    if (t < 0.0f) return 0;
    if (out) {
        KaVector k = Add(c->end0, Scale(Sub(c->end1, c->end0), t));
        PushFrom(k, s->centre, s->radius + c->radius, out);
    }
    return 1;
}

int32_t VoIntersectCapsuleCapsule(const VoCapsule* a, const VoCapsule* b) {
    VoLine la, lb;
    VoLineFromPoints(&la, &a->end0, &a->end1);
    VoLineFromPoints(&lb, &b->end0, &b->end1);
    return a->radius + b->radius >= VoDistanceSegmentSegment(nullptr, nullptr, &la, &lb) ? 1 : 0;
}

int32_t VoPushOutCapsuleCapsule(KaVector* out, const VoCapsule* a, const VoCapsule* b) {
    VoLine la, lb;
    VoLineFromPoints(&la, &a->end0, &a->end1);
    VoLineFromPoints(&lb, &b->end0, &b->end1);
    KaVector sa = a->end0, sb = b->end0;
    // The call also fills sa and sb, so it has to come before the direction is taken. Radii of 1
    // and 1 with axes 1.5 apart give p = 0.5, the length of the push on a from sb towards sa.
    float p = a->radius + b->radius - VoDistanceSegmentSegment(&sa, &sb, &la, &lb);
    if (p < 0.0f) {
        out->Set(0.0f, 0.0f, 0.0f);
        return 0;
    }
    KaVector v = Scale(Normalized(Sub(sa, sb)), p);
    out->Set(v.x, v.y, v.z);
    return 1;
}

int32_t VoIntersectBoxBox(const VoBox* a, const VoBox* b) {
    BoxFrame fa = FrameOf(a), fb = FrameOf(b);
    KaVector T = Sub(fb.centre, fa.centre);
    // For boxes with perpendicular edges this is the sum of the inscribed sphere radii: centres
    // this close mean overlap, which skips the axis tests. Smallest halves of 1 and 0.5 accept an
    // offset up to 1.5.
    float inner = *std::min_element(fa.half, fa.half + 3) + *std::min_element(fb.half, fb.half + 3);
    if (Length(T) <= inner) return 1;
    for (const KaVector& L : fa.axis)
        if (Separates(L, T, fa, fb)) return 0;
    for (const KaVector& L : fb.axis)
        if (Separates(L, T, fa, fb)) return 0;
    // Edge pairs are needed too: boxes that pass edge to edge can be apart although no face axis
    // separates them.
    for (const KaVector& ua : fa.axis)
        for (const KaVector& ub : fb.axis)
            if (Separates(Normalized(Cross(ua, ub)), T, fa, fb)) return 0;
    return 1;
}

int32_t VoIntersectBoxCapsule(const VoBox* box, const VoCapsule* c) {
    const KaVector* e[3] = {&box->e1, &box->e2, &box->e3};
    KaVector H[3], u[3];
    float l[3];
    for (int i = 0; i < 3; ++i) {
        H[i] = Scale(*e[i], 0.5f);
        l[i] = Length(H[i]);
        u[i] = Normalized(*e[i]);
    }
    KaVector Z = Add(Add(Add(box->origin, H[0]), H[1]), H[2]);
    KaVector M = Scale(Add(c->end0, c->end1), 0.5f);
    KaVector B = Scale(Sub(c->end1, c->end0), 0.5f);
    KaVector T = Sub(M, Z);
    float r = c->radius;
    // Along a box axis the capsule reaches |u . B| + r from its middle, and the box reaches l from
    // its centre.
    for (int i = 0; i < 3; ++i)
        if (KaMathAbs(Dot(u[i], T)) > KaMathAbs(Dot(u[i], B)) + r + l[i]) return 0;
    VoLine axis = {c->end0, B};
    KaVector K = c->end0;
    VoDistancePointToLine(&Z, &axis, &K);
    // K is the foot of the box centre on the axis line, so w is square to the axis and B adds
    // nothing to the reach.
    KaVector w = Normalized(Sub(K, Z));
    float reach = KaMathAbs(Dot(H[1], w)) + KaMathAbs(Dot(H[0], w)) + KaMathAbs(Dot(H[2], w)) + r;
    return KaMathAbs(Dot(T, w)) > reach ? 0 : 1;
}

int32_t VoIntersectBoxSphere(const VoBox* box, const VoSphere* s) {
    BoxFrame f = FrameOf(box);
    KaVector D = Sub(s->centre, f.centre);
    float sum = 0.0f;
    // Adds the squared overshoot on the axes where the centre lies outside the box, which gives a
    // true distance when the box edges are perpendicular. Halves of 1 and offsets of 3, 0.5 and -2
    // give 4 + 0 + 1 = 5, so a radius of about 2.24 touches.
    for (int i = 0; i < 3; ++i) {
        float p = Dot(f.axis[i], D), w = f.half[i];
        if (p < -w) {
            sum += (p + w) * (p + w);
        } else if (p > w) {
            sum += (p - w) * (p - w);
        }
    }
    return s->radius >= KaMathSqrt(sum) ? 1 : 0;
}

int32_t VoIntersectHexahedra(const VoHexahedron* a, const VoHexahedron* b) {
    return (AnyPointInside(b, a) || AnyPointInside(a, b)) ? 1 : 0;
}

int32_t VoIntersectHexahedronSphere(const VoHexahedron* h, const VoSphere* s) {
    const KaVector& c = s->centre;
    float r = s->radius;
    for (const KaVector& corner : h->c)
        if (VoDistancePointPoint(&corner, &c) <= r) return 1;
    static const int kFaces[6][2][3] = {
        {{0, 1, 2}, {0, 3, 2}}, {{4, 6, 5}, {4, 6, 7}}, {{0, 4, 1}, {1, 5, 4}},
        {{2, 6, 3}, {3, 7, 6}}, {{0, 3, 4}, {3, 4, 7}}, {{1, 5, 2}, {2, 6, 5}},
    };
    float sumSq = 0.0f;
    int inner = 0;
    for (const auto& face : kFaces) {
        VoTriangle t1 = {{h->c[face[0][0]], h->c[face[0][1]], h->c[face[0][2]]}};
        VoTriangle t2 = {{h->c[face[1][0]], h->c[face[1][1]], h->c[face[1][2]]}};
        VoPlane plane = {t1.p[0], Normalized(FaceNormal(h, face[0][0], face[0][1], face[0][2]))};
        if (Dot(Sub(c, plane.point), plane.normal) < 0.0f) {
            ++inner;
            continue;
        }
        KaVector foot = c;
        float d = VoDistancePointPlane(&c, &plane, &foot);
        // A convex solid lies wholly behind this plane, so a centre farther than r in front of it
        // rules out contact.
        if (d > r) return 0;
        sumSq += d * d;
        if (VoIsPointInTriangle(&foot, &t1) || VoIsPointInTriangle(&foot, &t2)) return 1;
    }
    if (inner == 6) return 1;
    // For faces at right angles the squared plane distances add up to the squared distance to
    // their shared edge or corner: 3 and 4 in front of two faces need a radius of at least 5.
    return r * r >= sumSq ? 1 : 0;
}

int32_t VoIntersectHexahedronCapsule(const VoHexahedron* h, const VoCapsule* c) {
    if (VoDistancePointPoint(&c->end1, &c->end0) < VO_GEOM_EPSILON) {
        VoSphere s = {c->end0, c->radius};
        return VoIntersectHexahedronSphere(h, &s);
    }
    static const int kTriangles[12][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 4}, {1, 4, 5}, {0, 3, 4}, {3, 4, 7},
                                          {1, 2, 5}, {2, 5, 6}, {2, 3, 6}, {3, 6, 7}, {4, 5, 6}, {4, 6, 7}};
    VoPointPair axis = {c->end0, c->end1};
    for (const auto& k : kTriangles) {
        VoTriangle t = {{h->c[k[0]], h->c[k[1]], h->c[k[2]]}};
        float d = 0.0f;
        // The returned flag can be ignored because a crossing sets d to 0, which the radius test
        // accepts.
        VoDistanceSegmentTriangle(&axis, &t, &d);
        if (c->radius >= d) return 1;
    }
    // No face is within reach: the capsule is inside only if its first end is. Each face normal is
    // turned towards the interior by the edge leaving the face's reference corner.
    struct Face {
        int tri[3];
        // ref is a corner on the face's plane and toward is its neighbour on the opposite face, so
        // the edge between them points inwards.
        int ref, toward;
    };
    static const Face kFaces[6] = {{{0, 1, 2}, 0, 4}, {{0, 1, 4}, 0, 3}, {{0, 3, 4}, 0, 1},
                                   {{1, 2, 5}, 6, 7}, {{2, 3, 6}, 6, 5}, {{4, 5, 6}, 6, 2}};
    for (const Face& f : kFaces) {
        KaVector n = FaceNormal(h, f.tri[0], f.tri[1], f.tri[2]);
        // Turning the normal here makes this test independent of the corner winding, which the
        // sphere path for a near-zero axis still relies on.
        if (Dot(n, Sub(h->c[f.toward], h->c[f.ref])) < 0.0f) n = Scale(n, -1.0f);
        if (Dot(Sub(c->end0, h->c[f.ref]), n) < 0.0f) return 0;
    }
    return 1;
}
