/*
 * Keeps the links of an intrusive task tree: constructors number a task and append it to a child
 * or root list, and destruction takes its subtree down before unlinking it. Killing only marks
 * tasks, so searches still meet dead ones until they are deleted.
 */
#include "framework/task/ml_task.h"

#include "framework/base/vo_debug.h"
#include "framework/task/ml_task_system.h"

MlTask::MlTask(MlTask* parent) {
    SetTag(ML_TAG_TASK);
    // A parent without a system was itself built with a null parent or system; there is no
    // system to count the id in or to link into, so it is rejected the same way.
    if (parent == nullptr || parent->m_System == nullptr) {
        VoPrintWarning("task parent must not be 0.\n");
        m_TaskFlags = ML_TASK_SUSPENDED;
        return;
    }
    m_System = parent->m_System;
    // The count is raised first, so a new system's first task gets id 1; rejected tasks keep id 0.
    m_Id = ++m_System->m_CreationCount;
    AppendTo(&parent->m_FirstChild, parent);
}

MlTask::MlTask(MlTaskSystem* system) {
    SetTag(ML_TAG_TASK);
    if (system == nullptr) {
        VoPrintWarning("task system must not be 0.\n");
        m_TaskFlags = ML_TASK_SUSPENDED;
        return;
    }
    m_System = system;
    m_Id = ++system->m_CreationCount;
    AppendTo(&system->m_FirstRoot, nullptr);
}

MlTask::~MlTask() {
    // A task without a system was never linked (rejected at construction) and has no children.
    if ((m_TaskFlags & ML_TASK_UNLINKED) != 0 || m_System == nullptr) return;
    MlTask* next = nullptr;
    for (MlTask* child = m_FirstChild; child != nullptr; child = next) {
        // Read before the child is deleted, since its links are gone afterwards.
        next = child->m_NextSibling;
        if (!child->IsDead()) child->Kill();
        child->DeleteThis();  // unlinks itself from m_FirstChild
    }
    Unlink();
}

// Serves both lists: with children A then B under P, A's m_PrevLink is P and B's is A; for roots
// the parent is null, so the first root's m_PrevLink is null.
void MlTask::AppendTo(MlTask** head, MlTask* parent) {
    m_Parent = parent;
    if (*head == nullptr) {
        *head = this;
        m_PrevLink = parent;
        return;
    }
    MlTask* last = *head;
    while (last->m_NextSibling != nullptr) last = last->m_NextSibling;
    last->m_NextSibling = this;
    m_PrevLink = last;
}

void MlTask::Unlink() {
    // This test must come first: a first root has both m_PrevLink and m_Parent null, so the next
    // test would also match and dereference the null parent.
    if (m_PrevLink == nullptr) {
        m_System->m_FirstRoot = m_NextSibling;
    } else if (m_PrevLink == m_Parent) {
        m_Parent->m_FirstChild = m_NextSibling;
    } else {
        m_PrevLink->m_NextSibling = m_NextSibling;
    }
    if (m_NextSibling != nullptr) m_NextSibling->m_PrevLink = m_PrevLink;
}

void MlTask::KillDescendants() {
    MlTask* next = nullptr;
    for (MlTask* child = m_FirstChild; child != nullptr; child = next) {
        next = child->m_NextSibling;
        child->KillDescendants();
        child->Kill();
    }
}

void MlTask::KillChildren() {
    MlTask* next = nullptr;
    for (MlTask* child = m_FirstChild; child != nullptr; child = next) {
        next = child->m_NextSibling;
        child->Kill();
    }
}

// Deleting a task deletes its whole subtree, so a single refusal holds back all of it; the
// remaining tasks are then not asked.
bool MlTask::SubtreeCanDelete() {
    if (CanDelete() == 0) return false;
    for (MlTask* child = m_FirstChild; child != nullptr; child = child->m_NextSibling) {
        if (!child->SubtreeCanDelete()) return false;
    }
    return true;
}

MlTask* MlTask::Search(MlTask* task, int32_t id) {
    if (task->m_Id == id) return task;
    for (MlTask* child = task->m_FirstChild; child != nullptr; child = child->m_NextSibling) {
        if (MlTask* found = Search(child, id)) return found;
    }
    return nullptr;
}

MlTask* MlTask::FindById(int32_t id, MlTask* start) const {
    if (start != nullptr) return Search(start, id);
    if (m_System == nullptr) return nullptr;
    for (MlTask* root = m_System->m_FirstRoot; root != nullptr; root = root->m_NextSibling) {
        if (MlTask* found = Search(root, id)) return found;
    }
    return nullptr;
}

// The search ends at the first match, so a dead match hides a later live one with the same id.
// Dead ancestors of the match are not considered.
MlTask* MlTask::FindLiveById(int32_t id, MlTask* start) const {
    MlTask* found = FindById(id, start);
    return found != nullptr && !found->IsDead() ? found : nullptr;
}

int32_t MlTask::GetPhase() const { return m_System != nullptr ? m_System->m_Phase : ML_TASK_PHASE_NONE; }
