#include "platform/win32/thread.h"

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/win32/kernel_object.h"

namespace {

std::atomic<DWORD> g_nextThreadId{0x100};
thread_local DWORD t_threadId = 0;

DWORD NewThreadId() {
    return g_nextThreadId.fetch_add(4);
}

class ThreadObject final : public win32::detail::KernelObject {
public:
    ThreadObject(DWORD id, DWORD suspendCount) : m_Id(id), m_SuspendCount(suspendCount) {}

    void Run(LPTHREAD_START_ROUTINE start, LPVOID parameter) {
        t_threadId = m_Id;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Changed.wait(lock, [this] { return m_SuspendCount == 0; });
        }
        DWORD exitCode = start(parameter);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_ExitCode = exitCode;
            m_Finished = true;
        }
        m_Changed.notify_all();
    }

    DWORD Resume() {
        DWORD previous;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            previous = m_SuspendCount;
            if (m_SuspendCount > 0) --m_SuspendCount;
        }
        if (previous == 1) m_Changed.notify_all();
        return previous;
    }

    DWORD ExitCode() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Finished ? m_ExitCode : STILL_ACTIVE;
    }

    void SetPriority(int priority) { m_Priority = priority; }
    int Priority() const { return m_Priority; }

private:
    bool IsSignalled() const override { return m_Finished; }

    const DWORD m_Id;
    DWORD m_SuspendCount;
    DWORD m_ExitCode = 0;
    bool m_Finished = false;
    std::atomic<int> m_Priority{THREAD_PRIORITY_NORMAL};
};

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, DWORD* threadId) {
    if (start == nullptr) return nullptr;
    DWORD id = NewThreadId();
    auto object = std::make_shared<ThreadObject>(id, (creationFlags & CREATE_SUSPENDED) != 0 ? 1 : 0);
    HANDLE handle = win32::detail::CreateHandle(object, nullptr);
    try {
        // The thread keeps its object alive, so it may outlive every handle.
        std::thread([object, start, parameter] { object->Run(start, parameter); }).detach();
    } catch (const std::system_error&) {
        win32::detail::CloseRegisteredHandle(handle);
        return nullptr;
    }
    if (threadId != nullptr) *threadId = id;
    return handle;
}

DWORD GetCurrentThreadId() {
    if (t_threadId == 0) t_threadId = NewThreadId();
    return t_threadId;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    auto object = win32::detail::LookUpHandleAs<ThreadObject>(thread);
    if (object == nullptr || exitCode == nullptr) return FALSE;
    *exitCode = object->ExitCode();
    return TRUE;
}

DWORD ResumeThread(HANDLE thread) {
    auto object = win32::detail::LookUpHandleAs<ThreadObject>(thread);
    return object == nullptr ? 0xFFFFFFFFu : object->Resume();
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    const bool known = (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
                       priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
    auto object = win32::detail::LookUpHandleAs<ThreadObject>(thread);
    if (object == nullptr || !known) return FALSE;
    object->SetPriority(priority);
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    auto object = win32::detail::LookUpHandleAs<ThreadObject>(thread);
    return object == nullptr ? THREAD_PRIORITY_ERROR_RETURN : object->Priority();
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
