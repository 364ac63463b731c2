// The enemy manager: a child task of the scene manager and the registry of the script-created
// enemies by their script id (0..2047, each id a list in registration order), the owner of the
// link attack marks (an ordered map by link id) and the place where explosion-wave steps and
// player-count changes reach the enemies. A bit per id says that its list may hold entries, so
// that the walks over every id, several a frame, read only the few lists in use.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "framework/task/ml_task.h"
#include "platform/d3d9/d3dx_math.h"

class AttackMark;
class Enemy;
struct AttackMarkDesc;
using AttackMarkInfo = AttackMarkDesc;

class EnemyMgr : public MlTask {
public:
    static constexpr int32_t kIdCount = 2048;

    explicit EnemyMgr(MlTask* parent);
    // Releases the link marks and the entries without taking them out of the scene.
    ~EnemyMgr() override;

    // Drops finished entries, then rescales the hit points when the player count changed.
    void Main() override;
    void Draw() override {}

    // Nothing for an id outside 0..2047: such an enemy is never found, removed or released here.
    void Register(Enemy* enemy);
    // The oldest unfinished enemy of the id; null outside 0..2047.
    Enemy* Find(int32_t id) const;
    // Target rules of the per-id script entries (unfinished; active: not in a dead state).
    std::vector<Enemy*> FindAllLive(int32_t id) const;
    std::vector<Enemy*> FindAllActive(int32_t id) const;
    Enemy* FindFirstActive(int32_t id) const;
    // Every entry of the id, whatever its state: finished, out of the scene, released.
    void RemoveById(int32_t id);
    void RemoveAll();
    // Every enemy and link mark removed; focus fall back to its value at construction.
    void ResetStage();
    // Signal 6 (scene ended) removes every enemy; link marks stay.
    void OnScriptSignal(int32_t signal);

    void ExplosionWaveHit(int32_t player, float x, float y, float z, float radius, int32_t kind, float damage,
                          float energy, int32_t waveId, int32_t* hitBudget);
    void MarkWaveTargets(float x, float y, float z, float radius, int32_t tag);
    void CollectAutoAimPoints(std::vector<D3DXVECTOR4>* points) const;
    std::vector<Enemy*> CollectEnemies() const;
    std::vector<Enemy*> CollectEnemiesOfType(int32_t type) const;

    // Link marks. A mark for an id without an active enemy has no anchor and no form to go to.
    void CreateLinkMark(uint32_t linkId, int32_t enemyId, const AttackMarkInfo& info, float extra);
    void AddLinkMarkPoint(uint32_t linkId, int32_t enemyId, int32_t bodyPart, float x, float y, float z, int32_t flag);
    void RemoveLinkMark(uint32_t linkId);
    bool IsLinkMarkExist(uint32_t linkId) const;
    bool IsLinkMarkDefeated(uint32_t linkId) const;
    bool IsLinkMarkTimeUp(uint32_t linkId) const;
    void SetLinkMarkLast(uint32_t linkId, bool last);
    AttackMark* GetLinkMark(uint32_t linkId) const;

    bool IsFocusFall() const { return m_FocusFall != 0; }
    void SetFocusFall(bool on) { m_FocusFall = on ? 1 : 0; }
    bool IsTwoPlayer() const { return m_TwoPlayer != 0; }
    float GetShockWaveMarkDelay() const { return m_ShockWaveMarkDelay; }

    // Dead states: falling down, fallen, transform dead, its end, decoy end.
    static bool IsDeadState(int32_t state);
    // Whether a wave of this kind may reach the enemy at all: a live enemy that takes explosion
    // waves, and for a shock wave (kind 2) one in the camera view unless its view check is off.
    static bool WaveReaches(const Enemy& enemy, int32_t kind);

private:
    static bool InRange(int32_t id) { return id >= 0 && id < kIdCount; }
    // The first id from `id` on whose list may hold entries; kIdCount when none. The walks call it
    // at every step, so that an id registered during a walk is reached when it lies ahead, as a
    // walk over every list would reach it.
    int32_t NextHeldId(int32_t id) const;
    // f(list) for every list that may hold entries, in id order.
    template <typename F>
    void ForEachHeldList(F&& f) {
        for (int32_t id = NextHeldId(0); id < kIdCount; id = NextHeldId(id + 1)) f(m_Lists[id]);
    }
    template <typename F>
    void ForEachHeldList(F&& f) const {
        for (int32_t id = NextHeldId(0); id < kIdCount; id = NextHeldId(id + 1)) f(m_Lists[id]);
    }
    // The same for walks that change no list, asking at each step for the first node of the list
    // kNodesAhead held ids on, so that the scattered nodes' misses overlap.
    static constexpr int32_t kNodesAhead = 8;
    template <typename F>
    void ForEachHeldListAhead(F&& f) const {
        int32_t ahead = -1;
        for (int32_t k = 0; k < kNodesAhead; ++k) PrefetchNextHeldNode(&ahead);
        for (int32_t id = NextHeldId(0); id < kIdCount; id = NextHeldId(id + 1)) {
            PrefetchNextHeldNode(&ahead);
            f(m_Lists[id]);
        }
    }
    // Moves the cursor to the next held id; true when that id's list has a first entry.
    bool AdvanceHeldCursor(int32_t* cursor) const {
        if (*cursor < kIdCount) *cursor = NextHeldId(*cursor + 1);
        return *cursor < kIdCount && !m_Lists[*cursor].empty();
    }
    void PrefetchNextHeldNode(int32_t* cursor) const {
        if (AdvanceHeldCursor(cursor)) __builtin_prefetch(&m_Lists[*cursor].front());
    }
    // The id's bit goes only while its list is empty.
    void DropHeldBitIfEmpty(int32_t id) {
        if (m_Lists[id].empty()) m_Held[id / 64] &= ~(uint64_t{1} << (id % 64));
    }
    void RemoveList(std::list<Enemy*>& list);
    void RescaleHitPoints();

    std::list<Enemy*> m_Lists[kIdCount];
    // Set for every id whose list holds entries (and perhaps for some that no longer do).
    uint64_t m_Held[kIdCount / 64] = {};
    uint8_t m_TwoPlayer = 0;
    uint8_t m_FocusFall = 0;
    uint8_t m_InitialFocusFall = 0;
    std::map<uint32_t, AttackMark*> m_LinkMarks;
    float m_ShockWaveMarkDelay = 0.0f;
};

// The live manager, or null.
extern EnemyMgr* g_EnemyMgr;
