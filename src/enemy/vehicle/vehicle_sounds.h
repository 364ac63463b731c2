// How many cues of each run the vehicle forms choose from; the runs start at the sound ids.
#pragma once

#include <cstdint>

#include "sound/sound_ids.h"

inline constexpr int32_t kCarBodyHitCueCount = 11;
inline constexpr int32_t kCarHeavyHitCueCount = 10;
inline constexpr int32_t kCarDieVoiceE01Count = 4;
inline constexpr int32_t kCarDieVoiceE02Count = 4;
inline constexpr int32_t kCarDieVoiceE03Count = 3;
