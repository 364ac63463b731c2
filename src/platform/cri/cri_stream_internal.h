// The stream players' state, shared by their source files. Guarded by StreamLock().
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cri/adx_format.h"
#include "platform/cri/adxf.h"
#include "platform/cri/cri_stream.h"

namespace cri {

std::recursive_mutex& StreamLock();

// Where one stream's bytes come from, and the bytes once read.
struct StreamSource {
    enum class From { Afs, File, Memory, MemoryAfs } from = From::Memory;
    enum class Stage { Opening, Reading, Ready, Failed } stage = Stage::Opening;
    int32_t partition = 0;
    int32_t file = 0;
    std::string path;
    int32_t firstSector = 0;
    int32_t sectorCount = 0;
    ADXF handle = nullptr;
    std::vector<uint8_t> bytes;
    const uint8_t* data = nullptr;  // the stream: into `bytes` or the caller's memory
    uint64_t size = 0;
};

struct StreamTrack {
    AdxHeader header{};
    const uint8_t* data = nullptr;  // into `owned` (AIX tracks, gathered from their chunks) or the source
    std::shared_ptr<const std::vector<uint8_t>> owned;
    AdxHistory history[kAdxMaxChannels];
    int16_t block[kAdxMaxChannels][kAdxBlockSamples] = {};
    int64_t cachedBlock = -1;
    uint32_t next = 0;  // next sample
    bool ended = false;  // an end-marker block was reached
    int32_t volume = 0;  // tenths of a decibel (AIX tracks)
};

}  // namespace cri

struct CriStreamPlayer {
    bool aix = false;
    bool threeD = false;
    int32_t maxChannels = 2;
    int32_t maxTracks = 1;
    int32_t status = ADXT_STAT_STOP;  // ADX numbering, also for AIX players
    int32_t error = ADXT_ERR_OK;
    int32_t volume = 0;
    int32_t pan[2] = {ADXT_PAN_AUTO, ADXT_PAN_AUTO};
    int32_t reloadSectors = 0;
    bool loopFlag = true;
    bool loopWhole = false;  // "Lp" start
    int32_t loopCount = 0;
    bool aixLoopOn = false;
    int32_t aixLoopStart = 0;
    int32_t aixLoopEnd = 0;
    bool paused = false;
    std::string key;
    void* extraBuffer = nullptr;
    int32_t extraSize = 0;

    // Seamless playback.
    std::vector<std::pair<int32_t, int32_t>> entries;
    bool seamless = false;
    bool seamlessLoop = false;
    size_t playingSource = 0;

    std::vector<cri::StreamSource> sources;  // one, or one per entry when seamless
    std::vector<cri::StreamTrack> tracks;
    std::vector<int32_t> trackVolumes;  // AIX: per track, kept across starts
    uint32_t sampleRate = 0;
    double phase = 0.0;
    float previous[2] = {};
    float current[2] = {};
    uint64_t played = 0;
};

namespace cri {

// Every player, in creation order.
std::vector<CriStreamPlayer*>& Players();
bool IsPlayer(const CriStreamPlayer* player);
// Closes the sources' files and forgets the stream; status STOP.
void ResetPlayer(CriStreamPlayer* player);
// Sets the player's tracks from a ready source; false (error set, reported) when it is damaged.
bool BindSource(CriStreamPlayer* player, const StreamSource& source);
// Fails the player with an error code and a kit error message.
void FailPlayer(CriStreamPlayer* player, int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Adds the player's next frames (stereo, interleaved) to `out`; null advances only.
void MixPlayer(CriStreamPlayer* player, float* out, int32_t frames);
float GainOfVolume(int32_t volume);

}  // namespace cri
