// Fibers over the cooperative thread model. Nothing in the program defines a fiber body or starts
// a fiber server, so these stay minimal: a server keeps its fibers in a list and its run loop
// selects them by id, but never transfers control to one; a fiber's body runs only through its
// core thread's Run.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/thread/vo_thread.h"

class VoFiber;
class VoFiberSever;

// The thread part of a fiber; a null fiber marks it failed.
class VoFiberCoreThread : public VoThread {
public:
    VoFiberCoreThread(VoFiber* fiber, int32_t stackSize);

    void Attach(VoThread*) override {}
    void Detach(VoThread*) override {}
    // Runs the fiber's body, then tells the fiber's server that the fiber finished.
    void Run() override;
    VoFiber* GetFiber() const { return m_Fiber; }

private:
    VoFiber* m_Fiber;
};

class VoFiber : public VoSynchSynchronize {
public:
    explicit VoFiber(int32_t stackSize);
    // Leaves its server's list.
    ~VoFiber() override;

    virtual void Body() {}
    // Points the server's current fiber id at another fiber.
    void SwitchTo(uint64_t id);

    uint64_t GetId() const { return m_Core.GetId(); }
    VoFiberCoreThread& GetCore() { return m_Core; }
    VoFiberSever* GetServer() const { return m_Server; }
    void Kill() { m_Kill = true; }
    bool IsKilled() const { return m_Kill; }
    void SetExitRun(bool exit) { m_ExitRun = exit; }
    bool IsExitRun() const { return m_ExitRun; }

private:
    friend class VoFiberSever;

    VoFiberSever* m_Server = nullptr;
    VoFiberCoreThread m_Core;
    bool m_Kill = false;
    bool m_ExitRun = false;
};

class VoFiberSever : public VoThread {
public:
    static constexpr int32_t kStackSize = 102400;

    struct Node {
        VoFiber* fiber;
        uint32_t flags;  // bit 0: finished
    };

    VoFiberSever();
    ~VoFiberSever() override;

    // 1 when added at the head of the list; 0 for a killed or failed fiber or a finished server.
    int32_t AddFiber(VoFiber* fiber);
    void RemoveFiber(VoFiber* fiber);
    void MarkFinished(VoFiber* fiber);
    Node* FindFiberById(uint64_t id);
    // Nonzero when the server has not finished and a fiber with that id exists (it becomes the
    // current node).
    int32_t SelectFiber(uint64_t id);
    void Run() override;
    void TerminateAllFiber();

    uint64_t GetCurrentId() const { return m_CurrentId; }
    void SetCurrentId(uint64_t id) { m_CurrentId = id; }
    bool IsFiberFinished() const { return m_FiberFinished; }
    const std::vector<Node>& GetNodes() const { return m_Nodes; }

private:
    std::vector<Node> m_Nodes;  // newest first
    uint64_t m_CurrentId = 0;
    VoFiber* m_Current = nullptr;
    bool m_FiberFinished = false;
};
