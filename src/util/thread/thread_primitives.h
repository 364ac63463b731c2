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

// A recursive mutex over one lock word, which holds the held bit, a count of wake-ups marked, a
// wake-up-pending bit and the count of threads asleep on it (or about to be). Taking a free mutex
// is one locked bit set and leaving one that nobody waits for one atomic subtraction; an unlock
// reads nothing of the record after the word is free, since the thread that takes the mutex next
// may destroy it. A thread that finds it held spins briefly, reading only, so that the owner keeps
// the word's line to itself, and then counts itself in the word and sleeps on it. The unlock that
// frees the word with a sleeper counted marks a wake-up pending in the same step and sends one;
// later unlocks send none until a sleeper has returned and cleared the mark, so the owner makes one
// wake-up call per sleep, not one per unlock for as long as the woken thread takes to run. The
// owner's bookkeeping shares the word's line: the owner has that line to itself when it takes the
// word, so recording itself costs no further transfer. The record is not aligned to a line of its
// own: whoever embeds it puts beside it what its owner writes, so that a thread taking the mutex
// over moves one line, not two.
inline constexpr uint32_t kMutexHeld = 1;
inline constexpr uint32_t kMutexMarks = 0xFF00;          // wake-ups marked so far, modulo 256
inline constexpr uint32_t kMutexWakePending = 1u << 16;  // sent, and no sleeper has returned since
inline constexpr uint32_t kMutexSleeper = 1u << 17;      // one sleeper, counted above that bit

// The word with a wake-up marked pending: the mark count moves on too, so that a sleeper that
// compares the word with what it was when it counted itself tells a mark set and cleared again
// meanwhile from no change at all.
constexpr uint32_t MutexMarkedWake(uint32_t word) {
    return (word & ~kMutexMarks) | ((word + 0x100) & kMutexMarks) | kMutexWakePending;
}

struct MutexRecord {
    // kMutexHeld | marks * 0x100 | kMutexWakePending | sleepers * kMutexSleeper
    std::atomic<uint32_t> m_State{0};
    uint32_t m_Reentries = 0;  // takes by the owner beyond its first; written by the owner only
    std::atomic<const void*> m_Owner{nullptr};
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
// constinit: reading it needs no check for a dynamic initialiser.
extern thread_local constinit char t_mutexIdentity;
// The identity kept as a mutex's owner: unique among the threads that are running.
[[gnu::always_inline]] inline const void* MutexThreadTag() {
    return &t_mutexIdentity;
}
// The paths of a lock word found held, of an unlock that found a sleeper counted and no wake-up
// pending (`seen`: the word as that unlock found it), and of a wake-up sent after the word is free.
void MutexLockContended(MutexRecord* mutex);
void MutexUnlockWithSleepers(MutexRecord* mutex, uint32_t seen);
void MutexWakeUnmarked(MutexRecord* mutex);

// Sets the held bit (acquiring) and answers whether it was set already. A free word is taken
// whatever else it holds: a sleeper woken and not yet returned stays counted in it, and taking
// only a word of 0 would send every take in that while through the contended path. One locked
// bit-test-and-set on x86 (the compiler would build fetch_or from a compare-and-swap loop).
[[gnu::always_inline]] inline bool MutexSetHeld(MutexRecord* mutex) {
#if defined(__x86_64__)
    static_assert(kMutexHeld == 1 && sizeof(mutex->m_State) == sizeof(uint32_t));
    bool wasHeld;
    asm volatile("lock btsl $0, %0"
                 : "+m"(*reinterpret_cast<uint32_t*>(&mutex->m_State)), "=@ccc"(wasHeld)
                 :
                 : "memory");
    return wasHeld;
#else
    return (mutex->m_State.fetch_or(kMutexHeld, std::memory_order_acquire) & kMutexHeld) != 0;
#endif
}

// Inline: the malloc heap takes its mutex on every allocation and release. Only the owner stores
// itself as the owner, so a thread that reads itself there is the owner.
[[gnu::always_inline]] inline int MutexLock(MutexRecord* mutex) {
    if (mutex == nullptr) return -1;
    const void* self = MutexThreadTag();
    if (MutexSetHeld(mutex)) [[unlikely]] {
        if (mutex->m_Owner.load(std::memory_order_relaxed) == self) {
            ++mutex->m_Reentries;
            return 0;
        }
        MutexLockContended(mutex);
    }
    mutex->m_Owner.store(self, std::memory_order_relaxed);
    return 0;
}
// Takes the mutex when nobody holds it, for a caller that neither takes it again nor unlocks it
// otherwise before it leaves it with MutexLeaveTakenFree; false, with nothing changed, when anyone
// holds it (the calling thread included). The owner is not recorded: such a hold is never
// re-entered, and every other thread reads the owner only to compare it with itself, so the null it
// finds sends it the way of a mutex held by another. For a caller with a path of its own for the
// held case, so that its common path has no call in it after which its values must still be live.
[[gnu::always_inline]] inline bool MutexTakeFree(MutexRecord* mutex) {
    return !MutexSetHeld(mutex);
}
// Frees the word: with nobody counted, or a wake-up already on its way, by one subtraction (the
// holder has the word's line to itself, so the look before costs no transfer; a subtraction took
// a thread less time than a compare-and-swap).
[[gnu::always_inline]] inline void MutexFreeWord(MutexRecord* mutex) {
    const uint32_t seen = mutex->m_State.load(std::memory_order_relaxed);
    if (seen < kMutexSleeper || (seen & kMutexWakePending) != 0) [[likely]] {
        const uint32_t before = mutex->m_State.fetch_sub(kMutexHeld, std::memory_order_release);
        // A thread counted itself since the look and no wake-up is pending: it is woken unmarked
        // (the call names only the word's address); the next unlock that finds it counted marks.
        if (before >= kMutexSleeper && (before & kMutexWakePending) == 0) [[unlikely]]
            MutexWakeUnmarked(mutex);
        return;
    }
    MutexUnlockWithSleepers(mutex, seen);
}
// Leaves a hold taken by MutexTakeFree.
[[gnu::always_inline]] inline void MutexLeaveTakenFree(MutexRecord* mutex) {
    MutexFreeWord(mutex);
}
// MutexUnlock for a caller that holds the mutex (its scoped owner knows it does): no owner check.
[[gnu::always_inline]] inline void MutexUnlockHeld(MutexRecord* mutex) {
    if (mutex->m_Reentries != 0) [[unlikely]] {
        --mutex->m_Reentries;
        return;
    }
    mutex->m_Owner.store(nullptr, std::memory_order_relaxed);
    MutexFreeWord(mutex);
}
// -1 when the calling thread does not hold the mutex.
[[gnu::always_inline]] inline int MutexUnlock(MutexRecord* mutex) {
    if (mutex == nullptr) return -1;
    if (mutex->m_Owner.load(std::memory_order_relaxed) != MutexThreadTag()) return -1;
    MutexUnlockHeld(mutex);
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
