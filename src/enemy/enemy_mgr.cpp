/*
 * Keeps enemies in one list per script id, where each entry owns a reference that is given back
 * when the entry leaves. Register sets the id's bit in m_Held along with the entry, and the walks
 * go from set bit to set bit through NextHeldId. Enemies leave in two ways: Main drops those
 * already finished, while RemoveList finishes them itself and takes them out of the scene. A bit
 * may outlive its entries but must not be missing while its list has some, or the walks would pass
 * that list by.
 */
#include "enemy/enemy_mgr.h"

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_type.h"
#include "game/diff_mgr.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "player/player_mgr_services.h"

EnemyMgr* g_EnemyMgr = nullptr;

EnemyMgr::EnemyMgr(MlTask* parent) : MlTask(parent) {
    m_FocusFall = GetScriptGlobalBool("ENEMY_FOCUS_FALL") ? 1 : 0;
    m_InitialFocusFall = m_FocusFall;
    g_EnemyMgr = this;
    ScriptMgr_AddSignalListener(ScriptMgr::SignalListener(this, &EnemyMgr::OnScriptSignal));
    m_ShockWaveMarkDelay = static_cast<float>(GetTuningInt("SHOCK_WAVE_MARK_DELAY"));
}

EnemyMgr::~EnemyMgr() {
    // The listener is built from the same object and method as in the constructor, to name the one
    // added there; left in place, a signal would call into a destroyed manager.
    ScriptMgr_RemoveSignalListener(ScriptMgr::SignalListener(this, &EnemyMgr::OnScriptSignal));
    for (auto& entry : m_LinkMarks) entry.second->Grabable::Release();
    m_LinkMarks.clear();
    ForEachHeldList([](std::list<Enemy*>& list) {
        for (Enemy* enemy : list) enemy->Grabable::Release();
        list.clear();
    });
    // A manager built later has already put itself here, and its pointer must survive the end of
    // this one.
    if (g_EnemyMgr == this) g_EnemyMgr = nullptr;
}

int32_t EnemyMgr::NextHeldId(int32_t id) const {
    for (int32_t word = id / 64; word < kIdCount / 64; ++word) {
        uint64_t bits = m_Held[word];
        // Masks off the ids below the start, in the first word only. From id 70 the walk begins in
        // word 1 and clears its bits 0 to 5, ids 64 to 69. An id of 2048 starts past the last word
        // and gives kIdCount at once.
        if (word == id / 64) bits &= ~uint64_t{0} << (id % 64);
        // The zero test must come first, since __builtin_ctzll is undefined for 0.
        if (bits != 0) return word * 64 + __builtin_ctzll(bits);
    }
    return kIdCount;
}

bool EnemyMgr::IsDeadState(int32_t state) {
    return state == 6 || state == 7 || state == 10 || state == 11 || state == 14;
}

void EnemyMgr::Register(Enemy* enemy) {
    if (enemy == nullptr) return;
    const int32_t id = enemy->GetScriptId();
    if (!InRange(id)) return;
    // The list's own reference, one per entry: an enemy registered twice has two entries and two
    // references.
    enemy->Grab();
    m_Lists[id].push_back(enemy);
    m_Held[id / 64] |= uint64_t{1} << (id % 64);
}

Enemy* EnemyMgr::Find(int32_t id) const {
    if (!InRange(id)) return nullptr;
    for (Enemy* enemy : m_Lists[id]) {
        // The id is compared again because the list is the one chosen at registration; an enemy
        // whose script id has changed since is found under neither id.
        if (enemy->GetScriptId() == id && !enemy->IsFinished()) return enemy;
    }
    return nullptr;
}

std::vector<Enemy*> EnemyMgr::FindAllLive(int32_t id) const {
    std::vector<Enemy*> out;
    if (!InRange(id)) return out;
    for (Enemy* enemy : m_Lists[id]) {
        if (enemy->GetScriptId() == id && !enemy->IsFinished()) out.push_back(enemy);
    }
    return out;
}

std::vector<Enemy*> EnemyMgr::FindAllActive(int32_t id) const {
    std::vector<Enemy*> out;
    for (Enemy* enemy : FindAllLive(id)) {
        if (!IsDeadState(enemy->GetState())) out.push_back(enemy);
    }
    return out;
}

Enemy* EnemyMgr::FindFirstActive(int32_t id) const {
    if (!InRange(id)) return nullptr;
    for (Enemy* enemy : m_Lists[id]) {
        if (enemy->GetScriptId() == id && !enemy->IsFinished() && !IsDeadState(enemy->GetState())) return enemy;
    }
    return nullptr;
}

void EnemyMgr::RemoveList(std::list<Enemy*>& list) {
    // Taken out first: a removal reached from an enemy's own teardown finds an empty list.
    std::list<Enemy*> taken;
    taken.swap(list);
    // The id comes from the list's position in the array, so `list` must be an element of m_Lists.
    // The bit is dropped before the teardown, so that an enemy registered under this id during it
    // sets the bit anew and keeps it.
    DropHeldBitIfEmpty(static_cast<int32_t>(&list - m_Lists));
    for (Enemy* enemy : taken) {
        enemy->SetFinished();
        enemy->RemoveFromScene();
        // Last, because it may give up the final reference and with it the enemy.
        enemy->Grabable::Release();
    }
}

void EnemyMgr::RemoveById(int32_t id) {
    if (InRange(id)) RemoveList(m_Lists[id]);
}

void EnemyMgr::RemoveAll() {
    ForEachHeldList([this](std::list<Enemy*>& list) { RemoveList(list); });
}

void EnemyMgr::ResetStage() {
    RemoveAll();
    while (!m_LinkMarks.empty()) RemoveLinkMark(m_LinkMarks.begin()->first);
    m_FocusFall = m_InitialFocusFall;
}

void EnemyMgr::OnScriptSignal(int32_t signal) {
    if (signal == 6) RemoveAll();
}

void EnemyMgr::Main() {
    // Two cursors run ahead of the walk over the held ids: the farther asks for its list's first
    // node, the nearer for that node's enemy, so that the walk finds both in the cache.
    constexpr int32_t kEnemiesAhead = kNodesAhead / 2;
    // Starting at -1 makes the first advance look from id 0. After the two loops below, the
    // cursors stand on the eighth and fourth held ids, or at kIdCount when there are fewer.
    int32_t nodeCursor = -1;
    int32_t enemyCursor = -1;
    for (int32_t k = 0; k < kNodesAhead; ++k) PrefetchNextHeldNode(&nodeCursor);
    for (int32_t k = 0; k < kEnemiesAhead; ++k) AdvanceHeldCursor(&enemyCursor);
    for (int32_t id = NextHeldId(0); id < kIdCount; id = NextHeldId(id + 1)) {
        PrefetchNextHeldNode(&nodeCursor);
        // front() is valid here because AdvanceHeldCursor returns true only for a list with an
        // entry.
        if (AdvanceHeldCursor(&enemyCursor)) m_Lists[enemyCursor].front()->PrefetchOwnLines();
        std::list<Enemy*>& list = m_Lists[id];
        for (auto it = list.begin(); it != list.end();) {
            if ((*it)->IsFinished()) {
                Enemy* enemy = *it;
                // Erased before the release, so the list holds no pointer to an enemy that the
                // release may destroy.
                it = list.erase(it);
                enemy->Grabable::Release();
            } else {
                ++it;
            }
        }
        DropHeldBitIfEmpty(id);
    }
    const uint8_t both = PlayerMgr_GetPlayingSide(0, 0) == 2 ? 1 : 0;
    // Rescaling runs only on a change; repeated each frame, it would keep resetting the maximum.
    if (both != m_TwoPlayer) {
        RescaleHitPoints();
        m_TwoPlayer = both;
    }
}

void EnemyMgr::RescaleHitPoints() {
    ForEachHeldList([](std::list<Enemy*>& list) {
        for (Enemy* enemy : list) {
            const float hp = enemy->GetHitPoints();
            const float max = enemy->GetMaxHitPoints();
            // Written as negated comparisons so that NaN is skipped too. An enemy with no life
            // left keeps its old maximum as well.
            if (!(hp > 0.0f) || !(max > 0.0f)) continue;
            const float newMax = DiffMgr_GetEnemyParam("Hp", enemy->GetSpecialId(), enemy->GetTypeId());
            // A life far above a tiny maximum must not scale past the range.
            const double scaled = static_cast<double>(hp) / max * newMax;
            // Keeps the share of life: 50 of 100 with a new maximum of 150 becomes 75 of 150. A
            // result above kEnemyHpMax becomes a full new maximum instead.
            enemy->SetHitPoints(scaled <= kEnemyHpMax ? static_cast<float>(scaled) : newMax);
            enemy->SetMaxHitPoints(newMax);
        }
    });
}

// Finished enemies not yet dropped by Main are included, and the pointers carry no reference of
// their own.
std::vector<Enemy*> EnemyMgr::CollectEnemies() const {
    std::vector<Enemy*> out;
    ForEachHeldListAhead([&out](const std::list<Enemy*>& list) { out.insert(out.end(), list.begin(), list.end()); });
    return out;
}

std::vector<Enemy*> EnemyMgr::CollectEnemiesOfType(int32_t type) const {
    std::vector<Enemy*> out;
    ForEachHeldList([&out, type](const std::list<Enemy*>& list) {
        for (Enemy* enemy : list) {
            if (enemy->GetTypeId() == type) out.push_back(enemy);
        }
    });
    return out;
}
