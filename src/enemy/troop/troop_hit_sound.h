// The hit sounds of the troop forms.
#pragma once

#include <cstdint>

inline constexpr int32_t kRandomHitSeCount = 39;

// Plays the cue at index KaMathRandInt(39).
void PlayRandomHitSe(const int32_t cues[kRandomHitSeCount], float volume);
