// Waitable kernel objects behind HANDLE values (semaphores, events, threads).
//
// Handles are registry keys, never pointers: a closed or made-up handle is looked up and rejected
// instead of being dereferenced, and an object stays alive while a wait on it is still running,
// as on Windows, because lookups hand out shared ownership.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/win32/win32_types.h"

namespace win32::detail {

class KernelObject {
public:
    virtual ~KernelObject() = default;

    // Blocks until the object is signalled (consuming the signal where the kind does) or the
    // timeout in milliseconds passes; INFINITE waits without limit. True when signalled.
    bool Wait(DWORD timeoutMs);

protected:
    // Both are called with m_Mutex held.
    virtual bool IsSignalled() const = 0;
    virtual void Consume() {}

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_Waiters = 0;  // threads blocked in Wait, guarded by m_Mutex
};

// Gives the object a new handle. With a name, a live object of the same name is opened instead
// (as the named objects of Windows) and `created` reports false; a name taken by an object of
// another kind gives a null handle.
HANDLE CreateHandle(std::shared_ptr<KernelObject> object, LPCSTR name, bool* created = nullptr);
// The object behind a handle; null for a closed or unknown handle.
std::shared_ptr<KernelObject> LookUpHandle(HANDLE handle);
bool CloseRegisteredHandle(HANDLE handle);

template <typename T>
std::shared_ptr<T> LookUpHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookUpHandle(handle));
}

}  // namespace win32::detail
