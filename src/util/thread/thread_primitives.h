// Threads, mutexes and condition variables as free functions with status-code results.
//
// Every function answers -1 for a null record or mutex and for a failed system call, 0 for
// success. Mutexes are recursive for their owner; MutexTryLock answers kMutexBusy when another
// thread holds the mutex. A condition wait registers itself before it leaves the mutex, so a
// signal that follows the registration is never lost; a signal with nobody registered leaves no
// wake-up behind. Each wake-up goes to a wait registered before it (the earliest first), so a
// woken thread that waits again cannot take a wake-up meant for another waiter.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace prj {

inline constexpr int kMutexBusy = 16;

using ThreadStartFunc = uint32_t (*)(void* argument);

struct ThreadRecord {
    pthread_t m_Handle{};
    uint32_t m_Id = 0;  // kernel thread id, set before ThreadCreate returns
    ThreadStartFunc m_Start = nullptr;
    void* m_Argument = nullptr;
    uint32_t m_Result = 0;    // start function's return value once it has returned
    bool m_Joinable = false;  // started and not joined yet
};

// A recursive mutex that is cheap for the thread that uses it most. The first thread to take it
// gets the fast path: it enters by marking itself inside and checking that no other thread has
// asked for the mutex, with plain stores and loads. Any other thread goes through the lock word
// and, the first time, closes the fast path for good: it raises `m_Revoked`, makes every thread
// of the process pass a full memory barrier (so the fast-path thread either is seen inside or
// sees the flag), and waits until that thread is out. From then on all threads use the lock
// word, which costs one atomic exchange to enter and one to leave. Where the process-wide barrier
// is not available there is no fast path.
struct MutexRecord {
    std::atomic<uint32_t> m_State{0};  // lock word: 0 free, 1 held, 2 held and another thread may sleep on it
    std::atomic<const void*> m_Owner{nullptr};
    uint32_t m_Depth = 0;  // written by the owner only
    std::atomic<const void*> m_FastThread{nullptr};  // the thread that may take the fast path
    std::atomic<uint32_t> m_FastInside{0};           // that thread is inside (or trying to enter)
    std::atomic<uint32_t> m_Revoked{0};              // the fast path is closed
    bool m_Used = false;                             // taken through the lock word before (guarded by it)
    bool m_HeldFast = false;                         // the current hold came through the fast path
};

struct CondRecord {
    pthread_mutex_t m_Guard{};
    pthread_cond_t m_Changed{};
    uint64_t m_Registered = 0;  // waits begun
    uint64_t m_Released = 0;    // waits allowed to return, in registration order
    bool m_Ready = false;       // between CondInit and CondDestroy
};

// Starts a thread that runs start(argument) and stores its result in the record. The record must
// stay where it is until the thread has been joined.
int ThreadCreate(ThreadRecord* record, const void* attributes, ThreadStartFunc start, void* argument);
// Waits for the thread, stores its start function's result in *result (when given) and releases
// it. The record is read after the wait, so the result is the finished thread's; a record that
// was never started or is already joined answers -1.
int ThreadJoin(ThreadRecord* record, uint32_t* result);
// Ends the calling thread with exit code 0; its record's result stays 0.
[[noreturn]] void ThreadExit();

int MutexInit(MutexRecord* mutex, const void* attributes);
int MutexDestroy(MutexRecord* mutex);
// The calling thread's identity for mutex ownership: the address of a per-thread byte.
inline const void* MutexThreadTag() {
    static thread_local char tag;
    return &tag;
}
// The lock-word paths of MutexLock and MutexUnlock.
void MutexLockShared(MutexRecord* mutex, const void* self);
void MutexUnlockShared(MutexRecord* mutex);
void MutexWakeRevoker(MutexRecord* mutex);

// The fast path's entry, for the thread it belongs to while it is open; false otherwise.
inline bool MutexEnterFast(MutexRecord* mutex, const void* self) {
    if (mutex->m_FastThread.load(std::memory_order_relaxed) != self ||
        mutex->m_Revoked.load(std::memory_order_relaxed) != 0)
        return false;
    mutex->m_FastInside.store(1, std::memory_order_relaxed);
    // The revoking thread's process-wide barrier orders this store against its flag.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (mutex->m_Revoked.load(std::memory_order_relaxed) == 0) return true;
    mutex->m_FastInside.store(0, std::memory_order_release);
    MutexWakeRevoker(mutex);
    return false;
}

// Inline: the malloc heap takes its mutex on every allocation and release. A thread compares
// the owner and the fast thread only against itself, and only it stores itself there, so the
// relaxed reads are exact.
[[gnu::always_inline]] inline int MutexLock(MutexRecord* mutex) {
    if (mutex == nullptr) return -1;
    const void* self = MutexThreadTag();
    if (mutex->m_Owner.load(std::memory_order_relaxed) == self) {
        ++mutex->m_Depth;
        return 0;
    }
    const bool entered = MutexEnterFast(mutex, self);
    if (!entered) MutexLockShared(mutex, self);
    mutex->m_Owner.store(self, std::memory_order_relaxed);
    mutex->m_Depth = 1;
    mutex->m_HeldFast = entered;
    return 0;
}
// -1 when the calling thread does not hold the mutex.
[[gnu::always_inline]] inline int MutexUnlock(MutexRecord* mutex) {
    if (mutex == nullptr || mutex->m_Owner.load(std::memory_order_relaxed) != MutexThreadTag()) return -1;
    if (--mutex->m_Depth != 0) return 0;
    mutex->m_Owner.store(nullptr, std::memory_order_relaxed);
    if (mutex->m_HeldFast) {
        mutex->m_FastInside.store(0, std::memory_order_release);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (mutex->m_Revoked.load(std::memory_order_relaxed) != 0) MutexWakeRevoker(mutex);
    } else {
        MutexUnlockShared(mutex);
    }
    return 0;
}
int MutexTryLock(MutexRecord* mutex);

int CondInit(CondRecord* cond, const void* attributes);
int CondDestroy(CondRecord* cond);
// Releases the mutex (when given) while waiting and holds it again on return.
int CondWait(CondRecord* cond, MutexRecord* mutex);
int CondSignal(CondRecord* cond);
int CondBroadcast(CondRecord* cond);
// Waits registered and not yet woken, or -1.
int CondPendingWaiters(CondRecord* cond);

}  // namespace prj
