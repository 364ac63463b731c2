// SoundMgr: the game's one sound manager. It holds no audio: it computes volumes, chooses ports,
// keeps per-port bookkeeping and forwards requests to the sound-effect package manager (sixteen
// SE ports, one per sound object) and to the ADX stream ports (indexes 0..4: the BGM pair, the
// jingle group). Every function does nothing and returns 0 (or the value noted) without the
// manager. Main thread only.
//
// Cue id: package << 16 | cue for sound effects; partition << 16 | file index for streams.
// SE ports: 0 system (kept by stop-all), 1..10 allocatable, 11 a second kept port, 12 voices,
// 13..15 shared round robin; -1 means the next shared port.
#pragma once

#include <cstdint>
#include <functional>

inline constexpr int32_t SOUND_MGR_PACKAGE_COUNT = 17;
inline constexpr int32_t SOUND_MGR_PORT_COUNT = 16;
inline constexpr int32_t SOUND_MGR_STREAM_COUNT = 5;
inline constexpr int32_t SOUND_MGR_PARTITION_COUNT = 4;
inline constexpr int32_t SOUND_MGR_SYSTEM_PORT = 0;
inline constexpr int32_t SOUND_MGR_KEPT_PORT = 11;
inline constexpr int32_t SOUND_MGR_VOICE_PORT = 12;
inline constexpr int32_t SOUND_MGR_FIRST_SHARED_PORT = 13;
inline constexpr int32_t SOUND_MGR_JINGLE_STREAM = 2;

// Lifecycle.
void SoundMgr_Init();
void SoundMgr_Shutdown();
// The periodic update run by the system pump.
void SoundMgr_Update();
void SoundMgr_Reset();
float SoundMgr_Exists();  // 1.0 or 0.0

// Sound effects.
void SoundMgr_PlaySE(int32_t cueId, float volume);
// Only -1 and 0..15 are played; any other port is refused with a message.
void SoundMgr_PlaySEOnPort(int32_t port, int32_t cueId, float volume);
void SoundMgr_PlaySEThrottled(int32_t group, int32_t cueId, float volume);
void SoundMgr_PlaySEOnPort11(int32_t cueId, float volume);
void SoundMgr_StopSEPort11();
void SoundMgr_PlayEntrySE();
int32_t SoundMgr_GetReservedSEPort(int32_t owner);
int32_t SoundMgr_AllocSEPort();  // -1 when ports 1..10 are all used
void SoundMgr_ReleaseSEPort(int32_t port);
int32_t SoundMgr_IsSEPortUsed(int32_t port);
void SoundMgr_StopSEPort(int32_t port);
void SoundMgr_StopAndReleaseSEPort(int32_t* port);
void SoundMgr_PlaySEOnNewPort(int32_t* port, int32_t cueId, float volume);
int32_t SoundMgr_IsSEPortPlaying(int32_t port);
void SoundMgr_StopAll(int32_t includeBgm);
void SoundMgr_StopAllSE();
int32_t SoundMgr_CountFreeSEPorts();
void SoundMgr_SetPortControl(int32_t port, int32_t cueId, float volume, float control);
void SoundMgr_SetPortVolume(int32_t port, int32_t cueId, float volume);
// Lowers the four throttle counters by one each (the throttle timer's call).
void SoundMgr_LowerThrottleCounts();
int32_t SoundMgr_GetThrottleCount(int32_t group);  // -1 outside 0..3

// Package and master volumes.
void SoundMgr_SetPackageVolume(int32_t package, float volume);
float SoundMgr_GetPackageVolume(int32_t package);      // current volume; 0 outside 0..16
float SoundMgr_GetPackageBaseVolume(int32_t package);  // 0 outside 0..16
float SoundMgr_GetVolumeScale();                        // 1.0; 0.0 without a manager
void SoundMgr_WeakenPackagesExcept(int32_t keptPackage, float factor);
void SoundMgr_WeakenVoicePackages(float factor);
void SoundMgr_RestoreVoicePackages();
void SoundMgr_SetMasterVolume(float volume);
float SoundMgr_GetMasterVolume();  // 0.86 at start; 0 without a manager
// Every volume, level and fade factor the manager holds (master, music, jingle, ducking, each
// package's and each port's last request), named, for the automated test's finiteness check, in
// that order; none without a manager. Handed to `visit` one by one: the check runs every frame
// and has no use for a list of them.
struct SoundMgrVolume {
    const char* name;
    int32_t index;  // package or port, -1 for the manager's own
    float value;
};
void SoundMgr_ForEachVolume(const std::function<void(const SoundMgrVolume&)>& visit);

// Streams. A stream id is archive x 65536 + entry.
// The files of an archive the manager sets up: the loaded partition's count, or before it is
// loaded the count the manager declares for it; 0 for any other archive.
int32_t SoundMgr_StreamFileCount(int32_t archive);
void SoundMgr_StartStream(int32_t index, int32_t streamId, bool keepDuration);
void SoundMgr_FadeStream(int32_t index, int32_t frames, float target, bool stopAtEnd);
void SoundMgr_StopStream(int32_t index);
void SoundMgr_PlayBGM(int32_t streamId, float fadeIn, float fadeOut, float ignored, bool keepDuration);
void SoundMgr_StopBGM(float frames);
void SoundMgr_StopBGMNow();
void SoundMgr_InterruptBGM(int32_t streamId, float fadeIn, float fadeOutOnReturn, float fadeOld);
void SoundMgr_ResumeBGM(float fadeIn);
void SoundMgr_SetBGMVolumeByLinear(float target, int32_t milliseconds);
int32_t SoundMgr_GetCurrentBGMStream();  // -1 without a manager
void SoundMgr_SetBGMVolume(float volume);
float SoundMgr_GetBGMVolume();
// The music volume factor of SetBGMVolumeByLinear's ramp, where it stands (0 without a manager).
float SoundMgr_GetBGMLevel();
int32_t SoundMgr_GetBGMState();
// The fade-out time stored for a stream index; -1.0 when none is stored.
float SoundMgr_GetStreamFadeOut(int32_t index);
void SoundMgr_LoadBGMPartitions();
void SoundMgr_LoadVoicePartition();

// Voices and ducking.
void SoundMgr_PlayVoice(int32_t cueId, float volume);
int32_t SoundMgr_IsVoicePlaying();
int32_t SoundMgr_GetVoiceCount();
void SoundMgr_SetNeedWeakenSound(int32_t enable, float downFrames, float restoreFrames, float percent);

// Banks: 1 when the bank's file was read (its sheet may still have been refused), else 0.
int32_t SoundMgr_LoadBank(int32_t bank, const void* data, uint32_t size, int32_t flag);
void SoundMgr_UnloadBank(int32_t bank, int32_t flag);
int32_t SoundMgr_GetCueSheetId(int32_t package);  // 0 when not loaded

// Repeat filters.
void SoundMgr_SetSoundFilter(int32_t cueId, int32_t frames, int32_t count);
void SoundMgr_ClearSoundFilter(int32_t cueId);
bool SoundMgr_HasSoundFilter(int32_t cueId);
// True when the cue may play now (no filter, or its filter allows it); records nothing.
bool SoundMgr_IsCueAllowed(int32_t cueId);
