#include "sound/zo_adx_port.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/app_alloc.h"
#include "framework/base/vo_debug.h"
#include "framework/cri/vo_adx.h"
#include "framework/file/vo_file_server.h"
#include "framework/memory/vo_memory.h"
#include "sound/zo_sound.h"

namespace {

constexpr int32_t kChannelWork = 16576;

ZoAdxPort* PortWithPlayer(int32_t port) {
    ZoAdxPort* object = zo::Port(port);
    return object != nullptr && (object->Adx() != nullptr || object->Aix() != nullptr) ? object : nullptr;
}

int32_t AttenuationOf(const ZoAdxPort* port, float volume) {
    if (volume == 0.0f) return port->minAttenuation;
    const float b = std::clamp(volume, 0.0f, 1.0f);
    return static_cast<int32_t>(static_cast<float>(port->minAttenuation - port->maxAttenuation) * (1.0f - b) * (1.0f - b) +
                                static_cast<float>(port->maxAttenuation));
}

bool HasTrack(const ZoAdxPort* port, int32_t track) {
    return port->Aix() != nullptr && track >= 0 && track < port->tracks && port->trackFades != nullptr;
}

// Kit attenuation of the stream (track < 0) or of one AIX track.
void ApplyAttenuation(ZoAdxPort* port, int32_t attenuation, int32_t track) {
    if (port->Adx() != nullptr) {
        adxt_SetOutVol(port->Adx(), attenuation);
    } else if (port->Aix() != nullptr) {
        if (track < 0)
            aixp_SetOutVol(port->Aix(), attenuation);
        else if (track < port->tracks)
            aixp_SetTrackVol(port->Aix(), track, attenuation);
    }
}

int32_t ReadAttenuation(const ZoAdxPort* port, int32_t track) {
    if (port->Adx() != nullptr) return adxt_GetOutVol(port->Adx());
    if (port->Aix() == nullptr) return 0;
    return track < 0 ? aixp_GetOutVol(port->Aix()) : aixp_GetTrackVol(port->Aix(), track);
}

void SetVolumeNow(ZoAdxPort* port, float volume, int32_t track) {
    ApplyAttenuation(port, AttenuationOf(port, volume), track);
}

float VolumeNow(const ZoAdxPort* port, int32_t track) {
    const int32_t attenuation = ReadAttenuation(port, track);
    if (attenuation <= port->minAttenuation) return 0.0f;
    const float range = static_cast<float>(port->minAttenuation - port->maxAttenuation);
    if (range == 0.0f) return 1.0f;
    return 1.0f - std::sqrt(static_cast<float>(attenuation - port->maxAttenuation) / range);
}

void CancelFades(ZoAdxPort* port) {
    port->ClearFlags(ZO_ADX_FADING | ZO_ADX_FADE_RISES | ZO_ADX_FADE_STOP | ZO_ADX_TRACK_FADING);
    port->fadeFrames = 0;
    port->fadeCounter = 0;
    if (port->trackFades != nullptr) std::memset(port->trackFades, 0, sizeof(ZoAdxTrackFade) * port->tracks);
}

void StopPlayers(ZoAdxPort* port) {
    if (port->Adx() != nullptr) adxt_Stop(port->Adx());
    if (port->Aix() != nullptr) aixp_Stop(port->Aix());
}

int32_t MapAixStatus(int32_t status) {
    static constexpr int32_t kMap[] = {ZO_ADX_STATUS_STOP, ZO_ADX_STATUS_PREP, ZO_ADX_STATUS_PLAYING,
                                       ZO_ADX_STATUS_PLAYEND, ZO_ADX_STATUS_ERROR};
    return status >= 0 && status <= 4 ? kMap[status] : ZO_ADX_STATUS_ERROR;
}

// Steps one fade; true when it has finished.
bool StepFade(ZoAdxPort* port, uint32_t* counter, uint32_t frames, float start, float target, int32_t track) {
    *counter += 1;
    SetVolumeNow(port, start + (target - start) * static_cast<float>(*counter) / static_cast<float>(frames), track);
    return *counter >= frames;
}

int32_t CreatePlayer(int32_t port, int32_t channels, int32_t rate, int32_t buffers, void* work, int32_t reload,
                     int32_t tracks, bool threeD) {
    ZoAdxPort* object = zo::Port(port);
    if (object == nullptr) return ZO_ADX_ERR_NO_PORT;
    object->ReleasePlayers();
    if (buffers <= 0) buffers = VoAdxGetMaxOpenFiles();
    const int64_t size = ZoAdxPort_WorkSize(channels, rate, buffers, tracks, threeD);
    if (size <= 0 || size > INT32_MAX) return ZO_ADX_ERR_CREATE;
    if (work == nullptr) {
        work = VoMemAlloc(static_cast<size_t>(size));
        if (work == nullptr) return ZO_ADX_ERR_CREATE;
        object->AddFlags(ZO_ADX_WORK_OWNED);
    }
    object->channels = channels;
    object->bufferCount = buffers;
    object->samplingRate = rate;
    object->work = work;
    object->workSize = static_cast<int32_t>(size);
    if (threeD) object->AddFlags(ZO_ADX_3D);
    if (tracks <= 0) {
        ADXT player = threeD ? adxt_Create3D(work, object->workSize) : adxt_Create(channels, work, object->workSize);
        if (player == nullptr) {
            object->ReleasePlayers();
            return ZO_ADX_ERR_CREATE;
        }
        object->adxCell = new ADXT(player);
    } else {
        AIXP player = threeD ? aixp_Create3D(tracks, work, object->workSize)
                             : aixp_Create(tracks, channels, work, object->workSize);
        if (player == nullptr) {
            object->ReleasePlayers();
            return ZO_ADX_ERR_CREATE;
        }
        object->aixCell = new AIXP(player);
        object->tracks = tracks;
        object->trackFades = new ZoAdxTrackFade[static_cast<size_t>(tracks)]{};
    }
    object->maxAttenuation = zo::LayerMaxAttenuation();
    object->minAttenuation = zo::LayerMinAttenuation();
    ApplyAttenuation(object, object->maxAttenuation, -1);
    if (reload > 0 && object->Adx() != nullptr) adxt_SetReloadSct(object->Adx(), reload);
    object->AddFlags(ZO_ADX_KIT_LOOP);
    if (object->Adx() != nullptr) adxt_SetLpFlg(object->Adx(), 1);
    return 0;
}

// The common start of the two starts: fade cancelled, loop bit from the argument; the port when
// it has a player.
ZoAdxPort* BeginStart(int32_t port, bool loop) {
    ZoAdxPort* object = zo::Port(port);
    if (object == nullptr) return nullptr;
    CancelFades(object);
    if (loop)
        object->AddFlags(ZO_ADX_LOOP_START);
    else
        object->ClearFlags(ZO_ADX_LOOP_START);
    if (object->Adx() == nullptr && object->Aix() == nullptr) {
        VoPrintWarning("[Zo] ADX & AIX handle is not create.\n");
        return nullptr;
    }
    return object;
}

void SetAixLoop(ZoAdxPort* port, int32_t loopStart, int32_t loopEnd) {
    if ((port->GetFlags() & ZO_ADX_LOOP_START) != 0) {
        aixp_SetLpSmpl(port->Aix(), loopStart, loopEnd);
        aixp_SetLpSw(port->Aix(), 1);
    } else {
        aixp_SetLpSw(port->Aix(), 0);
    }
}

ZoAdxPort* AdxPort(int32_t port) {
    ZoAdxPort* object = zo::Port(port);
    if (object == nullptr) return nullptr;
    if (object->Adx() == nullptr) {
        VoPrintWarning("[Zo] ADX handle is not create.\n");
        return nullptr;
    }
    return object;
}

}  // namespace

ZoAdxPort::ZoAdxPort(int16_t maximum, int16_t minimum) : maxAttenuation(maximum), minAttenuation(minimum) {}

ZoAdxPort::~ZoAdxPort() {
    ReleasePlayers();
}

void ZoAdxPort::ReleasePlayers() {
    if (Adx() != nullptr) {
        adxt_Stop(Adx());
        if (extraBuffer != nullptr) adxt_DetachExtraBuffer(Adx());
        adxt_Destroy(Adx());
    }
    if (Aix() != nullptr) {
        aixp_Stop(Aix());
        aixp_Destroy(Aix());
    }
    delete adxCell;
    delete aixCell;
    adxCell = nullptr;
    aixCell = nullptr;
    delete[] trackFades;
    trackFades = nullptr;
    tracks = 0;
    if ((m_Flags & ZO_ADX_WORK_OWNED) != 0) VoMemFree(work);
    work = nullptr;
    workSize = 0;
    if (extraBuffer != nullptr) VoMemFree(extraBuffer);
    extraBuffer = nullptr;
    extraSize = 0;
    if (path != nullptr) App_Free(path);
    path = nullptr;
    status = ZO_ADX_STATUS_STOP;
    error = 0;
    paused = 0;
    m_Flags &= ~(ZO_ADX_WORK_OWNED | ZO_ADX_ERROR | ZO_ADX_3D | ZO_ADX_KIT_LOOP);
    CancelFades(this);
}

int32_t ZoAdxPort::Server() {
    if (Adx() == nullptr && Aix() == nullptr) return 1;
    if (Adx() != nullptr) {
        const int32_t code = adxt_GetErrCode(Adx());
        error = code == 0 || code == -1 || code == -2 ? code : ZO_ADX_ERR_BAD_PORT;
        if (code != 0)
            AddFlags(ZO_ADX_ERROR);
        else
            ClearFlags(ZO_ADX_ERROR);
    }
    if ((m_Flags & ZO_ADX_FADING) != 0 && StepFade(this, &fadeCounter, fadeFrames, fadeStart, fadeTarget, -1)) {
        if ((m_Flags & ZO_ADX_FADE_STOP) != 0) StopPlayers(this);
        ClearFlags(ZO_ADX_FADING);
        fadeCounter = 0;
    }
    if ((m_Flags & ZO_ADX_TRACK_FADING) != 0) {
        bool running = false;
        for (int32_t t = 0; t < tracks && trackFades != nullptr; ++t) {
            ZoAdxTrackFade& fade = trackFades[t];
            if (fade.frames == 0) continue;
            if (StepFade(this, &fade.counter, fade.frames, fade.start, fade.target, t))
                fade = ZoAdxTrackFade{};
            else
                running = true;
        }
        if (!running) ClearFlags(ZO_ADX_TRACK_FADING);
    }
    status = Adx() != nullptr ? adxt_GetStat(Adx()) : MapAixStatus(aixp_GetStat(Aix()));
    return status == ZO_ADX_STATUS_STOP || status == ZO_ADX_STATUS_PLAYEND ? 1 : 0;
}

int64_t ZoAdxPort_WorkSize(int32_t channels, int32_t samplingRate, int32_t bufferCount, int32_t tracks, bool threeD) {
    const int64_t ch = channels;
    const int64_t perFill = (threeD ? 1 : ch) * (samplingRate / 1000) * 25000 / 44;
    const int64_t input = (perFill * (static_cast<int64_t>(bufferCount) + 1) + 2048) / 2048 * 2048;
    if (tracks <= 0) return threeD ? input + 33252 : ch * kChannelWork + 100 + input;
    if (threeD) return (input + 33188) * tracks + 33216;
    return (input + 36 + ch * kChannelWork) * tracks + ch * kChannelWork + 64;
}

int32_t ZoAdxPort_Create(int32_t port, int32_t channels, int32_t samplingRate, int32_t bufferCount, void* work,
                         int32_t reloadSectors, int32_t tracks) {
    return CreatePlayer(port, channels, samplingRate, bufferCount, work, reloadSectors, tracks, false);
}

int32_t ZoAdxPort_Create3D(int32_t port, int32_t samplingRate, int32_t bufferCount, void* work, int32_t reloadSectors,
                           int32_t tracks) {
    return CreatePlayer(port, 1, samplingRate, bufferCount, work, reloadSectors, tracks, true);
}

int32_t ZoAdxPort_Release(int32_t port) {
    ZoAdxPort* object = zo::Port(port);
    if (object == nullptr) return ZO_ADX_ERR_NO_PORT;
    object->ReleasePlayers();
    return 0;
}

int32_t ZoAdxPort_StartAfs(int32_t port, int32_t partition, int32_t file, bool loop, int32_t loopStart, int32_t loopEnd) {
    ZoAdxPort* object = BeginStart(port, loop);
    if (object == nullptr) return 0;
    if (object->Adx() != nullptr) {
        if (loop)
            adxt_StartAfsLp(object->Adx(), partition, file);
        else
            adxt_StartAfs(object->Adx(), partition, file);
    } else {
        aixp_StartAfs(object->Aix(), partition, file);
        SetAixLoop(object, loopStart, loopEnd);
    }
    return 1;
}

int32_t ZoAdxPort_StartFile(int32_t port, const char* path, const char* directory, bool loop, int32_t loopStart,
                            int32_t loopEnd) {
    ZoAdxPort* object = BeginStart(port, loop);
    if (object == nullptr) return 0;
    if (adxt_GetNumOpenStreams() + aixp_GetNumOpenStreams() >= VoAdxGetMaxOpenFiles()) {
        VoPrintWarning("[Zo] max open file over of ADX stream.\n");
        return 0;
    }
    if (VoFileServerGet() == nullptr) {
        VoPrintWarning("File server does not exist.");
        return 0;
    }
    char* native = nullptr;
    if (VoFileServerMakePath(&native, directory, path) != 0 || native == nullptr) {
        VoPrintWarning("[Zo] can't resolve the stream path %s.\n", path != nullptr ? path : "(null)");
        return 0;
    }
    if (object->path != nullptr) App_Free(object->path);
    object->path = native;
    if (object->Adx() != nullptr) {
        if (loop)
            adxt_StartFnameRangeLp(object->Adx(), native, 0, 0);
        else
            adxt_StartFnameRange(object->Adx(), native, 0, 0);
    } else {
        aixp_StartFname(object->Aix(), native);
        SetAixLoop(object, loopStart, loopEnd);
    }
    return 1;
}

int32_t ZoAdxPort_StartMem(int32_t port, const void* data, int32_t size) {
    ZoAdxPort* object = AdxPort(port);
    if (object == nullptr) return 0;
    CancelFades(object);
    adxt_StartMem2(object->Adx(), data, size);
    return 1;
}

int32_t ZoAdxPort_StartMemIdx(int32_t port, const void* afs, int32_t size, int32_t index) {
    ZoAdxPort* object = AdxPort(port);
    if (object == nullptr) return 0;
    CancelFades(object);
    adxt_StartMemIdx(object->Adx(), afs, size, index);
    return 1;
}

int32_t ZoAdxPort_Stop(int32_t port) {
    ZoAdxPort* object = zo::Port(port);
    if (object == nullptr) return 0;
    CancelFades(object);
    StopPlayers(object);
    return 0;
}

int32_t ZoAdxPort_GetStatus(int32_t port) {
    ZoAdxPort* object = zo::Port(port);
    return object != nullptr ? object->status : 0;
}

int32_t ZoAdxPort_GetError(int32_t port) {
    ZoAdxPort* object = zo::Port(port);
    return object != nullptr ? object->error : ZO_ADX_ERR_BAD_PORT;
}

int32_t ZoAdxPort_SetVolume(int32_t port, float volume, int32_t track) {
    ZoAdxPort* object = PortWithPlayer(port);
    if (object == nullptr) return 0;
    if (track < 0) {
        object->ClearFlags(ZO_ADX_FADING);
    } else if (HasTrack(object, track)) {
        object->trackFades[track] = ZoAdxTrackFade{};
    } else {
        return 0;
    }
    SetVolumeNow(object, volume, track);
    return 0;
}

float ZoAdxPort_GetVolume(int32_t port, int32_t track) {
    ZoAdxPort* object = PortWithPlayer(port);
    if (object == nullptr || (track >= 0 && !HasTrack(object, track))) return 0.0f;
    return VolumeNow(object, track);
}

int32_t ZoAdxPort_SetAttenuation(int32_t port, int32_t attenuation, int32_t track) {
    ZoAdxPort* object = PortWithPlayer(port);
    if (object == nullptr || (track >= 0 && !HasTrack(object, track))) return 0;
    ApplyAttenuation(object, std::clamp(attenuation, -960, 0), track);
    return 0;
}

int32_t ZoAdxPort_GetAttenuation(int32_t port, int32_t track) {
    ZoAdxPort* object = PortWithPlayer(port);
    if (object == nullptr || (track >= 0 && !HasTrack(object, track))) return 0;
    return ReadAttenuation(object, track);
}

int32_t ZoAdxPort_SetAttenuationRange(int32_t port, int16_t maximum, int16_t minimum) {
    ZoAdxPort* object = zo::Port(port);
    if (object == nullptr) return 0;
    object->maxAttenuation = maximum;
    object->minAttenuation = minimum;
    return 0;
}

int32_t ZoAdxPort_Fade(int32_t port, uint32_t frames, float target, bool stop, int32_t track) {
    ZoAdxPort* object = PortWithPlayer(port);
    if (object == nullptr || (track >= 0 && !HasTrack(object, track))) return port;
    if (frames <= 1) {
        if (track < 0)
            object->ClearFlags(ZO_ADX_FADING | ZO_ADX_FADE_STOP);
        else
            object->trackFades[track] = ZoAdxTrackFade{};
        SetVolumeNow(object, target, track);
        return 0;
    }
    const float start = VolumeNow(object, track);
    if (track < 0) {
        if (stop)
            object->AddFlags(ZO_ADX_FADE_STOP);
        else
            object->ClearFlags(ZO_ADX_FADE_STOP);
        object->fadeFrames = frames;
        object->fadeCounter = 0;
        object->fadeStart = start;
        object->fadeTarget = target;
        object->AddFlags(ZO_ADX_FADING);
    } else {
        object->trackFades[track] = ZoAdxTrackFade{frames, 0, start, target};
        object->AddFlags(ZO_ADX_TRACK_FADING);
    }
    if (target > object->fadeStart)
        object->AddFlags(ZO_ADX_FADE_RISES);
    else
        object->ClearFlags(ZO_ADX_FADE_RISES);
    return 0;
}

int32_t ZoAdxPort_CancelFade(int32_t port) {
    ZoAdxPort* object = zo::Port(port);
    if (object != nullptr) CancelFades(object);
    return 0;
}

int32_t ZoAdxPort_IsFading(int32_t port, int32_t track) {
    ZoAdxPort* object = zo::Port(port);
    if (object == nullptr) return 0;
    if (track < 0) return (object->GetFlags() & ZO_ADX_FADING) != 0 ? 1 : 0;
    return object->trackFades != nullptr && track < object->tracks && object->trackFades[track].frames != 0 ? 1 : 0;
}

int32_t ZoAdxPort_IsFadingToStop(int32_t port) {
    ZoAdxPort* object = zo::Port(port);
    if (object == nullptr) return 0;
    return (object->GetFlags() & (ZO_ADX_FADING | ZO_ADX_FADE_STOP)) == (ZO_ADX_FADING | ZO_ADX_FADE_STOP) ? 1 : 0;
}

int32_t ZoAdxPort_Pause(int32_t port) {
    ZoAdxPort* object = PortWithPlayer(port);
    if (object == nullptr) return 0;
    if (object->Adx() != nullptr) adxt_Pause(object->Adx(), 1);
    if (object->Aix() != nullptr) aixp_Pause(object->Aix(), 1);
    object->paused = 1;
    return 0;
}

int32_t ZoAdxPort_Resume(int32_t port) {
    ZoAdxPort* object = PortWithPlayer(port);
    if (object == nullptr) return 0;
    if (object->Adx() != nullptr) adxt_Pause(object->Adx(), 0);
    if (object->Aix() != nullptr) aixp_Pause(object->Aix(), 0);
    object->paused = 0;
    return 0;
}

int32_t ZoAdxPort_IsPaused(int32_t port) {
    ZoAdxPort* object = zo::Port(port);
    return object != nullptr ? object->paused : 0;
}

int32_t ZoAdxPort_SetPan(int32_t port, float pan) {
    ZoAdxPort* object = AdxPort(port);
    if (object == nullptr) return 0;
    if (object->channels == 2) {
        adxt_SetOutPan(object->Adx(), 0, ADXT_PAN_AUTO);
        adxt_SetOutPan(object->Adx(), 1, ADXT_PAN_AUTO);
    } else {
        adxt_SetOutPan(object->Adx(), 0, static_cast<int32_t>(std::clamp(pan, -1.0f, 1.0f) * 15.0f));
    }
    return 0;
}

float ZoAdxPort_GetPan(int32_t port) {
    ZoAdxPort* object = AdxPort(port);
    if (object == nullptr) return 0.0f;
    return static_cast<float>(adxt_GetOutPan(object->Adx(), 0) + 15) / 30.0f;
}

int32_t ZoAdxPort_Set3DPan(int32_t port, float first, float second) {
    ZoAdxPort* object = zo::Port(port);
    if (object == nullptr) return 0;
    if (object->Adx() == nullptr || (object->GetFlags() & ZO_ADX_3D) == 0) {
        VoPrintWarning("[Zo] ADX handle is not create, or not 3D handle.\n");
        return 0;
    }
    zo::Set3DPan(static_cast<int32_t>(std::clamp(first, -1.0f, 1.0f) * 127.0f),
                 static_cast<int32_t>(std::clamp(second, -1.0f, 1.0f) * 127.0f));
    return 0;
}

int32_t ZoAdxPort_SetLoop(int32_t port, int32_t flag) {
    ZoAdxPort* object = zo::Port(port);
    if (object == nullptr) return 0;
    if (flag != 0)
        object->AddFlags(ZO_ADX_KIT_LOOP);
    else
        object->ClearFlags(ZO_ADX_KIT_LOOP);
    if (object->Adx() != nullptr) adxt_SetLpFlg(object->Adx(), flag != 0 ? 1 : 0);
    return 0;
}

int32_t ZoAdxPort_GetLoop(int32_t port) {
    ZoAdxPort* object = zo::Port(port);
    return object != nullptr && (object->GetFlags() & ZO_ADX_KIT_LOOP) != 0 ? 1 : 0;
}

int32_t ZoAdxPort_GetLoopCount(int32_t port) {
    ZoAdxPort* object = zo::Port(port);
    return object != nullptr && object->Adx() != nullptr ? adxt_GetLpCnt(object->Adx()) : 0;
}

int32_t ZoAdxPort_SetSeamlessLoop(int32_t port) {
    ZoAdxPort* object = zo::Port(port);
    if (object == nullptr || object->Adx() == nullptr) return 0;
    adxt_SetSeamlessLp(object->Adx(), (object->GetFlags() & ZO_ADX_LOOP_START) != 0 ? 1 : 0);
    adxt_StartSeamless(object->Adx());
    return 0;
}

int32_t ZoAdxPort_EntryAfs(int32_t port, int32_t partition, int32_t file) {
    ZoAdxPort* object = zo::Port(port);
    if (object != nullptr && object->Adx() != nullptr) adxt_EntryAfs(object->Adx(), partition, file);
    return 0;
}

int32_t ZoAdxPort_ResetEntry(int32_t port) {
    ZoAdxPort* object = zo::Port(port);
    if (object == nullptr || object->Adx() == nullptr) return 0;
    if (object->status == ZO_ADX_STATUS_STOP || object->status == ZO_ADX_STATUS_PLAYEND) adxt_ResetEntry(object->Adx());
    return 0;
}

int32_t ZoAdxPort_AttachExtraBuffer(int32_t port) {
    ZoAdxPort* object = zo::Port(port);
    if (object == nullptr || object->Adx() == nullptr || object->extraBuffer != nullptr) return 0;
    object->extraBuffer = VoMemAlloc(ZO_ADX_EXTRA_BUFFER_SIZE);
    if (object->extraBuffer == nullptr) return 0;
    object->extraSize = ZO_ADX_EXTRA_BUFFER_SIZE;
    adxt_AttachExtraBuffer(object->Adx(), object->extraBuffer, object->extraSize);
    return 0;
}

int32_t ZoAdxPort_DetachExtraBuffer(int32_t port) {
    ZoAdxPort* object = zo::Port(port);
    if (object == nullptr || object->extraBuffer == nullptr) return 0;
    if (object->Adx() != nullptr) adxt_DetachExtraBuffer(object->Adx());
    VoMemFree(object->extraBuffer);
    object->extraBuffer = nullptr;
    object->extraSize = 0;
    return 0;
}

int32_t ZoAdxPort_GetTime(int32_t port, int32_t* scale) {
    ZoAdxPort* object = zo::Port(port);
    int32_t count = 0;
    int32_t unit = 1;
    if (object != nullptr && object->Adx() != nullptr) adxt_GetTime(object->Adx(), &count, &unit);
    if (scale != nullptr) *scale = unit;
    return count;
}

int32_t ZoAdxPort_GetNumSamples(int32_t port) {
    ZoAdxPort* object = zo::Port(port);
    if (object == nullptr || object->Adx() == nullptr || adxt_GetStat(object->Adx()) <= ADXT_STAT_DECINFO) return 0;
    return adxt_GetNumSmpl(object->Adx());
}

int32_t ZoAdxPort_FindIdle() {
    for (int32_t port = 0; port < zo::PortCount(); ++port) {
        ZoAdxPort* object = zo::Port(port);
        if (object != nullptr && object->Adx() == nullptr) return port;
    }
    return -1;
}

int32_t ZoAdxPort_HasPlayer(int32_t port) {
    ZoAdxPort* object = zo::Port(port);
    return object != nullptr && object->Adx() != nullptr ? 1 : 0;
}

int32_t ZoAdxPort_SetKeyString(int32_t port, const char* text) {
    ZoAdxPort* object = zo::Port(port);
    if (object != nullptr && object->Adx() != nullptr && text != nullptr) adxt_SetKeyString(object->Adx(), text);
    return 0;
}
