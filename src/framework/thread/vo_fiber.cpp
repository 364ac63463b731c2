/*
 * Runs each fiber's body on a core thread and keeps the fibers in a server, itself a thread, that
 * tracks which one is current. SwitchTo only records an id; the server's loop looks it up and
 * makes that fiber current. When a body returns, its core thread reports to the server, and the
 * raised flag ends the loop. Fiber and server point at each other, so whichever is destroyed first
 * must clear the link.
 */
#include "framework/thread/vo_fiber.h"

#include <cstdio>

namespace {

// The server's messages go to standard output one at a time, under a process-wide section.
void Say(const char* text) {
    static VoSynchCriticalSectionAndSpinCount section(0);
    VoSynchMonitor monitor(&section);
    std::fputs(text, stdout);
    std::fflush(stdout);
}

}  // namespace

VoFiberCoreThread::VoFiberCoreThread(VoFiber* fiber, int32_t stackSize)
    : VoThread(stackSize), m_Fiber(fiber) {
    // AddFiber refuses a fiber whose core carries this flag.
    if (fiber == nullptr) AddFlags(VO_FLAG_FAILED);
}

void VoFiberCoreThread::Run() {
    if (m_Fiber == nullptr) return;
    m_Fiber->Body();
    // The thread is marked finished before the server is told.
    SetFinished();
    if (VoFiberSever* server = m_Fiber->GetServer()) server->MarkFinished(m_Fiber);
}

VoFiber::VoFiber(int32_t stackSize) : m_Core(this, stackSize) {}

VoFiber::~VoFiber() {
    // Otherwise the server's list would keep a pointer to a destroyed fiber.
    if (m_Server != nullptr) m_Server->RemoveFiber(this);
}

void VoFiber::SwitchTo(uint64_t id) {
    if (id != GetId() && m_Server != nullptr) m_Server->SetCurrentId(id);
}

VoFiberSever::VoFiberSever() : VoThread(kStackSize) {}

VoFiberSever::~VoFiberSever() {
    RequestStop();
    if (!IsFinished()) SelectFiber(~uint64_t{0});
    // The server holds its own lock until its thread part is destroyed; release it first, so
    // that the join below cannot wait on the server itself.
    ReleaseOwnLock();
    Join(VO_SYNCH_INFINITE);
    // Cleared so that a fiber outliving the server does not call RemoveFiber on it from its
    // destructor.
    for (Node& node : m_Nodes) node.fiber->m_Server = nullptr;
}

int32_t VoFiberSever::AddFiber(VoFiber* fiber) {
    VoSynchMonitor monitor(this);
    if (fiber == nullptr || fiber->IsKilled() || fiber->IsFailed() || fiber->GetCore().IsFailed() ||
        IsFinished())
        return 0;
    // New fibers go to the front, so Run, when nothing is current, starts with the one added last.
    m_Nodes.insert(m_Nodes.begin(), Node{fiber, 0});
    fiber->m_Server = this;
    return 1;
}

void VoFiberSever::RemoveFiber(VoFiber* fiber) {
    VoSynchMonitor monitor(this);
    for (auto it = m_Nodes.begin(); it != m_Nodes.end(); ++it) {
        if (it->fiber == fiber) {
            // Run must not keep using a removed fiber; with null it picks the front of the list
            // again.
            if (m_Current == fiber) m_Current = nullptr;
            fiber->m_Server = nullptr;
            m_Nodes.erase(it);
            return;
        }
    }
}

void VoFiberSever::MarkFinished(VoFiber* fiber) {
    VoSynchMonitor monitor(this);
    for (Node& node : m_Nodes) {
        if (node.fiber == fiber) {
            node.flags |= 1;
            m_FiberFinished = true;
            return;
        }
    }
}

VoFiberSever::Node* VoFiberSever::FindFiberById(uint64_t id) {
    for (Node& node : m_Nodes)
        if (node.fiber->GetId() == id) return &node;
    return nullptr;
}

int32_t VoFiberSever::SelectFiber(uint64_t id) {
    VoSynchMonitor monitor(this);
    if (IsFinished()) return 0;
    Node* node = FindFiberById(id);
    // An unknown id leaves the current fiber unchanged.
    if (node == nullptr) return 0;
    m_Current = node->fiber;
    return 1;
}

void VoFiberSever::Run() {
    if (!IsStopRequested()) {
        while (!IsStopRequested()) {
            if (m_Current == nullptr && !m_Nodes.empty()) m_Current = m_Nodes.front().fiber;
            if (m_Current == nullptr) continue;
            if (m_Current->IsKilled()) {
                Say("KILL!!!!!\n");
                break;
            }
            if (m_Current->IsExitRun()) {
                Say("EXIT_RUN!!!!!\n");
                break;
            }
            if (m_FiberFinished) {
                Say("FIBER_TERMINATE!!!!!\n");
                break;
            }
            // m_CurrentId must name a listed fiber by now, since an id that is not found ends the
            // loop.
            Node* node = FindFiberById(m_CurrentId);
            if (node == nullptr) {
                Say("id not found!!!!!\n");
                break;
            }
            m_Current = node->fiber;
        }
    }
    Say("VoFiberSever::Run() - exit\n");
    TerminateAllFiber();
}

void VoFiberSever::TerminateAllFiber() {
    Say("TerminateAllFiber() - 0\n");
    Say("TerminateAllFiber() - 1\n");
    { VoSynchMonitor monitor(this); }
    Say("TerminateAllFiber() - end\n");
}
