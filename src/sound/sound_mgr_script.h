// The stage scripts' entries into the sound manager. Each does nothing (a query answers false or
// -1) while the stage-script checking mode is on, and nothing without the manager. Frame counts
// are truncated to whole frames before they reach the stream ports.
#pragma once

#include <cstdint>

void SoundMgr_ScriptPlaySE(int32_t cueId, float volume = 1.0f);
// The allocated port, or -1 when none was free (nothing plays then).
int32_t SoundMgr_ScriptPlaySEWithHandle(int32_t cueId, float volume = 1.0f);
// Nothing for -1; a port outside 0-15 is refused with a message.
void SoundMgr_ScriptStopSE(int32_t port);
bool SoundMgr_ScriptIsSEPortUsing(int32_t port);
void SoundMgr_ScriptStopAllSE();
void SoundMgr_ScriptSetSEBankVolume(int32_t package, float volume);
void SoundMgr_ScriptWeakenSEUnless(int32_t package, float factor = 1.0f);
void SoundMgr_ScriptSetEntireVolume(float volume);
void SoundMgr_ScriptSetNeedWeakenSound(bool enable, float downFrames = 0.0f, float restoreFrames = 0.0f,
                                       float percent = 0.0f);
void SoundMgr_ScriptPlayVoice(int32_t cueId, float volume = 1.0f);
void SoundMgr_ScriptPlayBGM(int32_t streamId, float fadeIn = -1.0f, float fadeOut = -1.0f,
                            float ignored = 1.0f, bool keepDuration = false);
void SoundMgr_ScriptStopBGM(float frames = 1.0f);
void SoundMgr_ScriptSetBGMVolumeByLinear(float level, int32_t milliseconds = 3000);
void SoundMgr_ScriptStreamAutoFade(float frames, float volume);
void SoundMgr_ScriptPlayJingle(int32_t streamId);
void SoundMgr_ScriptStopJingle(float frames = 1.0f);
void SoundMgr_ScriptSetSoundFilter(int32_t cueId, int32_t frames, int32_t count);
void SoundMgr_ScriptClearSoundFilter(int32_t cueId);
