/*
 * Validates an ADX header, derives the two prediction coefficients from its cutoff and sample
 * rate, and decodes single blocks to 16-bit samples. A caller parses once, then decodes each
 * channel's blocks in order with that channel's own history, since every sample is predicted from
 * the two before it.
 */
#include "platform/cri/adx_format.h"

#include <algorithm>
#include <cmath>

namespace cri {
namespace {

// Assembled byte by byte, so neither the host's byte order nor the alignment of the pointer
// matters.
uint32_t Be16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

uint32_t Be32(const uint8_t* p) {
    return Be16(p) << 16 | Be16(p + 2);
}

// Returns false so that a check can reject and give its reason in one statement; the error pointer
// may be null.
bool Fail(std::string* error, std::string reason) {
    if (error != nullptr) *error = std::move(reason);
    return false;
}

}  // namespace

// The results are 2c and -c squared, scaled by 4096. For a cutoff of 500 Hz at 44100 Hz, c is
// about 0.8953, which gives 7334 and -3283.
void AdxCoefficients(uint32_t cutoff, uint32_t sampleRate, int32_t* coef1, int32_t* coef2) {
    const double z = std::cos(2.0 * M_PI * cutoff / sampleRate);
    const double a = M_SQRT2 - z;
    const double b = M_SQRT2 - 1.0;
    const double c = (a - std::sqrt((a + b) * (a - b))) / b;
    // Rounded to the nearest through single precision, as the public decoders do: flooring
    // moves the second coefficient by one at most rates and every decoded sample after it.
    *coef1 = static_cast<int32_t>(std::lrint(static_cast<float>(c * 8192.0)));
    *coef2 = static_cast<int32_t>(std::lrint(static_cast<float>(c * c * -4096.0)));
}

// Nothing is written to the output until every check has passed.
bool ParseAdxHeader(const uint8_t* data, uint64_t size, AdxHeader* out, std::string* error) {
    if (data == nullptr || size < kAdxMinHeader) return Fail(error, "shorter than an ADX header");
    if (Be16(data) != 0x8000) return Fail(error, "not an ADX stream");
    AdxHeader header{};
    header.dataOffset = Be16(data + 2) + 4;
    if (header.dataOffset < kAdxMinHeader || header.dataOffset > size)
        return Fail(error, "the data offset lies outside the stream");
    if (data[4] != 3) return Fail(error, "unsupported encoding " + std::to_string(data[4]));
    if (data[5] != kAdxBlockBytes || data[6] != 4) return Fail(error, "unsupported block layout");
    header.channels = data[7];
    if (header.channels < 1 || header.channels > kAdxMaxChannels)
        return Fail(error, "unsupported channel count " + std::to_string(header.channels));
    header.sampleRate = Be32(data + 8);
    if (header.sampleRate < 1 || header.sampleRate > kAdxMaxSampleRate)
        return Fail(error, "sample rate out of range");
    header.samples = Be32(data + 12);
    if (header.samples == 0) return Fail(error, "no samples");
    header.cutoff = Be16(data + 16);
    if (header.cutoff == 0 || header.cutoff * 2 >= header.sampleRate) return Fail(error, "cutoff out of range");
    header.version = data[18];
    if (header.version < 3 || header.version > 5) return Fail(error, "unsupported version " + std::to_string(header.version));
    if ((data[19] & kAdxFlagEncrypted) != 0) return Fail(error, "encrypted data");

    // Rounds up to whole blocks in 64 bits: 33 samples need 2 blocks per channel, so stereo data
    // takes 2 x 2 x 18 = 72 bytes.
    const uint64_t blocks = (static_cast<uint64_t>(header.samples) + kAdxBlockSamples - 1) / kAdxBlockSamples;
    const uint64_t end = header.dataOffset + blocks * header.channels * kAdxBlockBytes;
    if (end > size) return Fail(error, "the data ends inside block " + std::to_string((size - header.dataOffset) / kAdxBlockBytes));

    const uint32_t loopWords = header.version == 3 ? 24 : 36;
    // All 20 bytes of loop words must lie before the first block: version 3 needs a data offset of
    // at least 44, version 4 at least 56. Otherwise block data would be read as loop points.
    if (header.version != 5 && header.dataOffset >= loopWords + 20) {
        const uint8_t* loop = data + loopWords;
        if (Be32(loop) != 0) {
            header.loops = true;
            header.loopStart = Be32(loop + 4);
            header.loopEnd = Be32(loop + 12);
            if (header.loopEnd > header.samples || header.loopStart >= header.loopEnd)
                return Fail(error, "loop points outside the data");
        }
    }
    AdxCoefficients(header.cutoff, header.sampleRate, &header.coef1, &header.coef2);
    *out = header;
    return true;
}

bool DecodeAdxBlock(const uint8_t* block, int32_t coef1, int32_t coef2, AdxHistory* history, int16_t out[32]) {
    const int32_t scale = static_cast<int32_t>(Be16(block));
    // An end marker carries no samples, so this returns before the history is touched.
    if ((scale & kAdxEndMarkerBit) != 0) {
        std::fill_n(out, kAdxBlockSamples, int16_t{0});
        return false;
    }
    int32_t s1 = history->s1;
    int32_t s2 = history->s2;
    for (uint32_t i = 0; i < kAdxBlockSamples; ++i) {
        const uint8_t byte = block[2 + i / 2];
        const int32_t nibble = (i % 2 == 0 ? byte >> 4 : byte & 0xF);
        // Sign-extends the four bits: 7 stays 7, 8 becomes -8 and 15 becomes -1.
        const int32_t delta = (nibble ^ 8) - 8;
        const int64_t prediction = static_cast<int64_t>(coef1) * s1 + static_cast<int64_t>(coef2) * s2;
        const int64_t sample = static_cast<int64_t>(delta) * scale + (prediction >> 12);
        const int32_t clamped = static_cast<int32_t>(std::clamp<int64_t>(sample, -32768, 32767));
        out[i] = static_cast<int16_t>(clamped);
        s2 = s1;
        // The clamped value feeds the next prediction, so the history matches the samples put out
        // and stays within 16 bits.
        s1 = clamped;
    }
    history->s1 = s1;
    history->s2 = s2;
    return true;
}

}  // namespace cri
