/*
 * Runs a function on a new thread and waits for it with a time limit. The thread works on the
 * object's own member, so the object has to outlive it; the destructor aborts the program rather
 * than break that rule.
 */
#include "support/platform/win32/test_thread.h"

#include <cstdio>
#include <cstdlib>

namespace testsupport {

namespace {

DWORD RunBody(LPVOID parameter) {
    (*static_cast<std::function<void()>*>(parameter))();
    return 0;
}

}  // namespace

TestThread::TestThread(std::function<void()> body) : m_Body(std::move(body)), m_Id(0) {
    m_Handle = CreateThread(nullptr, 0, &RunBody, &m_Body, 0, &m_Id);
    if (m_Handle == nullptr) {
        std::fprintf(stderr, "TestThread: CreateThread failed\n");
        std::abort();
    }
}

TestThread::~TestThread() {
    if (!Join()) {
        std::fprintf(stderr, "TestThread: thread %u still running after %u ms\n", m_Id, kJoinBoundMs);
        std::abort();
    }
    CloseHandle(m_Handle);
}

bool TestThread::Join(DWORD milliseconds) {
    // Waiting leaves a finished thread's handle signalled, so the destructor can join again after
    // a test already has.
    return WaitForSingleObject(m_Handle, milliseconds) == WAIT_OBJECT_0;
}

}  // namespace testsupport
