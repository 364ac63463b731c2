// The library's mutex (recursive for its owner) and its scoped owner.
#pragma once

#include "util/thread/thread_primitives.h"

namespace prj {

// unique_lock results besides the mutex's own codes.
inline constexpr int kLockAlreadyOwned = 36;
inline constexpr int kLockNotOwned = 1;

class mutex {
public:
    mutex() { MutexInit(&m_Record, nullptr); }
    ~mutex() { MutexDestroy(&m_Record); }
    mutex(const mutex&) = delete;
    mutex& operator=(const mutex&) = delete;

    [[gnu::always_inline]] int lock() { return MutexLock(&m_Record); }
    // 0 when entered, kMutexBusy when another thread holds it.
    int try_lock() { return MutexTryLock(&m_Record); }
    [[gnu::always_inline]] int unlock() { return MutexUnlock(&m_Record); }
    // lock for a caller that takes another way when the mutex is held, by this thread or another:
    // true when it was free and is now held, until unlock_taken_free; the caller neither locks
    // nor unlocks it otherwise in between.
    [[gnu::always_inline]] bool lock_if_free() { return MutexTakeFree(&m_Record); }
    [[gnu::always_inline]] void unlock_taken_free() { MutexLeaveTakenFree(&m_Record); }
    // unlock for a caller that holds the mutex, without unlock's check that it does.
    [[gnu::always_inline]] void unlock_held() { MutexUnlockHeld(&m_Record); }

    MutexRecord* native_handle() { return &m_Record; }

private:
    MutexRecord m_Record;
};

// Locking twice through the same unique_lock or unlocking what it does not own is reported
// (kLockAlreadyOwned, kLockNotOwned) without touching the mutex.
class unique_lock {
public:
    // Inline always: the malloc heap takes one on every call.
    [[gnu::always_inline]] explicit unique_lock(mutex& m, bool lock_now = true) : m_Mutex(m) {
        if (lock_now) lock();
    }
    // A unique_lock is left on the thread that took it (it can be neither copied nor moved), so
    // owning the mutex here means this thread holds it.
    [[gnu::always_inline]] ~unique_lock() {
        if (m_Owns) m_Mutex.unlock_held();
    }
    unique_lock(const unique_lock&) = delete;
    unique_lock& operator=(const unique_lock&) = delete;

    [[gnu::always_inline]] int lock() {
        if (m_Owns) return kLockAlreadyOwned;
        int rc = m_Mutex.lock();
        m_Owns = true;
        return rc;
    }
    int try_lock();
    [[gnu::always_inline]] int unlock() {
        if (!m_Owns) return kLockNotOwned;
        m_Mutex.unlock_held();
        m_Owns = false;
        return 0;
    }

    bool owns_lock() const { return m_Owns; }
    mutex& get_mutex() { return m_Mutex; }

private:
    mutex& m_Mutex;
    bool m_Owns = false;
};

}  // namespace prj
