// The attack manager's tests of one request against the candidates and the background.
#include <cmath>
#include <limits>

#include "physics/chara/attack_colli_mgr.h"
#include "physics/chara/bg_colli.h"
#include "physics/chara/chara_collision.h"
#include "physics/chara/enemy_colli_data.h"

namespace {

// The three query types name which background triangles a test may meet: rays use 1, the blast is
// limited to the one-frame sets, and the background sphere uses 0.
constexpr int32_t kAttackRayQuery = 1;
constexpr int32_t kAttackBlastQuery = BG_COLLI_QUERY_FRAME_SETS;
constexpr int32_t kAttackBgSphereQuery = 0;
constexpr float kAttackBlastRise = 0.1f;

KaVector AttackVec(const float v[3], float w) { return KaVector{v[0], v[1], v[2], w}; }

void AttackStore(float out[3], const KaVector& v) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }

float AttackLineDistance(const KaVector& p, const VoLine& line) {
    return VoDistancePointToLine(&p, &line, nullptr);
}

// What a taken candidate gave: a hit with or without a point, or nothing at all.
struct AttackRayOutcome {
    // False after a candidate was taken means that the background lies in front of it. ProcessRay
    // then ends its search without a target and tries no farther shape.
    bool hit = false;
    // A hit may lack a point: a triangle gives none, nor does a quad when the ray does not move in
    // z, nor a sphere that only the tolerance let in.
    bool hasPoint = false;
    bool hasBack = false;
    KaVector point{0, 0, 0, 1};
    KaVector back{0, 0, 0, 0};
};

// The smaller root of |O + kD - Q|^2 = r^2, checked against the background.
AttackRayOutcome AttackExactSphere(const KaVector& o, const KaVector& d, const KaVector& q, float r,
                                   const KaVector& camera, float bgDistance) {
    // Putting the ray into the sphere equation gives a k^2 + b k + c = 0. With O = (0,0,0), D =
    // (0,0,2), Q = (0,0,10) and r = 1: a = 4, b = -40, c = 99, disc = 16, so k = (40 - 4) / 8 =
    // 4.5 and the point is at z = 9. D need not be a unit vector but must not be zero, since 2a
    // divides below.
    AttackRayOutcome out;
    const KaVector oq = o.Sub(q);
    const float a = d.LengthSq();
    const float b = 2.0f * (d.x * oq.x + d.y * oq.y + d.z * oq.z);
    const float c = oq.LengthSq() - r * r;
    const float disc = b * b - 4.0f * a * c;
    // The line passes the exact sphere by, which the wider tolerance of the earlier checks allows.
    // It still counts as a hit, only without a point.
    if (disc < 0.0f) {
        out.hit = true;
        return out;
    }
    // The smaller root is where the line enters the sphere. From an origin inside the sphere k is
    // negative, and the point then lies behind the origin.
    const float k = (-b - std::sqrt(disc)) / (2.0f * a);
    const KaVector point = o.Add(d.MulScalar(k));
    if (VoDistancePointPoint(&point, &camera) > bgDistance) return out;
    out.hit = true;
    out.hasPoint = true;
    out.hasBack = true;
    out.point = KaVector{point.x, point.y, point.z, 1.0f};
    KaVector back = point.Sub(o);
    back.w = 0.0f;
    KaVecNormalize(&back, nullptr);
    // Unit vector against the origin-to-point direction, for the listener's backDirection.
    out.back = back.Negated();
    return out;
}

bool AttackHalfHit(const KaVector* corners, const KaVector& centre, float radius, float tolerance, const VoLine& raw,
                   const VoLine& longRay) {
    // Cheap rejection by the bounding sphere before the triangle test. The tolerance widens only
    // this check; the triangle itself must really be crossed. The corners pointer must lead to
    // three vectors.
    if (AttackLineDistance(centre, raw) > radius + tolerance) return false;
    VoTriangle tri{{corners[0], corners[1], corners[2]}};
    return VoSegmentTriangleTest(&longRay, &tri) != 0;
}

bool AttackIsZero(const float v[3]) { return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f; }

int32_t AttackDeliver(ColliHitListener* receiver, ColliHitInfo* info) {
    return receiver != nullptr ? receiver->OnHit(info) : 0;
}

}  // namespace

// Walks the candidates in ascending key order and stops at the first shape the ray touches.
// Returns what the target's OnHit gives, or one of the two negative results when nobody received a
// message.
int32_t CAttackColliMgr::ProcessRay(const AttackRequest& request) {
    // A zero direction has no ray to test (and would divide by zero below).
    if (AttackIsZero(request.direction)) return ATTACK_COLLI_NO_HIT;
    const KaVector origin = AttackVec(request.origin, 1.0f);
    const KaVector direction = AttackVec(request.direction, 0.0f);
    KaVector unit = direction;
    KaVecNormalize(&unit, nullptr);
    const float length = request.kind == ATTACK_REQUEST_RAY_LENGTH ? request.length : m_Range;
    const BgColliSegment s{origin, unit.MulScalar(length)};
    float bgDistance = std::numeric_limits<float>::infinity();
    const bool bgHit = BgColli_RayTest(&s, 1, kAttackRayQuery, 1) != 0;
    // The fraction is relative to the segment just tested, so it becomes a distance by its length:
    // 0.25 of a range of 300 gives 75. It has to be read before another background query replaces
    // the result. Without a hit the distance stays infinite and hides nothing.
    if (bgHit) bgDistance = BgColli_GetHitFraction() * length;

    const float tolerance = request.kind == ATTACK_REQUEST_RAY_LENGTH ? ATTACK_COLLI_WIDE_TOLERANCE : 0.0f;
    const VoLine raw{origin, direction};
    // The direction is scaled as the request gave it, so this ray is m_Range long only for a unit
    // direction.
    const VoLine longRay{origin, direction.MulScalar(m_Range)};
    const ColliCandidate* target = nullptr;
    AttackRayOutcome outcome;
    for (const auto& [key, candidate] : m_Candidates) {
        CCharaCollision* c = candidate.collision;
        if (!CharaColli_IsActive(c) || c->m_NoAttack != 0) continue;
        if (request.kind == ATTACK_REQUEST_AIM && candidate.aimExcluded != 0) continue;
        const CharaColliShapeEntry& e = *candidate.entry;
        // The background cannot hide a collision with m_SeeThrough set, because no distance
        // exceeds infinity.
        const float limit = c->m_SeeThrough != 0 ? std::numeric_limits<float>::infinity() : bgDistance;
        bool ends = false;
        switch (e.type) {
            case CHARA_COLLI_SHAPE_CAPSULE: {
                const CharaColliCapsuleShape& cap = e.shape->capsule;
                if (AttackLineDistance(cap.centre, raw) > cap.boundingRadius + tolerance) break;
                KaVector onRay, onAxis;
                // The bounding sphere was passed; now the distance between ray and axis decides,
                // and it also yields the axis point nearest to the ray.
                if (VoDistanceSegmentSegment(&onRay, &onAxis, &longRay, &cap.axis) > cap.radius + tolerance) break;
                // The capsule is replaced by a sphere of its radius around that axis point, so one
                // quadratic serves both shapes.
                outcome = AttackExactSphere(origin, longRay.dir, onAxis, cap.radius, m_Camera, limit);
                ends = true;
                break;
            }
            case CHARA_COLLI_SHAPE_SPHERE: {
                const CharaColliSphereShape& sph = e.shape->sphere;
                if (AttackLineDistance(sph.centre, raw) > sph.radius + tolerance) break;
                outcome = AttackExactSphere(origin, direction, sph.centre, sph.radius, m_Camera, limit);
                ends = true;
                break;
            }
            case CHARA_COLLI_SHAPE_TRIANGLE:
            case CHARA_COLLI_SHAPE_FREE_TRIANGLE: {
                const CharaColliTriangleShape& t = e.shape->triangle;
                if (!AttackHalfHit(t.corner, t.centre, t.radius, tolerance, raw, longRay)) break;
                outcome = AttackRayOutcome{};
                outcome.hit = true;
                ends = true;
                break;
            }
            case CHARA_COLLI_SHAPE_QUAD: {
                const CharaColliQuadShape& q = e.shape->quad;
                const KaVector* halfCentre = nullptr;
                // The first half that is crossed wins, and only its centre is used for the hit
                // point.
                if (AttackHalfHit(q.first, q.centre1, q.radius1, tolerance, raw, longRay)) halfCentre = &q.centre1;
                else if (AttackHalfHit(q.second, q.centre2, q.radius2, tolerance, raw, longRay)) halfCentre = &q.centre2;
                if (halfCentre == nullptr) break;
                outcome = AttackRayOutcome{};
                outcome.hit = true;
                if (longRay.dir.z != 0.0f) {
                    // The point is taken where the ray reaches the z of the half's centre, not on
                    // the triangle's plane. With origin z 0, direction (30,0,300) and centre z 30,
                    // along is 0.1 and x moves by 3. A ray without z movement would divide by zero
                    // and so gets no point.
                    const float along = (halfCentre->z - origin.z) / longRay.dir.z;
                    outcome.point = origin.Add(longRay.dir.MulScalar(along));
                    outcome.point.w = 1.0f;
                    outcome.hasPoint = true;
                }
                ends = true;
                break;
            }
            default:
                break;
        }
        // A break inside the switch leaves only the switch, so this flag tells a taken shape from
        // one that was missed. A miss goes on to the next candidate.
        if (ends) {
            if (outcome.hit) target = &candidate;
            break;
        }
    }
    if (target == nullptr) return bgHit ? ATTACK_COLLI_BG_HIT : ATTACK_COLLI_NO_HIT;

    const CharaColliShapeEntry& e = *target->entry;
    ColliHitInfo info;
    info.kind = request.kind == ATTACK_REQUEST_AIM ? COLLI_HIT_AIM : COLLI_HIT_ATTACK;
    info.sender = request.owner;
    AttackStore(info.direction, direction);
    info.part = e.joint;
    info.partData = e.params != nullptr ? e.params->words[0] : 0;
    if (outcome.hasPoint) AttackStore(info.hitPoint, outcome.point);
    // The back direction needs an exact sphere or capsule point and a part other than -1 and -2.
    const bool back = outcome.hasPoint && outcome.hasBack && info.part != -1 && info.part != -2;
    if (back) AttackStore(info.backDirection, outcome.back);
    // A quad hit fills hitPoint but has no back direction, so it is still sent with noPoint 1.
    info.noPoint = outcome.hasPoint && back ? 0 : 1;
    return AttackDeliver(target->collision, &info);
}

// Tests the registered collisions by their whole capsule, not the candidate shapes, and messages
// every active one it overlaps. The request hits again on each call until its frames run out.
bool CAttackColliMgr::ProcessSphere(AttackRequest& request) {
    const KaVector centre = AttackVec(request.origin, 1.0f);
    const VoSphere sphere{centre, request.GetSphereRadius()};
    // A copy, because OnHit may add or remove collisions, and changing m_Collisions would
    // invalidate the iterators of this loop.
    const std::vector<CCharaCollision*> entries = m_Collisions;
    for (CCharaCollision* c : entries) {
        if (!CharaColli_IsActive(c) || c->m_Capsule == nullptr) continue;
        if (VoSphereCapsuleOverlap(&sphere, c->m_Capsule) == 0) continue;
        // The character's reference position: the capsule's midpoint for the three capsule kinds,
        // else the translation of the world matrix, else the world origin. Ends at y 0 and 18 give
        // y 9.
        KaVector from{0, 0, 0, 1};
        const int32_t k = c->m_Kind;
        if (k == CHARA_COLLI_CAPSULE || k == CHARA_COLLI_PART || k == CHARA_COLLI_CAPSULE_B) {
            from = KaVector{(c->m_Capsule->end0.x + c->m_Capsule->end1.x) * 0.5f,
                            (c->m_Capsule->end0.y + c->m_Capsule->end1.y) * 0.5f,
                            (c->m_Capsule->end0.z + c->m_Capsule->end1.z) * 0.5f, 1.0f};
        } else if (c->m_WorldMatrix != nullptr) {
            from = KaVector{c->m_WorldMatrix->m[12], c->m_WorldMatrix->m[13], c->m_WorldMatrix->m[14], 1.0f};
        }
        ColliHitInfo info;
        info.kind = COLLI_HIT_ATTACK;
        info.sender = request.owner;
        info.noPoint = 1;
        // Points from the blast to the character and is not normalised, so its length is their
        // distance.
        AttackStore(info.direction, from.Sub(centre));
        info.part = -1;
        info.partData = 0;
        AttackStore(info.hitPoint, centre);
        c->OnHit(&info);
    }
    const BgColliSphere blast{centre, sphere.radius};
    const KaVector above{centre.x, centre.y + kAttackBlastRise, centre.z, 1.0f};
    // The sphere is swept a short way upwards. Without an output vector the first hit ends the
    // search, and a set without an owner gets no message.
    if (BgColli_SphereTest(&blast, &above, 0, nullptr, kAttackBlastQuery, 0) != 0 && BgColli_GetHitOwner() != nullptr) {
        ColliHitInfo info;
        info.kind = COLLI_HIT_GROUND;
        info.sender = request.owner;
        info.part = -1;
        AttackStore(info.hitPoint, centre);
        AttackDeliver(BgColli_GetHitOwner(), &info);
    }
    // Lowered after the tests, so a request with one frame is still tested once.
    return request.LowerSphereFrames(1);
}

// Sends no message itself. The result points into m_Candidates and is valid only until that set is
// filled anew.
const ColliCandidate* CAttackColliMgr::ProcessSegment(const AttackRequest& request) {
    const AttackSegment* segment = request.segment;
    if (segment == nullptr) return nullptr;
    const KaVector start{segment->start.x, segment->start.y, segment->start.z, 1.0f};
    const KaVector end{segment->end.x, segment->end.y, segment->end.z, 1.0f};
    // Equal ends give no swing to test.
    if (start.x == end.x && start.y == end.y && start.z == end.z) return nullptr;
    const VoCapsule swing{start, end, ATTACK_COLLI_SEGMENT_RADIUS};
    for (const auto& [key, candidate] : m_Candidates) {
        CCharaCollision* c = candidate.collision;
        if (!CharaColli_IsActive(c) || c->m_NoAttack != 0 || c->m_Kind == CHARA_COLLI_CAPSULE) continue;
        const CharaColliShapeEntry& e = *candidate.entry;
        // Only capsules and spheres can be touched by a swing; triangles and quads are passed
        // over.
        if (e.type == CHARA_COLLI_SHAPE_CAPSULE) {
            const VoCapsule capsule{e.shape->capsule.end0, e.shape->capsule.end1, e.shape->capsule.radius};
            KaVector push;
            if (VoCapsuleCapsuleContact(&push, &swing, &capsule) != 0) return &candidate;
        } else if (e.type == CHARA_COLLI_SHAPE_SPHERE) {
            const VoSphere sph{e.shape->sphere.centre, e.shape->sphere.radius};
            if (VoSphereCapsuleOverlap(&sph, &swing) != 0) return &candidate;
        }
    }
    return nullptr;
}

// The point is read through its pointer at the time of the test, so it must outlive the request
// and a moved point is followed.
int32_t CAttackColliMgr::ProcessBgSphere(const AttackRequest& request) {
    if (request.point == nullptr) return 0;
    const KaVector at{request.point->x, request.point->y, request.point->z, 1.0f};
    const BgColliSphere sphere{at, request.GetBgSphereRadius()};
    // Start and end are the same point, so the sphere is tested where it stands.
    if (BgColli_SphereTest(&sphere, &at, 0, nullptr, kAttackBgSphereQuery, 0) == 0) return 0;
    ColliHitListener* owner = BgColli_GetHitOwner();
    if (owner == nullptr) return 0;
    ColliHitInfo info;
    info.kind = COLLI_HIT_BG_SPHERE;
    info.sender = request.owner;
    KaVector contact;
    // The contact point belongs to the latest query and must be fetched before OnHit, which might
    // start another.
    BgColli_GetContactPoint(&contact);
    AttackStore(info.hitPoint, contact);
    return AttackDeliver(owner, &info);
}
