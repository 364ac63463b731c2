// The shared audio device: one XAudio2 engine and mastering voice, set up once by the sound layer
// and used by the kit's stream output and the sound-effect renderer's output alike.
#pragma once

#include <cstdint>

#include "platform/xaudio2/xaudio2.h"

struct ZoAudioDevice {
    IXAudio2* engine;
    IXAudio2MasteringVoice* masteringVoice;
};

// 1 when created; 0 when a device already exists. XAudio2 failures end in the error trap. The
// window handle is not used. Without a sound card the mastering voice is the stand-in's null one.
int32_t ZoAudio_SetupDevice(void* windowHandle);
// 1; the error trap when the pair is missing or `device` is null.
int32_t ZoAudio_GetDevice(ZoAudioDevice* device);
int32_t ZoAudio_ReleaseDevice();
// The first user fetches the device and the mastering voice's details.
int32_t ZoAudio_Acquire();
void ZoAudio_Release();
bool ZoAudio_IsAcquired();
IXAudio2* ZoAudio_GetEngine();
IXAudio2MasteringVoice* ZoAudio_GetMasteringVoice();
// The details fetched by the first Acquire.
const XAUDIO2_VOICE_DETAILS& ZoAudio_GetMasteringVoiceDetails();
