// The sound layer's system functions: bring the package manager, the audio device, the kit's
// stream output and the ADX port table up and down in order, and the per-pump server step.
#pragma once

#include <cstdint>

#include "sound/zo_se_package_manager.h"

class ZoAdxPort;

// Layer flags.
inline constexpr int32_t ZO_SOUND_PORTS_UP = 0x1;
inline constexpr int32_t ZO_SOUND_SERVE_PACKAGES = 0x4;
inline constexpr int32_t ZO_SOUND_FLAG_100 = 0x100;
inline constexpr int32_t ZO_SOUND_PORT_TABLE = 0x400;

inline constexpr int16_t ZO_SOUND_MAX_ATTENUATION = 0;
inline constexpr int16_t ZO_SOUND_MIN_ATTENUATION = -960;

// Start-up configuration: {0, port count, window handle, 0, package-manager block}.
struct ZoSoundConfig {
    int32_t reserved0;
    int32_t portCount;
    void* windowHandle;
    int32_t reserved1;
    ZoSePackageManagerConfig packageManager;
};

// 0, or -1 when the package manager cannot be made or initialised or the device cannot be set up.
int32_t ZoSound_Initialize(const ZoSoundConfig* config);
int32_t ZoSound_CreatePorts();
// One step of every port, then the package manager's when the layer serves it; 0.
int32_t ZoSound_Server();
// Finalises and deletes the package manager and releases the audio device; 0.
int32_t ZoSound_Finalize();
void ZoSound_SetFlags(int32_t mask);
void ZoSound_ClearFlags(int32_t mask);
// The flags under `mask`.
int32_t ZoSound_TestFlags(int32_t mask);

namespace zo {

int32_t PortCount();
// The port object, or null for a number (taken unsigned) past the count or a missing object.
ZoAdxPort* Port(int32_t port);
int16_t LayerMaxAttenuation();
int16_t LayerMinAttenuation();
void Set3DPan(int32_t first, int32_t second);
void Get3DPan(int32_t* first, int32_t* second);
float OutputGain();
void* WindowHandle();
// The finalize hook: deletes every port object (the ADX system's shutdown calls it).
int32_t DeletePorts();

}  // namespace zo
