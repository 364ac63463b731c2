// The silent output: no device; a 10 ms multimedia timer wakes its thread, which tells the
// renderer how many 48 kHz samples have passed so that sounds still start, run and end on time.
#pragma once

#include <atomic>

#include "platform/win32/synch.h"
#include "sound/cri_smp_sound_output.h"

class CriSmpSoundOutputDummy final : public CriSmpSoundOutput {
public:
    static CriSmpSoundOutputDummy* Create();

    void Destroy() override;
    void SetCallback(CriSmpSoundOutputCallback callback, void* user) override;
    void Start() override;
    void Stop() override;
    void Service() override {}
    void SetSamplingRate(int32_t) override {}

    // The thread's step after each wake-up: the samples since the last tick, to a multiple of 128.
    void Tick();
    // Samples for a span of the millisecond clock, `now` having wrapped past `last` or not.
    static int32_t SamplesBetween(uint32_t last, uint32_t now);

private:
    CriSmpSoundOutputDummy() = default;
    ~CriSmpSoundOutputDummy() override;
    static DWORD ThreadMain(LPVOID self);

    int32_t m_Playing = 0;
    CriSmpSoundOutputCallback m_Callback = nullptr;
    void* m_User = nullptr;
    uint32_t m_LastTime = 0;
    CRITICAL_SECTION m_Lock{};
    bool m_LockCreated = false;
    HANDLE m_WakeEvent = nullptr;
    HANDLE m_Thread = nullptr;
    std::atomic<int32_t> m_ThreadStop{0};
    uint32_t m_TimerId = 0;
};
