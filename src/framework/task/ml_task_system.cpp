#include "framework/task/ml_task_system.h"

#include "framework/task/ml_task.h"

#include <cstring>

MlTaskSystem::MlTaskSystem() : m_CreationCount(0), m_FirstRoot(nullptr), m_VisitCount(0), m_Phase(0) {}

MlTaskSystem::~MlTaskSystem() {
    MlTask* next = nullptr;
    for (MlTask* root = m_FirstRoot; root != nullptr; root = next) {
        next = root->m_NextSibling;
        if (!root->IsDead()) root->Kill();
        root->DeleteThis();  // unlinks itself from m_FirstRoot
    }
}

void MlTaskSystem::RunPre() {
    RunPhase(ML_TASK_PHASE_PRE, ML_TASK_SKIP_PRE, ML_TASK_SKIP_PRE_CHILDREN, &MlTask::Pre,
             &MlTask::PreAfterChildren);
}

void MlTaskSystem::RunMain() {
    RunPhase(ML_TASK_PHASE_MAIN, ML_TASK_SKIP_MAIN, ML_TASK_SKIP_MAIN_CHILDREN, &MlTask::Main,
             &MlTask::MainAfterChildren);
}

void MlTaskSystem::RunPost() {
    RunPhase(ML_TASK_PHASE_POST, ML_TASK_SKIP_POST, ML_TASK_SKIP_POST_CHILDREN, &MlTask::Post,
             &MlTask::PostAfterChildren);
}

void MlTaskSystem::RunDraw() {
    if (m_FirstRoot == nullptr) return;
    BeginWalk(ML_TASK_PHASE_DRAW);
    WalkDrawList(m_FirstRoot);
    EndWalk();
}

void MlTaskSystem::RunCleanUp() {
    if (m_FirstRoot == nullptr) return;
    BeginWalk(ML_TASK_PHASE_CLEANUP);
    CleanUpList(m_FirstRoot);
    EndWalk();
}

void MlTaskSystem::KillRoots() {
    MlTask* next = nullptr;
    for (MlTask* root = m_FirstRoot; root != nullptr; root = next) {
        next = root->m_NextSibling;
        root->Kill();
    }
}

void MlTaskSystem::RunPhase(int32_t phase, uint32_t skipSelf, uint32_t skipChildren, Call before,
                            Call after) {
    if (m_FirstRoot == nullptr) return;
    BeginWalk(phase);
    WalkList(m_FirstRoot, skipSelf, skipChildren, before, after);
    EndWalk();
}

void MlTaskSystem::BeginWalk(int32_t phase) {
    m_Phase = phase;
    m_VisitCount = 0;
    constexpr size_t kLine = 64;
    for (const Visit& visit : m_Visits) {
        // The task's start (the flags and links a walk reads), and the vtable's first two lines
        // (the phase calls).
        __builtin_prefetch(visit.task);
        __builtin_prefetch(visit.vtable);
        __builtin_prefetch(static_cast<const char*>(visit.vtable) + kLine);
    }
}

void MlTaskSystem::EndWalk() {
    m_Phase = ML_TASK_PHASE_NONE;
    m_Visits.resize(static_cast<size_t>(m_VisitCount));
}

void MlTaskSystem::NoteVisit(const MlTask* task) {
    const size_t at = static_cast<size_t>(m_VisitCount++);
    const void* vtable = nullptr;
    std::memcpy(&vtable, static_cast<const void*>(task), sizeof vtable);
    // The record is written over in place: its lines are the ones BeginWalk just read.
    if (at < m_Visits.size()) m_Visits[at] = {task, vtable};
    else m_Visits.push_back({task, vtable});
}

// The next sibling is read only after the task is handled, so a task appended during the walk is
// still visited. The skip-self decision uses the flags read on arrival; the children and the
// after-call look at the flags as the before-call left them.
void MlTaskSystem::WalkList(MlTask* task, uint32_t skipSelf, uint32_t skipChildren, Call before,
                            Call after) {
    for (; task != nullptr; task = task->m_NextSibling) {
        NoteVisit(task);
        uint32_t flags = task->m_TaskFlags;
        if ((flags & ML_TASK_DEAD) != 0) continue;
        bool runSelf = (flags & skipSelf) == 0;
        if (runSelf) (task->*before)();
        if (task->m_FirstChild != nullptr && (task->m_TaskFlags & (ML_TASK_DEAD | skipChildren)) == 0) {
            WalkList(task->m_FirstChild, skipSelf, skipChildren, before, after);
        }
        if (runSelf && !task->IsDead()) (task->*after)();
    }
}

namespace {

// The skip-draw bit is held during the call so that a Draw walk started from inside it passes the
// task by; afterwards only that bit is put back, whatever else the call changed.
void CallMarked(MlTask* task, void (MlTask::*call)()) {
    uint32_t marker = task->GetTaskFlags() & ML_TASK_SKIP_DRAW;
    task->AddTaskFlags(ML_TASK_SKIP_DRAW);
    (task->*call)();
    task->SetTaskFlags((task->GetTaskFlags() & ~ML_TASK_SKIP_DRAW) | marker);
}

}  // namespace

void MlTaskSystem::WalkDrawList(MlTask* task) {
    for (; task != nullptr; task = task->m_NextSibling) {
        NoteVisit(task);
        uint32_t flags = task->m_TaskFlags;
        if ((flags & ML_TASK_DEAD) != 0) continue;
        bool runSelf = (flags & ML_TASK_SKIP_DRAW) == 0;
        if (runSelf) CallMarked(task, &MlTask::Draw);
        if (task->m_FirstChild != nullptr &&
            (task->m_TaskFlags & (ML_TASK_DEAD | ML_TASK_SKIP_DRAW_CHILDREN)) == 0) {
            WalkDrawList(task->m_FirstChild);
        }
        if (runSelf && !task->IsDead()) CallMarked(task, &MlTask::DrawAfterChildren);
    }
}

void MlTaskSystem::CleanUpList(MlTask* task) {
    while (task != nullptr) {
        NoteVisit(task);
        MlTask* next = task->m_NextSibling;
        if (task->IsDead()) {
            if (task->SubtreeCanDelete()) task->DeleteThis();
        } else if (task->m_FirstChild != nullptr) {
            CleanUpList(task->m_FirstChild);
            next = task->m_NextSibling;
        }
        task = next;
    }
}
