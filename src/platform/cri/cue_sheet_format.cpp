/*
 * Turns the raw bytes of a cue sheet into a checked CueSheetInfo, in two stages. ParseCueBlock
 * reads the wrapper's words and hands out the sheet's address and size, and ParseCueSheet takes
 * that span, fixes where its tables lie, then reads controls, cues and curves in that order.
 * Curves come last because each is appended to a cue already parsed and names a control by index.
 * Payloads are not copied: the description points into the caller's memory. Any failed check ends
 * the parse with a reason passed through Fail.
 */
#include "platform/cri/cue_sheet_format.h"

#include <cmath>
#include <cstring>

namespace cri {
namespace {

// Values are built from single bytes, so the result depends on neither the host's byte order nor
// the alignment of p. The caller has already checked that the bytes are in range.
uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
// Each byte is widened before its shift, because p[3] would otherwise be promoted to a signed int
// and a value of 0x80 or more would move into the sign bit.
uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
float ReadFloat(const uint8_t* p) {
    uint32_t bits = Read32(p);
    float value;
    // Copying the bits avoids the aliasing violation a pointer cast would be. Any bit pattern gets
    // through, NaN and infinity included, so callers check the range themselves.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Always returns false, so a check can store its reason and leave the parser in one statement. A
// null error pointer drops the reason.
bool Fail(std::string* error, std::string reason) {
    if (error != nullptr) *error = std::move(reason);
    return false;
}

// A zero-padded name of `size` bytes with at least one zero byte.
bool ReadName(const uint8_t* p, uint32_t size, std::string* name) {
    // The search stops at size bytes, so a field without a terminator is refused instead of being
    // read into the next one. The name ends at the first zero; bytes after it are not looked at.
    const void* end = std::memchr(p, 0, size);
    if (end == nullptr) return false;
    name->assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(end) - p);
    return true;
}

}  // namespace

bool ParseCueBlock(const uint8_t* block, uint64_t blockSize, const uint8_t** sheet, uint32_t* sheetSize,
                   std::string* error) {
    if (block == nullptr) return Fail(error, "no sheet block");
    if (blockSize < kCueBlockHeaderSize) return Fail(error, "sheet block truncated");
    if (Read32(block) != kCueBlockTag) return Fail(error, "not a sheet block (tag)");
    // Both words are held in 64 bits so that their sum below can't wrap. With offset 16 and size
    // 100 the block must have at least 116 bytes. A size of 0 passes here and is refused by
    // ParseCueSheet as a truncated header.
    uint64_t size = Read32(block + 4);
    uint64_t offset = Read32(block + 8);
    if (offset < kCueBlockHeaderSize) return Fail(error, "sheet offset inside the block header");
    if (offset + size > blockSize) return Fail(error, "sheet runs past the block");
    *sheet = block + offset;
    *sheetSize = static_cast<uint32_t>(size);
    return true;
}

bool ParseCueSheet(const uint8_t* sheet, uint64_t size, CueSheetInfo* out, std::string* error) {
    if (sheet == nullptr) return Fail(error, "no sheet data");
    if (size < kCueSheetHeaderSize) return Fail(error, "sheet truncated (header)");
    if (Read32(sheet) != kCueSheetMagic) return Fail(error, "not a cue sheet (magic)");
    if (Read16(sheet + 4) != kCueSheetVersion) return Fail(error, "unknown cue sheet version");
    const uint64_t cueCount = Read16(sheet + 6);
    const uint64_t controlCount = Read16(sheet + 8);
    const uint64_t curveCount = Read16(sheet + 10);
    if (controlCount > kCueMaxControls) return Fail(error, "too many controls");
    // The tables follow one another without gaps. With 2 controls, 3 cues and 1 curve, cues start
    // at 16 + 2 * 16 = 48, curves at 48 + 3 * 48 = 192, and the tables end at 216. The one check
    // against size then covers every table read below.
    const uint64_t controlsAt = kCueSheetHeaderSize;
    const uint64_t cuesAt = controlsAt + controlCount * kCueControlNameSize;
    const uint64_t curvesAt = cuesAt + cueCount * kCueRecordSize;
    const uint64_t tablesEnd = curvesAt + curveCount * kCueCurveRecordSize;
    if (tablesEnd > size) return Fail(error, "cue or curve table runs past the sheet (count too large)");

    // Filled locally and moved to out after the last check, so a refused sheet leaves the caller's
    // description as it was.
    CueSheetInfo info;
    for (uint64_t m = 0; m < controlCount; ++m) {
        std::string name;
        if (!ReadName(sheet + controlsAt + m * kCueControlNameSize, kCueControlNameSize, &name) || name.empty())
            return Fail(error, "control " + std::to_string(m) + ": bad name");
        info.controls.push_back(std::move(name));
    }
    for (uint64_t n = 0; n < cueCount; ++n) {
        const uint8_t* r = sheet + cuesAt + n * kCueRecordSize;
        const std::string where = "cue " + std::to_string(n) + ": ";
        CueInfo cue{};
        cue.id = Read32(r);
        if (!ReadName(r + 4, kCueNameSize, &cue.name)) return Fail(error, where + "name not terminated");
        if (r[20] != static_cast<uint8_t>(CuePayloadKind::Pcm16)) return Fail(error, where + "unknown payload kind");
        cue.kind = CuePayloadKind::Pcm16;
        cue.channels = r[21];
        if (cue.channels == 0 || cue.channels > kCueMaxChannels) return Fail(error, where + "bad channel count");
        const uint16_t flags = Read16(r + 22);
        // Any bit besides the loop flag refuses the sheet.
        if (flags & ~kCueFlagLoop) return Fail(error, where + "unknown flags");
        cue.loops = (flags & kCueFlagLoop) != 0;
        cue.sampleRate = Read32(r + 24);
        if (cue.sampleRate == 0 || cue.sampleRate > kCueMaxSampleRate) return Fail(error, where + "bad sample rate");
        const uint64_t payloadAt = Read32(r + 28);
        const uint64_t payloadSize = Read32(r + 32);
        // A payload may not start inside the header or tables, and its end is computed in 64 bits
        // so a large offset plus size can't wrap past the check.
        if (payloadAt < tablesEnd || payloadAt + payloadSize > size)
            return Fail(error, where + "payload outside the sheet");
        const uint64_t frameBytes = static_cast<uint64_t>(cue.channels) * 2;
        // Only whole frames are accepted: a stereo frame is 4 bytes, so 4800 bytes give 1200
        // frames, while 4802 bytes are refused.
        if (payloadSize == 0 || payloadSize % frameBytes != 0) return Fail(error, where + "bad payload size");
        cue.payload = sheet + payloadAt;
        cue.frames = static_cast<uint32_t>(payloadSize / frameBytes);
        cue.loopStart = Read32(r + 36);
        cue.loopEnd = Read32(r + 40);
        // Zero is resolved before the range check, so with 1200 frames it becomes 1200 and a loop
        // start of 1199 is the last one accepted. The check applies to cues without the loop flag
        // too.
        if (cue.loopEnd == 0) cue.loopEnd = cue.frames;
        if (cue.loopEnd > cue.frames || cue.loopStart >= cue.loopEnd) return Fail(error, where + "bad loop points");
        cue.volume = ReadFloat(r + 44);
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // as well.
        if (!(cue.volume >= 0.0f && cue.volume <= kCueMaxVolume)) return Fail(error, where + "bad volume");
        info.cues.push_back(std::move(cue));
    }
    for (uint64_t k = 0; k < curveCount; ++k) {
        const uint8_t* r = sheet + curvesAt + k * kCueCurveRecordSize;
        const std::string where = "curve " + std::to_string(k) + ": ";
        const uint64_t cueIndex = Read16(r);
        CueCurve curve{};
        curve.control = Read16(r + 2);
        const uint16_t target = Read16(r + 4);
        if (cueIndex >= cueCount) return Fail(error, where + "no such cue");
        if (curve.control >= controlCount) return Fail(error, where + "no such control");
        if (target > static_cast<uint16_t>(CueCurveTarget::PitchCents)) return Fail(error, where + "unknown target");
        curve.target = static_cast<CueCurveTarget>(target);
        curve.x0 = ReadFloat(r + 8);
        curve.y0 = ReadFloat(r + 12);
        curve.x1 = ReadFloat(r + 16);
        curve.y1 = ReadFloat(r + 20);
        // Equal x0 and x1 pass, so code that maps a control value can't divide by x1 - x0 without
        // handling zero.
        if (!std::isfinite(curve.x0) || !std::isfinite(curve.y0) || !std::isfinite(curve.x1) ||
            !std::isfinite(curve.y1) || curve.x0 > curve.x1)
            return Fail(error, where + "bad points");
        if (curve.target == CueCurveTarget::PitchCents &&
            (std::fabs(curve.y0) > kCueMaxPitchCents || std::fabs(curve.y1) > kCueMaxPitchCents))
            return Fail(error, where + "pitch outside +-" + std::to_string(static_cast<int>(kCueMaxPitchCents)) + " cents");
        // The index is in range because the cue loop either added one entry per record or
        // returned. Curves keep their sheet order within a cue, and several may share a control or
        // target.
        info.cues[cueIndex].curves.push_back(curve);
    }
    *out = std::move(info);
    return true;
}

}  // namespace cri
