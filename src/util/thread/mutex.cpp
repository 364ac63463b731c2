#include "util/thread/mutex.h"

namespace prj {

unique_lock::unique_lock(mutex& m, bool lock_now) : m_Mutex(m) {
    if (lock_now) lock();
}

unique_lock::~unique_lock() {
    if (m_Owns) m_Mutex.unlock();
}

int unique_lock::lock() {
    if (m_Owns) return kLockAlreadyOwned;
    int rc = m_Mutex.lock();
    m_Owns = true;
    return rc;
}

int unique_lock::try_lock() {
    if (m_Owns) return kLockAlreadyOwned;
    int rc = m_Mutex.try_lock();
    m_Owns = rc == 0;
    return rc;
}

int unique_lock::unlock() {
    if (!m_Owns) return kLockNotOwned;
    int rc = m_Mutex.unlock();
    m_Owns = false;
    return rc;
}

}  // namespace prj
