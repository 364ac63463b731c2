// A thread for lock tests, started through CreateThread, joined with a bound.
#pragma once

#include <functional>

#include "platform/win32/thread.h"

namespace testsupport {

class TestThread {
public:
    explicit TestThread(std::function<void()> body);
    // Joins; a thread still running after the bound aborts the test program, because its body
    // may refer to the test's locals.
    ~TestThread();
    TestThread(const TestThread&) = delete;
    TestThread& operator=(const TestThread&) = delete;

    // True when the thread finished within the bound (milliseconds).
    bool Join(DWORD milliseconds = kJoinBoundMs);
    HANDLE Handle() const { return m_Handle; }
    DWORD Id() const { return m_Id; }

    static constexpr DWORD kJoinBoundMs = 10000;

private:
    std::function<void()> m_Body;
    HANDLE m_Handle;
    DWORD m_Id;
};

}  // namespace testsupport
