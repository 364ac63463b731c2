// The outputs the sound manager drives besides the package manager: the ADX stream ports and the
// kit players of the sixteen sound objects. The default forwards to ZoAdxPort_ and criAuPlayer_;
// tests install a recorder in its place.
#pragma once

#include <cstdint>

#include "platform/cri/cri_audio.h"

class SoundMgrPorts {
public:
    virtual ~SoundMgrPorts() = default;

    virtual int32_t CreateStream(int32_t index);
    virtual void ReleaseStream(int32_t index);
    virtual void StartStreamAfs(int32_t index, int32_t partition, int32_t file);
    virtual void StopStream(int32_t index);
    virtual void SetStreamVolume(int32_t index, float volume);
    virtual void FadeStream(int32_t index, uint32_t frames, float target, bool stopAtEnd);

    virtual void PausePlayer(CriAuPlayerHn player, bool paused);
    virtual void SetPlayerControl(CriAuPlayerHn player, const char* name, float value);
    virtual void SetPlayerVolume(CriAuPlayerHn player, float volume);
    virtual void UpdatePlayer(CriAuPlayerHn player);
};

// The ports in use: the installed ones, else the real ones.
SoundMgrPorts& SoundMgr_Ports();
// Null goes back to the real ports.
void SoundMgr_InstallPorts(SoundMgrPorts* ports);
