// AIX multi-track streams: the container and track checks, a decode of every block of every
// track, then an AIX player started on the bytes as a file (the game's path: the kit opens and
// reads it at server steps) and mixed for as long as the longest track lasts (loops bounded).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "datakit/adx_encoder.h"
#include "fuzz_target.h"
#include "platform/cri/aix_format.h"
#include "platform/cri/cri_kit.h"
#include "platform/cri/cri_stream.h"

namespace fuzz_aix {

using testsupport::AdxEncodeOptions;
using testsupport::BuildAix;
using testsupport::EncodeAdx;
using testsupport::SineSamples;

// Builds small multi-track streams as seeds and takes each input through the parser, the block
// decoder and the player in turn. Tone encodes sine channels into one track, and Seeds joins such
// tracks into containers. Run returns early if the parser refuses the container, so the decode
// loop and the player work only on accepted input. The player, its work memory and the temporary
// path sit in one Setup that lives across inputs, so a run that starts playback stops it again
// before it returns.
std::string Tone(uint32_t samples, uint32_t channels, const AdxEncodeOptions& options) {
    std::vector<std::vector<int16_t>> pcm;
    for (uint32_t c = 0; c < channels; ++c)
        pcm.push_back(SineSamples(samples, 250.0 * (c + 1), options.sampleRate, 8000.0));
    return EncodeAdx(pcm, options);
}

std::vector<FuzzSeed> Seeds() {
    AdxEncodeOptions plain;
    plain.sampleRate = 32000;
    AdxEncodeOptions looped = plain;
    looped.version = 4;
    looped.loop = true;
    looped.loopStart = 10;
    looped.loopEnd = 90;
    AdxEncodeOptions bare = plain;
    bare.version = 5;
    return {{"one_track.aix", FuzzBytes(BuildAix({Tone(64, 2, plain)}))},
            {"three_tracks.aix", FuzzBytes(BuildAix({Tone(96, 1, plain), Tone(120, 2, looped), Tone(40, 1, bare)}))},
            {"two_tracks.aix", FuzzBytes(BuildAix({Tone(50, 2, bare), Tone(50, 2, plain)}))},
            {"small_chunks.aix", FuzzBytes(BuildAix({Tone(300, 1, plain), Tone(200, 2, looped)}, 2))}};
}

struct Setup {
    // The limits passed here and to aixp_Create must stay the same, or the buffer no longer
    // matches the player built in it.
    Setup() : work(static_cast<size_t>(aixp_MinWorkSize(cri::kAixMaxTracks, 2))) {
        FuzzQuietEngineOutput();
        ADXPC_SetupFileSystem(nullptr);
        player = aixp_Create(cri::kAixMaxTracks, 2, work.data(), static_cast<int32_t>(work.size()));
        // The process id keeps fuzzers running side by side from overwriting each other's file.
        path = "/tmp/vo_fuzz_aix_" + std::to_string(::getpid()) + ".aix";
    }
    ~Setup() { std::remove(path.c_str()); }
    std::vector<uint8_t> work;
    AIXP player = nullptr;
    std::string path;
};

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    // fclose runs first, so the file is closed after a short write too, and a failed flush counts
    // as failure.
    return std::fclose(file) == 0 && ok;
}

void Run(const uint8_t* data, size_t size) {
    static Setup setup;
    std::vector<cri::AixTrack> tracks;
    std::string error;
    if (!cri::ParseAixContainer(data, size, &tracks, &error)) return;

    int32_t sum = 0;
    uint64_t longest = 0;
    for (const cri::AixTrack& track : tracks) {
        const cri::AdxHeader& header = track.header;
        longest = std::max<uint64_t>(longest, header.samples);
        // Rounds up so that a partly filled last block is decoded: with 32 samples a block, 33
        // samples give (33 + 31) / 32 = 2. The 64-bit sum cannot wrap for a sample count near the
        // 32-bit limit.
        const uint64_t blocks = (uint64_t{header.samples} + cri::kAdxBlockSamples - 1) / cri::kAdxBlockSamples;
        // One history per channel, carried from block to block, so blocks must be decoded in
        // order.
        cri::AdxHistory history[cri::kAdxMaxChannels];
        int16_t out[cri::kAdxBlockSamples];
        for (uint64_t b = 0; b < blocks; ++b) {
            for (uint32_t c = 0; c < header.channels; ++c) {
                cri::DecodeAdxBlock(track.stream.data() + cri::AdxBlockOffset(header, b, c), header.coef1, header.coef2,
                                    &history[c], out);
                sum += out[31];
            }
        }
    }

    if (!WriteFile(setup.path, data, size)) return;
    // The input's size picks the loop switch, odd for on. A longest track of 120 samples loops
    // from 30 to 60.
    aixp_SetLpSw(setup.player, static_cast<int32_t>(size & 1));
    aixp_SetLpSmpl(setup.player, static_cast<int32_t>(longest / 4), static_cast<int32_t>(longest / 2));
    aixp_StartFname(setup.player, setup.path.c_str());
    for (int step = 0; step < 8 && aixp_GetStat(setup.player) == AIXP_STAT_PREP; ++step) ADXM_ExecServer();
    // Twice the longest track at the output rate plus 64 frames, capped at 65536 so that a huge
    // sample count cannot stall the run.
    const uint64_t frames = std::min<uint64_t>(
        (longest * 2 * cri::kStreamOutputRate) / tracks.front().header.sampleRate + 64, 1u << 16);
    std::vector<float> mix(2 * cri::kStreamOutputFrames);
    for (uint64_t done = 0; done < frames; done += cri::kStreamOutputFrames) {
        const int32_t status = aixp_GetStat(setup.player);
        if (status != AIXP_STAT_PREP && status != AIXP_STAT_PLAYING) break;
        cri::MixStreams(mix.data(), cri::kStreamOutputFrames);
    }
    aixp_Stop(setup.player);
    // The volatile store keeps the decoded and mixed values in use, so the work cannot be
    // optimised away.
    volatile int32_t sink = sum + static_cast<int32_t>(mix[1]);
    (void)sink;
}

}  // namespace fuzz_aix

VO_FUZZ_TARGET(aix)
