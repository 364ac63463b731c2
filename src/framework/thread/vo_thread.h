// The cooperative thread model: a process-wide thread service that hands out 64-bit ids, keeps
// the registry of VoThread objects and owns a heap for them. No operating-system thread is
// started: a VoThread is a registered object that holds its own lock for its whole life, so that
// Join waits for its destruction, and is asked to stop through state bits.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/memory/vo_heap.h"
#include "framework/synch/vo_synch.h"

// VoThread state bits.
inline constexpr uint32_t VO_THREAD_TERMINATED = 0x01;
inline constexpr uint32_t VO_THREAD_STOP_REQUESTED = 0x02;
inline constexpr uint32_t VO_THREAD_REGISTERED = 0x04;
inline constexpr uint32_t VO_THREAD_HOLDS_OWN_LOCK = 0x08;
inline constexpr uint32_t VO_THREAD_FINISHED = 0x10;

inline constexpr uint64_t VO_THREAD_FIRST_ID = 16;

struct VoThreadServiceArea {
    void* address;
    uint32_t size;
};

class VoThread;

class VoThreadService : public VoSynchSynchronize {
public:
    VoThreadService(void* address, uint32_t size);
    ~VoThreadService() override;

    VoHeap& GetHeap() { return m_Heap; }
    void* GetArea() const { return m_Area; }
    VoThread* GetFirstThread() const { return m_Threads; }

private:
    friend class VoThread;
    friend int32_t VoThreadServiceDestroy();

    uint64_t m_NextId = VO_THREAD_FIRST_ID;
    VoHeap m_Heap;
    VoThread* m_Threads = nullptr;
    void* m_Area;
    VoSynchCriticalSection m_RegistryLock;
};

// Creates the service over the area once (later calls clear the lock-free flag and return 1);
// 0 when the area is missing or no heap can be built over it.
int32_t VoThreadServiceCreate(const VoThreadServiceArea* area);
// Asks every registered thread to stop and waits, without limit, until all of them have been
// destroyed; then deletes the service. 1, or 0 without a service.
int32_t VoThreadServiceDestroy();
inline int32_t VoThreadService_Create(const VoThreadServiceArea* area) {
    return VoThreadServiceCreate(area);
}
inline int32_t VoThreadService_Destroy() {
    return VoThreadServiceDestroy();
}
// Forgets the service (without deleting it) and clears the lock-free flag.
void VoThreadServiceReset();
VoThreadService* VoThreadServiceGet();

class VoThread : public VoSynchSynchronize {
public:
    // Registers the thread with the service: takes the next id, takes the thread's own lock and
    // puts the thread at the head of the service's list. Without a service it stays unregistered.
    explicit VoThread(int32_t stackSize);
    // Requests a stop, releases the own lock and leaves the service's list.
    ~VoThread() override;

    virtual void Attach(VoThread* thread);
    virtual void Detach(VoThread* thread);
    virtual void Run() {}
    virtual void Hook() {}

    // Takes and releases the thread's own lock within the time-out (VO_SYNCH_INFINITE for no
    // limit): 1 once the thread has released it, 0 on time-out.
    int32_t Join(int32_t timeoutMs);
    void RequestStop() { m_State |= VO_THREAD_STOP_REQUESTED; }
    bool IsStopRequested() const { return (m_State & VO_THREAD_STOP_REQUESTED) != 0; }
    bool IsFinished() const { return (m_State & VO_THREAD_FINISHED) != 0; }
    uint64_t GetId() const { return m_Id; }
    uint32_t GetState() const { return m_State; }
    int32_t GetStackSize() const { return m_StackSize; }
    VoThread* GetNext() const { return m_Next; }

protected:
    void SetFinished() { m_State |= VO_THREAD_FINISHED; }
    // The destruction's release of the own lock (under the registry lock).
    void ReleaseOwnLock();

private:
    int32_t m_StackSize;
    std::atomic<uint32_t> m_State{0};  // read by whichever system thread waits for a stop
    VoSynchCriticalSection m_OwnLock;
    uint64_t m_Id = 0;
    VoThread* m_Next = nullptr;
};
