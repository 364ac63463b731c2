// ADX streams: 4-bit ADPCM in 18-byte blocks, as publicly documented. All header values are
// big-endian.
//
//   offset  size  field
//   0       2     0x8000
//   2       2     copyright offset C; the first block starts at C + 4
//   4       1     encoding, 3 (fixed-coefficient ADPCM)
//   5       1     block size, 18
//   6       1     bits per sample, 4
//   7       1     channels (1 or 2)
//   8       4     sample rate (1..192000 Hz)
//   12      4     samples per channel
//   16      2     high-pass cutoff (Hz) the prediction coefficients derive from
//   18      1     loop-data version: 3 or 4 (loop section below), 5 (none)
//   19      1     flags; bit 3 marks encrypted data
//   version 3: 24 loop flag, 28 loop start sample, 32 loop start byte, 36 loop end sample,
//              40 loop end byte (4 bytes each)
//   version 4: the same words 12 bytes later (36 .. 52)
// A header that ends before its loop words (a small C) has no loop. Blocks: per channel in turn,
// a 2-byte scale then 16 bytes of signed nibbles, high nibble first, 32 samples. Each sample is
// nibble x scale + (c1 x s1 + c2 x s2) >> 12 over the channel's last two samples, clamped to 16
// bits; c1 and c2 come from the cutoff and the rate. Writers put the six-byte signature "(c)CRI"
// just before the first block (at C - 2); this reader does not require it.
#pragma once

#include <cstdint>
#include <string>

namespace cri {

inline constexpr uint32_t kAdxBlockBytes = 18;
inline constexpr uint32_t kAdxBlockSamples = 32;
inline constexpr uint32_t kAdxMaxChannels = 2;
inline constexpr uint32_t kAdxMaxSampleRate = 192000;
inline constexpr uint32_t kAdxMinHeader = 20;
inline constexpr uint8_t kAdxFlagEncrypted = 0x08;

struct AdxHeader {
    uint32_t dataOffset;  // first block
    uint32_t channels;
    uint32_t sampleRate;
    uint32_t samples;  // per channel
    uint32_t cutoff;
    uint32_t version;
    bool loops;
    uint32_t loopStart;  // samples
    uint32_t loopEnd;    // samples, > loopStart
    int32_t coef1, coef2;
};

// Reads the header of a stream of `size` bytes (the buffer holds them all) and checks that the
// blocks for every sample lie inside. False with the reason otherwise.
bool ParseAdxHeader(const uint8_t* data, uint64_t size, AdxHeader* out, std::string* error);
// Prediction coefficients, 12 fractional bits.
void AdxCoefficients(uint32_t cutoff, uint32_t sampleRate, int32_t* coef1, int32_t* coef2);
// Byte offset of block `block` of channel `channel`.
inline uint64_t AdxBlockOffset(const AdxHeader& header, uint64_t block, uint32_t channel) {
    return header.dataOffset + (block * header.channels + channel) * kAdxBlockBytes;
}

struct AdxHistory {
    int32_t s1 = 0;
    int32_t s2 = 0;
};
// A block whose scale has bit 15 set marks the end of the stream: decoders stop there.
inline constexpr uint16_t kAdxEndMarkerBit = 0x8000;
// Decodes one 18-byte block into 32 samples, carrying the channel's history. False, with silence
// out and the history untouched, for an end marker.
bool DecodeAdxBlock(const uint8_t* block, int32_t coef1, int32_t coef2, AdxHistory* history, int16_t out[32]);

}  // namespace cri
