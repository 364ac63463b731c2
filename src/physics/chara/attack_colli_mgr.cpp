// The attack manager's frame, lists, queue and candidate sets.
#include "physics/chara/attack_colli_mgr.h"

#include <algorithm>
#include <new>

#include "app/pause_mgr.h"
#include "physics/chara/chara_collision.h"
#include "scene/camera/cam_ctrl_services.h"

// The constructor stores the newest manager here. The free functions at the end go through it and
// do nothing, or return 0, while it is null.
CAttackColliMgr* g_CAttackColliMgr = nullptr;

namespace {

float AttackDistSq(const KaVector& a, const KaVector& b) { return VoDistanceSquared(&a, &b); }

KaVector AttackCentroid(const KaVector* c) {
    return KaVector{(c[0].x + c[1].x + c[2].x) / 3.0f, (c[0].y + c[1].y + c[2].y) / 3.0f,
                    (c[0].z + c[1].z + c[2].z) / 3.0f, 1.0f};
}

// The candidate key: how near the shape lies to the camera.
bool AttackCandidateKey(const CharaColliShapeEntry& e, const KaVector& p, float* key) {
    if (e.shape == nullptr) return false;
    switch (e.type) {
        case CHARA_COLLI_SHAPE_CAPSULE: {
            // Squared distance of the nearer end less the squared radius: ends 3 and 5 units away
            // with radius 2 give 9 - 4 = 5. The span between the ends is not measured, so this is
            // a value for ordering rather than a true distance, and it is negative when the camera
            // is within the radius of an end.
            const CharaColliCapsuleShape& c = e.shape->capsule;
            *key = std::min(AttackDistSq(c.end0, p), AttackDistSq(c.end1, p)) - c.radius * c.radius;
            return true;
        }
        case CHARA_COLLI_SHAPE_SPHERE: {
            const CharaColliSphereShape& s = e.shape->sphere;
            *key = AttackDistSq(s.centre, p) - s.radius * s.radius;
            return true;
        }
        case CHARA_COLLI_SHAPE_TRIANGLE:
        case CHARA_COLLI_SHAPE_FREE_TRIANGLE:
            *key = AttackDistSq(AttackCentroid(e.shape->triangle.corner), p);
            return true;
        // A quad is held as two triangles, and the nearer of their two centroids counts.
        case CHARA_COLLI_SHAPE_QUAD:
            *key = std::min(AttackDistSq(AttackCentroid(e.shape->quad.first), p),
                            AttackDistSq(AttackCentroid(e.shape->quad.second), p));
            return true;
        // Other shape types get no key, so FillSet leaves them out of the candidates.
        default:
            return false;
    }
}

bool AttackHasFreeModelKind(int32_t kind) {
    return kind == CHARA_COLLI_CAPSULE || kind == CHARA_COLLI_PART || kind == CHARA_COLLI_CAPSULE_B ||
           kind == CHARA_COLLI_TRIANGLE || kind == CHARA_COLLI_QUAD;
}

// With a model reference the list is built from the node matrices. Without one, only the kinds
// accepted by AttackHasFreeModelKind get a list, built with null matrices; the rest return null,
// which FillSet skips.
CharaColliShapeList* AttackBuildList(CCharaCollision* c) {
    if (c->m_Model.state != CharaColliModelRef::NONE_GIVEN)
        return CharaColli_BuildShapeList(c, c->m_Model, c->m_NodeMatrices, c->m_Kind);
    if (!AttackHasFreeModelKind(c->m_Kind)) return nullptr;
    return CharaColli_BuildShapeList(c, c->m_Model, nullptr, c->m_Kind);
}

}  // namespace

CAttackColliMgr::CAttackColliMgr(MlTask* parent) : CCharaColliMgrBase(parent) { g_CAttackColliMgr = this; }

CAttackColliMgr::~CAttackColliMgr() {
    m_Queue.clear();
    m_Pending.clear();
    m_Candidates.clear();
    m_VolumeCandidates.clear();
    // A manager constructed later may already have replaced the pointer, and its registration must
    // survive this destructor.
    if (g_CAttackColliMgr == this) g_CAttackColliMgr = nullptr;
}

// One frame: build the shape lists, sort their shapes into candidates by camera distance, answer
// the queued requests, then free the lists. The requests must run between building and freeing,
// because the candidates point into the lists. While the pause check fails nothing happens, so
// queued and pending requests wait.
void CAttackColliMgr::Update() {
    if (!g_CPauseMgr.IsRunning(1)) return;
    BuildShapeLists();
    m_HasCamera = CamCtrlMgr_GetCameraPos(&m_Camera) != 0;
    // Without a camera position there is no key to compute, so the candidate set is not filled,
    // yet the requests below still run.
    if (m_HasCamera) FillCandidates(m_Camera);
    // The index advances only when nothing was erased, since an erase moves the next request into
    // the current position.
    for (size_t i = 0; i < m_Queue.size();) {
        AttackRequest& request = m_Queue[i];
        bool erase = false;
        switch (request.kind) {
            case ATTACK_REQUEST_RAY:
            case ATTACK_REQUEST_AIM:
            case ATTACK_REQUEST_RAY_LENGTH:
                // Ray requests are answered once and dropped. A sphere request stays until
                // ProcessSphere returns true, while segment and background sphere requests stay in
                // the queue from frame to frame.
                ProcessRay(request);
                erase = true;
                break;
            case ATTACK_REQUEST_SPHERE:
                erase = ProcessSphere(request);
                break;
            case ATTACK_REQUEST_SEGMENT:
                ProcessSegment(request);
                break;
            case ATTACK_REQUEST_BG_SPHERE:
                ProcessBgSphere(request);
                break;
            default:
                break;
        }
        if (erase) m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
        else ++i;
    }
    // Finished segment requests leave only after the loop, so one marked done before this update
    // still passes through ProcessSegment once more.
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                 [](const AttackRequest& r) { return r.kind == ATTACK_REQUEST_SEGMENT && r.done != 0; }),
                  m_Queue.end());
    // Pending requests join after the loop, so they are first processed in the next update that
    // runs.
    m_Queue.insert(m_Queue.end(), m_Pending.begin(), m_Pending.end());
    m_Pending.clear();
    FreeShapeLists();
    m_Candidates.clear();
}

void CAttackColliMgr::BuildShapeLists() {
    for (CCharaCollision* c : m_Collisions) {
        if (!CharaColli_IsActive(c)) continue;
        delete c->m_ShapeList;
        c->m_ShapeList = AttackBuildList(c);
    }
}

// The candidates point into the lists: they go with them.
void CAttackColliMgr::FreeShapeLists() {
    m_Candidates.clear();
    for (CCharaCollision* c : m_Collisions) {
        if (c == nullptr || c->m_ShapeList == nullptr) continue;
        CharaColli_FreeShapeList(c->m_ShapeList, c->m_Kind);
        c->m_ShapeList = nullptr;
    }
}

// The volumes flag selects which of a collision's two lists is read. Each candidate stores the
// address of its list entry, so the set must be cleared before or together with that list.
void CAttackColliMgr::FillSet(CandidateSet& set, const std::vector<CCharaCollision*>& list, bool volumes,
                              const KaVector& camera) {
    for (CCharaCollision* c : list) {
        if (!CharaColli_IsActive(c)) continue;
        const CharaColliShapeList* shapes = volumes ? c->m_VolumeShapeList : c->m_ShapeList;
        if (shapes == nullptr) continue;
        for (int32_t i = 0; i < shapes->count; ++i) {
            const CharaColliShapeEntry& e = shapes->entries[i];
            float key = 0.0f;
            if (!AttackCandidateKey(e, camera, &key)) continue;
            set.emplace(key, ColliCandidate{key, c, &e, shapes->hasModel, shapes->aimExcluded, shapes->reference});
        }
    }
}

void CAttackColliMgr::FillCandidates(const KaVector& camera) { FillSet(m_Candidates, m_Collisions, false, camera); }

// The previous list is released before it is replaced, so repeated preparation does not leak.
// Inactive volumes get a list too; FillSet filters them out later.
void CAttackColliMgr::BuildVolumeShapeLists() {
    for (CCharaCollision* c : m_Volumes) {
        if (c == nullptr) continue;
        if (c->m_VolumeShapeList != nullptr) CharaColli_FreeShapeList(c->m_VolumeShapeList, c->m_Kind);
        c->m_VolumeShapeList = CharaColli_BuildShapeList(c, c->m_Model, c->m_NodeMatrices, c->m_Kind);
    }
}

void CAttackColliMgr::FillVolumeCandidates(const KaVector& camera) {
    FillSet(m_VolumeCandidates, m_Volumes, true, camera);
}

int32_t CAttackColliMgr::PrepareVolumes() {
    // The old candidates point into lists that the next call releases, so they go first.
    m_VolumeCandidates.clear();
    BuildVolumeShapeLists();
    KaVector camera;
    const int32_t hasCamera = CamCtrlMgr_GetCameraPos(&camera) != 0 ? 1 : 0;
    if (hasCamera != 0) FillVolumeCandidates(camera);
    // Set even without a camera, because the lists now exist and FreeVolumes returns early unless
    // this flag is set. The return value tells whether candidates could be filled.
    m_VolumesBuilt = 1;
    return hasCamera;
}

void CAttackColliMgr::FreeVolumes() {
    if (m_VolumesBuilt == 0) return;
    m_VolumeCandidates.clear();
    for (CCharaCollision* c : m_Volumes) {
        if (c == nullptr || c->m_VolumeShapeList == nullptr) continue;
        CharaColli_FreeShapeList(c->m_VolumeShapeList, c->m_Kind);
        c->m_VolumeShapeList = nullptr;
    }
    m_VolumesBuilt = 0;
}

// Reads the volume candidates, so PrepareVolumes must have run and FreeVolumes must not have
// followed. Every shape is tested against the original centre and the corrections are not added
// up: the smallest one wins, so pushes of 0.5 and 0.2 units yield the 0.2 result.
int32_t CAttackColliMgr::PushOutSphere(const KaVector* centre, const float* radius, KaVector* out) {
    if (centre == nullptr || radius == nullptr) return 0;
    const VoSphere sphere{*centre, *radius};
    bool found = false;
    float nearest = 0.0f;
    KaVector kept = *centre;
    for (const auto& [key, candidate] : m_VolumeCandidates) {
        if (candidate.hasModel == 0 || !CharaColli_IsActive(candidate.collision)) continue;
        const CharaColliShapeEntry& e = *candidate.entry;
        KaVector pushed = *centre;
        int32_t touched = 0;
        // Only capsules and spheres can push; for triangles and quads touched stays 0 and they are
        // skipped.
        if (e.type == CHARA_COLLI_SHAPE_CAPSULE) {
            const VoCapsule capsule{e.shape->capsule.end0, e.shape->capsule.end1, e.shape->capsule.radius};
            touched = VoSphereCapsuleContact(&sphere, &capsule, &pushed);
        } else if (e.type == CHARA_COLLI_SHAPE_SPHERE) {
            const VoSphere other{e.shape->sphere.centre, e.shape->sphere.radius};
            touched = VoSphereSphereContact(&sphere, &other, &pushed);
        }
        if (touched == 0) continue;
        const float distance = VoDistancePointPoint(centre, &pushed);
        // On equal distances the later candidate replaces the earlier one.
        if (!found || distance <= nearest) {
            nearest = distance;
            kept = pushed;
            found = true;
        }
    }
    // With no contact the output is left as the caller set it, so the return value has to be
    // checked.
    if (found && out != nullptr) *out = kept;
    return found ? 1 : 0;
}

// Marks the first segment request in the queue that matches both owner and id. It does not erase,
// leaving the removal to Update.
void CAttackColliMgr::FinishSegmentRequest(int32_t owner, int32_t id) {
    for (AttackRequest& r : m_Queue) {
        if (r.kind == ATTACK_REQUEST_SEGMENT && r.owner == owner && r.GetSegmentId() == id) {
            r.done = 1;
            return;
        }
    }
}

void CAttackColliMgr::RemoveBgSphereRequests() {
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                 [](const AttackRequest& r) { return r.kind == ATTACK_REQUEST_BG_SPHERE; }),
                  m_Queue.end());
}

void CAttackColliMgr::RemoveVolume(CCharaCollision* collision) { RemoveFrom(m_Volumes, collision); }

void CAttackColliMgr::ClearAll() {
    ClearLists();
    ClearRequests();
}

void CAttackColliMgr::ClearRequests() {
    m_Queue.clear();
    m_Pending.clear();
}

// A failed allocation returns null instead of throwing. On success the constructor has already
// registered the manager in the global.
CAttackColliMgr* CAttackColliMgr_Create(MlTask* parent) { return new (std::nothrow) CAttackColliMgr(parent); }

// The range is dropped when no manager exists; it is not remembered for one created later.
void AttackColliMgr_SetRange(float range) {
    if (g_CAttackColliMgr != nullptr) g_CAttackColliMgr->SetRange(range);
}

// A result of 0 means either that there is no manager or that there is no camera position.
int32_t AttackColliMgr_PrepareVolumes() {
    return g_CAttackColliMgr != nullptr ? g_CAttackColliMgr->PrepareVolumes() : 0;
}

int32_t AttackColliMgr_PushOutSphere(const KaVector* centre, const float* radius, KaVector* out) {
    return g_CAttackColliMgr != nullptr ? g_CAttackColliMgr->PushOutSphere(centre, radius, out) : 0;
}
