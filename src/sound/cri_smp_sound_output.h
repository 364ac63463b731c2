// The audio output that pulls the sound-effect renderer's mix: six interleaved 48 kHz float
// channels through an XAudio2 source voice, or, when none can be made, a silent output whose
// 10 ms timer keeps the renderer's clock running.
#pragma once

#include <cstdint>

// Renders `samples` frames into `channels` planar buffers (none for the silent output) and
// returns the number of frames produced.
using CriSmpSoundOutputCallback = int32_t (*)(void* user, int32_t channels, float** buffers, int32_t samples);

class CriSmpSoundOutput {
public:
    // Stops the thread, releases the system objects and deletes the output.
    virtual void Destroy() = 0;
    virtual void SetCallback(CriSmpSoundOutputCallback callback, void* user) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Hook of the package manager's service thread.
    virtual void Service() = 0;
    virtual void SetSamplingRate(int32_t rate) = 0;
    virtual ~CriSmpSoundOutput() = default;
};

// The XAudio2 output, else the silent output, else null.
CriSmpSoundOutput* CriSmpSoundOutput_Create();

namespace zo {

inline constexpr int32_t kOutputChannels = 6;
inline constexpr int32_t kOutputFrames = 512;
inline constexpr int32_t kOutputRate = 48000;
inline constexpr int32_t kOutputQueuedBuffers = 4;

// With false, outputs start no thread: tests run the threads' steps themselves (the XAudio2
// output's ServiceQueue, the silent output's Tick).
void SetOutputThreadsForTest(bool run);
bool OutputThreadsRun();

}  // namespace zo
