// ADX streams: the header check, a decode of every block of every channel, then the stream
// player over the same bytes in memory, mixed for as long as the stream lasts (loops bounded).
#include <algorithm>
#include <string>
#include <vector>

#include "datakit/adx_encoder.h"
#include "fuzz_target.h"
#include "platform/cri/adx_format.h"
#include "platform/cri/cri_stream.h"

namespace fuzz_adx {

using testsupport::AdxEncodeOptions;
using testsupport::EncodeAdx;
using testsupport::SineSamples;

std::string Tone(uint32_t samples, uint32_t channels, const AdxEncodeOptions& options) {
    std::vector<std::vector<int16_t>> pcm;
    for (uint32_t c = 0; c < channels; ++c)
        pcm.push_back(SineSamples(samples, 330.0 * (c + 1), options.sampleRate, 9000.0));
    return EncodeAdx(pcm, options);
}

std::vector<FuzzSeed> Seeds() {
    AdxEncodeOptions mono;
    AdxEncodeOptions stereoLoop;
    stereoLoop.sampleRate = 44100;
    stereoLoop.version = 4;
    stereoLoop.loop = true;
    stereoLoop.loopStart = 40;
    stereoLoop.loopEnd = 150;
    AdxEncodeOptions v3Loop;
    v3Loop.sampleRate = 22050;
    v3Loop.loop = true;
    v3Loop.loopStart = 0;
    AdxEncodeOptions noLoopSection;
    noLoopSection.sampleRate = 8000;
    noLoopSection.cutoff = 1000;
    noLoopSection.version = 5;
    return {{"mono_v3.adx", FuzzBytes(Tone(100, 1, mono))},
            {"stereo_v4_loop.adx", FuzzBytes(Tone(200, 2, stereoLoop))},
            {"mono_v3_loop_whole.adx", FuzzBytes(Tone(70, 1, v3Loop))},
            {"mono_v5.adx", FuzzBytes(Tone(33, 1, noLoopSection))}};
}

struct Setup {
    Setup() : work(static_cast<size_t>(adxt_MinWorkSize(2))) {
        FuzzQuietEngineOutput();
        player = adxt_Create(2, work.data(), static_cast<int32_t>(work.size()));
    }
    std::vector<uint8_t> work;
    ADXT player = nullptr;
};

void Run(const uint8_t* data, size_t size) {
    static Setup setup;
    cri::AdxHeader header{};
    std::string error;
    if (!cri::ParseAdxHeader(data, size, &header, &error)) return;

    int32_t sum = 0;
    const uint64_t blocks = (uint64_t{header.samples} + cri::kAdxBlockSamples - 1) / cri::kAdxBlockSamples;
    cri::AdxHistory history[cri::kAdxMaxChannels];
    int16_t out[cri::kAdxBlockSamples];
    for (uint64_t b = 0; b < blocks; ++b) {
        for (uint32_t c = 0; c < header.channels; ++c) {
            cri::DecodeAdxBlock(data + cri::AdxBlockOffset(header, b, c), header.coef1, header.coef2, &history[c], out);
            sum += out[0];
        }
    }

    // The player reads the caller's memory in place: a copy of exactly the input's size.
    const std::vector<uint8_t> stream(data, data + size);
    adxt_StartMem2(setup.player, stream.data(), static_cast<int32_t>(std::min<size_t>(size, INT32_MAX)));
    // Long enough to reach the end (or the loop end, and loop once) at the output rate.
    const uint64_t frames = std::min<uint64_t>(
        (uint64_t{header.samples} * 2 * cri::kStreamOutputRate) / header.sampleRate + 64, 1u << 16);
    std::vector<float> mix(2 * cri::kStreamOutputFrames);
    for (uint64_t done = 0; done < frames; done += cri::kStreamOutputFrames) {
        const int32_t status = adxt_GetStat(setup.player);
        if (status != ADXT_STAT_PREP && status != ADXT_STAT_PLAYING) break;
        cri::MixStreams(mix.data(), cri::kStreamOutputFrames);
    }
    int32_t count = 0, scale = 0;
    adxt_GetTime(setup.player, &count, &scale);
    adxt_Stop(setup.player);
    volatile int32_t sink = sum + count + static_cast<int32_t>(mix[0]);
    (void)sink;
}

}  // namespace fuzz_adx

VO_FUZZ_TARGET(adx)
