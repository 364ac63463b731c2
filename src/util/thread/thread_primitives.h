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

// The per-thread part of the mutexes' fast path: which mutex the thread is inside through its
// fast path (at most one at a time; a nested fast-path mutex is taken through its lock word).
// Only the thread itself writes it. Slots are pooled and never unmapped, so a thread that closes
// another's fast path can read that thread's slot even after it has exited.
struct alignas(64) MutexThreadSlot {  // a line of its own: its thread writes it on every fast entry
    std::atomic<const void*> m_Inside{nullptr};
};

// A recursive mutex that is cheap for the thread that uses it alone. The thread granted the fast
// path enters by marking itself inside (in its own slot) and checking that the grant still
// stands, with plain stores and loads. Any other thread goes through the lock word and closes the
// fast path: it withdraws the grant, makes every thread of the process pass a full memory barrier
// (so the granted thread either is seen inside or sees the grant gone), and waits until that
// thread is out. The first thread ever to take the mutex is granted the fast path; after that, a
// thread that takes the lock word kFastPathStreak times in a row, with no other thread between,
// is granted it again, so a mutex that threads shared once becomes cheap again when one thread is
// left using it (the cost of one barrier spread over that many entries). Where the process-wide
// barrier is not available there is no fast path.
inline constexpr uint32_t kFastPathStreak = 1024;

struct MutexRecord {
    std::atomic<uint32_t> m_State{0};  // lock word: 0 free, 1 held, 2 held and another thread may sleep on it
    std::atomic<const void*> m_Owner{nullptr};
    uint32_t m_Depth = 0;  // written by the owner only
    std::atomic<MutexThreadSlot*> m_FastThread{nullptr};  // the thread granted the fast path, or null
    MutexThreadSlot* m_Withdrawn = nullptr;               // lost the grant, not yet seen out (guarded by the lock word)
    MutexThreadSlot* m_LastShared = nullptr;              // last lock-word holder (guarded by it)
    uint32_t m_Streak = 0;                                // its entries in a row (guarded by it)
    bool m_Used = false;                                  // taken through the lock word before (guarded by it)
    bool m_HeldFast = false;                              // the current hold came through the fast path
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
// The calling thread's slot, taken from the pool on its first use; also its identity for
// mutex ownership.
MutexThreadSlot* MutexTakeThreadSlot();
// constinit: readers need no check for a dynamic initialiser.
extern thread_local constinit MutexThreadSlot* t_mutexThreadSlot;
[[gnu::always_inline]] inline MutexThreadSlot* MutexSelf() {
    MutexThreadSlot* self = t_mutexThreadSlot;
    return self != nullptr ? self : MutexTakeThreadSlot();
}
// The identity kept as the owner: the calling thread's slot.
inline const void* MutexThreadTag() {
    return MutexSelf();
}
// False where the process-wide barrier is missing: mutexes then always use their lock word.
bool MutexFastPathAvailable();
// The lock-word paths of MutexLock and MutexUnlock.
void MutexLockShared(MutexRecord* mutex, MutexThreadSlot* self);
void MutexUnlockShared(MutexRecord* mutex);
void MutexWakeRevoker(MutexThreadSlot* self);

// The fast path's entry, for the thread it is granted to; false otherwise.
[[gnu::always_inline]] inline bool MutexEnterFast(MutexRecord* mutex, MutexThreadSlot* self) {
    if (mutex->m_FastThread.load(std::memory_order_relaxed) != self ||
        self->m_Inside.load(std::memory_order_relaxed) != nullptr)
        return false;
    self->m_Inside.store(mutex, std::memory_order_relaxed);
    // The closing thread's process-wide barrier orders this store against its withdrawal.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (mutex->m_FastThread.load(std::memory_order_relaxed) == self) return true;
    self->m_Inside.store(nullptr, std::memory_order_release);
    MutexWakeRevoker(self);
    return false;
}

// Inline: the malloc heap takes its mutex on every allocation and release. A thread compares
// the owner and the fast thread only against itself, and only it stores itself there, so the
// relaxed reads are exact.
[[gnu::always_inline]] inline int MutexLock(MutexRecord* mutex) {
    if (mutex == nullptr) return -1;
    MutexThreadSlot* self = MutexSelf();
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
    if (mutex == nullptr) return -1;
    MutexThreadSlot* self = MutexSelf();
    if (mutex->m_Owner.load(std::memory_order_relaxed) != self) return -1;
    if (--mutex->m_Depth != 0) return 0;
    mutex->m_Owner.store(nullptr, std::memory_order_relaxed);
    if (mutex->m_HeldFast) {
        self->m_Inside.store(nullptr, std::memory_order_release);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (mutex->m_FastThread.load(std::memory_order_relaxed) != self) MutexWakeRevoker(self);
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
