// Stream players: loading their sources at server steps, binding the decoded tracks, and the
// decode-and-mix path the output runs.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "platform/cri/aix_format.h"
#include "platform/cri/cri_kit.h"
#include "platform/cri/cri_stream_internal.h"

namespace cri {
namespace {

struct LoopRange {
    bool active;
    uint32_t start;
    uint32_t end;
};

LoopRange LoopOf(const CriStreamPlayer* player, const StreamTrack& track) {
    const uint32_t samples = track.header.samples;
    if (!player->loopFlag || player->seamless) return {false, 0, samples};
    if (player->aix) {
        if (!player->aixLoopOn) return {false, 0, samples};
        const uint32_t end = player->aixLoopEnd <= 0 ? samples : std::min<uint32_t>(player->aixLoopEnd, samples);
        const uint32_t start = static_cast<uint32_t>(std::max(0, player->aixLoopStart));
        return {start < end, start, end};
    }
    if (track.header.loops) return {true, track.header.loopStart, track.header.loopEnd};
    return {player->loopWhole, 0, samples};
}

// The track's next sample frame; false at its end.
bool TrackNext(CriStreamPlayer* player, StreamTrack* track, bool countLoops, int16_t out[2]) {
    if (track->ended) return false;
    const LoopRange loop = LoopOf(player, *track);
    const uint32_t end = loop.active ? loop.end : track->header.samples;
    if (track->next >= end) {
        if (!loop.active) return false;
        track->next = loop.start;
        if (countLoops) ++player->loopCount;
    }
    const int64_t block = track->next / kAdxBlockSamples;
    if (block != track->cachedBlock) {
        for (uint32_t c = 0; c < track->header.channels; ++c) {
            if (!DecodeAdxBlock(track->data + AdxBlockOffset(track->header, static_cast<uint64_t>(block), c),
                                track->header.coef1, track->header.coef2, &track->history[c], track->block[c])) {
                // The stream ends at its end marker, looping or not.
                track->ended = true;
                return false;
            }
        }
        track->cachedBlock = block;
    }
    const uint32_t index = track->next % kAdxBlockSamples;
    out[0] = track->block[0][index];
    out[1] = track->block[track->header.channels - 1][index];
    ++track->next;
    return true;
}

void PanGains(int32_t pan, uint32_t channel, uint32_t channels, float* left, float* right) {
    if (pan == ADXT_PAN_AUTO) pan = channels == 1 ? 0 : channel == 0 ? -15 : 15;
    pan = std::clamp(pan, -15, 15);
    const double angle = (pan + 15) / 30.0 * (M_PI / 2.0);
    *left = static_cast<float>(std::cos(angle));
    *right = static_cast<float>(std::sin(angle));
}

// Mixes the next frame of every track; false when none has one left.
bool MixFrame(CriStreamPlayer* player, float out[2]) {
    out[0] = out[1] = 0.0f;
    bool any = false;
    const float gain = GainOfVolume(player->volume);
    for (size_t t = 0; t < player->tracks.size(); ++t) {
        StreamTrack& track = player->tracks[t];
        int16_t sample[2];
        if (!TrackNext(player, &track, t == 0, sample)) continue;
        any = true;
        const float trackGain = gain * (player->aix ? GainOfVolume(track.volume) : 1.0f);
        for (uint32_t c = 0; c < track.header.channels; ++c) {
            float left, right;
            PanGains(player->aix ? ADXT_PAN_AUTO : player->pan[c], c, track.header.channels, &left, &right);
            const float value = sample[c] / 32768.0f * trackGain;
            out[0] += value * left;
            out[1] += value * right;
        }
    }
    return any;
}

// Moves a seamless player to its next entry; false at the end or when the entry is not ready.
bool NextEntry(CriStreamPlayer* player) {
    if (!player->seamless || player->sources.empty()) return false;
    size_t next = player->playingSource + 1;
    if (next >= player->sources.size()) {
        if (!player->seamlessLoop) return false;
        next = 0;
    }
    if (player->sources[next].stage != StreamSource::Stage::Ready) {
        FailPlayer(player, ADXT_ERR_UNDERRUN, "ADXT: the next entry was not read in time.");
        return false;
    }
    player->playingSource = next;
    return BindSource(player, player->sources[next]);
}

bool ReadyToRead(StreamSource* source, CriStreamPlayer* player) {
    if (!ADXF_IsReady(source->handle)) return false;
    if (ADXF_GetStat(source->handle) == ADXF_STAT_ERROR) {
        FailPlayer(player, ADXT_ERR_FILE, "ADXT: can't open the stream.");
        return false;
    }
    const int64_t bytes = ADXF_GetFsizeByte64(source->handle);
    const int64_t first = static_cast<int64_t>(std::max(0, source->firstSector));
    int64_t sectors = (bytes + ADXF_SCT_SIZE - 1) / ADXF_SCT_SIZE - first;
    if (source->sectorCount > 0) sectors = std::min<int64_t>(sectors, source->sectorCount);
    if (sectors <= 0) {
        FailPlayer(player, ADXT_ERR_DATA, "ADXT: the stream is empty.");
        return false;
    }
    source->bytes.assign(static_cast<size_t>(sectors) * ADXF_SCT_SIZE, 0);
    source->size = static_cast<uint64_t>(std::min<int64_t>(sectors * ADXF_SCT_SIZE, bytes - first * ADXF_SCT_SIZE));
    ADXF_Seek(source->handle, static_cast<int32_t>(first), ADXF_SEEK_SET);
    if (ADXF_ReadNw(source->handle, static_cast<int32_t>(sectors), source->bytes.data()) < 0) {
        FailPlayer(player, ADXT_ERR_FILE, "ADXT: can't read the stream.");
        return false;
    }
    source->stage = StreamSource::Stage::Reading;
    return true;
}

void StepSource(StreamSource* source, CriStreamPlayer* player) {
    if (source->stage == StreamSource::Stage::Opening) {
        ReadyToRead(source, player);
        return;
    }
    if (source->stage != StreamSource::Stage::Reading) return;
    const int32_t stat = ADXF_GetStat(source->handle);
    if (stat == ADXF_STAT_ERROR) {
        FailPlayer(player, ADXT_ERR_FILE, "ADXT: can't read the stream.");
    } else if (stat == ADXF_STAT_READEND) {
        ADXF_Close(source->handle);
        source->handle = nullptr;
        source->data = source->bytes.data();
        source->stage = StreamSource::Stage::Ready;
    }
}

}  // namespace

std::recursive_mutex& StreamLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::vector<CriStreamPlayer*>& Players() {
    static std::vector<CriStreamPlayer*> players;
    return players;
}

bool IsPlayer(const CriStreamPlayer* player) {
    return player != nullptr && std::find(Players().begin(), Players().end(), player) != Players().end();
}

float GainOfVolume(int32_t volume) {
    if (volume <= ADXT_VOL_SILENT) return 0.0f;
    return static_cast<float>(std::pow(10.0, volume / 200.0));
}

void ResetPlayer(CriStreamPlayer* player) {
    for (StreamSource& source : player->sources)
        if (source.handle != nullptr) ADXF_Close(source.handle);
    player->sources.clear();
    player->tracks.clear();
    player->status = ADXT_STAT_STOP;
    player->loopCount = 0;
    player->playingSource = 0;
    player->seamless = false;
    player->loopWhole = false;
    player->phase = 0.0;
    player->previous[0] = player->previous[1] = 0.0f;
    player->current[0] = player->current[1] = 0.0f;
    player->played = 0;
    player->sampleRate = 0;
}

void FailPlayer(CriStreamPlayer* player, int32_t code, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ReportError("%s", text);
    for (StreamSource& source : player->sources) {
        if (source.handle != nullptr) ADXF_Close(source.handle);
        source.handle = nullptr;
        if (source.stage != StreamSource::Stage::Ready) source.stage = StreamSource::Stage::Failed;
    }
    player->tracks.clear();
    player->error = code;
    player->status = ADXT_STAT_ERROR;
}

std::string SourceName(const StreamSource& source) {
    switch (source.from) {
        case StreamSource::From::File: return source.path;
        case StreamSource::From::Afs:
            return "AFS partition " + std::to_string(source.partition) + " file " + std::to_string(source.file);
        case StreamSource::From::MemoryAfs: return "memory archive entry";
        case StreamSource::From::Memory: break;
    }
    return "memory";
}

bool BindSource(CriStreamPlayer* player, const StreamSource& source) {
    std::string reason;
    std::vector<StreamTrack> tracks;
    if (player->aix) {
        std::vector<AixTrack> parsed;
        if (ParseAixContainer(source.data, source.size, &parsed, &reason)) {
            if (static_cast<int32_t>(parsed.size()) > player->maxTracks) reason = "more tracks than the player has";
            for (AixTrack& track : parsed) {
                if (static_cast<int32_t>(track.header.channels) > player->maxChannels) reason = "more channels than the player has";
                StreamTrack bound;
                bound.header = track.header;
                auto owned = std::make_shared<const std::vector<uint8_t>>(std::move(track.stream));
                bound.data = owned->data();
                bound.owned = std::move(owned);
                tracks.push_back(std::move(bound));
            }
        }
    } else {
        StreamTrack bound;
        if (ParseAdxHeader(source.data, source.size, &bound.header, &reason)) {
            if (static_cast<int32_t>(bound.header.channels) > player->maxChannels) reason = "more channels than the player has";
            bound.data = source.data;
            tracks.push_back(bound);
        }
    }
    if (!reason.empty() || tracks.empty()) {
        FailPlayer(player, ADXT_ERR_DATA, "ADXT: damaged stream (%s): %s.", SourceName(source).c_str(), reason.c_str());
        return false;
    }
    for (size_t t = 0; t < tracks.size() && t < player->trackVolumes.size(); ++t) tracks[t].volume = player->trackVolumes[t];
    player->tracks = std::move(tracks);
    player->sampleRate = player->tracks.front().header.sampleRate;
    if (player->status != ADXT_STAT_PLAYING) player->status = ADXT_STAT_PREP;
    return true;
}

void MixPlayer(CriStreamPlayer* player, float* out, int32_t frames) {
    if (player->paused || player->tracks.empty()) return;
    if (player->status != ADXT_STAT_PREP && player->status != ADXT_STAT_PLAYING) return;
    player->status = ADXT_STAT_PLAYING;
    for (int32_t i = 0; i < frames; ++i) {
        player->phase += static_cast<double>(player->sampleRate) / kStreamOutputRate;
        while (player->phase >= 1.0) {
            player->phase -= 1.0;
            player->previous[0] = player->current[0];
            player->previous[1] = player->current[1];
            if (!MixFrame(player, player->current) && !(NextEntry(player) && MixFrame(player, player->current))) {
                if (player->status != ADXT_STAT_ERROR) player->status = ADXT_STAT_PLAYEND;
                player->tracks.clear();
                return;
            }
            ++player->played;
        }
        if (out != nullptr) {
            const auto fraction = static_cast<float>(player->phase);
            for (int c = 0; c < 2; ++c)
                out[2 * i + c] += player->previous[c] + (player->current[c] - player->previous[c]) * fraction;
        }
    }
}

void MixStreams(float* out, int32_t frames) {
    std::lock_guard lock(StreamLock());
    for (CriStreamPlayer* player : Players()) MixPlayer(player, out, frames);
}

int32_t StreamServerStep() {
    std::lock_guard lock(StreamLock());
    int32_t done = 0;
    for (CriStreamPlayer* player : Players()) {
        if (player->status != ADXT_STAT_DECINFO) continue;
        for (StreamSource& source : player->sources) {
            if (player->status == ADXT_STAT_ERROR) break;
            StepSource(&source, player);
        }
        if (player->status == ADXT_STAT_DECINFO && !player->sources.empty() &&
            player->sources[player->playingSource].stage == StreamSource::Stage::Ready) {
            if (BindSource(player, player->sources[player->playingSource])) ++done;
        }
    }
    // Seamless entries behind the playing one keep loading while it plays.
    for (CriStreamPlayer* player : Players()) {
        if (player->status != ADXT_STAT_PREP && player->status != ADXT_STAT_PLAYING) continue;
        for (StreamSource& source : player->sources) {
            if (player->status == ADXT_STAT_ERROR) break;
            StepSource(&source, player);
        }
    }
    return done;
}

void StopAllStreams() {
    std::lock_guard lock(StreamLock());
    for (CriStreamPlayer* player : Players()) ResetPlayer(player);
}

}  // namespace cri
