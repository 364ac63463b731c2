#include "sound/cri_smp_sound_output_dummy.h"

#include "platform/mmtimer/mmsystem.h"
#include "platform/win32/thread.h"

CriSmpSoundOutputDummy::~CriSmpSoundOutputDummy() {
    if (m_LockCreated) DeleteCriticalSection(&m_Lock);
}

CriSmpSoundOutputDummy* CriSmpSoundOutputDummy::Create() {
    auto* output = new CriSmpSoundOutputDummy();
    InitializeCriticalSection(&output->m_Lock);
    output->m_LockCreated = true;
    output->m_WakeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (output->m_WakeEvent == nullptr) {
        output->Destroy();
        return nullptr;
    }
    if (zo::OutputThreadsRun()) {
        output->m_TimerId = timeSetEvent(10, 0, reinterpret_cast<LPTIMECALLBACK>(output->m_WakeEvent), 0,
                                         TIME_PERIODIC | TIME_CALLBACK_EVENT_PULSE);
        if (output->m_TimerId == 0) {
            output->Destroy();
            return nullptr;
        }
        output->m_Thread = CreateThread(nullptr, 0, ThreadMain, output, CREATE_SUSPENDED, nullptr);
        if (output->m_Thread == nullptr) {
            output->Destroy();
            return nullptr;
        }
    }
    if (output->m_Thread != nullptr) SetThreadPriority(output->m_Thread, THREAD_PRIORITY_HIGHEST);
    output->m_LastTime = timeGetTime();
    if (output->m_Thread != nullptr) ResumeThread(output->m_Thread);
    return output;
}

void CriSmpSoundOutputDummy::Destroy() {
    if (m_Thread != nullptr) {
        m_ThreadStop = 1;
        SetEvent(m_WakeEvent);  // the thread may be waiting for the next expiry
        WaitForSingleObject(m_Thread, INFINITE);
        CloseHandle(m_Thread);
    }
    if (m_TimerId != 0) timeKillEvent(m_TimerId);
    if (m_WakeEvent != nullptr) CloseHandle(m_WakeEvent);
    delete this;
}

void CriSmpSoundOutputDummy::SetCallback(CriSmpSoundOutputCallback callback, void* user) {
    EnterCriticalSection(&m_Lock);
    m_Callback = callback;
    m_User = user;
    LeaveCriticalSection(&m_Lock);
}

void CriSmpSoundOutputDummy::Start() {
    EnterCriticalSection(&m_Lock);
    m_Playing = 1;
    LeaveCriticalSection(&m_Lock);
}

void CriSmpSoundOutputDummy::Stop() {
    EnterCriticalSection(&m_Lock);
    m_Playing = 0;
    LeaveCriticalSection(&m_Lock);
}

int32_t CriSmpSoundOutputDummy::SamplesBetween(uint32_t last, uint32_t now) {
    uint32_t elapsed = now - last;
    if (now < last) --elapsed;  // a wrapped clock counts one millisecond less
    // 64-bit product: a stall of more than 89 s would overflow 32 bits.
    uint64_t samples = (static_cast<uint64_t>(elapsed) * 48000 / 1000 + 64) & ~uint64_t{127};
    return samples > INT32_MAX ? INT32_MAX & ~127 : static_cast<int32_t>(samples);
}

void CriSmpSoundOutputDummy::Tick() {
    EnterCriticalSection(&m_Lock);
    uint32_t now = timeGetTime();
    if (m_Callback != nullptr && m_Playing == 1) m_Callback(m_User, 0, nullptr, SamplesBetween(m_LastTime, now));
    m_LastTime = now;
    LeaveCriticalSection(&m_Lock);
}

DWORD CriSmpSoundOutputDummy::ThreadMain(LPVOID self) {
    auto* output = static_cast<CriSmpSoundOutputDummy*>(self);
    while (output->m_ThreadStop == 0) {
        WaitForSingleObject(output->m_WakeEvent, INFINITE);
        if (output->m_ThreadStop != 0) break;
        output->Tick();
    }
    return 0;
}
