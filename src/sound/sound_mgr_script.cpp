#include "sound/sound_mgr_script.h"

#include "framework/base/vo_debug.h"
#include "script/api/checked_number.h"
#include "script/check/check_stage_script_mgr.h"
#include "sound/sound_mgr.h"

namespace {

bool SoundScriptSkipped() {
    return CheckStageScriptMgr_IsEnabled();
}

// Whole frames; a count that is not one is refused and `kept` is used.
int32_t SoundScriptFrames(float frames, float kept, NumberSource source) {
    return static_cast<int32_t>(CheckedFrames(frames, kept, source));
}

}  // namespace

void SoundMgr_ScriptPlaySE(int32_t cueId, float volume) {
    if (!SoundScriptSkipped()) SoundMgr_PlaySE(cueId, volume);
}

int32_t SoundMgr_ScriptPlaySEWithHandle(int32_t cueId, float volume) {
    if (SoundScriptSkipped()) return -1;
    int32_t port = -1;
    SoundMgr_PlaySEOnNewPort(&port, cueId, volume);
    return port;
}

void SoundMgr_ScriptStopSE(int32_t port) {
    if (SoundScriptSkipped()) return;
    if (port != -1 && (port < 0 || port >= SOUND_MGR_PORT_COUNT)) {
        VoPrintf("[SoundMgr]SoundStopSE: no port %d\n", port);
        return;
    }
    SoundMgr_StopAndReleaseSEPort(&port);
}

bool SoundMgr_ScriptIsSEPortUsing(int32_t port) {
    return !SoundScriptSkipped() && SoundMgr_IsSEPortPlaying(port) > 0;
}

void SoundMgr_ScriptStopAllSE() {
    if (!SoundScriptSkipped()) SoundMgr_StopAllSE();
}

void SoundMgr_ScriptSetSEBankVolume(int32_t package, float volume) {
    if (!SoundScriptSkipped()) SoundMgr_SetPackageVolume(package, volume);
}

void SoundMgr_ScriptWeakenSEUnless(int32_t package, float factor) {
    if (!SoundScriptSkipped()) SoundMgr_WeakenPackagesExcept(package, factor);
}

void SoundMgr_ScriptSetEntireVolume(float volume) {
    if (!SoundScriptSkipped()) SoundMgr_SetMasterVolume(volume);
}

void SoundMgr_ScriptSetNeedWeakenSound(bool enable, float downFrames, float restoreFrames, float percent) {
    if (!SoundScriptSkipped())
        SoundMgr_SetNeedWeakenSound(enable ? 1 : 0, downFrames, restoreFrames, percent);
}

void SoundMgr_ScriptPlayVoice(int32_t cueId, float volume) {
    if (!SoundScriptSkipped()) SoundMgr_PlayVoice(cueId, volume);
}

void SoundMgr_ScriptPlayBGM(int32_t streamId, float fadeIn, float fadeOut, float ignored, bool keepDuration) {
    if (!SoundScriptSkipped()) SoundMgr_PlayBGM(streamId, fadeIn, fadeOut, ignored, keepDuration);
}

void SoundMgr_ScriptStopBGM(float frames) {
    if (SoundScriptSkipped()) return;
    if (frames > 0.0f)
        SoundMgr_StopBGM(frames);
    else
        SoundMgr_StopBGMNow();
}

void SoundMgr_ScriptSetBGMVolumeByLinear(float level, int32_t milliseconds) {
    if (!SoundScriptSkipped()) SoundMgr_SetBGMVolumeByLinear(level, milliseconds);
}

void SoundMgr_ScriptStreamAutoFade(float frames, float volume) {
    if (SoundScriptSkipped()) return;
    const int32_t current = SoundMgr_GetCurrentBGMStream();
    if (current >= 0)
        SoundMgr_FadeStream(current, SoundScriptFrames(frames, 0.0f, {"SoundStreamAutoFadeStart", "frames"}),
                            volume, false);
}

void SoundMgr_ScriptPlayJingle(int32_t streamId) {
    if (!SoundScriptSkipped()) SoundMgr_StartStream(SOUND_MGR_JINGLE_STREAM, streamId, false);
}

void SoundMgr_ScriptStopJingle(float frames) {
    if (SoundScriptSkipped()) return;
    if (frames > 0.0f)
        SoundMgr_FadeStream(SOUND_MGR_JINGLE_STREAM,
                            SoundScriptFrames(frames, 1.0f, {"SoundStopJingle", "frames"}), 0.0f, true);
    else
        SoundMgr_StopStream(SOUND_MGR_JINGLE_STREAM);
}

void SoundMgr_ScriptSetSoundFilter(int32_t cueId, int32_t frames, int32_t count) {
    if (!SoundScriptSkipped()) SoundMgr_SetSoundFilter(cueId, frames, count);
}

void SoundMgr_ScriptClearSoundFilter(int32_t cueId) {
    if (!SoundScriptSkipped()) SoundMgr_ClearSoundFilter(cueId);
}
