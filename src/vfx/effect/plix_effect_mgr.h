// PlixEffectMgr: the task that keeps the effects stage scripts created, by number, so that scripts
// can change, pause and remove them. Numbers count from 1 and are never reused while the manager
// lives.
#pragma once

#include <cstdint>
#include <map>

#include "framework/task/ml_task.h"

class PlixEffect;
class Speeder;

class PlixEffectMgr : public MlTask {
public:
    explicit PlixEffectMgr(MlTask* parent);
    // Releases every effect as RemoveAll does.
    ~PlixEffectMgr() override;

    // Drops effects whose life is over, or that finished with auto-remove set.
    void Main() override;

    // Takes a counted reference; the new number.
    int32_t Register(PlixEffect* effect);
    // Stops the numbered effect, marks its node dead and forgets it; nothing for an unknown number.
    void Remove(int32_t number);
    // Marks every node dead and forgets every effect (no Stop); numbering goes on.
    void RemoveAll();
    PlixEffect* Find(int32_t number) const;
    size_t Count() const { return m_Effects.size(); }
    int32_t GetLastNumber() const { return m_LastNumber; }

private:
    std::map<int32_t, PlixEffect*> m_Effects;
    int32_t m_LastNumber = 0;
};

extern PlixEffectMgr* g_PlixEffectMgr;

PlixEffectMgr* PlixEffectMgr_Create(MlTask* parent);
// Each does nothing without a manager or for a number that names no effect.
void PlixEffectMgr_SetTimeScaler(int32_t number, const Speeder* speeder);
void PlixEffectMgr_SetIgnoreGameSpeed(int32_t number, bool ignore);
