// Volume products of the sound manager: package, master, attract and operator factors, and the
// package volume operations.
#include "cabinet/sysdata/sys_data.h"
#include "game/game_setting.h"
#include "game/mode_ctrl.h"
#include "platform/win32/ini.h"
#include "sound/sound_mgr_internal.h"

namespace {

constexpr float kSoundMgrStreamAttract[5] = {1.0f, 0.8f, 0.7f, 0.6f, 0.0f};
constexpr float kSoundMgrSEAttract[5] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
constexpr int32_t kSoundMgrGameMode = 6;

// An unlisted setting value plays at the full level rather than reading past the table.
float SoundMgrAttractFactor(const float (&table)[5]) {
    if (ModeCtrl_IsGameMode()) return 1.0f;
    const int32_t setting = GameSetting_GetAdvertiseSound();
    return setting >= 0 && setting < 5 ? table[setting] : 1.0f;
}

float SoundMgrOperatorVolume(float (*getter)()) {
    return ModeCtrl_GetMode() == kSoundMgrGameMode ? getter() : 1.0f;
}

// Voice packages: the ones the voice weakening acts on and the package weakening leaves alone.
bool SoundMgrIsVoicePackage(int32_t package) {
    return package >= 12 && package <= 15;
}

// Read once on first use with no file name, so the default 1 applies.
bool SoundMgrDevSwitch(const char* key) {
    return GetPrivateProfileIntA("Sound", key, 1, nullptr) != 0;
}

}  // namespace

namespace soundmgr {

float PackageVolumeOf(const SoundMgr& mgr, int32_t cueId) {
    const int32_t package = PackageOf(cueId);
    return IsPackage(package) ? mgr.packages[package].currentVolume : 0.0f;
}

float StreamFactor(const SoundMgr& mgr) {
    return SoundMgrAttractFactor(kSoundMgrStreamAttract) * mgr.streamTrim;
}

float SEFactor(const SoundMgr& mgr) {
    return SoundMgrAttractFactor(kSoundMgrSEAttract) * mgr.streamTrim;
}

float OperatorSEVolume() {
    return SoundMgrOperatorVolume(SysData_GetSEVolume);
}

namespace {
float OperatorStreamVolume(int32_t index) {
    if (index <= 1) return SoundMgrOperatorVolume(SysData_GetBGMVolume);
    if (index <= 3) return SoundMgrOperatorVolume(SysData_GetJingleVolume);
    return 1.0f;
}
}  // namespace

float StartVolume(const SoundMgr& mgr, int32_t index) {
    const float factor = StreamFactor(mgr) * OperatorStreamVolume(index);
    if (index <= 1) return factor * mgr.bgmLevelApplied * mgr.bgmVolumeApplied;
    return factor * mgr.jingleLevelApplied * mgr.jingleVolumeApplied;
}

float UpdateVolume(const SoundMgr& mgr, int32_t index) {
    const float factor = StreamFactor(mgr) * mgr.masterVolumeApplied;
    if (index <= 1) return factor * mgr.bgmVolumeApplied * mgr.bgmLevelApplied;
    return factor * mgr.jingleVolumeApplied * mgr.jingleLevelApplied;
}

bool IsSEEnabled() {
    static const bool enabled = SoundMgrDevSwitch("ENABLE_SE");
    return enabled;
}

bool IsBGMEnabled() {
    static const bool enabled = SoundMgrDevSwitch("ENABLE_BGM");
    return enabled;
}

}  // namespace soundmgr

void SoundMgr_SetPackageVolume(int32_t package, float volume) {
    if (g_SoundMgr != nullptr && soundmgr::IsPackage(package))
        g_SoundMgr->packages[package].currentVolume = volume;
}

float SoundMgr_GetPackageVolume(int32_t package) {
    return g_SoundMgr != nullptr && soundmgr::IsPackage(package) ? g_SoundMgr->packages[package].currentVolume
                                                                 : 0.0f;
}

float SoundMgr_GetVolumeScale() {
    return g_SoundMgr != nullptr ? g_SoundMgr->volumeScale : 0.0f;
}

float SoundMgr_GetPackageBaseVolume(int32_t package) {
    return g_SoundMgr != nullptr && soundmgr::IsPackage(package) ? g_SoundMgr->packages[package].baseVolume
                                                                 : 0.0f;
}

void SoundMgr_WeakenPackagesExcept(int32_t keptPackage, float factor) {
    if (g_SoundMgr == nullptr) return;
    for (int32_t package = 0; package < SOUND_MGR_PACKAGE_COUNT; ++package) {
        if (package == keptPackage || SoundMgrIsVoicePackage(package)) continue;
        SoundMgrPackage& entry = g_SoundMgr->packages[package];
        entry.currentVolume = entry.baseVolume * factor;
    }
}

void SoundMgr_WeakenVoicePackages(float factor) {
    if (g_SoundMgr == nullptr) return;
    for (int32_t package = 12; package <= 15; ++package) {
        SoundMgrPackage& entry = g_SoundMgr->packages[package];
        entry.currentVolume = entry.baseVolume * factor;
    }
}

void SoundMgr_RestoreVoicePackages() {
    SoundMgr_WeakenVoicePackages(1.0f);
}

void SoundMgr_SetMasterVolume(float volume) {
    if (g_SoundMgr != nullptr) g_SoundMgr->masterVolume = volume;
}

float SoundMgr_GetMasterVolume() {
    return g_SoundMgr != nullptr ? g_SoundMgr->masterVolume : 0.0f;
}

void SoundMgr_ForEachVolume(const std::function<void(const SoundMgrVolume&)>& visit) {
    if (g_SoundMgr == nullptr) return;
    const SoundMgr& mgr = *g_SoundMgr;
    for (const SoundMgrVolume& own : {
             SoundMgrVolume{"master volume", -1, mgr.masterVolume},
             SoundMgrVolume{"applied master volume", -1, mgr.masterVolumeApplied},
             SoundMgrVolume{"volume scale", -1, mgr.volumeScale},
             SoundMgrVolume{"stream trim", -1, mgr.streamTrim},
             SoundMgrVolume{"BGM volume", -1, mgr.bgmVolume},
             SoundMgrVolume{"applied BGM volume", -1, mgr.bgmVolumeApplied},
             SoundMgrVolume{"BGM level", -1, mgr.bgmLevel},
             SoundMgrVolume{"applied BGM level", -1, mgr.bgmLevelApplied},
             SoundMgrVolume{"jingle volume", -1, mgr.jingleVolume},
             SoundMgrVolume{"applied jingle volume", -1, mgr.jingleVolumeApplied},
             SoundMgrVolume{"jingle level", -1, mgr.jingleLevel},
             SoundMgrVolume{"applied jingle level", -1, mgr.jingleLevelApplied},
             SoundMgrVolume{"BGM level fade start", -1, mgr.levelFade.startLevel},
             SoundMgrVolume{"BGM level fade target", -1, mgr.levelFade.targetLevel},
             SoundMgrVolume{"ducking ratio", -1, mgr.ducking.ratio},
             SoundMgrVolume{"ducking fall time", -1, mgr.ducking.downTime},
             SoundMgrVolume{"ducking rise time", -1, mgr.ducking.restoreTime},
             SoundMgrVolume{"ducking remaining", -1, mgr.ducking.remaining},
         })
        visit(own);
    for (int32_t package = 0; package < SOUND_MGR_PACKAGE_COUNT; ++package) {
        visit(SoundMgrVolume{"SE bank volume", package, mgr.packages[package].currentVolume});
        visit(SoundMgrVolume{"SE bank base volume", package, mgr.packages[package].baseVolume});
    }
    for (int32_t port = 0; port < SOUND_MGR_PORT_COUNT; ++port) {
        const ZoSePlayRequest& request = mgr.ports[port].lastRequest;
        visit(SoundMgrVolume{"SE port volume", port, request.volume});
        visit(SoundMgrVolume{"SE port pan", port, request.panA});
        visit(SoundMgrVolume{"SE port second pan", port, request.panB});
        visit(SoundMgrVolume{"SE port control", port, request.control});
    }
    for (const auto& [index, frames] : mgr.fadeOutTimes)
        visit(SoundMgrVolume{"stream fade-out", index, frames});
}
