// MlTaskSystem: owner of one task tree and its five per-frame phase walks (Pre, Main, Draw, Post,
// CleanUp). The tree is intrusive; a walk allocates only to grow its record of the tasks it visited.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/base/vo_base.h"

class MlTask;

inline constexpr int32_t ML_TASK_PHASE_NONE = 0;
inline constexpr int32_t ML_TASK_PHASE_PRE = 1;
inline constexpr int32_t ML_TASK_PHASE_MAIN = 2;
inline constexpr int32_t ML_TASK_PHASE_DRAW = 3;
inline constexpr int32_t ML_TASK_PHASE_POST = 4;
inline constexpr int32_t ML_TASK_PHASE_CLEANUP = 5;

class MlTaskSystem : public VoBase {
public:
    MlTaskSystem();
    // Kills each live root and deletes every root with its subtree.
    ~MlTaskSystem() override;

    void RunPre();
    void RunMain();
    void RunDraw();
    void RunPost();
    // Deletes each dead task whose subtree allows it; a refusing task stays, dead, for next frame.
    void RunCleanUp();

    void KillRoots();

    MlTask* GetFirstRoot() const { return m_FirstRoot; }
    int32_t GetPhase() const { return m_Phase; }
    int32_t GetVisitCount() const { return m_VisitCount; }
    int32_t GetCreationCount() const { return m_CreationCount; }

private:
    friend class MlTask;
    using Call = void (MlTask::*)();

    void RunPhase(int32_t phase, uint32_t skipSelf, uint32_t skipChildren, Call before, Call after);
    void WalkList(MlTask* task, uint32_t skipSelf, uint32_t skipChildren, Call before, Call after);
    void WalkDrawList(MlTask* task);
    void CleanUpList(MlTask* task);
    // Starts a walk: asks for what the last walk visited, which this one records over.
    void BeginWalk(int32_t phase);
    // Ends a walk: the record keeps this walk's visits.
    void EndWalk();
    void NoteVisit(const MlTask* task);

    // A task the last walk visited, with its vtable as it was then.
    struct Visit {
        const void* task;
        const void* vtable;
    };

    int32_t m_CreationCount;
    MlTask* m_FirstRoot;
    int32_t m_VisitCount;
    int32_t m_Phase;
    // The walks follow the links one task at a time, each a miss when the caches hold none of the
    // tree; the tasks of the last walk, asked for together when the next starts, arrive at once.
    // A hint only: a task deleted since is never read through it (a prefetch does not fault).
    // Entry i is the walk's i-th visit (m_VisitCount of them so far).
    std::vector<Visit> m_Visits;
};
