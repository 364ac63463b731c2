/*
 * Starts a thread through a handshake on the constructor's stack, which the constructor keeps
 * alive until the new thread has taken the function and set the ready flag.
 */
#include "util/thread/thread.h"

#include <utility>

#include "util/thread/condition_variable.h"
#include "util/thread/mutex.h"

namespace prj {
namespace {

struct StartHandshake {
    bool m_Ready = false;
    mutex m_Mutex;
    condition_variable m_Condition;
    std::function<void()> m_Function;
};

uint32_t ThreadBody(void* argument) {
    auto* handshake = static_cast<StartHandshake*>(argument);
    // The handshake lives on the constructor's stack: take the function before releasing it.
    std::function<void()> f = std::move(handshake->m_Function);
    {
        unique_lock lock(handshake->m_Mutex);
        handshake->m_Ready = true;
        // Notified with the mutex held: the constructor cannot see m_Ready and destroy the
        // handshake before this scope unlocks.
        handshake->m_Condition.notify_one();
    }
    if (f) f();
    return 0;
}

}  // namespace

thread::thread(std::function<void()> f) {
    StartHandshake handshake;
    handshake.m_Function = std::move(f);
    if (ThreadCreate(&m_Record, nullptr, ThreadBody, &handshake) != 0) return;
    m_Started = true;
    // If the new thread got here first, m_Ready is already true and no wait happens.
    unique_lock lock(handshake.m_Mutex);
    while (!handshake.m_Ready) handshake.m_Condition.wait(lock);
}

thread::~thread() {
    if (m_Started) ThreadJoin(&m_Record, nullptr);
}

}  // namespace prj
