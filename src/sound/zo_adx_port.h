// ADX stream ports: a fixed table of ZoAdxPort objects, each wrapping one of the kit's ADX stream
// players (or an AIX multi-track player), driven by port number through the ZoAdxPort_ functions.
// The port adds a 0..1 volume scale over the kit's attenuation, frame-counted fades run by the
// server step, and a cached play status and error code. A port number at or past the port count,
// or a port without its object, makes a function do nothing and return its default.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"
#include "platform/cri/cri_stream.h"

inline constexpr int32_t ZO_ADX_ERR_NO_PORT = -0x80003;
inline constexpr int32_t ZO_ADX_ERR_CREATE = -0x80008;
inline constexpr int32_t ZO_ADX_ERR_BAD_PORT = -999;

// Play status, for AIX players mapped onto the same numbers; 0 and 5 are idle.
inline constexpr int32_t ZO_ADX_STATUS_STOP = 0;
inline constexpr int32_t ZO_ADX_STATUS_PREP = 2;
inline constexpr int32_t ZO_ADX_STATUS_PLAYING = 3;
inline constexpr int32_t ZO_ADX_STATUS_PLAYEND = 5;
inline constexpr int32_t ZO_ADX_STATUS_ERROR = 6;

// Port flags (the VoBase flags word).
inline constexpr uint32_t ZO_ADX_WORK_OWNED = 0x1;
inline constexpr uint32_t ZO_ADX_ERROR = 0x2;
inline constexpr uint32_t ZO_ADX_LOOP_START = 0x4;
inline constexpr uint32_t ZO_ADX_FADING = 0x8;
inline constexpr uint32_t ZO_ADX_FADE_RISES = 0x10;
inline constexpr uint32_t ZO_ADX_FADE_STOP = 0x20;
inline constexpr uint32_t ZO_ADX_3D = 0x40;
inline constexpr uint32_t ZO_ADX_KIT_LOOP = 0x80;
inline constexpr uint32_t ZO_ADX_TRACK_FADING = 0x100;

inline constexpr int32_t ZO_ADX_EXTRA_BUFFER_SIZE = 8192;

struct ZoAdxTrackFade {
    uint32_t frames;
    uint32_t counter;
    float start;
    float target;
};

class ZoAdxPort : public VoBase {
public:
    ZoAdxPort(int16_t maxAttenuation, int16_t minAttenuation);
    // Releases the players and buffers.
    ~ZoAdxPort() override;

    ADXT* adxCell = nullptr;  // cell holding the kit's ADX player, null without one
    AIXP* aixCell = nullptr;
    int32_t status = ZO_ADX_STATUS_STOP;
    int32_t paused = 0;
    char* path = nullptr;
    void* work = nullptr;
    int32_t workSize = 0;
    void* extraBuffer = nullptr;
    int32_t extraSize = 0;
    int32_t channels = 2;
    int32_t bufferCount = 1;
    int32_t samplingRate = 48000;
    int32_t tracks = 0;
    int32_t error = 0;
    int16_t maxAttenuation;
    int16_t minAttenuation;
    uint32_t fadeFrames = 0;
    uint32_t fadeCounter = 0;
    float fadeStart = 0.0f;
    float fadeTarget = 0.0f;
    ZoAdxTrackFade* trackFades = nullptr;

    ADXT Adx() const { return adxCell != nullptr ? *adxCell : nullptr; }
    AIXP Aix() const { return aixCell != nullptr ? *aixCell : nullptr; }
    // One server step; 1 when idle.
    int32_t Server();
    void ReleasePlayers();
};

// Work bytes for a player (the Create formula); `threeD` leaves the channel factor out of the
// input buffer, tracks > 0 sizes an AIX player.
int64_t ZoAdxPort_WorkSize(int32_t channels, int32_t samplingRate, int32_t bufferCount, int32_t tracks, bool threeD);

int32_t ZoAdxPort_Create(int32_t port, int32_t channels, int32_t samplingRate, int32_t bufferCount, void* work,
                         int32_t reloadSectors, int32_t tracks);
int32_t ZoAdxPort_Create3D(int32_t port, int32_t samplingRate, int32_t bufferCount, void* work, int32_t reloadSectors,
                           int32_t tracks);
int32_t ZoAdxPort_Release(int32_t port);
int32_t ZoAdxPort_StartAfs(int32_t port, int32_t partition, int32_t file, bool loop, int32_t loopStart, int32_t loopEnd);
int32_t ZoAdxPort_StartFile(int32_t port, const char* path, const char* directory, bool loop, int32_t loopStart,
                            int32_t loopEnd);
// Streams in the caller's memory, with their byte size (read in place until the stop).
int32_t ZoAdxPort_StartMem(int32_t port, const void* data, int32_t size);
int32_t ZoAdxPort_StartMemIdx(int32_t port, const void* afs, int32_t size, int32_t index);
int32_t ZoAdxPort_Stop(int32_t port);
int32_t ZoAdxPort_GetStatus(int32_t port);
int32_t ZoAdxPort_GetError(int32_t port);
int32_t ZoAdxPort_SetVolume(int32_t port, float volume, int32_t track);
float ZoAdxPort_GetVolume(int32_t port, int32_t track);
int32_t ZoAdxPort_SetAttenuation(int32_t port, int32_t attenuation, int32_t track);
int32_t ZoAdxPort_GetAttenuation(int32_t port, int32_t track);
int32_t ZoAdxPort_SetAttenuationRange(int32_t port, int16_t maximum, int16_t minimum);
int32_t ZoAdxPort_Fade(int32_t port, uint32_t frames, float target, bool stop, int32_t track);
int32_t ZoAdxPort_CancelFade(int32_t port);
int32_t ZoAdxPort_IsFading(int32_t port, int32_t track);
int32_t ZoAdxPort_IsFadingToStop(int32_t port);
int32_t ZoAdxPort_Pause(int32_t port);
int32_t ZoAdxPort_Resume(int32_t port);
int32_t ZoAdxPort_IsPaused(int32_t port);
int32_t ZoAdxPort_SetPan(int32_t port, float pan);
float ZoAdxPort_GetPan(int32_t port);
int32_t ZoAdxPort_Set3DPan(int32_t port, float first, float second);
int32_t ZoAdxPort_SetLoop(int32_t port, int32_t flag);
int32_t ZoAdxPort_GetLoop(int32_t port);
int32_t ZoAdxPort_GetLoopCount(int32_t port);
int32_t ZoAdxPort_SetSeamlessLoop(int32_t port);
int32_t ZoAdxPort_EntryAfs(int32_t port, int32_t partition, int32_t file);
int32_t ZoAdxPort_ResetEntry(int32_t port);
int32_t ZoAdxPort_AttachExtraBuffer(int32_t port);
int32_t ZoAdxPort_DetachExtraBuffer(int32_t port);
// Samples played; `scale` (optional) receives the samples per second.
int32_t ZoAdxPort_GetTime(int32_t port, int32_t* scale);
int32_t ZoAdxPort_GetNumSamples(int32_t port);
int32_t ZoAdxPort_FindIdle();
int32_t ZoAdxPort_HasPlayer(int32_t port);
int32_t ZoAdxPort_SetKeyString(int32_t port, const char* text);
