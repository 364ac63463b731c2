/*
 * Keeps lists of registered character collisions and reports overlapping bodies to both parties.
 * While the game runs, Post calls Update, which walks the pairs of registered collisions, tests
 * their capsules and hands each side a hit with opposite pushes. The managers move nothing
 * themselves: the response is left to OnHit. The lists hold plain pointers and do not own the
 * collisions.
 */
#include "physics/chara/chara_colli_mgr.h"

#include <algorithm>
#include <new>

#include "app/pause_mgr.h"
#include "framework/geometry/vo_geometry.h"
#include "physics/chara/chara_collision.h"

CBodyColliMgr* g_CBodyColliMgr = nullptr;

CCharaColliMgrBase::CCharaColliMgrBase(MlTask* parent) : MlTask(parent) {}

CCharaColliMgrBase::~CCharaColliMgrBase() = default;

void CCharaColliMgrBase::Post() {
    if (g_CPauseMgr.IsRunning(1)) Update();
}

// Duplicates are not detected: a collision added twice takes two entries and needs two removals.
void CCharaColliMgrBase::AddTo(std::vector<CCharaCollision*>& list, CCharaCollision* collision) {
    if (collision == nullptr) return;
    auto empty = std::find(list.begin(), list.end(), nullptr);
    if (empty != list.end()) *empty = collision;
    else list.push_back(collision);
}

void CCharaColliMgrBase::RemoveFrom(std::vector<CCharaCollision*>& list, CCharaCollision* collision) {
    auto found = std::find(list.begin(), list.end(), collision);
    if (found != list.end()) list.erase(found);
}

void CCharaColliMgrBase::AddCollision(CCharaCollision* collision) { AddTo(m_Collisions, collision); }
void CCharaColliMgrBase::AddVolume(CCharaCollision* collision) { AddTo(m_Volumes, collision); }
void CCharaColliMgrBase::RemoveCollision(CCharaCollision* collision) { RemoveFrom(m_Collisions, collision); }

// Forgets the pointers without deleting the collisions.
void CCharaColliMgrBase::ClearLists() {
    m_Collisions.clear();
    m_Volumes.clear();
}

CBodyColliMgr::CBodyColliMgr(MlTask* parent) : CCharaColliMgrBase(parent) { g_CBodyColliMgr = this; }

CBodyColliMgr::~CBodyColliMgr() {
    if (g_CBodyColliMgr == this) g_CBodyColliMgr = nullptr;
}

namespace {

// Needs a capsule and a kind outside the four listed, so owning a capsule is not enough to be
// pushed.
bool BodyColliTakesPart(const CCharaCollision* c) {
    if (c == nullptr || c->m_Capsule == nullptr) return false;
    const int32_t k = c->m_Kind;
    return k != CHARA_COLLI_CAPSULE && k != CHARA_COLLI_PART && k != CHARA_COLLI_CAPSULE_B && k != CHARA_COLLI_TRIANGLE;
}

}  // namespace

void CBodyColliMgr::Update() {
    // Receivers may register or remove collisions; the pass works on this frame's entries.
    const std::vector<CCharaCollision*> entries = m_Collisions;
    for (size_t i = 0; i < entries.size(); ++i) {
        // A collision removed by a receiver is still tested until the pass ends, so it must stay
        // alive until then.
        CCharaCollision* first = entries[i];
        if (!BodyColliTakesPart(first)) continue;
        // Starting after i tests each pair once and no entry against itself: three entries give
        // (0,1), (0,2) and (1,2).
        for (size_t j = i + 1; j < entries.size(); ++j) {
            CCharaCollision* second = entries[j];
            if (!BodyColliTakesPart(second)) continue;
            KaVector push{0, 0, 0, 0};
            // The push is expressed for the first capsule; the second receives its negation.
            if (VoCapsuleCapsuleContact(&push, first->m_Capsule, second->m_Capsule) == 0) continue;
            ColliHitInfo toFirst;
            toFirst.kind = COLLI_HIT_BODY;
            toFirst.other = second;
            toFirst.push[0] = push.x, toFirst.push[1] = push.y, toFirst.push[2] = push.z;
            first->OnHit(&toFirst);
            ColliHitInfo toSecond;
            toSecond.kind = COLLI_HIT_BODY;
            toSecond.other = first;
            toSecond.push[0] = -push.x, toSecond.push[1] = -push.y, toSecond.push[2] = -push.z;
            second->OnHit(&toSecond);
        }
    }
}

CBodyColliMgr* CBodyColliMgr_Create(MlTask* parent) { return new (std::nothrow) CBodyColliMgr(parent); }
