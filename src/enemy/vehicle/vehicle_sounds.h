// The sound cues of the vehicle forms (package x 65536 + cue).
#pragma once

#include <cstdint>

#include "sound/sound_ids.h"

inline constexpr int32_t SND_SE_ENEMYDIE_DIE_BOOM = SoundId(3, 0);
inline constexpr int32_t SND_SE_ENEMYDIE_V_DIE_E01_01 = SoundId(3, 0x0D);
inline constexpr int32_t SND_SE_ENEMYDIE_V_DIE_E02_01 = SoundId(3, 0x11);
inline constexpr int32_t SND_SE_ENEMYDIE_V_DIE_E03_01 = SoundId(3, 0x15);
inline constexpr int32_t SND_SE_ENEMYWOUNDED_HIT_ENEMYBODY_31 = SoundId(4, 1);
inline constexpr int32_t SND_SE_HIT_HIT_ENEMYBODY_01 = SoundId(8, 4);

inline constexpr int32_t kCarBodyHitCueCount = 11;
inline constexpr int32_t kCarHeavyHitCueCount = 10;
inline constexpr int32_t kCarDieVoiceE01Count = 4;
inline constexpr int32_t kCarDieVoiceE02Count = 4;
inline constexpr int32_t kCarDieVoiceE03Count = 3;
