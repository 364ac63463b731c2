// The tests in the x-y plane: rectangles, quadrilaterals, polygons and segment crossings.
#include <cmath>

#include "effect/core/qmx_geometry.h"

namespace {

// A full turn less a small allowance for the truncated angles of the edges.
constexpr int32_t kInsideAngleSum = 65517;

QmxVector Point2(float x, float y) {
    return {x, y, 0.0f, 0.0f};
}

float SegmentDistance2(const QmxVector& point, float x0, float y0, float x1, float y1) {
    QmxSegment edge = {Point2(x0, y0), Point2(x1, y1)};
    return QmxPointSegmentDistance(&point, &edge, nullptr);
}

float Smaller(float a, float b) {
    return a < b ? a : b;
}

QmxSegment Edge(const QmxQuad* quad, int i) {
    return {quad->corner[i], quad->corner[(i + 1) % 4]};
}

}  // namespace

int32_t QmxRectsOverlap(const QmxRect* a, const QmxRect* b, QmxVector* centre) {
    if (b->x > a->x + a->width || a->x > b->x + b->width || b->y > a->y + a->height ||
        a->y > b->y + b->height)
        return 0;
    if (centre != nullptr) {
        centre->x = a->x < b->x ? (b->x + a->x + a->width) / 2.0f : (b->x + a->x + b->width) / 2.0f;
        centre->y = a->y < b->y ? (b->y + a->y + a->height) / 2.0f : (b->y + a->y + b->height) / 2.0f;
    }
    return 1;
}

float QmxRectsDistance(const QmxRect* a, const QmxRect* b) {
    if (QmxRectsOverlap(a, b, nullptr) != 0) return 0.0f;
    float aRight = a->x + a->width;
    float aTop = a->y + a->height;
    float bRight = b->x + b->width;
    float bTop = b->y + b->height;
    if (a->x > bRight)  // b wholly to the left: a's left corners against b's right edge
        return Smaller(SegmentDistance2(Point2(a->x, a->y), bRight, b->y, bRight, bTop),
                       SegmentDistance2(Point2(a->x, aTop), bRight, b->y, bRight, bTop));
    if (b->x > aRight)  // b wholly to the right
        return Smaller(SegmentDistance2(Point2(aRight, a->y), b->x, b->y, b->x, bTop),
                       SegmentDistance2(Point2(aRight, aTop), b->x, b->y, b->x, bTop));
    if (a->y > bTop)  // a above b: a's lower corners against b's top edge
        return Smaller(SegmentDistance2(Point2(a->x, a->y), b->x, bTop, bRight, bTop),
                       SegmentDistance2(Point2(aRight, a->y), b->x, bTop, bRight, bTop));
    return Smaller(SegmentDistance2(Point2(a->x, aTop), b->x, b->y, bRight, b->y),
                   SegmentDistance2(Point2(aRight, aTop), b->x, b->y, bRight, b->y));
}

int32_t QmxQuadsIntersect(const QmxQuad* a, const QmxQuad* b) {
    for (int i = 0; i < 4; ++i) {
        QmxSegment edgeA = Edge(a, i);
        for (int j = 0; j < 4; ++j) {
            QmxSegment edgeB = Edge(b, j);
            if (QmxSegmentsIntersect2D(&edgeA, &edgeB, nullptr, nullptr) != 0) return 1;
        }
    }
    if (QmxPolygonContainsAnyCorner(a, b) != 0) return 1;
    return QmxPolygonContainsAnyCorner(b, a) != 0 ? 1 : 0;
}

float QmxQuadsDistance(const QmxQuad* a, const QmxQuad* b) {
    if (QmxQuadsIntersect(a, b) != 0) return 0.0f;
    float dx = (a->corner[0].x + a->corner[2].x) / 2.0f - (b->corner[0].x + b->corner[2].x) / 2.0f;
    float dy = (a->corner[0].y + a->corner[2].y) / 2.0f - (b->corner[0].y + b->corner[2].y) / 2.0f;
    return std::sqrt(dx * dx + dy * dy);
}

float QmxCross2D(const QmxVector* a, const QmxVector* b, const QmxVector* c) {
    return (a->x - c->x) * (b->y - c->y) - (a->y - c->y) * (b->x - c->x);
}

int32_t QmxSegmentsIntersect2D(const QmxSegment* s1, const QmxSegment* s2, float* t, QmxVector* point) {
    float k1 = QmxCross2D(&s1->start, &s1->end, &s2->end);
    float k2 = QmxCross2D(&s1->start, &s1->end, &s2->start);
    if (!(k1 * k2 < 0.0f)) return 0;
    float k3 = QmxCross2D(&s2->start, &s2->end, &s1->start);
    // The signed areas of s1's two ends against s2 sum to those of s2's ends against s1.
    float k4 = k3 + k2 - k1;
    if (!(k3 * k4 < 0.0f)) return 0;
    if (t != nullptr) {
        *t = k3 / (k3 - k4);
        if (point != nullptr) {
            point->x = s1->start.x + *t * (s1->end.x - s1->start.x);
            point->y = s1->start.y + *t * (s1->end.y - s1->start.y);
            point->z = s1->start.z + *t * (s1->end.z - s1->start.z);
            point->w = 0.0f;
        }
    }
    return 1;
}

int32_t QmxPointInPolygon(const QmxVector* point, const QmxVector* polygon, int32_t count) {
    if (count <= 0) return 0;
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        QmxVector from = qmx::Sub(polygon[i], *point);
        QmxVector to = qmx::Sub(polygon[(i + 1) % count], *point);
        sum += QmxVectorAngle(&from, &to);
    }
    return sum >= kInsideAngleSum ? 1 : 0;
}

int32_t QmxPolygonContainsAnyCorner(const QmxQuad* polygon, const QmxQuad* quad) {
    for (const QmxVector& corner : quad->corner)
        if (QmxPointInPolygon(&corner, polygon->corner, 4) != 0) return 1;
    return 0;
}
