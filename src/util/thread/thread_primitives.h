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

struct MutexRecord {
    pthread_mutex_t m_Mutex{};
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
// Inline: the malloc heap takes a mutex twice per allocation and release.
inline int MutexLock(MutexRecord* mutex) {
    if (mutex == nullptr) return -1;
    return pthread_mutex_lock(&mutex->m_Mutex) == 0 ? 0 : -1;
}
inline int MutexUnlock(MutexRecord* mutex) {
    if (mutex == nullptr) return -1;
    return pthread_mutex_unlock(&mutex->m_Mutex) == 0 ? 0 : -1;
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
