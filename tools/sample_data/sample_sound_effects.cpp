// The sound-effect banks: each holds a cue sheet of four synthesized effects (a blip, a falling
// sweep, a noise burst and a chime), pitched a little differently per bank.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "datakit/bank_writer.h"
#include "datakit/cue_sheet_writer.h"
#include "game/bank_names.h"
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

constexpr uint32_t kEffectRate = 22050;
constexpr double kEffectLevel = 9000.0;

using Samples = std::vector<int16_t>;

// `seconds` of samples of wave(t) faded out along an exponential of time constant `decay`.
template <typename Wave>
Samples Effect(double seconds, double decay, Wave wave) {
    const size_t count = static_cast<size_t>(seconds * kEffectRate);
    Samples samples(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kEffectRate;
        // A 2 ms fade in and out keeps the ends free of clicks.
        const double edge = std::min(1.0, std::min(double(i), double(count - i)) / (0.002 * kEffectRate));
        samples[i] = static_cast<int16_t>(kEffectLevel * edge * std::exp(-t / decay) * wave(t));
    }
    return samples;
}

Samples Blip(double pitch) {
    return Effect(0.08, 0.05,
                  [=](double t) { return std::sin(2.0 * M_PI * 880.0 * pitch * t) >= 0.0 ? 0.5 : -0.5; });
}

Samples Sweep(double pitch) {
    // The frequency falls from 1200 Hz to 300 Hz over the sound; the phase is its integral.
    constexpr double kSeconds = 0.3, kHigh = 1200.0, kLow = 300.0;
    return Effect(kSeconds, 0.2, [=](double t) {
        const double phase = kHigh * t - (kHigh - kLow) * t * t / (2.0 * kSeconds);
        return std::sin(2.0 * M_PI * pitch * phase);
    });
}

Samples Burst(uint32_t seed) {
    uint32_t state = seed;
    return Effect(0.25, 0.06, [&state](double) {
        state = state * 1664525u + 1013904223u;
        return (static_cast<double>(state >> 16) / 32768.0 - 1.0) * 0.8;
    });
}

Samples Chime(double pitch) {
    return Effect(0.4, 0.15, [=](double t) {
        return 0.5 * std::sin(2.0 * M_PI * 660.0 * pitch * t) +
               0.3 * std::sin(2.0 * M_PI * 990.0 * pitch * t);
    });
}

testsupport::CueSpec Cue(uint32_t id, const char* name, Samples samples) {
    testsupport::CueSpec cue;
    cue.id = id;
    cue.name = name;
    cue.sampleRate = kEffectRate;
    cue.samples = std::move(samples);
    return cue;
}

}  // namespace

bool IsSoundEffectBank(int32_t bank) {
    const char* name = Bank_GetName(bank);
    return name != nullptr && std::strncmp(name, "se_", 3) == 0;
}

// The name of cue 2 (the noise burst): in the packages whose cue 2 the chainsaw forms play by name,
// the first characters of that name (as many as a sheet's name field holds).
const char* BurstName(const char* bank) {
    if (std::strcmp(bank, "se_bcev") == 0) return "ZEZ2_ST3_CB_03_";
    if (std::strcmp(bank, "se_bossattack") == 0) return "ZEZ2_ST4_BOS_01";
    return "burst";
}

testsupport::BankLists SoundEffectBankLists(int32_t bank) {
    const double pitch = 1.0 + 0.1 * (bank % 5);
    testsupport::CueSheetSpec sheet;
    sheet.cues = {Cue(0, "blip", Blip(pitch)), Cue(1, "sweep", Sweep(pitch)),
                  Cue(2, BurstName(Bank_GetName(bank)), Burst(static_cast<uint32_t>(bank) + 1)),
                  Cue(3, "chime", Chime(pitch))};
    // The sound manager reads the sheet block from entry 0; the tag has the data manager hand the
    // bank to it.
    return {{testsupport::MakeChunk("KSND", testsupport::BuildCueBlock(testsupport::BuildCueSheet(sheet)))}};
}

}  // namespace sampledata
