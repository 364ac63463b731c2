/*
 * Answers hit, distance and side questions about one collision shape against the others in the
 * system's list, and finds a shape's centre. The three queries walk the list from m_Head and let
 * Candidate drop the shape itself, entries without a shape and groups outside the mask; ShapesHit
 * and ShapesDistance then pick the geometry by the two type tags. Distance goes through the whole
 * list for the nearest, while HitTest and Side stop at the first entry that decides. Only HitTest
 * changes entries, and the bits it leaves let a later test answer without geometry.
 */
#include <cmath>

#include "effect/behaviour/qmx_collision_system.h"
#include "effect/core/qmx_geometry.h"

namespace {

constexpr float kParallelTolerance = 1e-7f;
constexpr float kNotMeasured = -1.0f;

// The casts in these helpers are unchecked, so the entry's type must be tested before one is
// called.
const QmxPlane& PlaneOf(const QmxCollisionShapeEntry* e) { return *static_cast<const QmxPlane*>(e->shape); }
const QmxSegment& SegmentOf(const QmxCollisionShapeEntry* e) { return *static_cast<const QmxSegment*>(e->shape); }
const QmxSphere& SphereOf(const QmxCollisionShapeEntry* e) { return *static_cast<const QmxSphere*>(e->shape); }
const QmxRect& RectOf(const QmxCollisionShapeEntry* e) { return *static_cast<const QmxRect*>(e->shape); }
const QmxQuad& QuadOf(const QmxCollisionShapeEntry* e) { return *static_cast<const QmxQuad*>(e->shape); }

float CentreToPlane(const QmxSphere& sphere, const QmxPlane& plane) {
    return QmxPointPlaneDistance(&sphere.centre, &plane, nullptr);
}

// Mixed pairs are written out in both orders, since either shape can be the one asking. Pairs not
// listed, such as two planes or two segments, never hit. Touching counts: a sphere of radius 2
// hits a plane exactly 2 from its centre.
bool ShapesHit(const QmxCollisionShapeEntry* a, const QmxCollisionShapeEntry* b) {
    switch (a->type) {
        case QMX_SHAPE_PLANE:
            if (b->type == QMX_SHAPE_SEGMENT) return QmxIntersectSegmentPlane(&PlaneOf(a), &SegmentOf(b)) != 0;
            if (b->type == QMX_SHAPE_SPHERE) return CentreToPlane(SphereOf(b), PlaneOf(a)) <= SphereOf(b).radius;
            return false;
        case QMX_SHAPE_SEGMENT:
            if (b->type == QMX_SHAPE_PLANE) return QmxIntersectSegmentPlane(&PlaneOf(b), &SegmentOf(a)) != 0;
            if (b->type == QMX_SHAPE_SPHERE)
                return QmxPointSegmentDistance(&SphereOf(b).centre, &SegmentOf(a), nullptr) <= SphereOf(b).radius;
            return false;
        case QMX_SHAPE_SPHERE: {
            const QmxSphere& s = SphereOf(a);
            if (b->type == QMX_SHAPE_PLANE) return CentreToPlane(s, PlaneOf(b)) <= s.radius;
            if (b->type == QMX_SHAPE_SEGMENT) return QmxPointSegmentDistance(&s.centre, &SegmentOf(b), nullptr) <= s.radius;
            if (b->type == QMX_SHAPE_SPHERE) return QmxDistance(&s.centre, &SphereOf(b).centre) <= s.radius + SphereOf(b).radius;
            return false;
        }
        case QMX_SHAPE_RECT:
            return b->type == QMX_SHAPE_RECT && QmxRectsOverlap(&RectOf(a), &RectOf(b), nullptr) != 0;
        case QMX_SHAPE_QUAD:
            return b->type == QMX_SHAPE_QUAD && QmxQuadsIntersect(&QuadOf(a), &QuadOf(b)) != 0;
        default:
            return false;
    }
}

float PlanesDistance(const QmxPlane& a, const QmxPlane& b) {
    const QmxVector na = qmx::NormalizedUnlessZeroOrUnit(a.normal);
    const QmxVector nb = qmx::NormalizedUnlessZeroOrUnit(b.normal);
    // Planes that are not parallel meet somewhere, so their distance is 0. The inner fabs accepts
    // opposite normals, the outer one a product rounded to either side of 1.
    if (std::fabs(std::fabs(qmx::Dot(na, nb)) - 1.0f) >= kParallelTolerance) return 0.0f;
    return QmxPointPlaneDistance(&a.point, &b, nullptr);
}

// False for the pairs without a distance.
bool ShapesDistance(const QmxCollisionShapeEntry* a, const QmxCollisionShapeEntry* b, float* d) {
    // Sphere results are measured to the surface and go negative on overlap: centres 5 apart with
    // radii 4 and 3 give -2. Segments have no distance to anything, and on false d is left
    // unwritten.
    if (a->type == QMX_SHAPE_PLANE && b->type == QMX_SHAPE_PLANE) {
        *d = PlanesDistance(PlaneOf(a), PlaneOf(b));
    } else if (a->type == QMX_SHAPE_PLANE && b->type == QMX_SHAPE_SPHERE) {
        *d = CentreToPlane(SphereOf(b), PlaneOf(a)) - SphereOf(b).radius;
    } else if (a->type == QMX_SHAPE_SPHERE && b->type == QMX_SHAPE_PLANE) {
        *d = CentreToPlane(SphereOf(a), PlaneOf(b)) - SphereOf(a).radius;
    } else if (a->type == QMX_SHAPE_SPHERE && b->type == QMX_SHAPE_SPHERE) {
        *d = QmxDistance(&SphereOf(a).centre, &SphereOf(b).centre) - SphereOf(a).radius - SphereOf(b).radius;
    } else if (a->type == QMX_SHAPE_RECT && b->type == QMX_SHAPE_RECT) {
        *d = QmxRectsDistance(&RectOf(a), &RectOf(b));
    } else if (a->type == QMX_SHAPE_QUAD && b->type == QMX_SHAPE_QUAD) {
        *d = QmxQuadsDistance(&QuadOf(a), &QuadOf(b));
    } else {
        return false;
    }
    return true;
}

bool Candidate(const QmxCollisionShapeEntry* self, const QmxCollisionShapeEntry* other, uint32_t groupMask) {
    return other != self && other->shape != nullptr && (other->groups & groupMask) != 0;
}

}  // namespace

uint32_t QmxCollisionSystem::HitTest(QmxCollisionShapeEntry* entry, uint32_t groupMask) {
    if (entry == nullptr) return 0;
    // Hit-by bits are never cleared by a test: a shape once hit keeps answering until its owner
    // is deleted.
    if ((entry->hitGroups & groupMask) != 0) return entry->hitGroups;
    // Comes after the stored bits, so an entry without a shape can still report an earlier hit.
    if (entry->shape == nullptr) return 0;
    for (Node* node = m_Head; node != nullptr; node = node->next) {
        QmxCollisionShapeEntry* other = node->entry;
        // The first hit in list order wins, even if a later entry is nearer.
        if (!Candidate(entry, other, groupMask) || !ShapesHit(entry, other)) continue;
        entry->hit = 1;
        // The other shape is told who hit it. If entry has groups 1 and other has groups 6, this
        // call returns 6, and a later HitTest of other with mask 1 answers from its stored bits.
        other->hitGroups |= entry->groups;
        return other->groups;
    }
    return 0;
}

float QmxCollisionSystem::Distance(const QmxCollisionShapeEntry* entry, uint32_t groupMask) {
    if (entry == nullptr || entry->shape == nullptr) return kNotMeasured;
    // Also the result when nothing could be measured. As it lies below every clamped distance, the
    // measured flag is needed to let the first one in.
    float nearest = kNotMeasured;
    bool measured = false;
    for (Node* node = m_Head; node != nullptr; node = node->next) {
        float d = 0.0f;
        if (!Candidate(entry, node->entry, groupMask) || !ShapesDistance(entry, node->entry, &d)) continue;
        // Keeps an overlap from being mistaken for the -1 that means no distance.
        if (d < 0.0f) d = 0.0f;
        if (!measured || d < nearest) nearest = d;
        measured = true;
    }
    return nearest;
}

int32_t QmxCollisionSystem::Side(const QmxCollisionShapeEntry* entry, uint32_t groupMask) {
    if (entry == nullptr || entry->shape == nullptr) return 0;
    for (Node* node = m_Head; node != nullptr; node = node->next) {
        const QmxCollisionShapeEntry* other = node->entry;
        if (!Candidate(entry, other, groupMask) || other->type != QMX_SHAPE_PLANE) continue;
        if (entry->type != QMX_SHAPE_PLANE && entry->type != QMX_SHAPE_SPHERE) return 0;
        // Reads the shape's leading vector, which relies on a plane's point and a sphere's centre
        // being their first members. The sphere's radius plays no part.
        const QmxVector& point = *static_cast<const QmxVector*>(entry->shape);
        const QmxPlane& plane = PlaneOf(other);
        // For a plane through the origin with normal +Y, a centre at y = 2 gives 1; a point
        // exactly on the plane gives -1.
        return qmx::Dot(qmx::Sub(point, plane.point), plane.normal) > 0.0f ? 1 : -1;
    }
    return 0;
}

// The output is left untouched for a null argument, a missing shape or an unknown type.
void QmxCollisionShapeCentre(QmxVector* out, const QmxCollisionShapeEntry* entry) {
    if (out == nullptr || entry == nullptr || entry->shape == nullptr) return;
    switch (entry->type) {
        // Type 0 is read as a bare vector, like the leading point of a plane or sphere.
        case 0:
        case QMX_SHAPE_PLANE:
        case QMX_SHAPE_SPHERE:
            qmx::StoreXyz(out, *static_cast<const QmxVector*>(entry->shape));
            break;
        case QMX_SHAPE_SEGMENT: {
            const QmxSegment& s = SegmentOf(entry);
            qmx::StoreXyz(out, qmx::Scale(qmx::Add(s.start, s.end), 0.5f));
            break;
        }
        case QMX_SHAPE_RECT: {
            const QmxRect& r = RectOf(entry);
            qmx::StoreXyz(out, QmxVector{r.x + r.width / 2.0f, r.y + r.height / 2.0f, 0.0f, 0.0f});
            break;
        }
        case QMX_SHAPE_QUAD: {
            const QmxQuad& q = QuadOf(entry);
            // Takes the middle of the diagonal from corner 0 to corner 2: x values of 0 and 4 give
            // 2. Corners 1 and 3 are not consulted.
            qmx::StoreXyz(out, QmxVector{(q.corner[0].x + q.corner[2].x) / 2.0f, (q.corner[0].y + q.corner[2].y) / 2.0f,
                                         0.0f, 0.0f});
            break;
        }
        default:
            break;
    }
}
