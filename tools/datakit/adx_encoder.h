// Encodes 16-bit PCM into ADX streams in the public layout the kit reads (platform/cri/adx_format.h),
// signature included, with an optional loop section, for the stream tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct AdxEncodeOptions {
    uint32_t sampleRate = 48000;
    uint32_t cutoff = 500;
    uint32_t version = 3;  // 3 or 4 write a loop section; 5 none
    bool loop = false;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;  // samples; 0 = the end
};

// `channels` holds one sample vector per channel (1 or 2, equal lengths).
std::string EncodeAdx(const std::vector<std::vector<int16_t>>& channels, const AdxEncodeOptions& options = {});
// What the kit's decoder gives for `adx`, per channel (the encoder's own reconstruction).
std::vector<std::vector<int16_t>> DecodeAdxForTest(const std::string& adx);
// A multi-track stream (platform/cri/aix_format.h) of one segment over the given ADX streams, each
// chunk carrying up to `chunkBlocks` blocks of a track. Empty when a stream is not ADX.
std::string BuildAix(const std::vector<std::string>& tracks, uint32_t chunkBlocks = 64);
// A sine tone, amplitude 0..32767.
std::vector<int16_t> SineSamples(uint32_t count, double frequency, uint32_t sampleRate, double amplitude);

}  // namespace testsupport
