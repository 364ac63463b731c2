#include "sound/zo_audio.h"

#include <atomic>

#include "framework/base/vo_error_trap.h"

namespace {

IXAudio2* g_Engine = nullptr;
IXAudio2MasteringVoice* g_MasteringVoice = nullptr;
std::atomic<int32_t> g_Users{0};
ZoAudioDevice g_Acquired{};
XAUDIO2_VOICE_DETAILS g_Details{};

}  // namespace

int32_t ZoAudio_SetupDevice(void*) {
    if (g_Engine != nullptr || g_MasteringVoice != nullptr) return 0;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    void* engine = nullptr;
    if (FAILED(CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2, &engine)))
        VoErrorTrap("[Zo] XAudio2 engine creation failed.\n");
    g_Engine = static_cast<IXAudio2*>(engine);
    if (FAILED(g_Engine->Initialize(0, XAUDIO2_DEFAULT_PROCESSOR))) {
        g_Engine->Release();
        g_Engine = nullptr;
        VoErrorTrap("[Zo] XAudio2 initialisation failed.\n");
    }
    if (FAILED(g_Engine->CreateMasteringVoice(&g_MasteringVoice))) VoErrorTrap("[Zo] mastering voice creation failed.\n");
    return 1;
}

int32_t ZoAudio_GetDevice(ZoAudioDevice* device) {
    if (device == nullptr || g_Engine == nullptr || g_MasteringVoice == nullptr)
        VoErrorTrap("[Zo] no audio device.\n");
    *device = {g_Engine, g_MasteringVoice};
    return 1;
}

int32_t ZoAudio_ReleaseDevice() {
    if (g_MasteringVoice != nullptr) g_MasteringVoice->DestroyVoice();
    g_MasteringVoice = nullptr;
    if (g_Engine != nullptr) g_Engine->Release();
    g_Engine = nullptr;
    g_Acquired = {};
    CoUninitialize();
    return 1;
}

int32_t ZoAudio_Acquire() {
    if (++g_Users == 1) {
        ZoAudio_GetDevice(&g_Acquired);
        g_Acquired.masteringVoice->GetVoiceDetails(&g_Details);
    }
    return 1;
}

void ZoAudio_Release() {
    int32_t users = g_Users.load();
    while (users > 0 && !g_Users.compare_exchange_weak(users, users - 1)) {
    }
}

bool ZoAudio_IsAcquired() {
    return g_Users > 0;
}

IXAudio2* ZoAudio_GetEngine() {
    return g_Acquired.engine;
}

IXAudio2MasteringVoice* ZoAudio_GetMasteringVoice() {
    return g_Acquired.masteringVoice;
}

const XAUDIO2_VOICE_DETAILS& ZoAudio_GetMasteringVoiceDetails() {
    return g_Details;
}
