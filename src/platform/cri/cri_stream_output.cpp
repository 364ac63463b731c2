// The stream output: every player mixed into a stereo 48 kHz float source voice on the shared
// engine, kept four 512-frame buffers ahead by a thread that polls every 10 ms.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "platform/cri/cri_kit.h"
#include "platform/cri/cri_stream_internal.h"
#include "platform/xaudio2/xaudio2.h"

namespace cri {
namespace {

struct StreamOutput {
    IXAudio2* engine = nullptr;
    IXAudio2SourceVoice* voice = nullptr;
    float ring[kStreamOutputBuffers][2 * kStreamOutputFrames] = {};
    int32_t ringIndex = 0;
    std::thread thread;
    std::mutex wakeLock;
    std::condition_variable wake;
    bool stop = false;

    // An exit that skips the sound shutdown (exit() from a library) still ends the thread: a
    // joinable thread destroyed would end the process through std::terminate.
    ~StreamOutput() { StopThread(); }
    void StopThread() {
        if (!thread.joinable()) return;
        {
            std::lock_guard lock(wakeLock);
            stop = true;
        }
        wake.notify_all();
        thread.join();
    }
};

StreamOutput g_Output;
std::atomic<bool> g_RunThread{true};

void ThreadMain() {
    std::unique_lock lock(g_Output.wakeLock);
    while (!g_Output.stop) {
        lock.unlock();
        ServiceStreamOutput();
        lock.lock();
        g_Output.wake.wait_for(lock, std::chrono::milliseconds(10), [] { return g_Output.stop; });
    }
}

}  // namespace

bool StreamOutputHasVoice() {
    std::lock_guard lock(StreamLock());
    return g_Output.voice != nullptr;
}

void SetStreamOutputThreadForTest(bool run) {
    g_RunThread = run;
}

void ServiceStreamOutput() {
    std::lock_guard lock(StreamLock());
    if (g_Output.voice == nullptr) return;
    XAUDIO2_VOICE_STATE state{};
    g_Output.voice->GetState(&state);
    for (UINT32 queued = state.BuffersQueued; queued < kStreamOutputBuffers; ++queued) {
        float* slot = g_Output.ring[g_Output.ringIndex];
        std::fill(slot, slot + 2 * kStreamOutputFrames, 0.0f);
        MixStreams(slot, kStreamOutputFrames);
        XAUDIO2_BUFFER buffer{};
        buffer.AudioBytes = static_cast<UINT32>(sizeof g_Output.ring[0]);
        buffer.pAudioData = reinterpret_cast<const BYTE*>(slot);
        g_Output.voice->SubmitSourceBuffer(&buffer);
        g_Output.ringIndex = (g_Output.ringIndex + 1) % kStreamOutputBuffers;
    }
}

}  // namespace cri

using cri::g_Output;

int32_t ADXXAUDIO2_SetupSound(IXAudio2* engine) {
    ADXXAUDIO2_ShutdownSound();
    if (engine == nullptr) return 0;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    format.nChannels = 2;
    format.nSamplesPerSec = cri::kStreamOutputRate;
    format.nAvgBytesPerSec = cri::kStreamOutputRate * 8;
    format.nBlockAlign = 8;
    format.wBitsPerSample = 32;
    IXAudio2SourceVoice* voice = nullptr;
    if (FAILED(engine->CreateSourceVoice(&voice, &format)) || voice == nullptr) {
        cri::ReportError("ADXXAUDIO2: no source voice; streams are paced without output.");
        return 0;
    }
    engine->AddRef();
    {
        std::lock_guard lock(cri::StreamLock());
        g_Output.engine = engine;
        g_Output.voice = voice;
        g_Output.ringIndex = 0;
    }
    cri::ServiceStreamOutput();
    voice->Start();
    if (cri::g_RunThread) {
        g_Output.stop = false;
        g_Output.thread = std::thread(cri::ThreadMain);
    }
    return 1;
}

void ADXXAUDIO2_ShutdownSound() {
    g_Output.StopThread();
    std::lock_guard lock(cri::StreamLock());
    if (g_Output.voice != nullptr) {
        g_Output.voice->Stop();
        g_Output.voice->FlushSourceBuffers();
        g_Output.voice->DestroyVoice();
        g_Output.voice = nullptr;
    }
    if (g_Output.engine != nullptr) g_Output.engine->Release();
    g_Output.engine = nullptr;
}

void ADXXAUDIO2_AdvanceWithoutDevice(int32_t samples) {
    std::lock_guard lock(cri::StreamLock());
    if (g_Output.voice != nullptr || samples <= 0) return;
    cri::MixStreams(nullptr, samples);
}
