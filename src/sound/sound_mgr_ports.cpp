/*
 * Passes the sound manager's output calls straight on: stream calls go to the ADX ports and player
 * calls to the CRI players, with the fixed arguments filled in here. The class keeps no state of
 * its own, so one static object serves as the default. SoundMgr_Ports chooses between that object
 * and an installed one at each call, so a replacement takes effect from the next lookup.
 */
#include "sound/sound_mgr_ports.h"

#include "framework/cri/vo_adx.h"
#include "sound/zo_adx_port.h"

namespace {
SoundMgrPorts g_SoundMgrRealPorts;
SoundMgrPorts* g_SoundMgrInstalledPorts = nullptr;
}  // namespace

// Stereo 48 kHz players with as many buffers as the ADX system may stream, no reload setting.
int32_t SoundMgrPorts::CreateStream(int32_t index) {
    return ZoAdxPort_Create(index, 2, 48000, VoAdxGetMaxOpenFiles(), nullptr, 0, 0);
}

void SoundMgrPorts::ReleaseStream(int32_t index) {
    ZoAdxPort_Release(index);
}

// No loop flag: looping is whatever the ADX file itself carries.
void SoundMgrPorts::StartStreamAfs(int32_t index, int32_t partition, int32_t file) {
    ZoAdxPort_StartAfs(index, partition, file, false, 0, 0);
}

void SoundMgrPorts::StopStream(int32_t index) {
    ZoAdxPort_Stop(index);
}

void SoundMgrPorts::SetStreamVolume(int32_t index, float volume) {
    ZoAdxPort_SetVolume(index, volume, -1);
}

void SoundMgrPorts::FadeStream(int32_t index, uint32_t frames, float target, bool stopAtEnd) {
    ZoAdxPort_Fade(index, frames, target, stopAtEnd, -1);
}

void SoundMgrPorts::PausePlayer(CriAuPlayerHn player, bool paused) {
    criAuPlayer_Pause(player, paused);
}

void SoundMgrPorts::SetPlayerControl(CriAuPlayerHn player, const char* name, float value) {
    criAuPlayer_SetControlByName(player, name, value);
}

void SoundMgrPorts::SetPlayerVolume(CriAuPlayerHn player, float volume) {
    criAuPlayer_SetVolume(player, volume);
}

// Neither player setter calls this, so a caller that wants an update after setting a control or
// volume must request it itself.
void SoundMgrPorts::UpdatePlayer(CriAuPlayerHn player) {
    criAuPlayer_Update(player);
}

SoundMgrPorts& SoundMgr_Ports() {
    return g_SoundMgrInstalledPorts != nullptr ? *g_SoundMgrInstalledPorts : g_SoundMgrRealPorts;
}

// Only the pointer is kept, so the object must stay alive until another one or null is installed.
void SoundMgr_InstallPorts(SoundMgrPorts* ports) {
    g_SoundMgrInstalledPorts = ports;
}
