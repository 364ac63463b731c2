/*
 * Makes ADX streams from PCM, joins such streams into a multi-track AIX file, and decodes them
 * with the kit's own decoder. EncodeAdx writes a big-endian header, then tries several scales per
 * channel and block through TryBlock and appends the 18 bytes with the least error. The winner's
 * predictor history feeds the next block, so blocks have to be made in order. BuildAix reads the
 * headers of finished streams with the kit's parser and deals their blocks out in rounds.
 */
#include "datakit/adx_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/cri/adx_format.h"
#include "platform/cri/aix_format.h"

namespace testsupport {
namespace {

// Writes in place, high byte first; the string must already reach past `at`, as nothing is
// appended.
void Put16(std::string* out, size_t at, uint32_t value) {
    (*out)[at] = static_cast<char>(value >> 8);
    (*out)[at + 1] = static_cast<char>(value);
}

void Put32(std::string* out, size_t at, uint32_t value) {
    Put16(out, at, value >> 16);
    Put16(out, at + 2, value & 0xFFFF);
}

// Quantises one block closed-loop with `scale`; returns the squared error and fills the block.
int64_t TryBlock(const int16_t* input, uint32_t scale, int32_t c1, int32_t c2, cri::AdxHistory history,
                 uint8_t block[18], cri::AdxHistory* after) {
    int64_t error = 0;
    block[0] = static_cast<uint8_t>(scale >> 8);
    block[1] = static_cast<uint8_t>(scale);
    std::fill(block + 2, block + 18, 0);
    for (uint32_t i = 0; i < cri::kAdxBlockSamples; ++i) {
        // The coefficients are fixed point with 12 fraction bits: with c1 = 4096 and c2 = 0 the
        // prediction is the previous sample.
        const int64_t prediction = (static_cast<int64_t>(c1) * history.s1 + static_cast<int64_t>(c2) * history.s2) >> 12;
        const double wanted = (input[i] - prediction) / static_cast<double>(scale);
        const int32_t nibble = std::clamp(static_cast<int32_t>(std::lround(wanted)), -8, 7);
        const int32_t value = static_cast<int32_t>(std::clamp<int64_t>(nibble * static_cast<int64_t>(scale) + prediction, -32768, 32767));
        // Even samples take the high half of a byte and odd ones the low half, so -3 (0xD) then 2
        // gives 0xD2. The OR relies on the bytes having been cleared above.
        block[2 + i / 2] |= static_cast<uint8_t>((nibble & 0xF) << (i % 2 == 0 ? 4 : 0));
        error += static_cast<int64_t>(value - input[i]) * (value - input[i]);
        history.s2 = history.s1;
        // The history takes the decoded value, not the input, because that is what a decoder will
        // have to predict from.
        history.s1 = value;
    }
    *after = history;
    return error;
}

}  // namespace

std::vector<int16_t> SineSamples(uint32_t count, double frequency, uint32_t sampleRate, double amplitude) {
    std::vector<int16_t> out(count);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * frequency * i / sampleRate)));
    return out;
}

std::string EncodeAdx(const std::vector<std::vector<int16_t>>& channels, const AdxEncodeOptions& options) {
    const uint32_t count = static_cast<uint32_t>(channels.size());
    const uint32_t samples = count == 0 ? 0 : static_cast<uint32_t>(channels[0].size());
    // Room for the loop words of the version and the signature behind them.
    const uint32_t headerSize = options.version == 4 ? 0x40 : options.version == 3 ? 0x38 : 0x20;
    std::string out(headerSize, '\0');
    // The signature fills the last 6 bytes of the header and the audio starts right behind it; the
    // field at 2 holds that start less 4.
    out.replace(headerSize - 6, 6, "(c)CRI");
    Put16(&out, 0, 0x8000);
    Put16(&out, 2, headerSize - 4);
    out[4] = 3;
    out[5] = 18;
    out[6] = 4;
    out[7] = static_cast<char>(count);
    Put32(&out, 8, options.sampleRate);
    Put32(&out, 12, samples);
    Put16(&out, 16, options.cutoff);
    out[18] = static_cast<char>(options.version);
    const uint32_t blocks = (samples + 31) / 32;
    if (options.loop && options.version != 5) {
        // The five loop words end at byte 44 in version 3 and 56 in version 4, clear of the
        // signature at 50 and 58.
        const size_t at = options.version == 3 ? 24 : 36;
        const uint32_t end = options.loopEnd == 0 ? samples : options.loopEnd;
        Put32(&out, at, 1);
        Put32(&out, at + 4, options.loopStart);
        // Loop offsets point at whole blocks, the start rounded down and the end rounded up. A
        // stereo version 3 stream looping from 64 to 100 gets 56 + 2 * 18 * 2 = 128 and 56 + 4 *
        // 18 * 2 = 200.
        Put32(&out, at + 8, headerSize + options.loopStart / 32 * 18 * count);
        Put32(&out, at + 12, end);
        Put32(&out, at + 16, headerSize + (end + 31) / 32 * 18 * count);
    }
    int32_t c1 = 0, c2 = 0;
    cri::AdxCoefficients(options.cutoff, options.sampleRate, &c1, &c2);
    std::vector<cri::AdxHistory> history(count);
    for (uint32_t b = 0; b < blocks; ++b) {
        for (uint32_t c = 0; c < count; ++c) {
            int16_t input[32] = {};
            // Samples past the end stay zero and fill up the last block. The length comes from
            // channel 0, so the other channels must not be shorter.
            for (uint32_t i = 0; i < 32 && b * 32 + i < samples; ++i) input[i] = channels[c][b * 32 + i];
            int32_t peak = 0;
            for (int16_t v : input) peak = std::max(peak, std::abs(static_cast<int32_t>(v)));
            // Scales around peak / 7, best of a few, closed loop.
            uint8_t best[18];
            int64_t bestError = -1;
            cri::AdxHistory bestAfter;
            // 7 is the largest positive nibble, so peak / 7 covers the block without help from
            // prediction, and good prediction lets a smaller scale win. A peak of 7000 tries 126,
            // 251, 501, 1000, 1500 and 2000. The floor of 1 keeps a silent block from dividing by
            // zero.
            const uint32_t base = std::max<uint32_t>(1, static_cast<uint32_t>(peak / 7));
            for (uint32_t scale : {base / 8 + 1, base / 4 + 1, base / 2 + 1, base, base + base / 2, base * 2}) {
                scale = std::min<uint32_t>(scale, 0x7FFF);
                uint8_t block[18];
                cri::AdxHistory after;
                int64_t error = TryBlock(input, scale, c1, c2, history[c], block, &after);
                if (bestError < 0 || error < bestError) {
                    bestError = error;
                    std::copy(block, block + 18, best);
                    bestAfter = after;
                }
            }
            // Only the winner's history moves on; that of a rejected trial would put the predictor
            // out of step with the decoder.
            history[c] = bestAfter;
            out.append(reinterpret_cast<const char*>(best), 18);
        }
    }
    return out;
}

std::string BuildAix(const std::vector<std::string>& tracks, uint32_t chunkBlocks) {
    const auto count = static_cast<uint32_t>(tracks.size());
    std::vector<cri::AdxHeader> headers(count);
    uint32_t longest = 0;
    for (uint32_t t = 0; t < count; ++t) {
        if (!cri::ParseAdxHeader(reinterpret_cast<const uint8_t*>(tracks[t].data()), tracks[t].size(), &headers[t],
                                 nullptr))
            return {};
        longest = std::max(longest, headers[t].samples);
    }
    std::string out(cri::kAixHeaderSize + 8, '\0');
    out.replace(0, 4, "AIXF");
    Put32(&out, 4, cri::kAixHeaderSize);
    Put32(&out, 8, 0x01000014);
    Put32(&out, 12, 0x00000800);
    Put16(&out, 24, 1);
    const size_t list = 48 + 16;
    out[list] = static_cast<char>(count);
    for (uint32_t t = 0; t < count; ++t) {
        Put32(&out, list + 8 + 8 * t, headers[t].sampleRate);
        out[list + 12 + 8 * t] = static_cast<char>(headers[t].channels);
    }
    // Appends a 16 byte chunk header and the payload. The size field leaves out the first 8 bytes,
    // so 36 bytes of audio store 44.
    auto chunk = [&](uint32_t track, uint32_t samples, int32_t sequence, const std::string& bytes) {
        const size_t at = out.size();
        out.append(16, '\0');
        out.replace(at, 4, "AIXP");
        Put32(&out, at + 4, static_cast<uint32_t>(8 + bytes.size()));
        out[at + 8] = static_cast<char>(track);
        out[at + 9] = static_cast<char>(count);
        Put16(&out, at + 10, samples);
        Put32(&out, at + 12, static_cast<uint32_t>(sequence));
        out += bytes;
    };
    for (uint32_t t = 0; t < count; ++t) chunk(t, 0, 0, tracks[t].substr(0, headers[t].dataOffset));
    // Each round carries the next `chunkBlocks` blocks of every track that has any left.
    const uint32_t blocks = (longest + cri::kAdxBlockSamples - 1) / cri::kAdxBlockSamples;
    // `chunkBlocks` must be above zero, or the loop does not advance.
    for (uint32_t first = 0, round = 1; first < blocks; first += chunkBlocks, ++round) {
        for (uint32_t t = 0; t < count; ++t) {
            const uint32_t own = (headers[t].samples + cri::kAdxBlockSamples - 1) / cri::kAdxBlockSamples;
            if (first >= own) continue;
            const uint32_t take = std::min(chunkBlocks, own - first);
            const uint32_t frame = cri::kAdxBlockBytes * headers[t].channels;
            // The last chunk of a track counts real samples, not padding: with 100 samples and 2
            // blocks per chunk, the second one gives min(64, 100 - 64) = 36.
            const uint32_t samples = std::min(take * cri::kAdxBlockSamples, headers[t].samples - first * cri::kAdxBlockSamples);
            chunk(t, samples, static_cast<int32_t>(round),
                  tracks[t].substr(headers[t].dataOffset + static_cast<size_t>(first) * frame, size_t{take} * frame));
        }
    }
    // The end: an empty-sequence chunk per track, then the segment's end chunk.
    for (uint32_t t = 0; t < count; ++t) chunk(t, 0, -1, std::string(cri::kAdxBlockBytes, '\0'));
    out.append("AIXE");
    out.append(4, '\0');
    const size_t segment = 32;
    // The segment entry waits until now because its size is known only once the end chunk is in.
    Put32(&out, segment, cri::kAixHeaderSize + 8);
    Put32(&out, segment + 4, static_cast<uint32_t>(out.size() - (cri::kAixHeaderSize + 8)));
    Put32(&out, segment + 8, longest);
    Put32(&out, segment + 12, count > 0 ? headers[0].sampleRate : 0);
    return out;
}

std::vector<std::vector<int16_t>> DecodeAdxForTest(const std::string& adx) {
    cri::AdxHeader header{};
    const auto* data = reinterpret_cast<const uint8_t*>(adx.data());
    if (!cri::ParseAdxHeader(data, adx.size(), &header, nullptr)) return {};
    std::vector<std::vector<int16_t>> out(header.channels);
    std::vector<cri::AdxHistory> history(header.channels);
    const uint32_t blocks = (header.samples + 31) / 32;
    int16_t samples[cri::kAdxMaxChannels][32];
    for (uint32_t b = 0; b < blocks; ++b) {
        // An end marker in any channel ends every channel before that block.
        for (uint32_t c = 0; c < header.channels; ++c)
            if (!cri::DecodeAdxBlock(data + cri::AdxBlockOffset(header, b, c), header.coef1, header.coef2, &history[c],
                                     samples[c]))
                return out;
        // Runs after the block has decoded for every channel, so an early end leaves the channels
        // equally long. The second condition drops the padding of the last block.
        for (uint32_t c = 0; c < header.channels; ++c)
            for (uint32_t i = 0; i < 32 && b * 32 + i < header.samples; ++i) out[c].push_back(samples[c][i]);
    }
    return out;
}

}  // namespace testsupport
