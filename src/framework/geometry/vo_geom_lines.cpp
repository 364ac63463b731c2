// Closest points between lines and segments, and the intersection of two planes.
#include "framework/geometry/vo_geometry_detail.h"
#include "scenegfx/math/ka_math_scalar.h"

using namespace vogeom;

namespace {

// The point of the segment nearest p (the line's foot clamped to the ends); true when the foot's
// parameter lay inside [0, 1].
bool ClampedClosest(const KaVector& p, const VoLine& seg, KaVector* out) {
    KaVector f = seg.point;
    VoDistancePointToLine(&p, &seg, &f);
    float t = VoLineParameter(&f, &seg);
    if (t < 0.0f) {
        *out = seg.point;
        return false;
    }
    if (t > 1.0f) {
        *out = Add(seg.point, seg.dir);
        return false;
    }
    *out = f;
    return true;
}

// The scalar triple product, equal to the determinant of the matrix with these rows; it is zero
// when they are coplanar.
float Det3(const KaVector& r0, const KaVector& r1, const KaVector& r2) { return Dot(r0, Cross(r1, r2)); }

}  // namespace

// With unit directions the parameters are distances along the lines, and k is the squared sine of
// the angle between them. Example: a is the x axis from the origin and b runs along y through (3,
// 4, 5), so d = 0, dA = 3, dB = -4, giving (3, 0, 0) and (3, 0, 5), 5 apart.
float VoDistanceLineLine(const VoLine* a, const VoLine* b, KaVector* closestA, KaVector* closestB) {
    KaVector u1 = Normalized(a->dir), u2 = Normalized(b->dir);
    float d = Dot(u1, u2);
    float k = KaMathAbs(1.0f - d * d);
    // Dividing by k would blow up for near-parallel lines, so one point's distance stands for the
    // whole line; closestA and closestB are not written on this path.
    if (k < VO_GEOM_EPSILON) return VoDistancePointToLine(&a->point, b, nullptr);
    float dA = Dot(Sub(b->point, a->point), u1);
    float dB = Dot(Sub(a->point, b->point), u2);
    KaVector s = Add(a->point, Scale(u1, (dB * d + dA) / k));
    KaVector t = Add(b->point, Scale(u2, (dA * d + dB) / k));
    if (closestA) *closestA = s;
    if (closestB) *closestB = t;
    return VoDistancePointPoint(&s, &t);
}

float VoDistanceSegmentSegment(KaVector* closestA, KaVector* closestB, const VoLine* a, const VoLine* b) {
    VoLine A = *a, B = *b;
    // The parallel branch below reads the order of the ends from t, which needs both directions to
    // agree.
    if (Dot(A.dir, B.dir) < 0.0f) {
        // The same point set, run the other way.
        B.point = Add(B.point, B.dir);
        B.dir = Scale(B.dir, -1.0f);
    }
    const KaVector &PA = A.point, &dA = A.dir, &PB = B.point, &dB = B.dir;
    float aa = Dot(dA, dA), cc = Dot(dB, dB), bb = Dot(dA, dB);
    KaVector r = Sub(PA, PB);
    float e = Dot(r, dB), g = Dot(r, dA);
    float D = aa * cc - bb * bb;
    KaVector SA = PA, SB = PB;
    float result;

    // aa and cc are squared lengths, so a segment shorter than 0.01 is treated as a point, which
    // keeps the divisions below away from zero.
    if (aa < VO_GEOM_EPSILON) {
        if (cc < VO_GEOM_EPSILON) {
            result = VoDistancePointPoint(&PA, &PB);
        } else {
            result = VoDistancePointSegment(&SB, &PA, &B);
        }
    } else if (cc < VO_GEOM_EPSILON) {
        result = VoDistancePointSegment(&SA, &PB, &A);
    } else {
        if (VoIsParallel(&dA, &dB) || KaMathAbs(D) < VO_GEOM_EPSILON) {
            // t places B's start on A, and s places A's start on B. If neither falls within the
            // other, the facing ends are nearest: A over x 0 to 10 and B over 12 to 15 give t =
            // 1.2 and s = -4, so A's end pairs with B's start.
            float t = Dot(Sub(PB, PA), dA) / aa;
            if (t >= 0.0f && t <= 1.0f) {
                SA = Add(PA, Scale(dA, t));
            } else {
                float s = e / cc;
                if (s >= 0.0f && s <= 1.0f) {
                    SB = Add(PB, Scale(dB, s));
                } else if (t < 0.0f) {
                    SB = Add(PB, dB);
                } else {
                    SA = Add(PA, dA);
                }
            }
        } else {
            float sc = (bb * e - g * cc) / D;
            if (sc >= 0.0f && sc <= 1.0f) {
                SA = Add(PA, Scale(dA, sc));
                float tc = (aa * e - g * bb) / D;
                if (tc >= 0.0f && tc <= 1.0f) {
                    SB = Add(PB, Scale(dB, tc));
                } else {
                    SB = tc < 0.0f ? PB : Add(PB, dB);
                    // Clamping B moves the nearest point on A, so SA is solved again from B's
                    // chosen end.
                    ClampedClosest(SB, A, &SA);
                }
            } else {
                SA = sc < 0.0f ? PA : Add(PA, dA);
                // A's end is fixed first; if its foot misses B, B's end is taken and SA has to be
                // found afresh from it.
                if (!ClampedClosest(SA, B, &SB)) ClampedClosest(SB, A, &SA);
            }
        }
        result = VoDistancePointPoint(&SA, &SB);
    }
    if (closestA) *closestA = SA;
    if (closestB) *closestB = SB;
    return result;
}

float VoIntersectPlanePlane(const VoPlane* a, const VoPlane* b, VoLine* out) {
    if (VoIsParallel(&a->normal, &b->normal)) {
        if (out) *out = VoLine{};
        return VoDistancePointPlane(&a->point, b, nullptr);
    }
    if (!out) return 0.0f;
    const KaVector &n1 = a->normal, &n2 = b->normal;
    KaVector dir = Cross(n1, n2);
    float d1 = Dot(n1, a->point), d2 = Dot(n2, b->point);
    // Cramer's rule on the rows n1, n2, dir with right-hand side (d1, d2, 0).
    float det = Det3(n1, n2, dir);
    KaVector cx0 = {d1, n1.y, n1.z, 0}, cx1 = {d2, n2.y, n2.z, 0}, cx2 = {0, dir.y, dir.z, 0};
    KaVector cy0 = {n1.x, d1, n1.z, 0}, cy1 = {n2.x, d2, n2.z, 0}, cy2 = {dir.x, 0, dir.z, 0};
    KaVector cz0 = {n1.x, n1.y, d1, 0}, cz1 = {n2.x, n2.y, d2, 0}, cz2 = {dir.x, dir.y, 0, 0};
    out->point.Set(Det3(cx0, cx1, cx2) / det, Det3(cy0, cy1, cy2) / det, Det3(cz0, cz1, cz2) / det);
    out->dir = dir;
    return 0.0f;
}
