// MlTask: a node of the task tree. Every game manager and flow step is a task; once per frame the
// owning MlTaskSystem walks the tree in five phases. Tasks are never deleted while a walk is inside
// them: Kill marks a task dead and the CleanUp walk deletes it once it and its whole subtree agree.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"

class MlTaskSystem;

inline constexpr uint32_t ML_TAG_TASK = VoMakeTag("TASK");
static_assert(ML_TAG_TASK == 0x4B534154u);

// Task flag bits (a word of their own, beside VoBase's flags).
inline constexpr uint32_t ML_TASK_DEAD = 0x80000000u;      // skipped with its subtree by every walk
inline constexpr uint32_t ML_TASK_UNLINKED = 0x40000000u;  // already out of the tree: destructor leaves links alone
inline constexpr uint32_t ML_TASK_SKIP_PRE = 0x08000000u;
inline constexpr uint32_t ML_TASK_SKIP_MAIN = 0x04000000u;
inline constexpr uint32_t ML_TASK_SKIP_POST = 0x02000000u;
// Also held by the walker while the task's own Draw call runs, so a nested Draw walk skips it.
inline constexpr uint32_t ML_TASK_SKIP_DRAW = 0x00008000u;
inline constexpr uint32_t ML_TASK_SKIP_PRE_CHILDREN = 0x00800000u;
inline constexpr uint32_t ML_TASK_SKIP_MAIN_CHILDREN = 0x00400000u;
inline constexpr uint32_t ML_TASK_SKIP_DRAW_CHILDREN = 0x00200000u;
inline constexpr uint32_t ML_TASK_SKIP_POST_CHILDREN = 0x00100000u;
// All eight skip bits: the task and its subtree take part in no phase.
inline constexpr uint32_t ML_TASK_SUSPENDED = 0x0EF08000u;

class MlTask : public VoBase {
public:
    // Appended as the parent's last child, in the parent's system. A null parent, or one that
    // belongs to no system, is reported and gives a suspended task that is linked nowhere.
    explicit MlTask(MlTask* parent);
    // Appended as the system's last root. A null system is reported likewise.
    explicit MlTask(MlTaskSystem* system);
    // Kills and deletes the children, then unlinks (unless the task is unlinked).
    ~MlTask() override;

    virtual void Pre() {}
    virtual void PreAfterChildren() {}
    virtual void Main() {}
    virtual void MainAfterChildren() {}
    virtual void Draw() {}
    virtual void DrawAfterChildren() {}
    virtual void Post() {}
    virtual void PostAfterChildren() {}
    // Asked by CleanUp of a dead task and every descendant; any 0 postpones the deletion.
    virtual int32_t CanDelete() { return 1; }
    virtual int32_t Reserved(int32_t) { return 0; }
    // Marks the task dead; deletion happens later.
    virtual void Kill() { m_TaskFlags |= ML_TASK_DEAD; }

    // Each child in order: its descendants first, then the child itself. The task stays alive.
    void KillDescendants();
    // Kill on every child (the grandchildren are left alone).
    void KillChildren();
    void Suspend() { m_TaskFlags |= ML_TASK_SUSPENDED; }
    bool IsDead() const { return (m_TaskFlags & ML_TASK_DEAD) != 0; }

    // Depth-first (the task, then its children in order) over start's subtree, or over every
    // root's subtree of this task's system when start is null. Dead tasks are found too.
    MlTask* FindById(int32_t id, MlTask* start) const;
    // The same, but a match that is dead yields null.
    MlTask* FindLiveById(int32_t id, MlTask* start) const;

    int32_t GetId() const { return m_Id; }
    uint32_t GetTaskFlags() const { return m_TaskFlags; }
    void SetTaskFlags(uint32_t flags) { m_TaskFlags = flags; }
    void AddTaskFlags(uint32_t mask) { m_TaskFlags |= mask; }
    void ClearTaskFlags(uint32_t mask) { m_TaskFlags &= ~mask; }
    MlTask* GetFirstChild() const { return m_FirstChild; }
    MlTask* GetNextSibling() const { return m_NextSibling; }
    MlTask* GetPrevLink() const { return m_PrevLink; }
    MlTask* GetParent() const { return m_Parent; }
    MlTaskSystem* GetSystem() const { return m_System; }
    // The current phase of the owning system's walk (0 outside a walk or without a system).
    int32_t GetPhase() const;

private:
    friend class MlTaskSystem;

    void AppendTo(MlTask** head, MlTask* parent);
    void Unlink();
    bool SubtreeCanDelete();
    static MlTask* Search(MlTask* task, int32_t id);

    int32_t m_Id = 0;
    uint32_t m_TaskFlags = 0;
    [[maybe_unused]] int32_t m_TaskReserved = 0;
    MlTask* m_FirstChild = nullptr;
    MlTask* m_NextSibling = nullptr;
    // The previous sibling, the parent for a first child, or null for the first root.
    MlTask* m_PrevLink = nullptr;
    MlTask* m_Parent = nullptr;
    MlTaskSystem* m_System = nullptr;
};
