// Point in triangle, segment against triangle, and the closest points of two segments.
#include <cmath>

#include "effect/core/qmx_geometry.h"

namespace {

constexpr float kZeroLength = 0.0000001f;
constexpr float kTouch = 0.01f;

struct Point2D {
    float u, v;
};

// The point and the centroid lie on the same side of the edge's line (on the line counts).
bool SameSideOfEdge(Point2D a, Point2D b, Point2D point, Point2D centroid) {
    if (a.u == b.u) {
        float lo = point.u < centroid.u ? point.u : centroid.u;
        float hi = point.u < centroid.u ? centroid.u : point.u;
        return !(lo < a.u && a.u < hi);
    }
    float m = (b.v - a.v) / (b.u - a.u);
    float k = a.v - m * a.u;
    if (centroid.v > m * centroid.u + k) return !(point.v < m * point.u + k);
    return !(point.v > m * point.u + k);
}

bool InUnitRange(float t) {
    return t >= 0.0f && t <= 1.0f;
}

float ParamOnLine(const QmxVector& point, const QmxVector& origin, const QmxVector& direction,
                  float directionLengthSq) {
    return qmx::Dot(qmx::Sub(point, origin), direction) / directionLengthSq;
}

float Clamp01(float t) {
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

void Store(QmxVector* out, const QmxVector& v) {
    if (out != nullptr) qmx::StoreXyz(out, v);
}

}  // namespace

int32_t QmxPointInTriangle(const QmxVector* point, const QmxTriangle* triangle) {
    QmxVector n;
    QmxTriangleNormal(triangle, &n);
    float ax = std::fabs(n.x);
    float ay = std::fabs(n.y);
    float az = std::fabs(n.z);
    // Project along the normal's largest axis.
    auto project = [&](const QmxVector& p) -> Point2D {
        if (ay <= ax && az <= ax) return {p.y, p.z};
        if (ax <= ay && az <= ay) return {p.x, p.z};
        return {p.x, p.y};
    };
    QmxVector centroid = {(triangle->p.x + triangle->q.x + triangle->r.x) / 3.0f,
                          (triangle->p.y + triangle->q.y + triangle->r.y) / 3.0f,
                          (triangle->p.z + triangle->q.z + triangle->r.z) / 3.0f, 0.0f};
    Point2D p = project(triangle->p);
    Point2D q = project(triangle->q);
    Point2D r = project(triangle->r);
    Point2D x = project(*point);
    Point2D c = project(centroid);
    return SameSideOfEdge(p, q, x, c) && SameSideOfEdge(q, r, x, c) && SameSideOfEdge(r, p, x, c) ? 1 : 0;
}

int32_t QmxSegmentTouchesTriangle(const QmxSegment* segment, const QmxTriangle* triangle) {
    QmxVector d = qmx::Sub(segment->end, segment->start);
    if (std::sqrt(qmx::LengthSq(d)) < kZeroLength) return 0;
    const QmxVector& p = triangle->p;
    const QmxVector& q = triangle->q;
    const QmxVector& r = triangle->r;
    float ePQ = QmxDistanceSq(&p, &q);
    float eQR = QmxDistanceSq(&q, &r);
    float eRP = QmxDistanceSq(&r, &p);
    if (ePQ < kTouch && eQR < kTouch) return QmxPointSegmentDistance(&p, segment, nullptr) < kTouch ? 1 : 0;

    QmxLine edgeLine = {p, qmx::Sub(q, p)};
    bool collinear = QmxPointLineDistance(&p, &edgeLine, nullptr) < kTouch &&
                     QmxPointLineDistance(&q, &edgeLine, nullptr) < kTouch &&
                     QmxPointLineDistance(&r, &edgeLine, nullptr) < kTouch;
    if (ePQ >= kTouch && eQR >= kTouch && eRP >= kTouch && !collinear) {
        QmxLine line = {segment->start, d};
        QmxPlane plane = {p, {}};
        QmxTriangleNormal(triangle, &plane.normal);
        QmxVector hit;
        if (QmxIntersectLinePlane(&line, &plane, &hit) == 0) return 0;
        if (!InUnitRange(QmxSegmentParam(&hit, segment))) return 0;
        return QmxPointInTriangle(&hit, triangle);
    }
    // A triangle flat as a segment: measure against its longest edge.
    QmxSegment edge;
    if (ePQ > eQR && eRP < ePQ)
        edge = {p, q};
    else if (ePQ < eQR && eRP < eQR)
        edge = {q, r};
    else
        edge = {r, p};
    return QmxSegmentsDistance(&edge, segment, nullptr, nullptr) < kTouch ? 1 : 0;
}

float QmxSegmentsDistance(const QmxSegment* s1, const QmxSegment* s2, QmxVector* p1, QmxVector* p2) {
    QmxVector d1 = qmx::Sub(s1->end, s1->start);
    float a = qmx::LengthSq(d1);
    if (a < kZeroLength) {
        QmxVector second;
        float distance = QmxPointSegmentDistance(&s1->start, s2, &second);
        Store(p1, s1->start);
        Store(p2, second);
        return distance;
    }
    QmxVector start2 = s2->start;
    QmxVector end2 = s2->end;
    QmxVector d2 = qmx::Sub(end2, start2);
    float b = qmx::Dot(d1, d2);
    if (b < 0.0f) {
        start2 = s2->end;
        end2 = s2->start;
        d2 = qmx::Sub(end2, start2);
        b = -b;
    }
    float e = qmx::LengthSq(d2);
    float denominator = a * e - b * b;
    float lengths = std::sqrt(a) * std::sqrt(e);
    bool parallel =
        denominator < kZeroLength || lengths == 0.0f || std::fabs(b / lengths - 1.0f) < kZeroLength;

    QmxVector first;
    QmxVector second;
    if (parallel) {
        float v = ParamOnLine(start2, s1->start, d1, a);
        float w = e > 0.0f ? ParamOnLine(s1->start, start2, d2, e) : -1.0f;
        if (InUnitRange(v)) {
            first = qmx::AddScaled(s1->start, d1, v);
            second = start2;
        } else if (InUnitRange(w)) {
            first = s1->start;
            second = qmx::AddScaled(start2, d2, w);
        } else if (v < 0.0f) {
            first = s1->start;
            second = end2;
        } else {
            first = s1->end;
            second = start2;
        }
    } else {
        QmxVector r = qmx::Sub(s1->start, start2);
        float c = qmx::Dot(d1, r);
        float f = qmx::Dot(d2, r);
        float s = Clamp01((b * f - c * e) / denominator);
        first = qmx::AddScaled(s1->start, d1, s);
        float t = (b * s + f) / e;
        if (InUnitRange(t)) {
            second = qmx::AddScaled(start2, d2, t);
        } else {
            second = t < 0.0f ? start2 : end2;
            first = qmx::AddScaled(s1->start, d1, Clamp01(ParamOnLine(second, s1->start, d1, a)));
        }
    }
    Store(p1, first);
    Store(p2, second);
    return QmxDistance(&first, &second);
}
