// The ADX and AIX player calls over the shared stream players.
#include <algorithm>
#include <cstring>

#include "platform/cri/afs_format.h"
#include "platform/cri/cri_kit.h"
#include "platform/cri/cri_stream_internal.h"

using cri::StreamLock;
using cri::StreamSource;
using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

constexpr int32_t kChannelWork = 16576;
constexpr int32_t kPlayerWork = 100;
constexpr int32_t kMinInput = 2 * ADXF_SCT_SIZE;
constexpr int32_t kMaxTracks = 8;

CriStreamPlayer* Live(CriStreamPlayer* player) {
    return cri::IsPlayer(player) ? player : nullptr;
}

CriStreamPlayer* NewPlayer(bool aix, int32_t maxTracks, int32_t maxChannels, void* work, int32_t workSize,
                           int32_t needed) {
    Guard lock(StreamLock());
    if (maxChannels < 1 || maxChannels > static_cast<int32_t>(cri::kAdxMaxChannels) || maxTracks < 1 ||
        maxTracks > static_cast<int32_t>(kMaxTracks)) {
        cri::ReportError("ADXT: unsupported player (%d tracks of %d channels).", maxTracks, maxChannels);
        return nullptr;
    }
    if (work == nullptr || workSize < needed) {
        cri::ReportError("ADXT: work area too small (%d bytes, %d needed).", workSize, needed);
        return nullptr;
    }
    if (static_cast<int32_t>(cri::Players().size()) >= ADXT_MAX_PLAYERS) {
        cri::ReportError("ADXT: too many players.");
        return nullptr;
    }
    auto* player = new CriStreamPlayer;
    player->aix = aix;
    player->maxTracks = maxTracks;
    player->maxChannels = maxChannels;
    player->trackVolumes.assign(static_cast<size_t>(aix ? maxTracks : 1), 0);
    cri::Players().push_back(player);
    return player;
}

// Replaces what the player plays with new sources; memory sources bind at once.
void Start(CriStreamPlayer* player, std::vector<StreamSource> sources, bool loopWhole) {
    cri::ResetPlayer(player);
    player->error = ADXT_ERR_OK;
    player->loopWhole = loopWhole;
    player->status = ADXT_STAT_DECINFO;
    for (StreamSource& source : sources) {
        if (source.from == StreamSource::From::Afs) {
            source.handle = ADXF_OpenAfsNw(source.partition, source.file);
        } else if (source.from == StreamSource::From::File) {
            source.handle = ADXF_OpenNw(source.path.c_str(), 0);
        } else {
            source.stage = StreamSource::Stage::Ready;
            continue;
        }
        if (source.handle == nullptr) source.stage = StreamSource::Stage::Failed;
    }
    player->sources = std::move(sources);
    for (const StreamSource& source : player->sources) {
        if (source.stage == StreamSource::Stage::Failed) {
            cri::FailPlayer(player, ADXT_ERR_FILE, "ADXT: can't open the stream.");
            return;
        }
    }
    if (player->sources.front().stage == StreamSource::Stage::Ready) cri::BindSource(player, player->sources.front());
}

StreamSource AfsSource(int32_t partition, int32_t file) {
    StreamSource source;
    source.from = StreamSource::From::Afs;
    source.partition = partition;
    source.file = file;
    return source;
}

void StartAfs(ADXT player, int32_t partition, int32_t file, bool loopWhole) {
    Guard lock(StreamLock());
    if (Live(player) == nullptr) return;
    Start(player, {AfsSource(partition, file)}, loopWhole);
}

void StartFile(ADXT player, const char* path, int32_t first, int32_t count, bool loopWhole) {
    Guard lock(StreamLock());
    if (Live(player) == nullptr) return;
    StreamSource source;
    source.from = StreamSource::From::File;
    source.path = path != nullptr ? path : "";
    source.firstSector = first;
    source.sectorCount = count;
    Start(player, {source}, loopWhole);
}

int32_t OpenStreams(bool aix) {
    Guard lock(StreamLock());
    int32_t count = 0;
    for (const CriStreamPlayer* player : cri::Players()) {
        if (player->aix != aix || player->sources.empty()) continue;
        const bool fromFile = player->sources.front().from == StreamSource::From::Afs ||
                              player->sources.front().from == StreamSource::From::File;
        if (fromFile && player->status >= ADXT_STAT_DECINFO && player->status <= ADXT_STAT_DECEND) ++count;
    }
    return count;
}

}  // namespace

int32_t adxt_MinWorkSize(int32_t maxChannels) {
    return maxChannels * kChannelWork + kPlayerWork + kMinInput;
}

int32_t aixp_MinWorkSize(int32_t maxTracks, int32_t maxChannels) {
    return (kMinInput + maxChannels * kChannelWork) * maxTracks + maxChannels * kChannelWork;
}

ADXT adxt_Create(int32_t maxChannels, void* work, int32_t workSize) {
    return NewPlayer(false, 1, maxChannels, work, workSize, adxt_MinWorkSize(maxChannels));
}

ADXT adxt_Create3D(void* work, int32_t workSize) {
    ADXT player = NewPlayer(false, 1, 1, work, workSize, adxt_MinWorkSize(1));
    if (player != nullptr) player->threeD = true;
    return player;
}

void adxt_Destroy(ADXT player) {
    Guard lock(StreamLock());
    if (Live(player) == nullptr) return;
    cri::ResetPlayer(player);
    auto& players = cri::Players();
    players.erase(std::remove(players.begin(), players.end(), player), players.end());
    delete player;
}

void adxt_StartAfs(ADXT player, int32_t partition, int32_t file) {
    StartAfs(player, partition, file, false);
}

void adxt_StartAfsLp(ADXT player, int32_t partition, int32_t file) {
    StartAfs(player, partition, file, true);
}

void adxt_StartFnameRange(ADXT player, const char* path, int32_t firstSector, int32_t sectorCount) {
    StartFile(player, path, firstSector, sectorCount, false);
}

void adxt_StartFnameRangeLp(ADXT player, const char* path, int32_t firstSector, int32_t sectorCount) {
    StartFile(player, path, firstSector, sectorCount, true);
}

void adxt_StartMem2(ADXT player, const void* data, int32_t size) {
    Guard lock(StreamLock());
    if (Live(player) == nullptr) return;
    StreamSource source;
    source.data = static_cast<const uint8_t*>(data);
    source.size = size > 0 && data != nullptr ? static_cast<uint64_t>(size) : 0;
    Start(player, {source}, false);
}

void adxt_StartMemIdx(ADXT player, const void* afs, int32_t size, int32_t index) {
    Guard lock(StreamLock());
    if (Live(player) == nullptr) return;
    const auto* image = static_cast<const uint8_t*>(afs);
    const uint64_t total = image != nullptr && size > 0 ? static_cast<uint64_t>(size) : 0;
    std::string error = "no image";
    cri::AfsDirectory directory;
    const int64_t count = total >= 8 && cri::ParseAfsDirectory(image, total, &directory, &error)
                              ? static_cast<int64_t>(directory.entries.size())
                              : -1;
    const std::vector<cri::AfsEntry>& entries = directory.entries;
    if (count < 0 || index < 0 || index >= static_cast<int32_t>(entries.size())) {
        cri::ResetPlayer(player);
        cri::FailPlayer(player, ADXT_ERR_DATA, "ADXT: no entry %d in the memory archive (%s).", index, error.c_str());
        return;
    }
    StreamSource source;
    source.from = StreamSource::From::MemoryAfs;
    source.data = image + entries[static_cast<size_t>(index)].offset;
    source.size = entries[static_cast<size_t>(index)].size;
    Start(player, {source}, false);
}

void adxt_Stop(ADXT player) {
    Guard lock(StreamLock());
    if (Live(player) != nullptr) cri::ResetPlayer(player);
}

int32_t adxt_GetStat(ADXT player) {
    Guard lock(StreamLock());
    return Live(player) != nullptr ? player->status : ADXT_STAT_STOP;
}

int32_t adxt_GetErrCode(ADXT player) {
    Guard lock(StreamLock());
    return Live(player) != nullptr ? player->error : ADXT_ERR_OK;
}

void adxt_SetOutVol(ADXT player, int32_t volume) {
    Guard lock(StreamLock());
    if (Live(player) != nullptr) player->volume = volume;
}

int32_t adxt_GetOutVol(ADXT player) {
    Guard lock(StreamLock());
    return Live(player) != nullptr ? player->volume : 0;
}

void adxt_SetOutPan(ADXT player, int32_t channel, int32_t pan) {
    Guard lock(StreamLock());
    if (Live(player) != nullptr && channel >= 0 && channel < 2) player->pan[channel] = pan;
}

int32_t adxt_GetOutPan(ADXT player, int32_t channel) {
    Guard lock(StreamLock());
    return Live(player) != nullptr && channel >= 0 && channel < 2 ? player->pan[channel] : ADXT_PAN_AUTO;
}

void adxt_SetReloadSct(ADXT player, int32_t sectors) {
    Guard lock(StreamLock());
    if (Live(player) != nullptr) player->reloadSectors = sectors;
}

void adxt_SetLpFlg(ADXT player, int32_t flag) {
    Guard lock(StreamLock());
    if (Live(player) != nullptr) player->loopFlag = flag != 0;
}

int32_t adxt_GetLpFlg(ADXT player) {
    Guard lock(StreamLock());
    return Live(player) != nullptr && player->loopFlag ? 1 : 0;
}

int32_t adxt_GetLpCnt(ADXT player) {
    Guard lock(StreamLock());
    return Live(player) != nullptr ? player->loopCount : 0;
}

void adxt_Pause(ADXT player, int32_t on) {
    Guard lock(StreamLock());
    if (Live(player) != nullptr) player->paused = on != 0;
}

int32_t adxt_GetStatPause(ADXT player) {
    Guard lock(StreamLock());
    return Live(player) != nullptr && player->paused ? 1 : 0;
}

void adxt_GetTime(ADXT player, int32_t* count, int32_t* scale) {
    Guard lock(StreamLock());
    const bool live = Live(player) != nullptr;
    if (count != nullptr) *count = live ? static_cast<int32_t>(std::min<uint64_t>(player->played, INT32_MAX)) : 0;
    if (scale != nullptr) *scale = live && player->sampleRate != 0 ? static_cast<int32_t>(player->sampleRate) : 1;
}

int32_t adxt_GetNumSmpl(ADXT player) {
    Guard lock(StreamLock());
    if (Live(player) == nullptr || player->tracks.empty()) return 0;
    return static_cast<int32_t>(player->tracks.front().header.samples);
}

void adxt_EntryAfs(ADXT player, int32_t partition, int32_t file) {
    Guard lock(StreamLock());
    if (Live(player) == nullptr) return;
    if (static_cast<int32_t>(player->entries.size()) >= ADXT_MAX_ENTRIES) {
        cri::ReportError("ADXT: too many entries.");
        return;
    }
    player->entries.emplace_back(partition, file);
}

void adxt_ResetEntry(ADXT player) {
    Guard lock(StreamLock());
    if (Live(player) != nullptr) player->entries.clear();
}

int32_t adxt_GetNumEntry(ADXT player) {
    Guard lock(StreamLock());
    return Live(player) != nullptr ? static_cast<int32_t>(player->entries.size()) : 0;
}

void adxt_SetSeamlessLp(ADXT player, int32_t flag) {
    Guard lock(StreamLock());
    if (Live(player) != nullptr) player->seamlessLoop = flag != 0;
}

void adxt_StartSeamless(ADXT player) {
    Guard lock(StreamLock());
    if (Live(player) == nullptr) return;
    if (player->entries.empty()) {
        cri::ResetPlayer(player);
        cri::FailPlayer(player, ADXT_ERR_FILE, "ADXT: no entries to play.");
        return;
    }
    std::vector<StreamSource> sources;
    for (const auto& [partition, file] : player->entries) sources.push_back(AfsSource(partition, file));
    Start(player, std::move(sources), false);
    player->seamless = true;
}

void adxt_SetKeyString(ADXT player, const char* key) {
    Guard lock(StreamLock());
    if (Live(player) != nullptr && key != nullptr) player->key = key;
}

void adxt_AttachExtraBuffer(ADXT player, void* buffer, int32_t size) {
    Guard lock(StreamLock());
    if (Live(player) == nullptr) return;
    player->extraBuffer = buffer;
    player->extraSize = buffer != nullptr ? size : 0;
}

void adxt_DetachExtraBuffer(ADXT player) {
    adxt_AttachExtraBuffer(player, nullptr, 0);
}

int32_t adxt_GetNumOpenStreams() {
    return OpenStreams(false);
}

AIXP aixp_Create(int32_t maxTracks, int32_t maxChannels, void* work, int32_t workSize) {
    return NewPlayer(true, maxTracks, maxChannels, work, workSize, aixp_MinWorkSize(maxTracks, maxChannels));
}

AIXP aixp_Create3D(int32_t maxTracks, void* work, int32_t workSize) {
    AIXP player = NewPlayer(true, maxTracks, 1, work, workSize, aixp_MinWorkSize(maxTracks, 1));
    if (player != nullptr) player->threeD = true;
    return player;
}

void aixp_Destroy(AIXP player) {
    adxt_Destroy(player);
}

void aixp_StartFname(AIXP player, const char* path) {
    StartFile(player, path, 0, 0, false);
}

void aixp_StartAfs(AIXP player, int32_t partition, int32_t file) {
    StartAfs(player, partition, file, false);
}

void aixp_Stop(AIXP player) {
    adxt_Stop(player);
}

int32_t aixp_GetStat(AIXP player) {
    switch (adxt_GetStat(player)) {
        case ADXT_STAT_DECINFO:
        case ADXT_STAT_PREP:
            return AIXP_STAT_PREP;
        case ADXT_STAT_PLAYING:
        case ADXT_STAT_DECEND:
            return AIXP_STAT_PLAYING;
        case ADXT_STAT_PLAYEND:
            return AIXP_STAT_PLAYEND;
        case ADXT_STAT_ERROR:
            return AIXP_STAT_ERROR;
        default:
            return AIXP_STAT_STOP;
    }
}

void aixp_SetLpSmpl(AIXP player, int32_t start, int32_t end) {
    Guard lock(StreamLock());
    if (Live(player) == nullptr) return;
    player->aixLoopStart = start;
    player->aixLoopEnd = end;
}

void aixp_SetLpSw(AIXP player, int32_t on) {
    Guard lock(StreamLock());
    if (Live(player) != nullptr) player->aixLoopOn = on != 0;
}

void aixp_SetOutVol(AIXP player, int32_t volume) {
    adxt_SetOutVol(player, volume);
}

int32_t aixp_GetOutVol(AIXP player) {
    return adxt_GetOutVol(player);
}

void aixp_SetTrackVol(AIXP player, int32_t track, int32_t volume) {
    Guard lock(StreamLock());
    if (Live(player) == nullptr || track < 0 || track >= static_cast<int32_t>(player->trackVolumes.size())) return;
    player->trackVolumes[static_cast<size_t>(track)] = volume;
    if (track < static_cast<int32_t>(player->tracks.size())) player->tracks[static_cast<size_t>(track)].volume = volume;
}

int32_t aixp_GetTrackVol(AIXP player, int32_t track) {
    Guard lock(StreamLock());
    if (Live(player) == nullptr || track < 0 || track >= static_cast<int32_t>(player->trackVolumes.size()))
        return ADXT_VOL_SILENT;
    return player->trackVolumes[static_cast<size_t>(track)];
}

void aixp_Pause(AIXP player, int32_t on) {
    adxt_Pause(player, on);
}

int32_t aixp_GetNumOpenStreams() {
    return OpenStreams(true);
}
