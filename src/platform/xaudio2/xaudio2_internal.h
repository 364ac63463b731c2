// The stand-in's voice classes, shared by the engine, the voices and the mixer.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/xaudio2/xaudio2.h"

namespace xaudio2 {

class Engine;

class MasteringVoice final : public IXAudio2MasteringVoice {
public:
    MasteringVoice(Engine* engine, UINT32 channels, UINT32 rate, bool null)
        : m_Engine(engine), m_Channels(channels), m_Rate(rate), m_Null(null) {}

    void GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details) override;
    HRESULT SetOutputMatrix(IXAudio2Voice*, UINT32, UINT32, const float*, UINT32) override;
    void GetOutputMatrix(IXAudio2Voice*, UINT32, UINT32, float*) override {}
    HRESULT SetVolume(float volume, UINT32) override;
    void DestroyVoice() override;

    Engine* engine() const { return m_Engine; }
    UINT32 channels() const { return m_Channels; }
    UINT32 rate() const { return m_Rate; }
    bool null() const { return m_Null; }
    float volume() const { return m_Volume; }
    // Opens the SDL device; false when there is none (the voice then stays null).
    bool OpenDevice();
    void CloseDevice();

private:
    Engine* m_Engine;
    UINT32 m_Channels;
    UINT32 m_Rate;
    bool m_Null;
    float m_Volume = 1.0f;
    uint32_t m_Device = 0;
};

class SourceVoice final : public IXAudio2SourceVoice {
public:
    SourceVoice(Engine* engine, UINT32 channels, UINT32 rate, float maxRatio, UINT32 outputChannels);

    void GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details) override;
    HRESULT SetOutputMatrix(IXAudio2Voice* destination, UINT32 sourceChannels, UINT32 destinationChannels,
                            const float* levels, UINT32) override;
    void GetOutputMatrix(IXAudio2Voice* destination, UINT32 sourceChannels, UINT32 destinationChannels,
                         float* levels) override;
    HRESULT SetVolume(float volume, UINT32) override;
    void DestroyVoice() override;
    HRESULT Start(UINT32, UINT32) override;
    HRESULT Stop(UINT32, UINT32) override;
    HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const void*) override;
    HRESULT FlushSourceBuffers() override;
    void GetState(XAUDIO2_VOICE_STATE* state) override;
    HRESULT SetFrequencyRatio(float ratio, UINT32) override;
    void GetFrequencyRatio(float* ratio) override;

    // Adds this voice's next frames into `out`; the engine's mix lock is held.
    void MixInto(float* out, UINT32 frames, UINT32 outputChannels, UINT32 outputRate, float masterVolume);

private:
    struct Queued {
        const float* frames;  // first frame of the play range
        UINT32 count;         // frames in the play range
        void* context;
    };
    void DropPlayedBuffers();

    Engine* m_Engine;
    UINT32 m_Channels;
    UINT32 m_Rate;
    UINT32 m_OutputChannels;
    float m_MaxRatio;
    float m_Ratio = 1.0f;
    float m_Volume = 1.0f;
    bool m_Started = false;
    std::vector<float> m_Matrix;  // [destination * channels + source]
    std::deque<Queued> m_Queue;
    double m_Position = 0.0;  // frames into the front buffer
    UINT64 m_Played = 0;
};

class Engine final : public IXAudio2 {
public:
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Initialize(UINT32 flags, UINT32 processor) override;
    HRESULT CreateSourceVoice(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format, UINT32 flags,
                              float maxFrequencyRatio, IXAudio2VoiceCallback* callback,
                              const XAUDIO2_VOICE_SENDS* sends, const XAUDIO2_EFFECT_CHAIN* effects) override;
    HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** voice, UINT32 inputChannels, UINT32 inputSampleRate,
                                 UINT32 flags, UINT32 deviceIndex, const XAUDIO2_EFFECT_CHAIN* effects) override;

    std::mutex& mixLock() { return m_MixLock; }
    void Forget(SourceVoice* voice);
    void ForgetMaster(MasteringVoice* voice);
    // Clears `out` and adds every started source voice (takes the mix lock).
    void Mix(float* out, UINT32 frames);

private:
    ~Engine();

    std::atomic<ULONG> m_Refs{1};
    bool m_Initialised = false;
    std::mutex m_MixLock;
    std::vector<SourceVoice*> m_Voices;
    MasteringVoice* m_Master = nullptr;
};

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace xaudio2
