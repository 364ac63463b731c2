// Recording stand-ins below the sound manager, each installed for its lifetime: the sound-effect
// package manager (plays, stops and statuses per sound object) and the stream ports and kit
// players (every call as a line of text).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sound/sound_mgr_ports.h"
#include "sound/zo_se_package_manager.h"

namespace testsupport {

class FakePackageManager : public ZoSePackageManager {
public:
    FakePackageManager() = default;
    ~FakePackageManager() override = default;

    // The fake handle of sound object i's player.
    static CriAuPlayerHn PlayerOf(int32_t index);
    static int32_t IndexOf(CriAuPlayerHn player);

    int32_t Initialize(const ZoSePackageManagerConfig*) override { return 1; }
    void SetupFileSystem() override {}
    int32_t Finalize() override { return 1; }
    void Server() override {}
    int32_t LoadCueSheet(const void*, int32_t* outId) override;
    int32_t ReleaseCueSheet(int32_t id) override;
    void* Alloc(uint32_t size) override;
    void Free(void* memory) override;
    int32_t Play(const ZoSePlayRequest* request) override;
    int32_t Stop(const ZoSePlayRequest* request) override;
    int32_t StopAll() override;
    int32_t GetStatus(const ZoSePlayRequest* request, int32_t* outStatus) override;
    int32_t SetErrorCallback(CriAuErrorCallback) override { return 1; }
    int32_t Update(const ZoSePlayRequest*) override { return 1; }
    int32_t SetVolume(const ZoSePlayRequest*) override { return 1; }
    int32_t SetPitch(const ZoSePlayRequest*) override { return 1; }
    int32_t SetPan(const ZoSePlayRequest*) override { return 1; }
    void Unprovided18() override {}
    int32_t SetControl(const ZoSePlayRequest*) override { return 1; }
    void Unprovided20() override {}
    int32_t SetParameters(const ZoSePlayRequest*) override { return 1; }
    int32_t ToFrames(float seconds) override { return static_cast<int32_t>(seconds * 60.0f); }
    void Unprovided23() override {}
    void Unprovided24() override {}
    void Unprovided25() override {}
    int32_t GetMaxCueSheets() override { return 32; }
    int32_t GetObjectCount() override { return 16; }
    CriAuPlayerHn GetPlayer(int32_t index) override {
        return index >= 0 && index < 16 ? PlayerOf(index) : nullptr;
    }

    std::vector<ZoSePlayRequest> plays;
    std::vector<int32_t> stops;  // sound object per stop
    int32_t stopAlls = 0;
    int32_t status[16] = {};               // reported per sound object
    std::map<int32_t, int32_t> cueStatus;  // by cue number, before the object's status
    std::vector<int32_t> releasedSheets;
    int32_t nextSheetId = 256;
    int32_t liveBlocks = 0;
};

class RecordingPorts : public SoundMgrPorts {
public:
    RecordingPorts() { SoundMgr_InstallPorts(this); }
    ~RecordingPorts() override { SoundMgr_InstallPorts(nullptr); }

    int32_t CreateStream(int32_t index) override;
    void ReleaseStream(int32_t index) override;
    void StartStreamAfs(int32_t index, int32_t partition, int32_t file) override;
    void StopStream(int32_t index) override;
    void SetStreamVolume(int32_t index, float volume) override;
    void FadeStream(int32_t index, uint32_t frames, float target, bool stopAtEnd) override;
    void PausePlayer(CriAuPlayerHn player, bool paused) override;
    void SetPlayerControl(CriAuPlayerHn player, const char* name, float value) override;
    void SetPlayerVolume(CriAuPlayerHn player, float volume) override;
    void UpdatePlayer(CriAuPlayerHn player) override;

    // The lines since the last Take, cleared.
    std::vector<std::string> Take();

    std::vector<std::string> log;
    float volume[5] = {};  // last volume set or faded to, per stream index
};

// Volumes in the log read with two decimals ("vol 0 0.76").
std::string SoundVolumeText(float volume);

}  // namespace testsupport
