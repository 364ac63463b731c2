// The breakable-prop manager task, a child of the scene manager: the props by script id (ids
// ascending, each list in insertion order, one reference per prop), their release once dead, the
// operations behind the script's Breakable functions and the explosion-wave pass.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "framework/task/ml_task.h"

class BreakableObj;

class BreakableObjMgr : public MlTask {
public:
    using PropList = std::vector<BreakableObj*>;

    explicit BreakableObjMgr(MlTask* parent);
    ~BreakableObjMgr() override;

    // Releases and unlinks every dead prop.
    void Main() override;
    // Calls the prop's Setup, then appends it (taking the reference of its creator).
    void Add(BreakableObj* prop);
    // The id's list, created empty for a new id.
    PropList& ListOf(int32_t id) { return m_Lists[id]; }
    const std::map<int32_t, PropList>& GetLists() const { return m_Lists; }

    void Break(int32_t id, int32_t stage);
    // Every prop of the id finished, out of the scene and released; the id keeps an empty list.
    void Remove(int32_t id);
    void SetEnableDamageByEnergyWave(int32_t id, bool enable);
    void SetSpecialWeaponTag(int32_t id, int32_t kind, float carryTime, float value);
    // One frame of a growing wave: the props inside the radius hit (taking one from the budget
    // while it is above 0, else flagged as reached past it), then the score of every prop with no
    // HP left paid once to the wave's player.
    void ApplyExplosionWave(int32_t player, float x, float y, float z, float radius, int32_t kind, float damage,
                            float push, float extra, int32_t* budget);
    // The scene-ended signal (6) removes every prop and forgets every id; other values do nothing.
    void OnScriptSignal(int32_t signal);

private:
    static void Finish(BreakableObj* prop);

    std::map<int32_t, PropList> m_Lists;
};

// The live manager, or null.
extern BreakableObjMgr* g_BreakableObjMgr;
