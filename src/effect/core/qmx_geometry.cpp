#include <cmath>

#include "effect/core/qmx_geometry.h"
#include "effect/core/qmx_math.h"

namespace {

constexpr float kZeroLength = 0.0000001f;
constexpr float kOnPlane = 0.01f;

void Store(QmxVector* out, const QmxVector& v) {
    if (out != nullptr) qmx::StoreXyz(out, v);
}

}  // namespace

float QmxDistanceSq(const QmxVector* a, const QmxVector* b) {
    return qmx::LengthSq(qmx::Sub(*a, *b));
}

float QmxDistance(const QmxVector* a, const QmxVector* b) {
    return std::sqrt(QmxDistanceSq(a, b));
}

float QmxSegmentParam(const QmxVector* point, const QmxSegment* segment) {
    QmxVector d = qmx::Sub(segment->end, segment->start);
    float ax = std::fabs(d.x);
    float ay = std::fabs(d.y);
    float az = std::fabs(d.z);
    if (ax >= ay && ax >= az) return (point->x - segment->start.x) / d.x;
    if (ay >= az && ay >= ax) return (point->y - segment->start.y) / d.y;
    return (point->z - segment->start.z) / d.z;
}

int32_t QmxIntersectLinePlane(const QmxLine* line, const QmxPlane* plane, QmxVector* point) {
    QmxVector n = qmx::NormalizedUnlessZeroOrUnit(plane->normal);
    float e = qmx::Dot(line->direction, n);
    if (std::fabs(e) < kZeroLength) {
        if (QmxPointPlaneDistance(&line->origin, plane, nullptr) >= kZeroLength) return 0;
        Store(point, line->origin);
        return 1;
    }
    float t = (qmx::Dot(plane->point, n) - qmx::Dot(line->origin, n)) / e;
    Store(point, qmx::AddScaled(line->origin, line->direction, t));
    return 1;
}

int32_t QmxIntersectSegmentPlane(const QmxPlane* plane, const QmxSegment* segment) {
    QmxLine line = {segment->start, qmx::Sub(segment->end, segment->start)};
    QmxVector hit;
    if (QmxIntersectLinePlane(&line, plane, &hit) == 0) return 0;
    float t = QmxSegmentParam(&hit, segment);
    return t >= 0.0f && t <= 1.0f ? 1 : 0;
}

float QmxPointLineDistance(const QmxVector* point, const QmxLine* line, QmxVector* foot) {
    QmxVector d = qmx::NormalizedUnlessZeroOrUnit(line->direction);
    QmxVector v = qmx::Sub(*point, line->origin);
    float s = qmx::Dot(v, d);
    float q = qmx::LengthSq(v) - s * s;
    Store(foot, qmx::AddScaled(line->origin, d, s));
    return q > 0.01f ? std::sqrt(q) : 0.0f;
}

float QmxPointPlaneDistance(const QmxVector* point, const QmxPlane* plane, QmxVector* foot) {
    QmxVector n = qmx::NormalizedUnlessZeroOrUnit(plane->normal);
    float r = std::fabs(qmx::Dot(qmx::Sub(*point, plane->point), n));
    if (foot != nullptr) {
        QmxVector f = qmx::AddScaled(*point, n, r);
        // The side is unknown from the unsigned distance: try one, fall back to the other.
        if (std::fabs(qmx::Dot(qmx::Sub(f, plane->point), plane->normal)) > kOnPlane)
            f = qmx::AddScaled(*point, n, -r);
        qmx::StoreXyz(foot, f);
    }
    return r;
}

float QmxPointSegmentDistance(const QmxVector* point, const QmxSegment* segment, QmxVector* nearest) {
    QmxVector d = qmx::Sub(segment->end, segment->start);
    if (std::sqrt(qmx::LengthSq(d)) < kZeroLength) {
        Store(nearest, segment->start);
        return QmxDistance(point, &segment->start);
    }
    QmxLine line = {segment->start, d};
    QmxVector foot;
    float distance = QmxPointLineDistance(point, &line, &foot);
    Store(nearest, foot);
    float t = QmxSegmentParam(&foot, segment);
    if (t >= 0.0f && t <= 1.0f) return distance;
    float toStart = QmxDistanceSq(point, &segment->start);
    float toEnd = QmxDistanceSq(point, &segment->end);
    return std::sqrt(toStart < toEnd ? toStart : toEnd);
}

int32_t QmxSpheresOverlap(const QmxSphere* a, const QmxSphere* b) {
    return QmxDistance(&a->centre, &b->centre) <= a->radius + b->radius ? 1 : 0;
}

int32_t QmxVectorAngle(const QmxVector* u, const QmxVector* v) {
    float lengths = std::sqrt(qmx::LengthSq(*u)) * std::sqrt(qmx::LengthSq(*v));
    if (lengths < 0.0001f) return 0;
    float cosine = qmx::Dot(*u, *v) / lengths;
    // Rounding can carry the cosine of (anti)parallel vectors just past 1; acos would give NaN.
    if (cosine > 1.0f) cosine = 1.0f;
    if (cosine < -1.0f) cosine = -1.0f;
    return QmxAcosAngle(cosine);
}

void QmxTriangleNormal(const QmxTriangle* triangle, QmxVector* out) {
    if (out == nullptr) return;
    qmx::StoreXyz(out, qmx::Cross(qmx::Sub(triangle->q, triangle->p), qmx::Sub(triangle->r, triangle->p)));
}

void QmxVec3Mul(QmxVector* v, const QmxVector* w) {
    v->x *= w->x;
    v->y *= w->y;
    v->z *= w->z;
}

void QmxVec2Set(float* v, float x, float y) {
    v[0] = x;
    v[1] = y;
}
