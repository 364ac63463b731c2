/*
 * Keeps one process-wide service and a linked list of the VoThread objects registered with it. A
 * thread enters the list at the end of its constructor, leaves it at the end of its destructor,
 * and holds its own lock in between, which is what Join waits on. The list changes under the
 * registry lock, taken after the service's main lock. Teardown keeps the main lock, raises
 * g_lockFree so that departing threads skip it, and polls until the list is empty.
 */
#include "framework/thread/vo_thread.h"

#include <atomic>

#include "framework/base/vo_debug.h"
#include "framework/memory/arena.h"
#include "platform/win32/thread.h"

namespace {

VoThreadService* g_service = nullptr;
std::atomic<bool> g_lockFree{false};

// Takes the service's main lock for a registry change unless the service is being destroyed.
class ServiceLock {
public:
    // The choice is made once and kept in m_Service, so the destructor unlocks exactly what was
    // locked even if g_lockFree changes in between.
    explicit ServiceLock(VoThreadService* service) : m_Service(g_lockFree ? nullptr : service) {
        if (m_Service != nullptr) m_Service->Lock(VO_SYNCH_INFINITE);
    }
    ~ServiceLock() {
        if (m_Service != nullptr) m_Service->Unlock();
    }
    ServiceLock(const ServiceLock&) = delete;
    ServiceLock& operator=(const ServiceLock&) = delete;

private:
    VoThreadService* m_Service;
};

}  // namespace

VoThreadService::VoThreadService(void* address, uint32_t size) : m_Heap(address, size, 16), m_Area(address) {
    if (m_Heap.IsFailed() || m_RegistryLock.IsFailed()) AddFlags(VO_FLAG_FAILED);
}

VoThreadService::~VoThreadService() = default;

int32_t VoThreadServiceCreate(const VoThreadServiceArea* area) {
    // Once a service exists the area is not looked at, so even a null one returns 1.
    if (g_service != nullptr) {
        g_lockFree = false;
        return 1;
    }
    if (area == nullptr || area->address == nullptr) return 0;
    if (!arena::IsCarved(area->address, area->size)) {
        VoPrintWarning("thread service area @ %p lies outside the memory arena.", area->address);
        return 0;
    }
    auto* service = new VoThreadService(area->address, area->size);
    if (service->IsFailed()) {
        delete service;
        return 0;
    }
    g_service = service;
    return 1;
}

int32_t VoThreadServiceDestroy() {
    VoThreadService* service = g_service;
    if (service == nullptr) return 0;
    service->Lock(VO_SYNCH_INFINITE);
    // The main lock stays held until the list is empty; without this flag a thread destroyed on
    // another system thread would block in Detach and never leave the list.
    g_lockFree = true;
    {
        VoSynchMonitor registry(&service->m_RegistryLock);
        for (VoThread* t = service->m_Threads; t != nullptr; t = t->GetNext()) t->RequestStop();
    }
    // Each thread leaves the list when it is destroyed (on whichever system thread owns it).
    // Waiting for the list to empty, rather than joining a thread through its pointer, never
    // touches an object that its owner may be deleting.
    for (;;) {
        bool empty;
        {
            VoSynchMonitor registry(&service->m_RegistryLock);
            empty = service->m_Threads == nullptr;
        }
        if (empty) break;
        Sleep(1);
    }
    service->Unlock();
    delete service;
    g_service = nullptr;
    g_lockFree = false;
    return 1;
}

void VoThreadServiceReset() {
    g_service = nullptr;
    g_lockFree = false;
}

VoThreadService* VoThreadServiceGet() {
    return g_service;
}

VoThread::VoThread(int32_t stackSize) : m_StackSize(stackSize) {
    if (m_OwnLock.IsFailed()) AddFlags(VO_FLAG_FAILED);
    VoThreadService* service = g_service;
    if (service == nullptr) return;
    m_State |= VO_THREAD_REGISTERED;
    {
        ServiceLock lock(service);
        // Ids run 16, 17 and so on; a wrap to 0 restarts at 16, because 0 is the id of an
        // unregistered thread.
        m_Id = service->m_NextId++;
        if (service->m_NextId == 0) service->m_NextId = VO_THREAD_FIRST_ID;
    }
    m_State |= VO_THREAD_HOLDS_OWN_LOCK;
    m_OwnLock.Lock(VO_SYNCH_INFINITE);
    // A virtual call in a constructor reaches VoThread's own version, so a class with an empty
    // Attach, such as VoFiberCoreThread, is still registered.
    Attach(this);
}

VoThread::~VoThread() {
    if (!(m_State & VO_THREAD_REGISTERED)) return;
    RequestStop();
    m_State |= VO_THREAD_TERMINATED;
    ReleaseOwnLock();
    // Leaving the list comes last: an empty list lets VoThreadServiceDestroy delete the service,
    // whose registry lock ReleaseOwnLock still needs.
    Detach(this);
}

void VoThread::ReleaseOwnLock() {
    VoThreadService* service = g_service;
    if (service == nullptr) {
        if (m_State & VO_THREAD_HOLDS_OWN_LOCK) {
            m_State &= ~VO_THREAD_HOLDS_OWN_LOCK;
            m_OwnLock.Unlock();
        }
        return;
    }
    VoSynchMonitor registry(&service->m_RegistryLock);
    if (m_State & VO_THREAD_HOLDS_OWN_LOCK) {
        m_State &= ~VO_THREAD_HOLDS_OWN_LOCK;
        m_OwnLock.Unlock();
    }
}

void VoThread::Attach(VoThread* thread) {
    VoThreadService* service = g_service;
    if (service == nullptr || thread == nullptr) return;
    ServiceLock lock(service);
    VoSynchMonitor registry(&service->m_RegistryLock);
    thread->m_Next = service->m_Threads;
    service->m_Threads = thread;
}

void VoThread::Detach(VoThread* thread) {
    VoThreadService* service = g_service;
    if (service == nullptr || thread == nullptr) return;
    ServiceLock lock(service);
    VoSynchMonitor registry(&service->m_RegistryLock);
    // Walking the links instead of the nodes treats the head like the rest: with C, B, A in the
    // list, removing B stores A in C's m_Next.
    for (VoThread** link = &service->m_Threads; *link != nullptr; link = &(*link)->m_Next) {
        if (*link == thread) {
            *link = thread->m_Next;
            thread->m_Next = nullptr;
            return;
        }
    }
}

int32_t VoThread::Join(int32_t timeoutMs) {
    // The section's own Lock waits without limit; wait on its semaphore to honour the time-out.
    if (WaitForSingleObject(m_OwnLock.GetHandle(), static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return 0;
    m_OwnLock.Unlock();
    return 1;
}
