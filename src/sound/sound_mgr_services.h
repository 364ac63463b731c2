// The game's sound manager and movie server as the start-up, the pump, the frame and the shutdown
// reach them. Not built yet: without them every step does nothing.
#pragma once

#include <cstdint>

void SoundMgr_Init();
// The 8 ms update run by the system pump.
void SoundMgr_Update();
void SoundMgr_Shutdown();

// The sound manager's play calls, answered by the manager once it registers itself; without it
// nothing plays and the reserved port of every owner is 0.
class SoundMgrCalls {
public:
    virtual ~SoundMgrCalls() = default;
    virtual int32_t GetReservedSEPort(int32_t owner) = 0;
    virtual void PlaySEOnPort(int32_t port, int32_t soundId, float volume) = 0;
    virtual void PlayEntrySE() = 0;
};

void SoundMgr_SetCalls(SoundMgrCalls* calls);
int32_t SoundMgr_GetReservedSEPort(int32_t owner);
void SoundMgr_PlaySEOnPort(int32_t port, int32_t soundId, float volume);
// The entry sound of a player who paid a start.
void SoundMgr_PlayEntrySE();

bool MlSfdServer_Create(float rate, int32_t cycle);  // false: no movie server
void MlSfdServer_Frame();
void MlSfdServer_Destroy();

class MlTask;

// Stops every sound; music too when withMusic is nonzero.
void SoundMgr_StopAll(int32_t withMusic);
// Takes a bank's sound-effect data (bank number, data, size, flag); 0 without a sound manager.
int32_t SoundMgr_LoadBank(int32_t bank, const void* data, uint32_t size, int32_t flag);
void SoundMgr_UnloadBank(int32_t bank, int32_t flag);
// The voice ducking levels.
void SoundMgr_SetNeedWeakenSound(int32_t a, int32_t b, int32_t c, int32_t d);

// Receives the bank hand-overs while no sound manager takes them (tests watch them here).
class SoundMgrBankObserver {
public:
    virtual ~SoundMgrBankObserver() = default;
    virtual void OnLoadBank(int32_t bank, const void* data, uint32_t size, int32_t flag) = 0;
    virtual void OnUnloadBank(int32_t bank, int32_t flag) = 0;
};
void SoundMgr_SetBankObserver(SoundMgrBankObserver* observer);

// The movie manager task: null without it.
MlTask* SofdecMgr_Create(MlTask* parent);
void SofdecMgr_Kill();
void SofdecMgr_StopLayer(int32_t layer);
