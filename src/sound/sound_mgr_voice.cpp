// Voices on port 12 and the ducking of the sound-effect packages while a voice plays.
#include "app/frame_timer.h"
#include "sound/sound_mgr_internal.h"

namespace {

// Packages 7, 12 and 13 keep their volume under a voice.
bool SoundMgrIsDucked(int32_t package) {
    return package != 7 && package != 12 && package != 13;
}

void SoundMgrStepDuckedVolumes(SoundMgr& mgr, float perFrameOfBase) {
    for (int32_t package = 0; package < SOUND_MGR_PACKAGE_COUNT; ++package) {
        if (!SoundMgrIsDucked(package)) continue;
        SoundMgrPackage& entry = mgr.packages[package];
        entry.currentVolume += perFrameOfBase * entry.baseVolume;
    }
}

void SoundMgrSetDuckedVolumes(SoundMgr& mgr, float ofBase) {
    for (int32_t package = 0; package < SOUND_MGR_PACKAGE_COUNT; ++package)
        if (SoundMgrIsDucked(package))
            mgr.packages[package].currentVolume = ofBase * mgr.packages[package].baseVolume;
}

}  // namespace

namespace soundmgr {

void ResetDucking(SoundMgr& mgr) {
    mgr.ducking = SoundMgrDucking{};
}

void DuckingStep(SoundMgr& mgr) {
    SoundMgrDucking& duck = mgr.ducking;
    if (duck.enabled == 0) return;
    const bool voice = SoundMgr_IsVoicePlaying() != 0;
    const bool ducked = duck.ducked != 0;
    // A voice starting, or the last one ending, turns the packages toward the other level.
    if (voice != ducked && duck.remaining <= 0.0f) {
        duck.ducked = voice ? 1 : 0;
        duck.inTransition = 1;
        duck.remaining = voice ? duck.downTime : duck.restoreTime;
        return;
    }
    if (duck.inTransition == 0) return;
    const float delta = FrameTimer_GetDeltaGS();
    duck.remaining -= delta;
    if (duck.remaining > 0.0f) {
        SoundMgrStepDuckedVolumes(
            mgr, ducked ? -delta * (duck.ratio / duck.downTime) : delta * (duck.ratio / duck.restoreTime));
    } else {
        SoundMgrSetDuckedVolumes(mgr, ducked ? 1.0f - duck.ratio : 1.0f);
        duck.inTransition = 0;
    }
}

}  // namespace soundmgr

void SoundMgr_PlayVoice(int32_t cueId, float volume) {
    SoundMgr_PlaySEOnPort(SOUND_MGR_VOICE_PORT, cueId, volume);
}

int32_t SoundMgr_IsVoicePlaying() {
    if (g_SoundMgr == nullptr) return 0;
    auto& voices = g_SoundMgr->voices;
    while (!voices.empty()) {
        if (ZoSe_GetStatus(&voices.front()) != ZO_SE_STATUS_STOPPED) return 1;
        voices.pop_front();
    }
    return 0;
}

int32_t SoundMgr_GetVoiceCount() {
    return g_SoundMgr != nullptr ? static_cast<int32_t>(g_SoundMgr->voices.size()) : 0;
}

void SoundMgr_SetNeedWeakenSound(int32_t enable, float downFrames, float restoreFrames, float percent) {
    SoundMgr* mgr = g_SoundMgr;
    if (mgr == nullptr) return;
    SoundMgrDucking& duck = mgr->ducking;
    if (enable == 0) {
        if (duck.enabled == 0) return;
        duck.remaining = -1.0f;
        for (SoundMgrPackage& entry : mgr->packages) entry.currentVolume = entry.baseVolume;
        duck.enabled = 0;
        return;
    }
    for (SoundMgrPackage& entry : mgr->packages) entry.baseVolume = entry.currentVolume;
    duck.downTime = downFrames;
    duck.restoreTime = restoreFrames;
    duck.ratio = percent <= 0.0f ? 0.0f : percent >= 100.0f ? 1.0f : percent / 100.0f;
    duck.enabled = 1;
}
