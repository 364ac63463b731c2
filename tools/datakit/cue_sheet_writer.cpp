/*
 * Builds a cue sheet as one zero-filled buffer and can wrap it in a block with a 16-byte header.
 * BuildCueSheet first computes where each table starts, sizes the buffer once, then writes every
 * field at its fixed offset, so bytes it does not write stay zero. The sheet it returns is what
 * BuildCueBlock takes, and ConstantCueSheet makes a minimal description to feed into the first
 * step.
 */
#include "datakit/cue_sheet_writer.h"

#include <cstring>

namespace testsupport {
namespace {

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(value >> (8 * k));
}
void PutFloat(std::vector<uint8_t>& out, size_t at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Put32(out, at, bits);
}
// Copies at most 16 bytes and relies on the zero-filled buffer for padding, so a name of 16 or
// more bytes has no terminating zero.
void PutName(std::vector<uint8_t>& out, size_t at, const std::string& name) {
    std::memcpy(out.data() + at, name.data(), name.size() < 16 ? name.size() : 16);
}

}  // namespace

std::vector<uint8_t> BuildCueSheet(const CueSheetSpec& spec) {
    const size_t controlsAt = 16;
    // The tables follow each other without gaps. One cue of 100 samples with no controls or curves
    // gives cuesAt 16, curvesAt 64, payloadAt 64 and a total of 264.
    const size_t cuesAt = controlsAt + 16 * spec.controls.size();
    const size_t curvesAt = cuesAt + 48 * spec.cues.size();
    size_t payloadAt = curvesAt + 24 * spec.curves.size();
    size_t total = payloadAt;
    for (const CueSpec& cue : spec.cues) total += cue.samples.size() * 2;
    std::vector<uint8_t> out(total, 0);
    std::memcpy(out.data(), "CSHT", 4);
    Put16(out, 4, 1);
    // The override changes only this number; the cue records and the offsets after them still
    // follow the real count.
    Put16(out, 6, static_cast<uint16_t>(spec.cueCountOverride >= 0 ? spec.cueCountOverride : spec.cues.size()));
    Put16(out, 8, static_cast<uint16_t>(spec.controls.size()));
    Put16(out, 10, static_cast<uint16_t>(spec.curves.size()));
    for (size_t m = 0; m < spec.controls.size(); ++m) PutName(out, controlsAt + 16 * m, spec.controls[m]);
    for (size_t n = 0; n < spec.cues.size(); ++n) {
        const CueSpec& cue = spec.cues[n];
        const size_t r = cuesAt + 48 * n;
        Put32(out, r, cue.id);
        // Cutting to 15 bytes keeps the last byte of the 16-byte field zero, so a cue name is
        // always terminated.
        PutName(out, r + 4, cue.name.substr(0, 15));
        out[r + 20] = cue.kind;
        out[r + 21] = cue.channels;
        Put16(out, r + 22, cue.loops ? 1 : 0);
        Put32(out, r + 24, cue.sampleRate);
        // The shift affects only the offset written for cue 0. Its samples still go to payloadAt,
        // so the record then points away from them.
        const int64_t shift = n == 0 ? spec.payloadOffsetShift : 0;
        Put32(out, r + 28, static_cast<uint32_t>(static_cast<int64_t>(payloadAt) + shift));
        Put32(out, r + 32, static_cast<uint32_t>(cue.samples.size() * 2));
        Put32(out, r + 36, cue.loopStart);
        Put32(out, r + 40, cue.loopEnd);
        PutFloat(out, r + 44, cue.volume);
        for (size_t s = 0; s < cue.samples.size(); ++s)
            Put16(out, payloadAt + 2 * s, static_cast<uint16_t>(cue.samples[s]));
        // Advances by bytes, two per sample, to where the next cue's samples begin.
        payloadAt += cue.samples.size() * 2;
    }
    for (size_t k = 0; k < spec.curves.size(); ++k) {
        const CueCurveSpec& curve = spec.curves[k];
        const size_t r = curvesAt + 24 * k;
        Put16(out, r, curve.cue);
        Put16(out, r + 2, curve.control);
        Put16(out, r + 4, curve.target);
        PutFloat(out, r + 8, curve.x0);
        PutFloat(out, r + 12, curve.y0);
        PutFloat(out, r + 16, curve.x1);
        PutFloat(out, r + 20, curve.y1);
    }
    return out;
}

std::vector<uint8_t> BuildCueBlock(const std::vector<uint8_t>& sheet) {
    std::vector<uint8_t> block(16 + sheet.size(), 0);
    std::memcpy(block.data(), "CUEB", 4);
    Put32(block, 4, static_cast<uint32_t>(sheet.size()));
    Put32(block, 8, 16);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!sheet.empty()) std::memcpy(block.data() + 16, sheet.data(), sheet.size());
    return block;
}

CueSheetSpec ConstantCueSheet(uint32_t id, int16_t value, uint32_t frames, bool loops) {
    CueSheetSpec spec;
    CueSpec cue;
    cue.id = id;
    cue.loops = loops;
    cue.samples.assign(frames, value);
    spec.cues.push_back(cue);
    return spec;
}

}  // namespace testsupport
