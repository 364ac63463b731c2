// The sound-effect package manager: the kit's heap and renderer, the audio output that pulls the
// renderer's mix, sixteen sound objects with one player each, the cue sheets registered from the
// sound-effect banks and a 16 ms service thread. The rest of the system reaches the one instance
// through the ZoSe_ functions, which do nothing and return 0 without it.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"
#include "platform/cri/cri_audio.h"

inline constexpr int32_t ZO_SE_CONFIG_WORDS = 18;

// Words: 0 maximum cue sheets, 1 sound objects, 2 work-buffer bytes, 6 nonzero to allocate from
// the process heap, 10..17 the kit file system's limits (0 = default).
struct ZoSePackageManagerConfig {
    int32_t words[ZO_SE_CONFIG_WORDS];
};

struct ZoSePlayRequest {
    int32_t port;  // sound object index
    int32_t cueSheetId;
    int32_t cueNumber;
    float volume;
    int32_t pitch;
    float panA;
    float panB;
    float control;
};

// Player statuses as the manager reports them.
inline constexpr int32_t ZO_SE_STATUS_STOPPED = 0;  // finished, stopped or never played
inline constexpr int32_t ZO_SE_STATUS_PREPARING = 1;
inline constexpr int32_t ZO_SE_STATUS_PLAYING = 2;

class ZoSePackageManager : public VoBase {
public:
    // The first manager constructed becomes the instance of the ZoSe_ functions.
    ZoSePackageManager();
    ~ZoSePackageManager() override;

    virtual int32_t Initialize(const ZoSePackageManagerConfig* config) = 0;
    virtual void SetupFileSystem() = 0;
    virtual int32_t Finalize() = 0;
    virtual void Server() = 0;
    virtual int32_t LoadCueSheet(const void* block, int32_t* outId) = 0;
    virtual int32_t ReleaseCueSheet(int32_t id) = 0;
    virtual void* Alloc(uint32_t size) = 0;
    virtual void Free(void* memory) = 0;
    virtual int32_t Play(const ZoSePlayRequest* request) = 0;
    virtual int32_t Stop(const ZoSePlayRequest* request) = 0;
    virtual int32_t StopAll() = 0;
    virtual int32_t GetStatus(const ZoSePlayRequest* request, int32_t* outStatus) = 0;
    virtual int32_t SetErrorCallback(CriAuErrorCallback callback) = 0;
    virtual int32_t Update(const ZoSePlayRequest* request) = 0;
    virtual int32_t SetVolume(const ZoSePlayRequest* request) = 0;
    virtual int32_t SetPitch(const ZoSePlayRequest* request) = 0;
    virtual int32_t SetPan(const ZoSePlayRequest* request) = 0;
    virtual void Unprovided18() = 0;
    virtual int32_t SetControl(const ZoSePlayRequest* request) = 0;
    virtual void Unprovided20() = 0;
    virtual int32_t SetParameters(const ZoSePlayRequest* request) = 0;
    virtual int32_t ToFrames(float seconds) = 0;
    virtual void Unprovided23() = 0;
    virtual void Unprovided24() = 0;
    virtual void Unprovided25() = 0;
    virtual int32_t GetMaxCueSheets() = 0;
    virtual int32_t GetObjectCount() = 0;
    virtual CriAuPlayerHn GetPlayer(int32_t index) = 0;
};

ZoSePackageManager* ZoSe_GetInstance();

int32_t ZoSe_Initialize(const ZoSePackageManagerConfig* config);
void ZoSe_SetupFileSystem();
int32_t ZoSe_Finalize();
void ZoSe_Server();
// The sheet's id, or 0.
int32_t ZoSe_LoadCueSheet(const void* block);
// The same for a block from outside: its words are checked against the `blockSize` bytes that
// follow `block` before the sheet is read.
int32_t ZoSe_LoadCueSheetChecked(const void* block, uint64_t blockSize);
int32_t ZoSe_ReleaseCueSheet(int32_t id);
void* ZoSe_Alloc(uint32_t size);
void ZoSe_Free(void* memory);
int32_t ZoSe_Play(const ZoSePlayRequest* request);
int32_t ZoSe_Stop(const ZoSePlayRequest* request);
int32_t ZoSe_StopAll();
// The status, or 0.
int32_t ZoSe_GetStatus(const ZoSePlayRequest* request);
int32_t ZoSe_SetErrorCallback(CriAuErrorCallback callback);
int32_t ZoSe_Update(const ZoSePlayRequest* request);
int32_t ZoSe_SetVolume(const ZoSePlayRequest* request);
int32_t ZoSe_SetPitch(const ZoSePlayRequest* request);
int32_t ZoSe_SetPan(const ZoSePlayRequest* request);
int32_t ZoSe_SetControl(const ZoSePlayRequest* request);
int32_t ZoSe_SetParameters(const ZoSePlayRequest* request);
int32_t ZoSe_ToFrames(float seconds);
int32_t ZoSe_GetMaxCueSheets();
int32_t ZoSe_GetObjectCount();
// Null when `index` exceeds `count`.
CriAuPlayerHn ZoSe_GetPlayer(int32_t count, int32_t index);
