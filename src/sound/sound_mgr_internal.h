// The sound manager's state, shared by its source files (core, streams, voices, banks, filters).
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "platform/cri/cri_audio.h"
#include "sound/sound_filter.h"
#include "sound/sound_mgr.h"
#include "sound/zo_se_package_manager.h"

class VoAfsManager;

struct SoundMgrPackage {
    int32_t cueSheetId = 0;  // 0: not loaded
    void* sheetData = nullptr;
    int32_t sheetSize = 0;
    float currentVolume = 0.0f;
    float baseVolume = 0.0f;
};

struct SoundMgrPort {
    int32_t used = 0;
    CriAuPlayerHn player = nullptr;
    int32_t paused = 0;
    ZoSePlayRequest lastRequest{};
};

struct SoundMgrLevelFade {
    float startLevel = 0.9f;
    float targetLevel = 0.9f;
    uint64_t startTicks = 0;
    uint64_t elapsedMs = 0;
    uint64_t durationMs = 0;
    int32_t dirty = 0;
};

struct SoundMgrDucking {
    int32_t enabled = 0;
    int32_t ducked = 0;
    int32_t inTransition = 0;
    float downTime = 0.0f;
    float restoreTime = 0.0f;
    float ratio = 0.0f;
    float remaining = 0.0f;
};

class SoundMgr {
public:
    int32_t initialised = 0;
    // The volume background movies play at; nothing changes it.
    float volumeScale = 1.0f;
    float masterVolume = 0.86f;
    float masterVolumeApplied = 0.86f;
    float streamTrim = 0.84f;
    int32_t pitch = 0;
    int32_t nextSharedPort = SOUND_MGR_FIRST_SHARED_PORT;
    int32_t throttleCounts[4] = {};
    std::vector<int32_t> continuePauseCues;
    SoundMgrPackage packages[SOUND_MGR_PACKAGE_COUNT];
    SoundMgrPort ports[SOUND_MGR_PORT_COUNT];

    VoAfsManager* partitions[SOUND_MGR_PARTITION_COUNT] = {};
    float bgmVolume = 1.0f;
    float bgmVolumeApplied = 0.0f;
    float bgmLevel = 0.9f;
    float bgmLevelApplied = 0.0f;
    float jingleVolume = 1.0f;
    float jingleVolumeApplied = 0.0f;
    float jingleLevel = 0.9f;
    float jingleLevelApplied = 0.0f;
    int32_t currentBgmStream = 0;
    int32_t bgmState = 0;
    std::map<int32_t, float> fadeOutTimes;
    SoundMgrLevelFade levelFade;

    std::list<ZoSePlayRequest> voices;
    SoundMgrDucking ducking;

    std::map<int32_t, std::unique_ptr<SoundFilter>> filters;
};

extern SoundMgr* g_SoundMgr;

namespace soundmgr {

inline bool IsPort(int32_t port) {
    return port >= 0 && port < SOUND_MGR_PORT_COUNT;
}
inline bool IsPackage(int32_t package) {
    return package >= 0 && package < SOUND_MGR_PACKAGE_COUNT;
}
// Package of a cue id: its upper half; packages past 16 have no volume and no sheet.
inline int32_t PackageOf(int32_t cueId) {
    return static_cast<int32_t>(static_cast<uint32_t>(cueId) >> 16);
}
float PackageVolumeOf(const SoundMgr& mgr, int32_t cueId);

// The attract-mode factors times the stream trim, and the operator volumes (1.0 outside mode 6).
float StreamFactor(const SoundMgr& mgr);
float SEFactor(const SoundMgr& mgr);
float OperatorSEVolume();
float StartVolume(const SoundMgr& mgr, int32_t index);
float UpdateVolume(const SoundMgr& mgr, int32_t index);

bool IsSEEnabled();
bool IsBGMEnabled();

void CreatePartitions(SoundMgr& mgr, bool bgm, bool voice, bool jingle);
void ResetLevelFade(SoundMgr& mgr, bool keepDuration);
void LevelStep(SoundMgr& mgr);
void DuckingStep(SoundMgr& mgr);
void ResetDucking(SoundMgr& mgr);
void InstallDefaultFilters(SoundMgr& mgr);
void FillContinuePauseCues(SoundMgr& mgr);
void ReleaseBank(SoundMgr& mgr, int32_t package);
// Filter check at every SE play: false refuses it; an allowed play is recorded.
bool PassFilter(SoundMgr& mgr, int32_t cueId);

}  // namespace soundmgr
