// Brings the audio device up on the stand-in's manual device (the test pulls the mix) and takes
// it down again; output threads off unless asked for.
#pragma once

#include <vector>

#include "platform/xaudio2/xaudio2.h"
#include "sound/cri_smp_sound_output.h"
#include "sound/zo_audio.h"

namespace soundtest {

struct DeviceHarness {
    explicit DeviceHarness(xaudio2::DeviceMode mode = xaudio2::DeviceMode::Manual, UINT32 channels = 2,
                           bool threads = false) {
        xaudio2::SetDeviceModeForTest(mode, channels, 48000);
        zo::SetOutputThreadsForTest(threads);
        ZoAudio_SetupDevice(nullptr);
    }
    ~DeviceHarness() {
        ZoAudio_ReleaseDevice();
        zo::SetOutputThreadsForTest(true);
        xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Sdl);
    }
    // Interleaved frames of the mastering voice.
    static std::vector<float> Pull(UINT32 frames) {
        XAUDIO2_VOICE_DETAILS details{};
        ZoAudio_GetMasteringVoice()->GetVoiceDetails(&details);
        std::vector<float> out(frames * details.InputChannels);
        xaudio2::RenderMix(ZoAudio_GetMasteringVoice(), out.data(), frames);
        return out;
    }
};

}  // namespace soundtest
