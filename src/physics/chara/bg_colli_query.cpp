// Segment and swept-sphere queries over the background sets.
#include <cstring>

#include "framework/geometry/vo_geometry.h"
#include "physics/chara/bg_colli_internal.h"
#include "scenegfx/math/ka_vector.h"
#include "xw/math/xw_matrix.h"

using namespace bgcolli;

namespace {

// Applied to each component separately: a ray is refused when x, y and z all lie strictly within
// this distance of zero.
constexpr float kBgColliZeroRay = 0.001f;
constexpr float kBgColliParallel = 1e-4f;
// A tolerance in fraction, not distance: on a segment 100 units long, 0.001 is 0.1 units.
constexpr float kBgColliFractionTolerance = 0.001f;
constexpr int32_t kBgColliTouchQuery = 3;

float BgDot(const KaVector& a, const KaVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

KaVector BgCross(const KaVector& a, const KaVector& b) {
    return KaVector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// v[0] to v[2] hold the minimum x, y and z and v[3] to v[5] the maximum, the same layout as a
// triangle's bounds.
struct BgBounds {
    int32_t v[6];
};

// Boxes the path from a to b, widened on both sides by grow, and rounds through BgColli_Bound so
// that the result can be compared with a triangle's integer bounds.
BgBounds BgBoundsOf(const KaVector& a, const KaVector& b, float grow) {
    BgBounds out;
    const float pa[3] = {a.x, a.y, a.z};
    const float pb[3] = {b.x, b.y, b.z};
    for (int i = 0; i < 3; ++i) {
        out.v[i] = BgColli_Bound((pa[i] < pb[i] ? pa[i] : pb[i]) - grow);
        out.v[i + 3] = BgColli_Bound((pa[i] > pb[i] ? pa[i] : pb[i]) + grow);
    }
    return out;
}

// Boxes that merely touch count as overlapping, because the comparisons are strict.
bool BgBoundsOverlap(const int32_t* t, const BgBounds& q) {
    for (int i = 0; i < 3; ++i)
        if (t[i] > q.v[i + 3] || t[i + 3] < q.v[i]) return false;
    return true;
}

// Fractions just outside [0, 1] count as its ends.
bool BgClampFraction(float* t) {
    // For example -0.0005 becomes 0 and 1.0005 becomes 1, while -0.002 is left alone and fails the
    // range check below.
    if (*t < 0.0f && *t > -kBgColliFractionTolerance) *t = 0.0f;
    if (*t > 1.0f && *t < 1.0f + kBgColliFractionTolerance) *t = 1.0f;
    return *t >= 0.0f && *t <= 1.0f;
}

// Takes p as lying in the triangle's plane and checks that it is on the inner side of all three
// edges. The corners must wind to agree with the normal. For corners (0,0,0), (1,0,0), (0,1,0) and
// normal (0,0,1), the point (1,1,0) gives -1 at the second edge and is outside. A point exactly on
// an edge gives 0 and passes.
bool BgInsideEdges(const KaVector& p, const BgColliTriangle& tri) {
    for (int e = 0; e < 3; ++e) {
        const KaVector a = tri.corner[e].Sub(p);
        const KaVector b = tri.corner[(e + 1) % 3].Sub(p);
        if (BgDot(BgCross(a, b), tri.normal) < 0.0f) return false;
    }
    return true;
}

// One candidate hit, in the space of its set until BgToWorld converts it.
struct BgHit {
    KaVector point;
    KaVector normal;
    KaVector contact;
    float fraction;
};

// Solves the plane equation for the fraction t along the segment, then checks the edges. From
// height 50 with vector (0,-100,0), a triangle at height 20 facing up gives (20 - 50) / -100 =
// 0.3.
bool BgColli_TriangleRayTest(const BgColliSegment& s, const BgColliTriangle& tri, int32_t flip, int32_t cull,
                             BgHit* hit) {
    hit->normal = tri.normal;
    const float facing = BgDot(s.vector, tri.normal);
    // Rejects segments nearly parallel to the plane before the division below.
    if (facing < kBgColliParallel && facing > -kBgColliParallel) return false;
    float t = BgDot(tri.corner[0].Sub(s.start), tri.normal) / facing;
    // Uses t before clamping, so the point stays on the plane even when the fraction is then
    // snapped to 0 or 1.
    const KaVector point = s.start.Add(s.vector.MulScalar(t));
    if (!BgClampFraction(&t)) return false;
    if (!BgInsideEdges(point, tri)) return false;
    // A positive value means the segment runs along the normal and meets the back: cull drops the
    // hit, and flip turns the reported normal towards the start.
    if (facing > 0.0f) {
        if (cull != 0) return false;
        if (flip != 0) hit->normal = tri.normal.Negated();
    }
    hit->point = KaVector{point.x, point.y, point.z, 1.0f};
    hit->contact = hit->point;
    hit->fraction = t;
    return true;
}

// Picks the point q of the path closest to the plane, then probes from q along the normal by one
// radius. The fraction is therefore q's distance from the plane divided by the radius, not
// progress along the sweep. With radius 2 and a centre moving from height 5 to height 1, q is the
// end and the fraction is 1 / 2 = 0.5.
bool BgColli_TriangleSphereTest(const KaVector& start, const KaVector& end, float radius, const BgColliTriangle& tri,
                                int32_t flip, int32_t cull, int32_t touch, BgHit* hit) {
    const KaVector& n = tri.normal;
    const float sStart = BgDot(start.Sub(tri.corner[0]), n);
    const float sEnd = BgDot(end.Sub(tri.corner[0]), n);
    KaVector q;
    // When the ends lie on opposite sides, q is the crossing: heights 3 and -1 give 3 / 4 = 0.75
    // of the way. The inequality keeps a sweep within the plane from dividing by zero.
    if (sStart != sEnd && ((sStart <= 0.0f && sEnd >= 0.0f) || (sStart >= 0.0f && sEnd <= 0.0f))) {
        q = start.Add(end.Sub(start).MulScalar(sStart / (sStart - sEnd)));
    } else {
        q = (sStart < 0 ? -sStart : sStart) <= (sEnd < 0 ? -sEnd : sEnd) ? start : end;
    }
    const float sQ = BgDot(q.Sub(tri.corner[0]), n);
    KaVector d = n.MulScalar(-radius);
    // With q behind the plane the usual probe points away from it. At height -1 and radius 2 that
    // gives t = -0.5 and a miss, while flip reverses the probe and gives 0.5.
    if (flip != 0 && sQ < 0.0f) d = n.MulScalar(radius);
    const float denom = BgDot(d, n);
    if (denom < kBgColliParallel && denom > -kBgColliParallel) return false;
    float t = -sQ / denom;
    if (!BgClampFraction(&t)) return false;
    // Culling looks at the end of the sweep, so a path that crosses from front to back is dropped
    // as well.
    if (cull != 0 && sEnd < 0.0f) return false;
    const KaVector meet = q.Add(d.MulScalar(t));
    if (!BgInsideEdges(meet, tri)) return false;
    hit->normal = n;
    hit->fraction = t;
    hit->point = KaVector{meet.x, meet.y, meet.z, 1.0f};
    hit->contact = hit->point;
    // Except for touch queries, the contact is where the sphere's centre would rest: one radius
    // from the meeting point, in the direction of the end. If the end coincides with the meeting
    // point there is no direction, and the contact stays on the surface.
    if (touch == 0) {
        KaVector toward = end.Sub(meet);
        toward.w = 0.0f;
        const float length = KaVecLength(&toward);
        if (length > 0.0f) hit->contact = hit->point.Add(toward.MulScalar(radius / length));
    }
    return true;
}

// Sets that are not movable are stored in world space already. The normal is turned without
// translation.
void BgToWorld(const BgColliSet& set, BgHit* hit) {
    if (set.movable == 0) return;
    KaVector v;
    KaVecTransformCoord(&v, &set.matrix, &hit->point);
    hit->point = v;
    KaVecTransformCoord(&v, &set.matrix, &hit->contact);
    hit->contact = v;
    KaVecTransformNormal(&v, &set.matrix, &hit->normal);
    v.w = 0.0f;
    hit->normal = v;
}

// Copies raw elements in both directions, so KaMatrix and XwMatrix must agree in element order and
// size.
KaMatrix BgInverse(const KaMatrix& m) {
    XwMatrix in;
    std::memcpy(in.m, m.m, sizeof in.m);
    XwMatrix out;
    xwMatrixIdentity(&out);
    xwMatrixInverse(&out, &in);
    KaMatrix result;
    std::memcpy(result.m, out.m, sizeof result.m);
    return result;
}

// Runs only on a hit, so after a miss the getters still return the previous hit.
void BgKeep(const BgHit& hit, int32_t attribute, ColliHitListener* owner) {
    QueryResult& r = Global().result;
    r.hitPoint = hit.point;
    r.normal = hit.normal;
    r.contactPoint = hit.contact;
    r.fraction = hit.fraction;
    r.attribute = attribute;
    r.owner = owner;
}

float BgSegmentDistance(const KaVector& p, const BgColliSegment& s) {
    VoLine line{s.start, s.vector};
    return VoDistancePointSegment(nullptr, &p, &line);
}

float BgNearerDistance(const KaVector& p, const KaVector& a, const KaVector& b) {
    const float da = VoDistancePointPoint(&p, &a);
    const float db = VoDistancePointPoint(&p, &b);
    return da < db ? da : db;
}

}  // namespace

// Types 4 to 8 select particular attributes, type 3 and unlisted types accept everything, and the
// others exclude a few.
bool BgColli_AttributeFilter(int32_t queryType, int32_t a) {
    switch (queryType) {
        case 0: return a != 8;
        case 1:
        case 11: return a != 8 && a != 9 && a != 10;
        case 2: return a != 5 && a != 8 && a != 11;
        case 3: return true;
        case 4: return a == 8;
        case 5: return a == 9;
        case 6: return a == 10;
        case 7: return a == 9 || a == 10;
        case 8: return a == 5;
        case 9: return a != 8 && a != 9;
        case 10: return a != 5 && a != 8 && a != 9 && a != 10;
        default: return true;
    }
}

// Finds the hit with the smallest fraction over all eligible sets and stores it for the getters.
// Candidates are narrowed by set sphere, group sphere, integer box and attribute before the exact
// test.
int32_t BgColli_RayTest(const BgColliSegment* segment, int32_t flip, int32_t queryType, int32_t cull) {
    if (segment == nullptr) return 0;
    const KaVector& v = segment->vector;
    if (v.x < kBgColliZeroRay && v.x > -kBgColliZeroRay && v.y < kBgColliZeroRay && v.y > -kBgColliZeroRay &&
        v.z < kBgColliZeroRay && v.z > -kBgColliZeroRay)
        return 0;
    bool found = false;
    BgHit best{};
    int32_t bestAttribute = 0;
    ColliHitListener* bestOwner = nullptr;
    for (const auto& [key, set] : Global().sets) {
        const bool frameSet = IsFrameKey(key);
        if (queryType == BG_COLLI_QUERY_FRAME_SETS && !frameSet) continue;
        BgColliSegment s = *segment;
        s.start.w = 1.0f;
        s.vector.w = 0.0f;
        // The segment is moved into the set's space instead of moving its triangles. The vector is
        // not normalised, so fractions remain comparable between sets.
        if (set->movable != 0) {
            const KaMatrix inverse = BgInverse(set->matrix);
            KaVecTransformCoord(&s.start, &inverse, &segment->start);
            KaVecTransformNormal(&s.vector, &inverse, &segment->vector);
            s.vector.w = 0.0f;
        }
        // One-frame sets skip this sphere check and go straight to their groups.
        if (!frameSet && BgSegmentDistance(set->position, s) > set->radius) continue;
        const BgBounds bounds = BgBoundsOf(s.start, s.start.Add(s.vector), 0.0f);
        for (const BgColliGroup* group : set->groups) {
            if (group->alwaysTest == 0 && BgSegmentDistance(group->centre, s) > group->radius) continue;
            for (const BgColliTriangle& tri : group->triangles) {
                if (!BgBoundsOverlap(tri.bounds, bounds) || !BgColli_AttributeFilter(queryType, tri.attribute))
                    continue;
                BgHit hit;
                if (!BgColli_TriangleRayTest(s, tri, flip, cull, &hit)) continue;
                // On equal fractions the earlier hit stays, and the map visits sets in ascending
                // key order, so the lower key wins.
                if (found && hit.fraction >= best.fraction) continue;
                BgToWorld(*set, &hit);
                best = hit;
                bestAttribute = tri.attribute;
                bestOwner = set->owner;
                found = true;
            }
        }
    }
    if (!found) return 0;
    BgKeep(best, bestAttribute, bestOwner);
    return 1;
}

// With out given, finds the hit with the smallest fraction and writes its contact point there.
// With out null, stops at the first hit found, which need not be the closest.
int32_t BgColli_SphereTest(const BgColliSphere* sphere, const KaVector* end, int32_t flip, KaVector* out,
                           int32_t queryType, int32_t cull) {
    if (sphere == nullptr || end == nullptr) return 0;
    const bool nearest = out != nullptr;
    const int32_t touch = !nearest && queryType == kBgColliTouchQuery ? 1 : 0;
    const float r = sphere->radius;
    bool found = false;
    BgHit best{};
    int32_t bestAttribute = 0;
    ColliHitListener* bestOwner = nullptr;
    for (const auto& [key, set] : Global().sets) {
        const bool frameSet = IsFrameKey(key);
        if (queryType == BG_COLLI_QUERY_FRAME_SETS && !frameSet) continue;
        KaVector start{sphere->centre.x, sphere->centre.y, sphere->centre.z, 1.0f};
        KaVector stop{end->x, end->y, end->z, 1.0f};
        // The radius is used unchanged in the set's space, so a movable set's matrix must not
        // scale.
        if (set->movable != 0) {
            const KaMatrix inverse = BgInverse(set->matrix);
            KaVecTransformCoord(&start, &inverse, &start);
            KaVecTransformCoord(&stop, &inverse, &stop);
        }
        if (!frameSet && BgNearerDistance(set->position, start, stop) > set->radius + r) continue;
        const BgBounds bounds = BgBoundsOf(start, stop, r);
        for (const BgColliGroup* group : set->groups) {
            if (group->alwaysTest == 0 && BgNearerDistance(group->centre, start, stop) > group->radius + r) continue;
            for (const BgColliTriangle& tri : group->triangles) {
                if (!BgBoundsOverlap(tri.bounds, bounds) || !BgColli_AttributeFilter(queryType, tri.attribute))
                    continue;
                BgHit hit;
                if (!BgColli_TriangleSphereTest(start, stop, r, tri, flip, cull, touch, &hit)) continue;
                if (!nearest) {
                    BgToWorld(*set, &hit);
                    BgKeep(hit, tri.attribute, set->owner);
                    return 1;
                }
                // Unlike the ray query, an equal fraction replaces the earlier hit.
                if (found && hit.fraction > best.fraction) continue;
                BgToWorld(*set, &hit);
                best = hit;
                bestAttribute = tri.attribute;
                bestOwner = set->owner;
                found = true;
            }
        }
    }
    // A miss leaves both *out and the stored result untouched.
    if (!found) return 0;
    BgKeep(best, bestAttribute, bestOwner);
    *out = best.contact;
    return 1;
}

// Casts 100 units straight down, accepting surfaces from either side. From y = 50 with ground at y
// = 20 it returns 20. It goes through BgColli_RayTest, so a hit also replaces the stored result;
// on a miss *height is not written.
int32_t BgColli_GetGroundHeight(const KaVector* point, float* height, int32_t queryType) {
    if (point == nullptr) return 0;
    const BgColliSegment down{*point, KaVector{0.0f, -100.0f, 0.0f, 0.0f}};
    if (BgColli_RayTest(&down, 1, queryType, 0) == 0) return 0;
    if (height != nullptr) *height = Global().result.hitPoint.y;
    return 1;
}

void BgColli_GetHitPoint(KaVector* out) { *out = Global().result.hitPoint; }
void BgColli_GetHitNormal(KaVector* out) { *out = Global().result.normal; }
void BgColli_GetContactPoint(KaVector* out) { *out = Global().result.contactPoint; }
// After a ray query this is the position along the segment; after a sphere query it is the
// distance from the plane divided by the radius.
float BgColli_GetHitFraction() { return Global().result.fraction; }
int32_t BgColli_GetHitAttribute() { return Global().result.attribute; }
ColliHitListener* BgColli_GetHitOwner() { return Global().result.owner; }
