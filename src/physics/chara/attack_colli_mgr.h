// The attack collision manager: works off a queue of attack requests once per frame against the
// registered character collisions and the background, and sends hit messages.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "physics/chara/attack_request.h"
#include "physics/chara/chara_colli_mgr.h"
#include "scenegfx/math/ka_math_types.h"

struct CharaColliShapeEntry;

// A shape of this frame's lists with its key; the six list words are copied.
struct ColliCandidate {
    float key;
    CCharaCollision* collision;
    const CharaColliShapeEntry* entry;
    int32_t hasModel;
    int32_t aimExcluded;
    KaVector reference;
};

inline constexpr float ATTACK_COLLI_DEFAULT_RANGE = 300.0f;
inline constexpr float ATTACK_COLLI_WIDE_TOLERANCE = 1.4f;
inline constexpr float ATTACK_COLLI_SEGMENT_RADIUS = 3.0f;

// Results of a ray request without a hit.
inline constexpr int32_t ATTACK_COLLI_BG_HIT = -1;
inline constexpr int32_t ATTACK_COLLI_NO_HIT = -2;

class CAttackColliMgr : public CCharaColliMgrBase {
public:
    // Equal keys stay in insertion order.
    using CandidateSet = std::multimap<float, ColliCandidate>;

    explicit CAttackColliMgr(MlTask* parent);
    ~CAttackColliMgr() override;

    void Update() override;
    void PostUpdate() override { FreeVolumes(); }

    void SetRange(float range) { m_Range = range; }
    float GetRange() const { return m_Range; }
    void PushRequest(const AttackRequest& request) { m_Queue.push_back(request); }
    void PushPendingRequest(const AttackRequest& request) { m_Pending.push_back(request); }
    void FinishSegmentRequest(int32_t owner, int32_t id);
    void RemoveBgSphereRequests();
    void RemoveVolume(CCharaCollision* collision);
    void ClearAll();
    void ClearRequests();

    void BuildShapeLists();
    void FreeShapeLists();
    void FillCandidates(const KaVector& camera);
    void BuildVolumeShapeLists();
    void FillVolumeCandidates(const KaVector& camera);
    void FreeVolumes();
    // Returns 1 with the kept pushed-out centre when the sphere touches an attack volume.
    int32_t PushOutSphere(const KaVector* centre, const float* radius, KaVector* out);
    // 1 when the camera position was available.
    int32_t PrepareVolumes();

    int32_t ProcessRay(const AttackRequest& request);
    // true when the request's frames ran out.
    bool ProcessSphere(AttackRequest& request);
    // The first candidate the segment's capsule touches, or null.
    const ColliCandidate* ProcessSegment(const AttackRequest& request);
    int32_t ProcessBgSphere(const AttackRequest& request);

    const std::vector<AttackRequest>& GetQueue() const { return m_Queue; }
    const std::vector<AttackRequest>& GetPending() const { return m_Pending; }
    const CandidateSet& GetCandidates() const { return m_Candidates; }
    const CandidateSet& GetVolumeCandidates() const { return m_VolumeCandidates; }
    int32_t GetVolumesBuilt() const { return m_VolumesBuilt; }

private:
    void FillSet(CandidateSet& set, const std::vector<CCharaCollision*>& list, bool volumes, const KaVector& camera);

    float m_Range = ATTACK_COLLI_DEFAULT_RANGE;
    int32_t m_VolumesBuilt = 0;
    std::vector<AttackRequest> m_Queue;
    std::vector<AttackRequest> m_Pending;
    CandidateSet m_Candidates;
    CandidateSet m_VolumeCandidates;
    KaVector m_Camera{0, 0, 0, 1};
    bool m_HasCamera = false;
};

extern CAttackColliMgr* g_CAttackColliMgr;

CAttackColliMgr* CAttackColliMgr_Create(MlTask* parent);
void AttackColliMgr_SetRange(float range);
int32_t AttackColliMgr_PrepareVolumes();
int32_t AttackColliMgr_PushOutSphere(const KaVector* centre, const float* radius, KaVector* out);
