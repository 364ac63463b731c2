// The XAudio2 output: a six-channel float source voice kept four 512-frame buffers ahead by a
// thread that polls every 10 ms. The renderer's planar channels (front left, front right,
// surround left, surround right, centre, low frequency) are interleaved into XAudio2's speaker
// order; on a stereo device the source voice's matrix folds centre and surround into the pair.
#pragma once

#include <atomic>

#include "platform/win32/synch.h"
#include "platform/xaudio2/xaudio2.h"
#include "sound/cri_smp_sound_output.h"

class CriSmpSoundOutputXAudio2 final : public CriSmpSoundOutput {
public:
    // Null unless the audio device is acquired and a source voice can be made on it.
    static CriSmpSoundOutputXAudio2* Create();

    void Destroy() override;
    void SetCallback(CriSmpSoundOutputCallback callback, void* user) override;
    void Start() override;
    void Stop() override;
    void Service() override {}
    void SetSamplingRate(int32_t rate) override;

    // Fills one ring slot from the callback (silence when stopped) and submits it.
    void SubmitBuffer();
    // The output thread's step: tops the queue up to four buffers.
    void ServiceQueue();
    IXAudio2SourceVoice* GetSourceVoice() const { return m_SourceVoice; }

    // Where each XAudio2 channel comes from among the renderer's planar channels.
    static constexpr int32_t kInterleaveMap[zo::kOutputChannels] = {0, 1, 4, 5, 2, 3};
    // The stereo fold, destination rows in XAudio2 order.
    static const float kStereoMatrix[2 * zo::kOutputChannels];

private:
    CriSmpSoundOutputXAudio2();
    ~CriSmpSoundOutputXAudio2() override;
    static DWORD ThreadMain(LPVOID self);

    int32_t m_Playing = 0;
    CriSmpSoundOutputCallback m_Callback = nullptr;
    void* m_User = nullptr;
    IXAudio2SourceVoice* m_SourceVoice = nullptr;
    float m_ChannelBuffers[zo::kOutputChannels][zo::kOutputFrames] = {};
    float m_Ring[zo::kOutputQueuedBuffers][zo::kOutputChannels * zo::kOutputFrames] = {};
    int32_t m_RingIndex = 0;
    CRITICAL_SECTION m_Lock{};
    bool m_LockCreated = false;
    HANDLE m_Thread = nullptr;
    std::atomic<int32_t> m_ThreadStop{0};
};
