/*
 * Stands between the stage scripts and the sound manager, so that script arguments are checked
 * before they reach it. An entry first leaves if the checking mode is on; starting a sound effect
 * or a voice must then also be admitted under the frame's cap. Numbers pass through the
 * checked-number helpers with a fallback chosen per call, and stream ids are compared with the
 * archive's file count. What remains is forwarded to the matching SoundMgr_ function, and no state
 * is kept here.
 */
#include "sound/sound_mgr_script.h"

#include <cfloat>

#include "framework/base/vo_debug.h"
#include "script/api/checked_number.h"
#include "script/api/script_caps.h"
#include "script/check/check_stage_script_mgr.h"
#include "sound/sound_mgr.h"

namespace {

// Tested before SoundAdmitted in the entries that use both, so a checking run never asks for
// admission.
bool SoundScriptSkipped() {
    return CheckStageScriptMgr_IsEnabled();
}

// Whole frames of an already checked count.
int32_t SoundScriptFrames(float frames) {
    // The cast drops the fraction, so 29.9 gives 29. It must follow the range check because
    // converting NaN or a value too large for int32_t is undefined.
    return static_cast<int32_t>(frames);
}

// The kept value is the fallback given to the check. Setters pass the current volume, so a bad
// number does not move it; plays pass 1.0.
float Volume(float volume, float kept, const char* function, const char* parameter = "volume") {
    return CheckedVolume(volume, kept, {function, parameter});
}

float Frames(float frames, float kept, const char* function, const char* parameter = "frames") {
    return CheckedFrames(frames, kept, {function, parameter});
}

// -1 names no sound and passes; any other id must name a file of one of the manager's archives,
// rather than reach the stream port with its upper half taken as an archive.
bool StreamIdNamesAFile(int32_t streamId, const char* function) {
    if (streamId == -1) return true;
    // The id 0x10005 splits into archive 1, entry 5, and passes only if archive 1 has at least six
    // files. Negative ids need their own test because the mask turns their lower half into a
    // positive entry. An unknown archive counts 0 files, so even entry 0 fails.
    const int32_t archive = streamId >> 16, entry = streamId & 0xFFFF;
    if (streamId >= 0 && entry < SoundMgr_StreamFileCount(archive)) return true;
    VoPrintWarning("%s id: %d refused (archive %d has no entry %d); nothing changed", function, streamId, archive,
                   entry);
    return false;
}

// A sound a script starts, within the frame's cap.
bool SoundAdmitted(const char* function) {
    return ScriptCaps_Admit(ScriptCreation::Sound, function, 0);
}

}  // namespace

void SoundMgr_ScriptPlaySE(int32_t cueId, float volume) {
    if (!SoundScriptSkipped() && SoundAdmitted("SoundPlaySE"))
        SoundMgr_PlaySE(cueId, Volume(volume, 1.0f, "SoundPlaySE"));
}

int32_t SoundMgr_ScriptPlaySEWithHandle(int32_t cueId, float volume) {
    if (SoundScriptSkipped() || !SoundAdmitted("SoundPlaySEWithGetPlayHandle")) return -1;
    int32_t port = -1;
    SoundMgr_PlaySEOnNewPort(&port, cueId, Volume(volume, 1.0f, "SoundPlaySEWithGetPlayHandle"));
    return port;
}

// A handle of -1, as returned when no port was free, passes the range test without a message. The
// port is a by-value copy, so the script's own number stays as it was after the release.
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
    if (SoundScriptSkipped()) return;
    SoundMgr_SetPackageVolume(package, Volume(volume, SoundMgr_GetPackageVolume(package), "SoundSetSEBankVolume"));
}

void SoundMgr_ScriptWeakenSEUnless(int32_t package, float factor) {
    if (!SoundScriptSkipped())
        SoundMgr_WeakenPackagesExcept(package, Volume(factor, 1.0f, "SoundWeakenSEUnless", "factor"));
}

void SoundMgr_ScriptSetEntireVolume(float volume) {
    if (!SoundScriptSkipped())
        SoundMgr_SetMasterVolume(Volume(volume, SoundMgr_GetMasterVolume(), "SoundSetEntireVolume"));
}

void SoundMgr_ScriptSetNeedWeakenSound(bool enable, float downFrames, float restoreFrames, float percent) {
    if (SoundScriptSkipped()) return;
    // The full finite float range is accepted for the percent, which leaves only NaN and the
    // infinities to refuse.
    constexpr const char* kName = "SoundSetNeedWeakenSound";
    // The percent is clamped to 0 to 100 where it is used; here it needs only to be a number.
    SoundMgr_SetNeedWeakenSound(enable ? 1 : 0, Frames(downFrames, 0.0f, kName, "fallFrames"),
                                Frames(restoreFrames, 0.0f, kName, "riseFrames"),
                                CheckedFloat(percent, -FLT_MAX, FLT_MAX, 0.0f, {kName, "percent"}));
}

void SoundMgr_ScriptPlayVoice(int32_t cueId, float volume) {
    if (!SoundScriptSkipped() && SoundAdmitted("SoundPlayVoice"))
        SoundMgr_PlayVoice(cueId, Volume(volume, 1.0f, "SoundPlayVoice"));
}

// Streams do not go through SoundAdmitted; the id check is their gate. The fade fallbacks of -1
// equal the declared defaults, so a bad fade time acts like an omitted one.
void SoundMgr_ScriptPlayBGM(int32_t streamId, float fadeIn, float fadeOut, float ignored, bool keepDuration) {
    constexpr const char* kName = "SoundPlayBGM";
    if (SoundScriptSkipped() || !StreamIdNamesAFile(streamId, kName)) return;
    SoundMgr_PlayBGM(streamId, Frames(fadeIn, -1.0f, kName, "fadeIn"), Frames(fadeOut, -1.0f, kName, "fadeOut"),
                     ignored, keepDuration);
}

void SoundMgr_ScriptStopBGM(float frames) {
    if (SoundScriptSkipped()) return;
    // The fallback of 1 is positive, so a bad number takes the fading stop and not the immediate
    // one.
    frames = Frames(frames, 1.0f, "SoundStopBGM");
    if (frames > 0.0f)
        SoundMgr_StopBGM(frames);
    else
        SoundMgr_StopBGMNow();
}

void SoundMgr_ScriptSetBGMVolumeByLinear(float level, int32_t milliseconds) {
    if (!SoundScriptSkipped())
        SoundMgr_SetBGMVolumeByLinear(Volume(level, SoundMgr_GetBGMLevel(), "SoundSetBGMVolumeByLinear"), milliseconds);
}

void SoundMgr_ScriptStreamAutoFade(float frames, float volume) {
    if (SoundScriptSkipped()) return;
    constexpr const char* kName = "SoundStreamAutoFadeStart";
    // Unlike the entries with a fallback, one bad number here cancels the whole fade, because
    // neither value has a sensible substitute.
    if (!AcceptNumber(frames, -kCheckedFramesMax, kCheckedFramesMax, {kName, "frames"}) ||
        !AcceptNumber(volume, 0.0, kCheckedVolumeMax, {kName, "volume"}))
        return;
    const int32_t current = SoundMgr_GetCurrentBGMStream();
    // Index 0 is a valid stream, so only a negative answer, as given without a manager, skips the
    // fade. The final false leaves the stream running at the target volume.
    if (current >= 0) SoundMgr_FadeStream(current, SoundScriptFrames(frames), volume, false);
}

void SoundMgr_ScriptPlayJingle(int32_t streamId) {
    if (!SoundScriptSkipped() && StreamIdNamesAFile(streamId, "SoundPlayJingle"))
        SoundMgr_StartStream(SOUND_MGR_JINGLE_STREAM, streamId, false);
}

void SoundMgr_ScriptStopJingle(float frames) {
    if (SoundScriptSkipped()) return;
    frames = Frames(frames, 1.0f, "SoundStopJingle");
    // Passing true stops the stream once it has faded to 0, so it does not play on silently.
    if (frames > 0.0f)
        SoundMgr_FadeStream(SOUND_MGR_JINGLE_STREAM, SoundScriptFrames(frames), 0.0f, true);
    else
        SoundMgr_StopStream(SOUND_MGR_JINGLE_STREAM);
}

// The integers pass unchanged; a count of 0 or less removes the cue's filter, just as clearing it
// does.
void SoundMgr_ScriptSetSoundFilter(int32_t cueId, int32_t frames, int32_t count) {
    if (!SoundScriptSkipped()) SoundMgr_SetSoundFilter(cueId, frames, count);
}

void SoundMgr_ScriptClearSoundFilter(int32_t cueId) {
    if (!SoundScriptSkipped()) SoundMgr_ClearSoundFilter(cueId);
}
