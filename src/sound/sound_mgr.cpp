// The sound manager's life cycle, its update and the sound-effect ports.
#include "sound/sound_mgr.h"

#include "framework/base/vo_debug.h"
#include "framework/cri/vo_afs_manager.h"
#include "game/game_mgr_services.h"
#include "game/mode_ctrl.h"
#include "sound/sound_mgr_internal.h"
#include "sound/sound_mgr_ports.h"
#include "sound/sound_mgr_services.h"
#include "sound/throttle_timer.h"

// Created by SoundMgr_Init and deleted by SoundMgr_Shutdown. While it is null, the functions below
// do nothing or pass the call to g_SoundMgrCalls.
SoundMgr* g_SoundMgr = nullptr;

namespace {

// Indexed by package; initialisation copies each value into both the base and the current volume.
constexpr float kSoundMgrDefaultPackageVolumes[SOUND_MGR_PACKAGE_COUNT] = {
    0.42f, 0.56f, 0.24f, 0.32f, 0.45f, 0.36f, 0.45f, 0.45f, 0.25f,
    0.36f, 0.45f, 0.42f, 1.0f,  0.8f,  0.55f, 0.6f,  0.6f};

// Ports 1 to 10 are the ones SoundMgr_AllocSEPort hands out, and the only ones the continue screen
// pauses.
constexpr int32_t kSoundMgrFirstAllocPort = 1;
constexpr int32_t kSoundMgrLastAllocPort = 10;
constexpr int32_t kSoundMgrThrottleLimit = 3;
constexpr int32_t kSoundMgrEntryCue = 0xA002E;

// Receives some play, stop and port calls while no manager exists. It is not deleted here, so its
// owner must keep it alive while it is set.
SoundMgrCalls* g_SoundMgrCalls = nullptr;

// The credit and entry sounds keep their level whatever the attract setting.
bool SoundMgrIsExemptCue(int32_t cueId) {
    // By the id rule, package * 65536 + cue, 0xA0005 is package 10 cue 5, the coin sound, and
    // 0xA0007 is the credit sound.
    return cueId == 0xA0005 || cueId == 0xA0007 || cueId == kSoundMgrEntryCue;
}

// Everything but the port stays zero, which is all the stop calls fill in.
ZoSePlayRequest SoundMgrPortRequest(int32_t port) {
    ZoSePlayRequest request{};
    request.port = port;
    return request;
}

void SoundMgrReleaseHeld(SoundMgr& mgr) {
    for (int32_t index = 0; index < SOUND_MGR_STREAM_COUNT; ++index) SoundMgr_Ports().ReleaseStream(index);
    // Taken by reference so that the null lands in the array itself; a second release then deletes
    // null, which is harmless.
    for (VoAfsManager*& partition : mgr.partitions) {
        delete partition;
        partition = nullptr;
    }
    for (int32_t package = 0; package < SOUND_MGR_PACKAGE_COUNT; ++package)
        soundmgr::ReleaseBank(mgr, package);
    for (SoundMgrPort& port : mgr.ports) port.used = 0;
}

void SoundMgrInitialise(SoundMgr& mgr) {
    // A repeated SoundMgr_Init arrives with streams, partitions and banks still held, so they are
    // released before new ones are created.
    if (mgr.initialised != 0) SoundMgrReleaseHeld(mgr);
    mgr.initialised = 0;
    soundmgr::CreatePartitions(mgr, true, true, true);
    for (int32_t index = 0; index < SOUND_MGR_STREAM_COUNT; ++index) SoundMgr_Ports().CreateStream(index);

    mgr.bgmVolume = 1.0f;
    mgr.bgmLevel = 0.9f;
    mgr.jingleVolume = 1.0f;
    mgr.jingleLevel = 0.9f;
    // The applied copies start at 0, away from the wanted 1.0 and 0.9, so that SoundMgr_Update
    // sees a difference and sends the stream volumes.
    mgr.bgmVolumeApplied = mgr.bgmLevelApplied = mgr.jingleVolumeApplied = mgr.jingleLevelApplied = 0.0f;
    mgr.streamTrim = 0.84f;
    mgr.pitch = 0;
    for (int32_t package = 0; package < SOUND_MGR_PACKAGE_COUNT; ++package) {
        mgr.packages[package] = SoundMgrPackage{};
        mgr.packages[package].currentVolume = mgr.packages[package].baseVolume =
            kSoundMgrDefaultPackageVolumes[package];
    }
    for (int32_t port = 0; port < SOUND_MGR_PORT_COUNT; ++port) {
        mgr.ports[port] = SoundMgrPort{};
        // A port that never played asks its own sound object for the status.
        mgr.ports[port].lastRequest.port = port;
        mgr.ports[port].player = ZoSe_GetPlayer(SOUND_MGR_PORT_COUNT, port);
    }
    mgr.currentBgmStream = 0;
    mgr.initialised = 1;
    mgr.fadeOutTimes.clear();
    soundmgr::InstallDefaultFilters(mgr);
    soundmgr::FillContinuePauseCues(mgr);
    mgr.nextSharedPort = SOUND_MGR_FIRST_SHARED_PORT;
    soundmgr::ResetDucking(mgr);
    // The applied copy is set at once, since SoundMgr_PlaySEOnPort multiplies by it and a zero
    // would silence effects started before the first change.
    mgr.masterVolume = mgr.masterVolumeApplied = 0.86f;
    mgr.bgmState = 0;
    mgr.voices.clear();
    soundmgr::ResetLevelFade(mgr, true);
    for (int32_t& count : mgr.throttleCounts) count = 0;
}

// A request holds a cue sheet and a number rather than a sound id, so each listed id is split the
// same way as when it is played: 0x6001E becomes the sheet of package 6 and number 0x1E.
bool SoundMgrCueListed(const SoundMgr& mgr, const ZoSePlayRequest& request) {
    for (int32_t cue : mgr.continuePauseCues) {
        const int32_t package = soundmgr::PackageOf(cue);
        if (!soundmgr::IsPackage(package)) continue;
        if (request.cueSheetId == mgr.packages[package].cueSheetId && request.cueNumber == (cue & 0xFFFF))
            return true;
    }
    return false;
}

// Environment loops on allocated ports hold still while the continue screen is up.
void SoundMgrContinuePause(SoundMgr& mgr) {
    const int32_t state = GmMgr_GetState();
    const bool continuing = state == 8 || state == 9;
    for (int32_t index = kSoundMgrFirstAllocPort; index <= kSoundMgrLastAllocPort; ++index) {
        SoundMgrPort& port = mgr.ports[index];
        if (continuing) {
            // The paused mark makes this act once per visit to the continue screen, and it is set
            // only for a port with a player, so the resume branch needs no null test.
            if (port.paused != 0 || !SoundMgrCueListed(mgr, port.lastRequest) || port.player == nullptr)
                continue;
            SoundMgr_Ports().PausePlayer(port.player, true);
            port.paused = 1;
        } else if (port.paused != 0) {
            SoundMgr_Ports().PausePlayer(port.player, false);
            port.paused = 0;
        }
    }
}

// Both ends of the range are included, and the volume is worked out separately for each stream.
void SoundMgrApplyStreamVolumes(const SoundMgr& mgr, int32_t first, int32_t last) {
    for (int32_t index = first; index <= last; ++index)
        SoundMgr_Ports().SetStreamVolume(index, soundmgr::UpdateVolume(mgr, index));
}

}  // namespace

void SoundMgr_SetCalls(SoundMgrCalls* calls) {
    g_SoundMgrCalls = calls;
}

// An existing manager object is kept and set up again, so pointers to it stay valid.
void SoundMgr_Init() {
    if (g_SoundMgr == nullptr) g_SoundMgr = new SoundMgr();
    SoundMgrInitialise(*g_SoundMgr);
}

void SoundMgr_Shutdown() {
    if (g_SoundMgr == nullptr) return;
    SoundMgrReleaseHeld(*g_SoundMgr);
    delete g_SoundMgr;
    g_SoundMgr = nullptr;
}

// Wanted volumes are compared with their applied copies, so the streams are only written when
// something changed. Exact float comparison works because the applied value is a plain copy of the
// wanted one.
void SoundMgr_Update() {
    SoundMgr* mgr = g_SoundMgr;
    if (mgr == nullptr || mgr->initialised == 0) return;
    soundmgr::LevelStep(*mgr);
    if (mgr->jingleVolume != mgr->jingleVolumeApplied || mgr->jingleLevel != mgr->jingleLevelApplied) {
        mgr->jingleVolumeApplied = mgr->jingleVolume;
        mgr->jingleLevelApplied = mgr->jingleLevel;
        SoundMgrApplyStreamVolumes(*mgr, SOUND_MGR_JINGLE_STREAM, SOUND_MGR_STREAM_COUNT - 1);
    }
    if (mgr->bgmVolume != mgr->bgmVolumeApplied) {
        mgr->bgmVolumeApplied = mgr->bgmVolume;
        // Streams 0 and 1 carry the BGM; they are the ones SoundMgr_StopAll can spare.
        SoundMgrApplyStreamVolumes(*mgr, 0, 1);
    }
    if (mgr->masterVolume != mgr->masterVolumeApplied) {
        // New sound effects follow a changed master volume only from this copy on, because
        // SoundMgr_PlaySEOnPort reads the applied value.
        mgr->masterVolumeApplied = mgr->masterVolume;
        SoundMgrApplyStreamVolumes(*mgr, 0, SOUND_MGR_STREAM_COUNT - 1);
    }
    soundmgr::DuckingStep(*mgr);
    SoundMgrContinuePause(*mgr);
}

// Lighter than SoundMgr_Init: filters, pause cues, ducking flags, BGM state and level fade start
// over, while this function itself releases no streams, partitions or ports.
void SoundMgr_Reset() {
    SoundMgr* mgr = g_SoundMgr;
    if (mgr == nullptr) return;
    soundmgr::InstallDefaultFilters(*mgr);
    soundmgr::FillContinuePauseCues(*mgr);
    mgr->ducking.enabled = mgr->ducking.ducked = mgr->ducking.inTransition = 0;
    mgr->bgmState = 0;
    soundmgr::ResetLevelFade(*mgr, true);
}

float SoundMgr_Exists() {
    return g_SoundMgr != nullptr ? 1.0f : 0.0f;
}

void SoundMgr_PlaySE(int32_t cueId, float volume) {
    SoundMgr_PlaySEOnPort(-1, cueId, volume);
}

// The common path of the effect calls here. Port -1 asks for a shared port; other numbers must
// name an existing port. The cue passes its repeat filter and the SE switch before a port is
// chosen, its level computed and the request sent.
void SoundMgr_PlaySEOnPort(int32_t port, int32_t cueId, float volume) {
    SoundMgr* mgr = g_SoundMgr;
    if (mgr == nullptr) {
        if (g_SoundMgrCalls != nullptr) g_SoundMgrCalls->PlaySEOnPort(port, cueId, volume);
        return;
    }
    // Cue -1 stands for no sound and is dropped without a warning.
    if (cueId == -1) return;
    if (port < -1 || port >= SOUND_MGR_PORT_COUNT) {
        VoPrintWarning("[SoundMgr] SE port %d does not exist; cue 0x%X not played", port,
                       static_cast<unsigned>(cueId));
        return;
    }
    // Checked before a shared port is taken, so a refused cue does not move the rotation on.
    if (!soundmgr::PassFilter(*mgr, cueId)) return;
    if (!soundmgr::IsSEEnabled()) return;
    if (port == -1) {
        // Shared ports are used in turn, from the first shared port to the last and round again,
        // whether or not the earlier sound has finished.
        port = mgr->nextSharedPort;
        mgr->nextSharedPort = mgr->nextSharedPort >= SOUND_MGR_PORT_COUNT - 1 ? SOUND_MGR_FIRST_SHARED_PORT
                                                                              : mgr->nextSharedPort + 1;
    }
    // A package volume of 0.45, a volume of 1.0 and a master of 0.86 give 0.387. Exempt cues stop
    // there; others are also scaled by the SE factor and the operator's setting.
    float level = soundmgr::PackageVolumeOf(*mgr, cueId) * volume * mgr->masterVolumeApplied;
    if (!SoundMgrIsExemptCue(cueId)) level *= soundmgr::SEFactor(*mgr) * soundmgr::OperatorSEVolume();

    const int32_t package = soundmgr::PackageOf(cueId);
    ZoSePlayRequest request = SoundMgrPortRequest(port);
    request.cueSheetId = soundmgr::IsPackage(package) ? mgr->packages[package].cueSheetId : 0;
    request.cueNumber = cueId & 0xFFFF;
    request.volume = level;
    // Requests on the voice port are collected in mgr->voices. Elsewhere only a claimed port
    // remembers its request, which SoundMgr_IsSEPortPlaying and the continue pause read later.
    if (port == SOUND_MGR_VOICE_PORT)
        mgr->voices.push_back(request);
    else if (mgr->ports[port].used != 0)
        mgr->ports[port].lastRequest = request;
    ZoSe_Play(&request);
}

// Each of the groups 0 to 3 may have three requests counted at a time; a fourth is dropped until
// SoundMgr_LowerThrottleCounts takes one off. The count is of requests, so it rises even when the
// cue's filter then refuses the sound.
void SoundMgr_PlaySEThrottled(int32_t group, int32_t cueId, float volume) {
    SoundMgr* mgr = g_SoundMgr;
    if (mgr == nullptr || group < 0 || group > 3 || mgr->throttleCounts[group] >= kSoundMgrThrottleLimit)
        return;
    ++mgr->throttleCounts[group];
    SoundMgr_PlaySEOnPort(-1, cueId, volume);
    SoundMgr_StartThrottleTimer();
}

void SoundMgr_LowerThrottleCounts() {
    if (g_SoundMgr == nullptr) return;
    for (int32_t& count : g_SoundMgr->throttleCounts)
        if (count > 0) --count;
}

int32_t SoundMgr_GetThrottleCount(int32_t group) {
    // -1 marks a missing manager or an unknown group, as 0 is a valid count.
    if (g_SoundMgr == nullptr || group < 0 || group > 3) return -1;
    return g_SoundMgr->throttleCounts[group];
}

void SoundMgr_PlaySEOnPort11(int32_t cueId, float volume) {
    SoundMgr_PlaySEOnPort(SOUND_MGR_KEPT_PORT, cueId, volume);
}

void SoundMgr_StopSEPort11() {
    SoundMgr_StopSEPort(SOUND_MGR_KEPT_PORT);
}

void SoundMgr_PlayEntrySE() {
    if (g_SoundMgr == nullptr) {
        if (g_SoundMgrCalls != nullptr) g_SoundMgrCalls->PlayEntrySE();
        return;
    }
    SoundMgr_PlaySEOnPort(SOUND_MGR_SYSTEM_PORT, kSoundMgrEntryCue, 1.0f);
}

int32_t SoundMgr_GetReservedSEPort(int32_t owner) {
    if (g_SoundMgr == nullptr)
        return g_SoundMgrCalls != nullptr ? g_SoundMgrCalls->GetReservedSEPort(owner) : 0;
    // Only owner 0 has a port of its own; the -1 given to others makes SoundMgr_PlaySEOnPort
    // choose a shared port.
    return owner == 0 ? SOUND_MGR_SYSTEM_PORT : -1;
}

// Claims the lowest free port without playing anything. When all ten are taken the result is -1;
// without a manager it is 0. The claim lasts until a release or one of the stop-all calls.
int32_t SoundMgr_AllocSEPort() {
    if (g_SoundMgr == nullptr) return 0;
    for (int32_t port = kSoundMgrFirstAllocPort; port <= kSoundMgrLastAllocPort; ++port) {
        if (g_SoundMgr->ports[port].used == 0) {
            g_SoundMgr->ports[port].used = 1;
            return port;
        }
    }
    return -1;
}

// Only clears the claim; a sound on the port goes on. SoundMgr_StopAndReleaseSEPort does both.
void SoundMgr_ReleaseSEPort(int32_t port) {
    if (g_SoundMgr != nullptr && soundmgr::IsPort(port)) g_SoundMgr->ports[port].used = 0;
}

int32_t SoundMgr_IsSEPortUsed(int32_t port) {
    return g_SoundMgr != nullptr && soundmgr::IsPort(port) && g_SoundMgr->ports[port].used != 0 ? 1 : 0;
}

void SoundMgr_StopSEPort(int32_t port) {
    if (g_SoundMgr == nullptr) {
        if (g_SoundMgrCalls != nullptr) g_SoundMgrCalls->StopSEPort(port);
        return;
    }
    if (!soundmgr::IsPort(port)) return;
    const ZoSePlayRequest request = SoundMgrPortRequest(port);
    ZoSe_Stop(&request);
}

// The caller's variable holds -1 when it owns no port. Writing -1 back makes a second call
// harmless and lets SoundMgr_PlaySEOnNewPort use the variable again.
void SoundMgr_StopAndReleaseSEPort(int32_t* port) {
    if (g_SoundMgr == nullptr || port == nullptr || *port == -1) return;
    SoundMgr_StopSEPort(*port);
    SoundMgr_ReleaseSEPort(*port);
    *port = -1;
}

void SoundMgr_PlaySEOnNewPort(int32_t* port, int32_t cueId, float volume) {
    // A variable that already holds a port is left alone; overwriting it would lose the claim on
    // that port.
    if (g_SoundMgr == nullptr || port == nullptr || *port != -1) return;
    const int32_t allocated = SoundMgr_AllocSEPort();
    if (allocated == -1) return;
    // The port is claimed before the play, so the request is remembered for status checks. It
    // stays claimed even if the filter refuses the cue, so the caller still has to release it.
    SoundMgr_PlaySEOnPort(allocated, cueId, volume);
    *port = allocated;
}

int32_t SoundMgr_IsSEPortPlaying(int32_t port) {
    // A nonzero answer also proves that the manager exists and the port is in range, which the
    // next line depends on.
    if (SoundMgr_IsSEPortUsed(port) == 0) return 0;
    return ZoSe_GetStatus(&g_SoundMgr->ports[port].lastRequest);
}

void SoundMgr_StopAll(int32_t includeBgm) {
    SoundMgr* mgr = g_SoundMgr;
    if (mgr == nullptr) return;
    // Starting at 2 leaves the BGM streams 0 and 1 running.
    for (int32_t index = includeBgm != 0 ? 0 : 2; index < SOUND_MGR_STREAM_COUNT; ++index) {
        SoundMgr_Ports().StopStream(index);
        // Each stopped stream goes back to its start volume, or to 0 when there is no mode
        // control.
        SoundMgr_Ports().SetStreamVolume(index,
                                         ModeCtrl_Exists() ? soundmgr::StartVolume(*mgr, index) : 0.0f);
    }
    for (int32_t port = 0; port < SOUND_MGR_PORT_COUNT; ++port) {
        // Sounds on the system and kept ports play on, though the loop below clears the claim mark
        // of every port.
        if (port == SOUND_MGR_SYSTEM_PORT || port == SOUND_MGR_KEPT_PORT) continue;
        const ZoSePlayRequest request = SoundMgrPortRequest(port);
        ZoSe_Stop(&request);
    }
    for (SoundMgrPort& port : mgr->ports) port.used = 0;
    mgr->voices.clear();
}

void SoundMgr_StopAllSE() {
    if (g_SoundMgr == nullptr) return;
    // Unlike SoundMgr_StopAll, this spares no effect port and leaves the streams alone.
    ZoSe_StopAll();
    for (SoundMgrPort& port : g_SoundMgr->ports) port.used = 0;
}

int32_t SoundMgr_CountFreeSEPorts() {
    if (g_SoundMgr == nullptr) return 0;
    int32_t count = 0;
    // Skips port 0 but runs on to the last port, past the ten that SoundMgr_AllocSEPort searches,
    // so a count above 0 does not promise an allocation.
    for (int32_t port = 1; port < SOUND_MGR_PORT_COUNT; ++port)
        if (g_SoundMgr->ports[port].used == 0) ++count;
    return count;
}

// Changes the port's player directly instead of sending a new request. The cue id serves only to
// look up the package volume, and the update call comes last, once both values are set.
void SoundMgr_SetPortControl(int32_t port, int32_t cueId, float volume, float control) {
    if (g_SoundMgr == nullptr || !soundmgr::IsPort(port)) return;
    CriAuPlayerHn player = g_SoundMgr->ports[port].player;
    if (player == nullptr) return;
    SoundMgr_Ports().SetPlayerControl(player, "PartControl", control);
    SoundMgr_Ports().SetPlayerVolume(player, soundmgr::PackageVolumeOf(*g_SoundMgr, cueId) * volume);
    SoundMgr_Ports().UpdatePlayer(player);
}

// The same as SoundMgr_SetPortControl but leaves the control value untouched.
void SoundMgr_SetPortVolume(int32_t port, int32_t cueId, float volume) {
    if (g_SoundMgr == nullptr || !soundmgr::IsPort(port)) return;
    CriAuPlayerHn player = g_SoundMgr->ports[port].player;
    if (player == nullptr) return;
    SoundMgr_Ports().SetPlayerVolume(player, soundmgr::PackageVolumeOf(*g_SoundMgr, cueId) * volume);
    SoundMgr_Ports().UpdatePlayer(player);
}
