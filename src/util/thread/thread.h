// A thread that runs a function. The constructor returns only once the new thread has begun to
// run; the function itself runs after that start handshake is released.
#pragma once

#include <functional>

#include "util/thread/thread_primitives.h"

namespace prj {

class thread {
public:
    thread() = default;
    explicit thread(std::function<void()> f);
    // Waits for a started thread: it writes its result into this object's record when it ends.
    ~thread();
    thread(const thread&) = delete;
    thread& operator=(const thread&) = delete;

    bool started() const { return m_Started; }

private:
    ThreadRecord m_Record;
    bool m_Started = false;
};

}  // namespace prj
