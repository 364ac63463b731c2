/*
 * Implements timed and scope-bound locking on Win32 semaphores and critical sections. The base
 * class waits on one handle and closes it at the end; the semaphore fills that handle in, while
 * the binary lock and its wrapper forward to an inner object and leave their own base handle null.
 * A failed creation surfaces as VO_FLAG_FAILED, copied from inner object to outer.
 */
#include "framework/synch/vo_synch.h"

VoSynchObject::VoSynchObject(int32_t kind) : m_Kind(kind), m_Handle(nullptr) {}

VoSynchObject::~VoSynchObject() {
    if (m_Handle != nullptr) CloseHandle(m_Handle);
}

// A time-out and a failed wait both give 0, so the result does not tell them apart.
int32_t VoSynchObject::Lock(int32_t timeoutMs) {
    // -1 converts to INFINITE.
    return WaitForSingleObject(m_Handle, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0 ? 1 : 0;
}

int32_t VoSynchObject::Unlock() {
    return 0;
}

HANDLE VoSynchObject::GetHandle() {
    return m_Handle;
}

VoSynchSemaphore::VoSynchSemaphore(LONG initialCount, LONG maximumCount, LPCSTR name,
                                   LPSECURITY_ATTRIBUTES attributes)
    : VoSynchObject(VO_SYNCH_KIND_SEMAPHORE) {
    m_Handle = CreateSemaphoreA(attributes, initialCount, maximumCount, name);
    if (m_Handle == nullptr) AddFlags(VO_FLAG_FAILED);
}

int32_t VoSynchSemaphore::Create(LONG initialCount, LONG maximumCount, LPCSTR name) {
    HANDLE handle = CreateSemaphoreA(nullptr, initialCount, maximumCount, name);
    // The old handle is closed even when the new creation failed, which then leaves m_Handle null.
    if (m_Handle != nullptr) CloseHandle(m_Handle);
    m_Handle = handle;
    if (handle == nullptr) {
        AddFlags(VO_FLAG_FAILED);
        return 0;
    }
    return 1;
}

int32_t VoSynchSemaphore::Unlock() {
    return ReleaseSemaphore(m_Handle, 1, nullptr) ? 1 : 0;
}

// Starts at count 1 of at most 1: Lock takes it to 0, Unlock back to 1, and a further Unlock
// without a Lock returns 0.
VoSynchCriticalSection::VoSynchCriticalSection()
    : VoSynchObject(VO_SYNCH_KIND_CRITICAL_SECTION), m_Semaphore(1, 1) {
    if (m_Semaphore.IsFailed()) AddFlags(VO_FLAG_FAILED);
}

int32_t VoSynchCriticalSection::Lock(int32_t) {
    return m_Semaphore.Lock(VO_SYNCH_INFINITE);
}

int32_t VoSynchCriticalSection::Unlock() {
    return m_Semaphore.Unlock();
}

HANDLE VoSynchCriticalSection::GetHandle() {
    return m_Semaphore.GetHandle();
}

VoSynchSynchronize::VoSynchSynchronize() : VoSynchObject(VO_SYNCH_KIND_SYNCHRONIZE) {
    if (m_Section.IsFailed()) AddFlags(VO_FLAG_FAILED);
}

int32_t VoSynchSynchronize::Lock(int32_t timeoutMs) {
    return m_Section.Lock(timeoutMs);
}

int32_t VoSynchSynchronize::Unlock() {
    return m_Section.Unlock();
}

VoSynchCriticalSectionAndSpinCount::VoSynchCriticalSectionAndSpinCount(DWORD spinCount)
    : VoSynchObject(VO_SYNCH_KIND_CRITICAL_SECTION_SPIN), m_Section{} {
    m_Initialized = InitializeCriticalSectionAndSpinCount(&m_Section, spinCount) != FALSE;
    if (!m_Initialized) AddFlags(VO_FLAG_FAILED);
}

// Only an initialised section may be deleted, entered or left, hence the m_Initialized tests here
// and in the lock methods.
VoSynchCriticalSectionAndSpinCount::~VoSynchCriticalSectionAndSpinCount() {
    if (m_Initialized) DeleteCriticalSection(&m_Section);
}

int32_t VoSynchCriticalSectionAndSpinCount::Lock(int32_t) {
    if (!m_Initialized) return 0;
    EnterCriticalSection(&m_Section);
    return 1;
}

int32_t VoSynchCriticalSectionAndSpinCount::Unlock() {
    if (!m_Initialized) return 0;
    LeaveCriticalSection(&m_Section);
    return 1;
}

int32_t VoSynchCriticalSectionAndSpinCount::TryLock() {
    return m_Initialized && TryEnterCriticalSection(&m_Section) ? 1 : 0;
}

DWORD VoSynchCriticalSectionAndSpinCount::SetSpinCount(DWORD spinCount) {
    return SetCriticalSectionSpinCount(&m_Section, spinCount);
}

VoSynchMonitor::VoSynchMonitor(VoSynchObject* object, int32_t timeoutMs) : m_Object(nullptr), m_Result(0) {
    if (object != nullptr) m_Result = object->Lock(timeoutMs);
    if (m_Result == 0) {
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    // Set only after Lock succeeded, because the destructor unlocks whatever object is stored
    // here.
    m_Object = object;
}

VoSynchMonitor::~VoSynchMonitor() {
    if (m_Object != nullptr) m_Object->Unlock();
}
