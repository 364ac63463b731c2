/*
 * Keeps what is asked of the sound package manager and of the stream ports in plain containers
 * that a test can compare. Player handles are addresses inside one static array, so PlayerOf and
 * IndexOf convert both ways without a table, and RecordingPorts uses IndexOf to write a handle as
 * a number. No sound is played and no status changes by itself: GetStatus reports what the test
 * stored.
 */
#include "support/sound/sound_fakes.h"

#include <cstdio>
#include <cstdlib>

namespace testsupport {

namespace {
// Distinct non-null handles that are never dereferenced.
alignas(8) char g_FakePlayers[16];
}  // namespace

// Does not check the index, which must be 0 to 15; GetPlayer checks it first.
CriAuPlayerHn FakePackageManager::PlayerOf(int32_t index) {
    return reinterpret_cast<CriAuPlayerHn>(&g_FakePlayers[index]);
}

// The distance from the array's start is the index. Null or a handle from elsewhere gives -1,
// which then shows in the log, as in "pause -1".
int32_t FakePackageManager::IndexOf(CriAuPlayerHn player) {
    const char* at = reinterpret_cast<const char*>(player);
    return at >= g_FakePlayers && at < g_FakePlayers + 16 ? static_cast<int32_t>(at - g_FakePlayers) : -1;
}

// Ids count up from 256 and are not reused after a release, so releasedSheets names each sheet
// without doubt.
int32_t FakePackageManager::LoadCueSheet(const void*, int32_t* outId) {
    *outId = nextSheetId++;
    return 1;
}

int32_t FakePackageManager::ReleaseCueSheet(int32_t id) {
    releasedSheets.push_back(id);
    return 1;
}

// Paired Alloc and Free calls bring liveBlocks back to zero.
void* FakePackageManager::Alloc(uint32_t size) {
    ++liveBlocks;
    return std::malloc(size);
}

void FakePackageManager::Free(void* memory) {
    --liveBlocks;
    std::free(memory);
}

int32_t FakePackageManager::Play(const ZoSePlayRequest* request) {
    plays.push_back(*request);
    return 1;
}

int32_t FakePackageManager::Stop(const ZoSePlayRequest* request) {
    stops.push_back(request->port);
    return 1;
}

int32_t FakePackageManager::StopAll() {
    ++stopAlls;
    return 1;
}

int32_t FakePackageManager::GetStatus(const ZoSePlayRequest* request, int32_t* outStatus) {
    // An object outside 0 to 15 fails and leaves outStatus untouched.
    if (request->port < 0 || request->port >= 16) return 0;
    // A cue's own entry wins over its object's status: with cueStatus[7] = 2, cue 7 reports 2 on
    // each valid port.
    const auto byCue = cueStatus.find(request->cueNumber);
    *outStatus = byCue != cueStatus.end() ? byCue->second : status[request->port];
    return 1;
}

std::string SoundVolumeText(float volume) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(volume));
    return text;
}

int32_t RecordingPorts::CreateStream(int32_t index) {
    log.push_back("create " + std::to_string(index));
    return 0;
}

void RecordingPorts::ReleaseStream(int32_t index) {
    log.push_back("release " + std::to_string(index));
}

void RecordingPorts::StartStreamAfs(int32_t index, int32_t partition, int32_t file) {
    log.push_back("start " + std::to_string(index) + " " + std::to_string(partition) + ":" +
                  std::to_string(file));
}

void RecordingPorts::StopStream(int32_t index) {
    log.push_back("stop " + std::to_string(index));
}

void RecordingPorts::SetStreamVolume(int32_t index, float value) {
    // An index outside the five streams is still logged but stores no volume.
    if (index >= 0 && index < 5) volume[index] = value;
    log.push_back("vol " + std::to_string(index) + " " + SoundVolumeText(value));
}

void RecordingPorts::FadeStream(int32_t index, uint32_t frames, float target, bool stopAtEnd) {
    // The target is stored at once, however many frames the fade has.
    if (index >= 0 && index < 5) volume[index] = target;
    log.push_back("fade " + std::to_string(index) + " " + std::to_string(frames) + " " +
                  SoundVolumeText(target) + (stopAtEnd ? " stop" : ""));
}

void RecordingPorts::PausePlayer(CriAuPlayerHn player, bool paused) {
    log.push_back((paused ? "pause " : "resume ") + std::to_string(FakePackageManager::IndexOf(player)));
}

void RecordingPorts::SetPlayerControl(CriAuPlayerHn player, const char* name, float value) {
    log.push_back("control " + std::to_string(FakePackageManager::IndexOf(player)) + " " + name + " " +
                  SoundVolumeText(value));
}

void RecordingPorts::SetPlayerVolume(CriAuPlayerHn player, float value) {
    log.push_back("pvol " + std::to_string(FakePackageManager::IndexOf(player)) + " " +
                  SoundVolumeText(value));
}

void RecordingPorts::UpdatePlayer(CriAuPlayerHn player) {
    log.push_back("update " + std::to_string(FakePackageManager::IndexOf(player)));
}

std::vector<std::string> RecordingPorts::Take() {
    std::vector<std::string> taken;
    // The swap leaves the log empty, so the next Take starts from here.
    taken.swap(log);
    return taken;
}

}  // namespace testsupport
