/*
 * Tries the mutex without waiting and records ownership only on success.
 */
#include "util/thread/mutex.h"

namespace prj {

int unique_lock::try_lock() {
    if (m_Owns) return kLockAlreadyOwned;
    int rc = m_Mutex.try_lock();
    m_Owns = rc == 0;
    return rc;
}

}  // namespace prj
