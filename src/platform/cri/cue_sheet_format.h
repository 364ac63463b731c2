// Cue sheets: the sound-effect data the kit's players play. No public layout exists for them, so
// this one is the project's own; sheets in any other layout are refused. All values little-endian.
//
// Sheet block (what a bank entry holds; it has the shape of a chunk header):
//   offset  size  field
//   0       4     tag "CUEB"
//   4       4     sheet size S (bytes)
//   8       4     sheet offset O from the block start (>= 16)
//   12      4     reserved, 0
// The sheet is the S bytes at block + O. Readers take the sheet (data, size); the block is read
// by whoever holds it.
//
// Sheet:
//   0       4     magic "CSHT"
//   4       2     version, 1
//   6       2     cue count N
//   8       2     control count M (at most 8)
//   10      2     curve count K
//   12      4     reserved, 0
//   16      16*M  control names: zero-padded, at least one zero byte ("PartControl", ...)
//   ...     48*N  cue records
//   ...     24*K  curve records
//   payloads anywhere inside the sheet, addressed by offsets from the sheet start
//
// Cue record (48 bytes):
//   0  4  cue id                      24 4  sample rate (1..192000 Hz)
//   4  16 name, zero-padded           28 4  payload offset
//   20 1  payload kind (1: PCM16)     32 4  payload size in bytes
//   21 1  channels (1 or 2)           36 4  loop start, frames
//   22 2  flags (bit 0: loops)        40 4  loop end, frames (0: the payload's end)
//                                     44 4  volume (float, 0..16)
// PCM16 payloads are interleaved signed 16-bit frames; size = frames * channels * 2. A looping
// cue plays loop start..loop end again and again once it reaches loop end.
//
// Curve record (24 bytes): how a control value changes one cue's playback.
//   0  2  cue index     2  2  control index (< M)     4  2  target (0 volume factor, 1 pitch cents)
//   6  2  reserved      8  4  x0   12 4  y0   16 4  x1   20 4  y1   (floats, x0 <= x1)
// The control value is clamped to x0..x1 and mapped linearly onto y0..y1. Pitch curves' y values
// lie within +-kCueMaxPitchCents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cri {

inline constexpr uint32_t kCueBlockTag = 0x42455543u;  // "CUEB" read as a little-endian word
inline constexpr uint32_t kCueSheetMagic = 0x54485343u;  // "CSHT"
inline constexpr uint16_t kCueSheetVersion = 1;
inline constexpr uint32_t kCueBlockHeaderSize = 16;
inline constexpr uint32_t kCueSheetHeaderSize = 16;
inline constexpr uint32_t kCueControlNameSize = 16;
inline constexpr uint32_t kCueNameSize = 16;
inline constexpr uint32_t kCueRecordSize = 48;
inline constexpr uint32_t kCueCurveRecordSize = 24;
inline constexpr uint32_t kCueMaxControls = 8;
inline constexpr uint32_t kCueMaxChannels = 2;
inline constexpr uint32_t kCueMaxSampleRate = 192000;
inline constexpr float kCueMaxVolume = 16.0f;
// Pitch the renderer steps: ten octaves either way. Sheets' pitch curves stay inside it and the
// renderer clamps the summed cents to it.
inline constexpr float kCueMaxPitchCents = 12000.0f;

enum class CuePayloadKind : uint8_t { Pcm16 = 1 };
enum class CueCurveTarget : uint16_t { Volume = 0, PitchCents = 1 };
inline constexpr uint16_t kCueFlagLoop = 0x1;

struct CueCurve {
    uint16_t control;
    CueCurveTarget target;
    float x0, y0, x1, y1;
};

struct CueInfo {
    uint32_t id;
    std::string name;
    CuePayloadKind kind;
    uint32_t channels;
    bool loops;
    uint32_t sampleRate;
    const uint8_t* payload;  // inside the caller's sheet memory; read with LoadCueSample
    uint32_t frames;
    uint32_t loopStart;
    uint32_t loopEnd;  // resolved: never 0
    float volume;
    std::vector<CueCurve> curves;
};

struct CueSheetInfo {
    std::vector<std::string> controls;
    std::vector<CueInfo> cues;
};

// Reads a sheet block's words: the sheet's place inside a block of `blockSize` bytes (use the
// block's own span when the holder knows it). False with the reason when the block is damaged.
bool ParseCueBlock(const uint8_t* block, uint64_t blockSize, const uint8_t** sheet, uint32_t* sheetSize,
                   std::string* error);
// Checks the whole sheet and describes it; payload pointers point into `sheet`, which must stay
// alive and unmoved while the description is used. Payloads are read in place and may have any
// alignment. False with the reason for anything outside the sheet or out of range.
bool ParseCueSheet(const uint8_t* sheet, uint64_t size, CueSheetInfo* out, std::string* error);

// Sample `index` (frame * channels + channel) of a PCM16 payload, as -1..1.
inline float LoadCueSample(const uint8_t* payload, uint64_t index) {
    const uint8_t* p = payload + index * 2;
    return static_cast<float>(static_cast<int16_t>(p[0] | p[1] << 8)) / 32768.0f;
}

}  // namespace cri
