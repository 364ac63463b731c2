// The stream side of the sound manager: the AFS partitions, the alternating BGM pair, the BGM
// level fade, the interrupting BGM and the jingle stream.
#include "framework/base/vo_debug.h"
#include "platform/cri/adxf.h"
#include "framework/cri/vo_afs_manager.h"
#include "framework/timer/vo_timer.h"
#include "sound/sound_mgr_internal.h"
#include "sound/sound_mgr_ports.h"

namespace {

struct SoundMgrPartitionSetup {
    int32_t slot;
    int32_t partitionId;
    const char* archive;
    int32_t fileCount;
};

// Load order: the BGM archive twice, the voice archive, the jingle archive.
constexpr SoundMgrPartitionSetup kSoundMgrPartitions[SOUND_MGR_PARTITION_COUNT] = {
    {0, 0, "bgm.afs", 25}, {1, 1, "bgm.afs", 25}, {2, 3, "voice_en.afs", 1}, {3, 2, "jingle.afs", 4}};

bool SoundMgrIsStream(int32_t index) {
    return index >= 0 && index < SOUND_MGR_STREAM_COUNT;
}

// Frame counts reach the port as whole frames; a negative count is no fade time at all.
uint32_t SoundMgrFrames(float frames) {
    return frames > 0.0f ? static_cast<uint32_t>(frames) : 0u;
}

void SoundMgrLoadPartition(SoundMgr& mgr, const SoundMgrPartitionSetup& setup) {
    const VoAfsPartitionRecord record = {setup.partitionId, setup.fileCount, nullptr};
    auto* partition = new VoAfsManager("afs+", setup.archive, &record);
    mgr.partitions[setup.slot] = partition;
    if (partition->IsFailed()) {
        VoPrintWarning("[SoundMgr] partition %d (\"%s\") cannot be set up", setup.partitionId, setup.archive);
        return;
    }
    // Bounded: a load that does not end counts as failed.
    partition->LoadSynch();
}

float SoundMgrFadeOutOf(const SoundMgr& mgr, int32_t index) {
    const auto found = mgr.fadeOutTimes.find(index);
    return found != mgr.fadeOutTimes.end() ? found->second : -1.0f;
}

// Fades the stream out over its stored fade-out time, or stops it at once; forgets the time.
void SoundMgrRetireStream(SoundMgr& mgr, int32_t index) {
    const float fadeOut = SoundMgrFadeOutOf(mgr, index);
    if (fadeOut > 0.0f)
        SoundMgr_FadeStream(index, static_cast<int32_t>(fadeOut), 0.0f, true);
    else
        SoundMgr_Ports().StopStream(index);
    mgr.fadeOutTimes[index] = -1.0f;
}

void SoundMgrFadeIn(SoundMgr& mgr, int32_t index, float fadeIn) {
    SoundMgr_Ports().SetStreamVolume(index, 0.0f);
    SoundMgr_FadeStream(index, static_cast<int32_t>(fadeIn), soundmgr::StartVolume(mgr, index), false);
}

}  // namespace

namespace soundmgr {

void CreatePartitions(SoundMgr& mgr, bool bgm, bool voice, bool jingle) {
    for (const SoundMgrPartitionSetup& setup : kSoundMgrPartitions) {
        const bool wanted = setup.slot <= 1 ? bgm : setup.slot == 2 ? voice : jingle;
        if (!wanted) continue;
        // Loading again replaces the slot's manager rather than leaking it.
        delete mgr.partitions[setup.slot];
        mgr.partitions[setup.slot] = nullptr;
        SoundMgrLoadPartition(mgr, setup);
    }
}

void ResetLevelFade(SoundMgr& mgr, bool keepDuration) {
    mgr.levelFade.startLevel = 0.9f;
    mgr.levelFade.targetLevel = 0.9f;
    mgr.levelFade.startTicks = VoTimer0GetElapsedTicks();
    mgr.levelFade.elapsedMs = 0;
    mgr.levelFade.durationMs = keepDuration ? 3000 : 0;
    mgr.levelFade.dirty = 1;
}

void LevelStep(SoundMgr& mgr) {
    SoundMgrLevelFade& fade = mgr.levelFade;
    if (fade.elapsedMs > fade.durationMs) {
        mgr.bgmLevel = fade.targetLevel;
    } else {
        const float t = fade.durationMs == 0
                            ? 1.0f
                            : static_cast<float>(fade.elapsedMs) / static_cast<float>(fade.durationMs);
        mgr.bgmLevel = fade.startLevel + (fade.targetLevel - fade.startLevel) * t;
        fade.elapsedMs = VoTimer0TicksToMs(VoTimerDiff(fade.startTicks, VoTimer0GetElapsedTicks()));
    }
    if (fade.dirty == 0 && mgr.bgmLevel == mgr.bgmLevelApplied) return;
    fade.dirty = 0;
    mgr.bgmLevelApplied = mgr.bgmLevel;
    // Setting the volume cancels a fade running on the stream, a BGM fade-in included.
    SoundMgr_Ports().SetStreamVolume(mgr.currentBgmStream,
                                     StreamFactor(mgr) * mgr.masterVolumeApplied * mgr.bgmLevelApplied);
}

}  // namespace soundmgr

int32_t SoundMgr_StreamFileCount(int32_t archive) {
    for (const SoundMgrPartitionSetup& setup : kSoundMgrPartitions) {
        if (setup.partitionId != archive) continue;
        const int32_t loaded = ADXF_GetPtNumFiles(archive);
        return loaded >= 0 ? loaded : setup.fileCount;
    }
    return 0;
}

void SoundMgr_StartStream(int32_t index, int32_t streamId, bool keepDuration) {
    SoundMgr* mgr = g_SoundMgr;
    if (mgr == nullptr || !soundmgr::IsBGMEnabled() || streamId == -1 || !SoundMgrIsStream(index)) return;
    SoundMgr_Ports().SetStreamVolume(index, soundmgr::StartVolume(*mgr, index));
    const uint32_t id = static_cast<uint32_t>(streamId);
    SoundMgr_Ports().StartStreamAfs(index, static_cast<int32_t>(id >> 16), static_cast<int32_t>(id & 0xFFFF));
    soundmgr::ResetLevelFade(*mgr, keepDuration);
}

void SoundMgr_FadeStream(int32_t index, int32_t frames, float target, bool stopAtEnd) {
    if (g_SoundMgr == nullptr || !soundmgr::IsBGMEnabled() || !SoundMgrIsStream(index)) return;
    SoundMgr_Ports().FadeStream(index, frames > 0 ? static_cast<uint32_t>(frames) : 0u, target, stopAtEnd);
}

void SoundMgr_StopStream(int32_t index) {
    if (g_SoundMgr != nullptr && SoundMgrIsStream(index)) SoundMgr_Ports().StopStream(index);
}

void SoundMgr_PlayBGM(int32_t streamId, float fadeIn, float fadeOut, float, bool keepDuration) {
    SoundMgr* mgr = g_SoundMgr;
    if (mgr == nullptr) return;
    if (mgr->bgmState == 2) {
        // The new music waits, silent, on the suspended stream until the interruption ends.
        const int32_t interrupting = mgr->currentBgmStream;
        mgr->currentBgmStream = 1 - interrupting;
        SoundMgr_Ports().StopStream(mgr->currentBgmStream);
        mgr->fadeOutTimes[mgr->currentBgmStream] = fadeOut;
        SoundMgr_StartStream(mgr->currentBgmStream, streamId, keepDuration);
        SoundMgr_Ports().SetStreamVolume(mgr->currentBgmStream, 0.0f);
        mgr->currentBgmStream = interrupting;
        return;
    }
    SoundMgrRetireStream(*mgr, mgr->currentBgmStream);
    mgr->currentBgmStream = 1 - mgr->currentBgmStream;
    mgr->fadeOutTimes[mgr->currentBgmStream] = fadeOut;
    SoundMgr_StartStream(mgr->currentBgmStream, streamId, keepDuration);
    if (fadeIn > 0.0f) SoundMgrFadeIn(*mgr, mgr->currentBgmStream, fadeIn);
}

void SoundMgr_StopBGM(float frames) {
    SoundMgr* mgr = g_SoundMgr;
    if (mgr == nullptr) return;
    const int32_t index = mgr->currentBgmStream;
    const float own = SoundMgrFadeOutOf(*mgr, index);
    if (frames > 0.0f)
        SoundMgr_FadeStream(index, static_cast<int32_t>(SoundMgrFrames(frames)), 0.0f, true);
    else if (own > 0.0f)
        SoundMgr_FadeStream(index, static_cast<int32_t>(own), 0.0f, true);
    else
        SoundMgr_Ports().StopStream(index);
    mgr->fadeOutTimes[index] = -1.0f;
}

void SoundMgr_StopBGMNow() {
    SoundMgr* mgr = g_SoundMgr;
    if (mgr == nullptr) return;
    SoundMgr_Ports().StopStream(mgr->currentBgmStream);
    mgr->fadeOutTimes[mgr->currentBgmStream] = -1.0f;
}

void SoundMgr_InterruptBGM(int32_t streamId, float fadeIn, float fadeOutOnReturn, float fadeOld) {
    SoundMgr* mgr = g_SoundMgr;
    if (mgr == nullptr || mgr->bgmState == 2) return;
    if (fadeOld < 0.0f)
        SoundMgr_Ports().SetStreamVolume(mgr->currentBgmStream, 0.0f);
    else
        SoundMgr_FadeStream(mgr->currentBgmStream, static_cast<int32_t>(fadeOld), 0.0f, false);
    mgr->currentBgmStream = 1 - mgr->currentBgmStream;
    mgr->fadeOutTimes[mgr->currentBgmStream] = fadeOutOnReturn;
    SoundMgr_StartStream(mgr->currentBgmStream, streamId, false);
    if (fadeIn > 0.0f) SoundMgrFadeIn(*mgr, mgr->currentBgmStream, fadeIn);
    mgr->bgmState = 2;
}

void SoundMgr_ResumeBGM(float fadeIn) {
    SoundMgr* mgr = g_SoundMgr;
    if (mgr == nullptr || mgr->bgmState != 2) return;
    SoundMgrRetireStream(*mgr, mgr->currentBgmStream);
    mgr->currentBgmStream = 1 - mgr->currentBgmStream;
    const float start = soundmgr::StartVolume(*mgr, mgr->currentBgmStream);
    if (fadeIn > 0.0f)
        SoundMgr_FadeStream(mgr->currentBgmStream, static_cast<int32_t>(fadeIn), start, false);
    else
        SoundMgr_Ports().SetStreamVolume(mgr->currentBgmStream, start);
    mgr->bgmState = 0;
}

void SoundMgr_SetBGMVolumeByLinear(float target, int32_t milliseconds) {
    SoundMgr* mgr = g_SoundMgr;
    if (mgr == nullptr) return;
    mgr->levelFade.startLevel = mgr->bgmLevel;
    mgr->levelFade.targetLevel = target;
    mgr->levelFade.startTicks = VoTimer0GetElapsedTicks();
    mgr->levelFade.elapsedMs = 0;
    mgr->levelFade.durationMs = milliseconds > 0 ? static_cast<uint64_t>(milliseconds) : 0;
    mgr->levelFade.dirty = 1;
}

int32_t SoundMgr_GetCurrentBGMStream() {
    return g_SoundMgr != nullptr ? g_SoundMgr->currentBgmStream : -1;
}

void SoundMgr_SetBGMVolume(float volume) {
    if (g_SoundMgr != nullptr) g_SoundMgr->bgmVolume = volume;
}

float SoundMgr_GetBGMLevel() {
    return g_SoundMgr != nullptr ? g_SoundMgr->bgmLevel : 0.0f;
}

float SoundMgr_GetBGMVolume() {
    return g_SoundMgr != nullptr ? g_SoundMgr->bgmVolume : 0.0f;
}

int32_t SoundMgr_GetBGMState() {
    return g_SoundMgr != nullptr ? g_SoundMgr->bgmState : 0;
}

float SoundMgr_GetStreamFadeOut(int32_t index) {
    return g_SoundMgr != nullptr ? SoundMgrFadeOutOf(*g_SoundMgr, index) : -1.0f;
}

void SoundMgr_LoadBGMPartitions() {
    if (g_SoundMgr != nullptr) soundmgr::CreatePartitions(*g_SoundMgr, true, false, false);
}

void SoundMgr_LoadVoicePartition() {
    if (g_SoundMgr != nullptr) soundmgr::CreatePartitions(*g_SoundMgr, false, true, false);
}
