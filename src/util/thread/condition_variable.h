// Condition variable over CondRecord: a wake-up goes to a wait registered before it.
#pragma once

#include "util/thread/mutex.h"
#include "util/thread/thread_primitives.h"

namespace prj {

class condition_variable {
public:
    condition_variable() { CondInit(&m_Record, nullptr); }
    ~condition_variable() { CondDestroy(&m_Record); }
    condition_variable(const condition_variable&) = delete;
    condition_variable& operator=(const condition_variable&) = delete;

    // The mutex must be held; it is released while waiting and held again on return.
    int wait(mutex& m) { return CondWait(&m_Record, m.native_handle()); }
    int wait(unique_lock& lock) { return CondWait(&m_Record, lock.get_mutex().native_handle()); }
    // Same wait for callers that expect a boolean answer; always true.
    bool wait_done(unique_lock& lock) {
        wait(lock);
        return true;
    }

    int notify_one() { return CondSignal(&m_Record); }
    int notify_all() { return CondBroadcast(&m_Record); }

private:
    CondRecord m_Record;
};

}  // namespace prj
