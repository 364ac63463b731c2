#include "util/thread/thread_primitives.h"

#include <linux/membarrier.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace prj {
namespace {

// Lives on the creating thread's stack until the new thread has reported its id.
struct ThreadLaunch {
    ThreadRecord* record;
    sem_t started;
};

void* ThreadTrampoline(void* p) {
    auto* launch = static_cast<ThreadLaunch*>(p);
    ThreadRecord* record = launch->record;
    record->m_Id = static_cast<uint32_t>(gettid());
    sem_post(&launch->started);  // launch is gone after this
    record->m_Result = record->m_Start(record->m_Argument);
    return nullptr;
}

}  // namespace

int ThreadCreate(ThreadRecord* record, const void* /*attributes*/, ThreadStartFunc start, void* argument) {
    if (record == nullptr || start == nullptr) return -1;
    record->m_Start = start;
    record->m_Argument = argument;
    record->m_Result = 0;
    record->m_Id = 0;
    record->m_Joinable = false;

    ThreadLaunch launch{record, {}};
    if (sem_init(&launch.started, 0, 0) != 0) return -1;
    int rc = pthread_create(&record->m_Handle, nullptr, ThreadTrampoline, &launch);
    if (rc == 0) {
        while (sem_wait(&launch.started) != 0 && errno == EINTR) {
        }
        record->m_Joinable = true;
    }
    sem_destroy(&launch.started);
    if (rc != 0) return -1;
    sched_yield();
    return 0;
}

int ThreadJoin(ThreadRecord* record, uint32_t* result) {
    if (record == nullptr || !record->m_Joinable) return -1;
    if (pthread_join(record->m_Handle, nullptr) != 0) return -1;
    record->m_Joinable = false;
    if (result != nullptr) *result = record->m_Result;
    return 0;
}

void ThreadExit() {
    pthread_exit(nullptr);
}

int MutexInit(MutexRecord* mutex, const void* /*attributes*/) {
    if (mutex == nullptr) return -1;
    mutex->m_State.store(0, std::memory_order_relaxed);
    mutex->m_Owner.store(nullptr, std::memory_order_relaxed);
    mutex->m_Depth = 0;
    mutex->m_FastThread.store(nullptr, std::memory_order_relaxed);
    mutex->m_Withdrawn = nullptr;
    mutex->m_LastShared = nullptr;
    mutex->m_Streak = 0;
    mutex->m_Used = false;
    mutex->m_HeldFast = false;
    return 0;
}

int MutexDestroy(MutexRecord* mutex) {
    return mutex == nullptr ? -1 : 0;
}

thread_local constinit MutexThreadSlot* t_mutexThreadSlot = nullptr;

namespace {

// Slots of exited threads wait here for the next new thread; their memory is never released,
// and a withdrawn fast thread's slot may still be read by the thread that withdrew the grant.
struct SlotPool {
    std::mutex guard;
    std::vector<MutexThreadSlot*> spare;
    pthread_key_t exitKey{};
    bool keyReady = false;
};

SlotPool& TheSlotPool() {
    static SlotPool* pool = new SlotPool;  // outlives every thread that exits after main
    return *pool;
}

// Runs at thread exit (again if a later exit handler took a new slot).
void ReturnThreadSlot(void* p) {
    auto* slot = static_cast<MutexThreadSlot*>(p);
    slot->m_Inside.store(nullptr, std::memory_order_relaxed);
    t_mutexThreadSlot = nullptr;
    SlotPool& pool = TheSlotPool();
    std::lock_guard<std::mutex> lock(pool.guard);
    pool.spare.push_back(slot);
}

}  // namespace

MutexThreadSlot* MutexTakeThreadSlot() {
    SlotPool& pool = TheSlotPool();
    MutexThreadSlot* slot = nullptr;
    {
        std::lock_guard<std::mutex> lock(pool.guard);
        if (!pool.keyReady) pool.keyReady = pthread_key_create(&pool.exitKey, ReturnThreadSlot) == 0;
        if (!pool.spare.empty()) {
            slot = pool.spare.back();
            pool.spare.pop_back();
        }
    }
    if (slot == nullptr) slot = new MutexThreadSlot;
    t_mutexThreadSlot = slot;
    // Without the key the slot is simply not recycled.
    if (pool.keyReady) pthread_setspecific(pool.exitKey, slot);
    return slot;
}

namespace {

// The process-wide barrier that closing a fast path needs; registered once per process.
bool ProcessBarrierReady() {
    static const bool ready = syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0) == 0;
    return ready;
}

// Every running thread of the process executes a full memory barrier before this returns.
// Without it the fast-path thread could enter unseen, so a failure here cannot be survived.
void ProcessBarrier() {
    if (syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0) == 0) return;
    std::fprintf(stderr, "mutex: process barrier failed (errno %d)\n", errno);
    std::abort();
}

}  // namespace

bool MutexFastPathAvailable() {
    return ProcessBarrierReady();
}

namespace {

bool TryLockWord(MutexRecord* mutex) {
    uint32_t expected = 0;
    return mutex->m_State.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                                  std::memory_order_relaxed);
}

void TakeLockWord(MutexRecord* mutex) {
    // A short spin first: the heaps hold their mutex for a few hundred instructions.
    for (int spin = 0; spin < 64; ++spin) {
        if (mutex->m_State.load(std::memory_order_relaxed) == 0 && TryLockWord(mutex)) return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    // Marked 2 while anyone may sleep, so that the unlock wakes one sleeper.
    while (mutex->m_State.exchange(2, std::memory_order_acquire) != 0) mutex->m_State.wait(2, std::memory_order_relaxed);
}

// With the lock word held: grants the fast path to the first holder ever and to a holder on a
// long enough streak; withdraws it from any other thread. Returns the thread it was last
// withdrawn from while that thread may still be inside, or null. No grant is made before that
// thread was seen out.
MutexThreadSlot* SettleFastPath(MutexRecord* mutex, MutexThreadSlot* self) {
    if (!mutex->m_Used) {
        mutex->m_Used = true;
        if (ProcessBarrierReady()) mutex->m_FastThread.store(self, std::memory_order_relaxed);
        return nullptr;
    }
    MutexThreadSlot* fast = mutex->m_FastThread.load(std::memory_order_relaxed);
    if (fast == self) return nullptr;  // its fast path is busy with another mutex
    if (fast != nullptr) {
        mutex->m_FastThread.store(nullptr, std::memory_order_relaxed);
        // After this, the fast thread either is seen inside or sees the grant gone.
        ProcessBarrier();
        mutex->m_Withdrawn = fast;
        mutex->m_LastShared = self;
        mutex->m_Streak = 1;
        return fast;
    }
    if (mutex->m_LastShared != self) {
        mutex->m_LastShared = self;
        mutex->m_Streak = 0;
    }
    if (++mutex->m_Streak >= kFastPathStreak && mutex->m_Withdrawn == nullptr && ProcessBarrierReady()) {
        mutex->m_LastShared = nullptr;
        mutex->m_Streak = 0;
        mutex->m_FastThread.store(self, std::memory_order_relaxed);
    }
    return mutex->m_Withdrawn;
}

bool InsideFastPath(MutexThreadSlot* thread, MutexRecord* mutex) {
    return thread->m_Inside.load(std::memory_order_acquire) == mutex;
}

void ReleaseLockWord(MutexRecord* mutex) {
    if (mutex->m_State.exchange(0, std::memory_order_release) == 2) mutex->m_State.notify_one();
}

}  // namespace

void MutexLockShared(MutexRecord* mutex, MutexThreadSlot* self) {
    TakeLockWord(mutex);
    if (MutexThreadSlot* withdrawn = SettleFastPath(mutex, self)) {
        while (InsideFastPath(withdrawn, mutex)) withdrawn->m_Inside.wait(mutex, std::memory_order_acquire);
        mutex->m_Withdrawn = nullptr;
    }
}

void MutexUnlockShared(MutexRecord* mutex) {
    ReleaseLockWord(mutex);
}

void MutexWakeRevoker(MutexThreadSlot* self) {
    self->m_Inside.notify_all();
}

int MutexTryLock(MutexRecord* mutex) {
    if (mutex == nullptr) return -1;
    MutexThreadSlot* self = MutexSelf();
    if (mutex->m_Owner.load(std::memory_order_relaxed) == self) {
        ++mutex->m_Depth;
        return 0;
    }
    const bool fast = MutexEnterFast(mutex, self);
    if (!fast) {
        if (!TryLockWord(mutex)) return kMutexBusy;
        MutexThreadSlot* withdrawn = SettleFastPath(mutex, self);
        if (withdrawn != nullptr && InsideFastPath(withdrawn, mutex)) {
            ReleaseLockWord(mutex);
            return kMutexBusy;
        }
        mutex->m_Withdrawn = nullptr;
    }
    mutex->m_Owner.store(self, std::memory_order_relaxed);
    mutex->m_Depth = 1;
    mutex->m_HeldFast = fast;
    return 0;
}

int CondInit(CondRecord* cond, const void* /*attributes*/) {
    if (cond == nullptr) return -1;
    cond->m_Ready = false;
    cond->m_Registered = cond->m_Released = 0;
    if (pthread_mutex_init(&cond->m_Guard, nullptr) != 0) return -1;
    if (pthread_cond_init(&cond->m_Changed, nullptr) != 0) {
        pthread_mutex_destroy(&cond->m_Guard);
        return -1;
    }
    cond->m_Ready = true;
    return 0;
}

int CondDestroy(CondRecord* cond) {
    if (cond == nullptr) return -1;
    if (!cond->m_Ready) return 0;
    if (pthread_cond_destroy(&cond->m_Changed) != 0 || pthread_mutex_destroy(&cond->m_Guard) != 0) return -1;
    cond->m_Ready = false;
    return 0;
}

int CondWait(CondRecord* cond, MutexRecord* mutex) {
    if (cond == nullptr || !cond->m_Ready) return -1;
    if (pthread_mutex_lock(&cond->m_Guard) != 0) return -1;
    const uint64_t ticket = cond->m_Registered++;
    if (mutex != nullptr) MutexUnlock(mutex);
    int rc = 0;
    while (rc == 0 && ticket >= cond->m_Released) rc = pthread_cond_wait(&cond->m_Changed, &cond->m_Guard);
    pthread_mutex_unlock(&cond->m_Guard);
    if (mutex != nullptr) MutexLock(mutex);
    return rc == 0 ? 0 : -1;
}

namespace {

// Lets the earliest registered wait that is still asleep return, or every one of them.
int CondRelease(CondRecord* cond, bool all) {
    if (cond == nullptr || !cond->m_Ready) return -1;
    if (pthread_mutex_lock(&cond->m_Guard) != 0) return -1;
    int rc = 0;
    if (cond->m_Released < cond->m_Registered) {
        cond->m_Released = all ? cond->m_Registered : cond->m_Released + 1;
        // Every waiter checks its own ticket, so all of them are woken to look.
        rc = pthread_cond_broadcast(&cond->m_Changed) == 0 ? 0 : -1;
    }
    pthread_mutex_unlock(&cond->m_Guard);
    return rc;
}

}  // namespace

int CondSignal(CondRecord* cond) {
    return CondRelease(cond, false);
}

int CondBroadcast(CondRecord* cond) {
    return CondRelease(cond, true);
}

int CondPendingWaiters(CondRecord* cond) {
    if (cond == nullptr || !cond->m_Ready) return -1;
    pthread_mutex_lock(&cond->m_Guard);
    int pending = static_cast<int>(cond->m_Registered - cond->m_Released);
    pthread_mutex_unlock(&cond->m_Guard);
    return pending;
}

}  // namespace prj
