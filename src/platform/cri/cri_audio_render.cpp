#include <algorithm>
#include <cmath>

#include "platform/cri/cri_audio_internal.h"

namespace cri {
namespace {

float CurveValue(const CueCurve& curve, float control) {
    if (curve.x1 <= curve.x0) return curve.y0;
    float x = std::clamp(control, curve.x0, curve.x1);
    return curve.y0 + (curve.y1 - curve.y0) * (x - curve.x0) / (curve.x1 - curve.x0);
}

// Gains of each cue channel on the six renderer channels.
void ChannelGains(const CueInfo& cue, const PlayerParams& params, float volume, float gains[2][6]) {
    const float back = std::clamp(params.panB, 0.0f, 1.0f);
    const float front = 1.0f - back;
    float left = 1.0f;
    float right = 1.0f;
    if (cue.channels == 1) {
        const float angle = (std::clamp(params.panA, -1.0f, 1.0f) + 1.0f) * 0.7853982f;  // 0..pi/2
        left = std::cos(angle);
        right = std::sin(angle);
    }
    for (int c = 0; c < 2; ++c) std::fill(gains[c], gains[c] + 6, 0.0f);
    if (cue.channels == 1) {
        gains[0][CRIAU_CH_FRONT_LEFT] = left * front * volume;
        gains[0][CRIAU_CH_FRONT_RIGHT] = right * front * volume;
        gains[0][CRIAU_CH_SURROUND_LEFT] = left * back * volume;
        gains[0][CRIAU_CH_SURROUND_RIGHT] = right * back * volume;
    } else {
        gains[0][CRIAU_CH_FRONT_LEFT] = front * volume;
        gains[0][CRIAU_CH_SURROUND_LEFT] = back * volume;
        gains[1][CRIAU_CH_FRONT_RIGHT] = front * volume;
        gains[1][CRIAU_CH_SURROUND_RIGHT] = back * volume;
    }
}

}  // namespace

void RenderPlayer(CriAuPlayer* player, float samplingRate, int32_t channels, float* const* buffers,
                  int32_t samples) {
    const CueInfo* cue = player->playing;
    if (cue == nullptr || player->paused) return;
    if (player->status != CRIAUPLAYER_STATUS_PREP && player->status != CRIAUPLAYER_STATUS_PLAYING) return;
    player->status = CRIAUPLAYER_STATUS_PLAYING;

    const PlayerParams& params = player->applied;
    float volume = cue->volume * params.volume;
    float cents = params.pitch;
    for (const CueCurve& curve : cue->curves) {
        float value = CurveValue(curve, params.controls[curve.control]);
        if (curve.target == CueCurveTarget::Volume)
            volume *= value;
        else
            cents += value;
    }
    // Beyond the clamp the step would leave the range a frame index can hold; NaN cents (or a
    // renderer rate of 0) give no step at all and stop the cue.
    cents = std::clamp(cents, -kCueMaxPitchCents, kCueMaxPitchCents);
    const double step = std::exp2(cents / 1200.0) * cue->sampleRate / samplingRate;
    if (!std::isfinite(step) || !(step >= 0.0)) {
        player->status = CRIAUPLAYER_STATUS_STOP;
        player->playing = nullptr;
        player->playingSheet = nullptr;
        player->position = 0.0;
        return;
    }
    float gains[2][6];
    ChannelGains(*cue, params, volume, gains);
    const double end = cue->loops ? cue->loopEnd : cue->frames;

    double position = player->position;
    for (int32_t i = 0; i < samples; ++i) {
        if (position >= end) {
            if (!cue->loops) {
                player->status = CRIAUPLAYER_STATUS_PLAYEND;
                player->playing = nullptr;
                player->playingSheet = nullptr;
                position = 0.0;
                break;
            }
            position = cue->loopStart + std::fmod(position - cue->loopEnd, cue->loopEnd - cue->loopStart);
        }
        if (channels > 0) {
            const auto frame = static_cast<uint32_t>(position);
            const float fraction = static_cast<float>(position - frame);
            uint32_t next = frame + 1;
            if (next >= end) next = cue->loops ? cue->loopStart : frame;
            for (uint32_t c = 0; c < cue->channels; ++c) {
                const float a = LoadCueSample(cue->payload, static_cast<uint64_t>(frame) * cue->channels + c);
                const float b = LoadCueSample(cue->payload, static_cast<uint64_t>(next) * cue->channels + c);
                const float sample = a + (b - a) * fraction;
                for (int32_t out = 0; out < channels; ++out) buffers[out][i] += gains[c][out] * sample;
            }
        }
        position += step;
    }
    player->position = position;
}

}  // namespace cri
