#include "sound/cri_smp_sound_output_xaudio2.h"

#include <algorithm>

#include "framework/base/vo_debug.h"
#include "platform/win32/thread.h"
#include "sound/zo_audio.h"

using zo::kOutputChannels;
using zo::kOutputFrames;

const float CriSmpSoundOutputXAudio2::kStereoMatrix[2 * kOutputChannels] = {
    1.0f, 0.0f, 0.7071f, 0.0f, 0.7071f, 0.0f,  // left
    0.0f, 1.0f, 0.7071f, 0.0f, 0.0f,    0.7071f,  // right
};

CriSmpSoundOutputXAudio2::CriSmpSoundOutputXAudio2() {
    InitializeCriticalSection(&m_Lock);
    m_LockCreated = true;
}

CriSmpSoundOutputXAudio2::~CriSmpSoundOutputXAudio2() {
    if (m_LockCreated) DeleteCriticalSection(&m_Lock);
}

CriSmpSoundOutputXAudio2* CriSmpSoundOutputXAudio2::Create() {
    if (!ZoAudio_IsAcquired()) return nullptr;
    auto* output = new CriSmpSoundOutputXAudio2();

    WAVEFORMATEXTENSIBLE format{};
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = kOutputChannels;
    format.Format.nSamplesPerSec = zo::kOutputRate;
    format.Format.nAvgBytesPerSec = 1152000;
    format.Format.nBlockAlign = 24;
    format.Format.wBitsPerSample = 32;
    format.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    format.Samples.wValidBitsPerSample = 32;
    format.dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_FRONT_CENTER | SPEAKER_LOW_FREQUENCY |
                           SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT;
    format.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    if (FAILED(ZoAudio_GetEngine()->CreateSourceVoice(&output->m_SourceVoice, &format.Format, 0, 2.0f))) {
        VoPrintInfo("[Zo] no XAudio2 source voice: the sound effects play silently.");
        output->Destroy();
        return nullptr;
    }
    if (ZoAudio_GetMasteringVoiceDetails().InputChannels == 2)
        output->m_SourceVoice->SetOutputMatrix(nullptr, kOutputChannels, 2, kStereoMatrix);

    if (zo::OutputThreadsRun()) {
        output->m_Thread = CreateThread(nullptr, 0, ThreadMain, output, CREATE_SUSPENDED, nullptr);
        if (output->m_Thread == nullptr) {
            output->Destroy();
            return nullptr;
        }
        SetThreadPriority(output->m_Thread, THREAD_PRIORITY_HIGHEST);
        ResumeThread(output->m_Thread);
    }
    output->SubmitBuffer();
    output->m_SourceVoice->Start(0);
    return output;
}

void CriSmpSoundOutputXAudio2::Destroy() {
    if (m_Thread != nullptr) {
        m_ThreadStop = 1;
        WaitForSingleObject(m_Thread, INFINITE);
        CloseHandle(m_Thread);
        m_Thread = nullptr;
    }
    if (m_SourceVoice != nullptr) {
        m_SourceVoice->Stop(0);
        m_SourceVoice->FlushSourceBuffers();
        m_SourceVoice->DestroyVoice();
        m_SourceVoice = nullptr;
    }
    delete this;
}

void CriSmpSoundOutputXAudio2::SetCallback(CriSmpSoundOutputCallback callback, void* user) {
    EnterCriticalSection(&m_Lock);
    m_Callback = callback;
    m_User = user;
    LeaveCriticalSection(&m_Lock);
}

void CriSmpSoundOutputXAudio2::Start() {
    EnterCriticalSection(&m_Lock);
    m_Playing = 1;
    LeaveCriticalSection(&m_Lock);
}

void CriSmpSoundOutputXAudio2::Stop() {
    EnterCriticalSection(&m_Lock);
    m_Playing = 0;
    LeaveCriticalSection(&m_Lock);
}

void CriSmpSoundOutputXAudio2::SetSamplingRate(int32_t rate) {
    m_SourceVoice->SetFrequencyRatio(static_cast<float>(rate) / zo::kOutputRate);
}

void CriSmpSoundOutputXAudio2::SubmitBuffer() {
    EnterCriticalSection(&m_Lock);
    int32_t count = kOutputFrames;
    if (m_Callback != nullptr && m_Playing == 1) {
        float* planar[kOutputChannels];
        for (int32_t c = 0; c < kOutputChannels; ++c) planar[c] = m_ChannelBuffers[c];
        count = std::clamp(m_Callback(m_User, kOutputChannels, planar, kOutputFrames), 0, kOutputFrames);
    } else {
        for (auto& channel : m_ChannelBuffers) std::fill(std::begin(channel), std::end(channel), 0.0f);
    }
    float* slot = m_Ring[m_RingIndex];
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = 0; j < kOutputChannels; ++j) slot[kOutputChannels * i + j] = m_ChannelBuffers[kInterleaveMap[j]][i];
    if (count > 0) {
        XAUDIO2_BUFFER buffer{};
        buffer.AudioBytes = static_cast<UINT32>(count) * 24;
        buffer.pAudioData = reinterpret_cast<const BYTE*>(slot);
        m_SourceVoice->SubmitSourceBuffer(&buffer);
    }
    m_RingIndex = (m_RingIndex + 1) % zo::kOutputQueuedBuffers;
    LeaveCriticalSection(&m_Lock);
}

void CriSmpSoundOutputXAudio2::ServiceQueue() {
    XAUDIO2_VOICE_STATE state{};
    m_SourceVoice->GetState(&state);
    for (UINT32 queued = state.BuffersQueued; queued < zo::kOutputQueuedBuffers; ++queued) SubmitBuffer();
}

DWORD CriSmpSoundOutputXAudio2::ThreadMain(LPVOID self) {
    auto* output = static_cast<CriSmpSoundOutputXAudio2*>(self);
    while (output->m_ThreadStop == 0) {
        output->ServiceQueue();
        Sleep(10);
    }
    return 0;
}
