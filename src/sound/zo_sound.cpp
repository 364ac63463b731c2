#include "sound/zo_sound.h"

#include "framework/base/vo_debug.h"
#include "framework/cri/vo_adx.h"
#include "platform/cri/cri_stream.h"
#include "sound/zo_adx_port.h"
#include "sound/zo_audio.h"
#include "sound/zo_se_package_manager_30win.h"

namespace {

struct LayerState {
    void* windowHandle;
    float outputGain;
    ZoSePackageManager* packageManager;
    int32_t portCount;
    ZoAdxPort** ports;
    int32_t flags;
    int16_t maxAttenuation;
    int16_t minAttenuation;
    int32_t pan3D[2];
};

LayerState g_Layer{};

int32_t FileSystemHook() {
    if (g_Layer.packageManager != nullptr) g_Layer.packageManager->SetupFileSystem();
    return 0;
}

void DropPackageManager() {
    if (g_Layer.packageManager == nullptr) return;
    g_Layer.packageManager->Finalize();
    delete g_Layer.packageManager;
    g_Layer.packageManager = nullptr;
}

}  // namespace

namespace zo {

int32_t PortCount() {
    return g_Layer.portCount;
}

ZoAdxPort* Port(int32_t port) {
    if (g_Layer.ports == nullptr || static_cast<uint32_t>(port) >= static_cast<uint32_t>(g_Layer.portCount)) return nullptr;
    return g_Layer.ports[port];
}

int16_t LayerMaxAttenuation() {
    return g_Layer.maxAttenuation;
}

int16_t LayerMinAttenuation() {
    return g_Layer.minAttenuation;
}

void Set3DPan(int32_t first, int32_t second) {
    g_Layer.pan3D[0] = first;
    g_Layer.pan3D[1] = second;
}

void Get3DPan(int32_t* first, int32_t* second) {
    *first = g_Layer.pan3D[0];
    *second = g_Layer.pan3D[1];
}

float OutputGain() {
    return g_Layer.outputGain;
}

void* WindowHandle() {
    return g_Layer.windowHandle;
}

int32_t DeletePorts() {
    if (g_Layer.ports != nullptr) {
        for (int32_t i = 0; i < g_Layer.portCount; ++i) delete g_Layer.ports[i];
        delete[] g_Layer.ports;
    }
    g_Layer.ports = nullptr;
    g_Layer.flags &= ~(ZO_SOUND_PORT_TABLE | ZO_SOUND_PORTS_UP);
    return 0;
}

}  // namespace zo

int32_t ZoSound_Initialize(const ZoSoundConfig* config) {
    if (config == nullptr) return -1;
    zo::DeletePorts();
    DropPackageManager();
    g_Layer = LayerState{};
    g_Layer.outputGain = 1.0f;
    g_Layer.windowHandle = config->windowHandle;
    g_Layer.maxAttenuation = ZO_SOUND_MAX_ATTENUATION;
    g_Layer.minAttenuation = ZO_SOUND_MIN_ATTENUATION;
    g_Layer.packageManager = new ZoSePackageManager30Win;
    g_Layer.portCount = config->portCount > 0 ? config->portCount : 0;

    ZoAudio_SetupDevice(g_Layer.windowHandle);
    ZoAudioDevice device{};
    if (ZoAudio_GetDevice(&device) != 1) {
        DropPackageManager();
        return -1;
    }
    ADXXAUDIO2_SetupSound(device.engine);
    if (g_Layer.packageManager->Initialize(&config->packageManager) == 0) {
        VoPrintWarning("[Zo] the sound-effect package manager did not start.\n");
        DropPackageManager();
        return -1;
    }
    VoAdxSetPreInitHook(FileSystemHook);
    VoAdxSetPreShutdownHook(zo::DeletePorts);
    return 0;
}

int32_t ZoSound_CreatePorts() {
    zo::DeletePorts();
    g_Layer.flags |= ZO_SOUND_SERVE_PACKAGES;
    if (g_Layer.portCount > 0) {
        g_Layer.ports = new ZoAdxPort*[static_cast<size_t>(g_Layer.portCount)];
        for (int32_t i = 0; i < g_Layer.portCount; ++i)
            g_Layer.ports[i] = new ZoAdxPort(ZO_SOUND_MAX_ATTENUATION, ZO_SOUND_MIN_ATTENUATION);
        g_Layer.flags |= ZO_SOUND_PORT_TABLE;
    } else {
        g_Layer.flags &= ~ZO_SOUND_PORT_TABLE;
    }
    if (VoAdxGetMaxOpenFiles() < g_Layer.portCount)
        VoPrintWarning("[Zo] warning: ADX port number is over ADX max open file.");
    g_Layer.flags &= ~ZO_SOUND_FLAG_100;
    g_Layer.flags |= ZO_SOUND_PORTS_UP;
    g_Layer.maxAttenuation = ZO_SOUND_MAX_ATTENUATION;
    g_Layer.minAttenuation = ZO_SOUND_MIN_ATTENUATION;
    return 0;
}

int32_t ZoSound_Server() {
    if (g_Layer.ports != nullptr)
        for (int32_t i = 0; i < g_Layer.portCount; ++i)
            if (g_Layer.ports[i] != nullptr) g_Layer.ports[i]->Server();
    if ((g_Layer.flags & ZO_SOUND_SERVE_PACKAGES) != 0 && g_Layer.packageManager != nullptr)
        g_Layer.packageManager->Server();
    return 0;
}

int32_t ZoSound_Finalize() {
    g_Layer.flags &= ~ZO_SOUND_SERVE_PACKAGES;
    DropPackageManager();
    // The stream output keeps its own reference on the engine until the ADX system's shutdown
    // detaches it, so this may come before or after that shutdown.
    ZoAudio_ReleaseDevice();
    return 0;
}

void ZoSound_SetFlags(int32_t mask) {
    g_Layer.flags |= mask;
}

void ZoSound_ClearFlags(int32_t mask) {
    g_Layer.flags &= ~mask;
}

int32_t ZoSound_TestFlags(int32_t mask) {
    return g_Layer.flags & mask;
}
