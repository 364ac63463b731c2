// The fragment manager task: while a shock wave exists every living fragment registers with it
// each frame, and the first wave that updates in a frame pushes the registered fragments within
// its radius and empties the register. At most one exists: FragmentMgr_Create makes none while
// one lives.
#pragma once

#include <cstdint>
#include <list>

#include "framework/task/ml_task.h"

class Fragment;

class FragmentMgr : public MlTask {
public:
    explicit FragmentMgr(MlTask* parent);
    // Clears the global pointer first, then lets go of the register.
    ~FragmentMgr() override;

    // Takes a reference; nothing for null or while no shock wave exists.
    void Register(Fragment* fragment);
    // Pushes every registered fragment strictly within the radius (away from the centre), lets go
    // of every entry and empties the register. The owner is not used.
    void PushFragments(int32_t owner, const float centre[3], float radius, int32_t kind, float energy,
                       uint32_t serial);
    void ReleaseAll();

    const std::list<Fragment*>& GetRegister() const { return m_Register; }

private:
    std::list<Fragment*> m_Register;
};

// The live manager, or null.
extern FragmentMgr* g_FragmentMgr;

// A new manager under the parent unless one exists; the manager, or null when none was made.
FragmentMgr* FragmentMgr_Create(MlTask* parent);
// Each does nothing without the manager.
void FragmentMgr_Register(Fragment* fragment);
void FragmentMgr_PushFragments(int32_t owner, float x, float y, float z, float radius, int32_t kind, float energy,
                               uint32_t serial);
void FragmentMgr_ReleaseAll();
