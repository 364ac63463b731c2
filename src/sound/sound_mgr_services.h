// The sound manager and the movie server as the start-up, the pump, the frame and the shutdown
// reach them, with the hooks that take the manager's calls while no manager exists.
#pragma once

#include <cstdint>

#include "sound/movie/ml_sfd_server.h"
#include "sound/sound_mgr.h"

// Takes the play calls while no sound manager exists (tests of the callers watch them here);
// without either nothing plays and the reserved port of every owner is 0.
class SoundMgrCalls {
public:
    virtual ~SoundMgrCalls() = default;
    virtual int32_t GetReservedSEPort(int32_t owner) = 0;
    virtual void PlaySEOnPort(int32_t port, int32_t soundId, float volume) = 0;
    virtual void PlayEntrySE() = 0;
    virtual void StopSEPort(int32_t /*port*/) {}
};

void SoundMgr_SetCalls(SoundMgrCalls* calls);

// Receives the bank hand-overs while no sound manager takes them (tests watch them here).
class SoundMgrBankObserver {
public:
    virtual ~SoundMgrBankObserver() = default;
    virtual void OnLoadBank(int32_t bank, const void* data, uint32_t size, int32_t flag) = 0;
    virtual void OnUnloadBank(int32_t bank, int32_t flag) = 0;
};
void SoundMgr_SetBankObserver(SoundMgrBankObserver* observer);
