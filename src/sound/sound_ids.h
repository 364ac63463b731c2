// Sound ids: the package index times 65536 plus the cue number.
#pragma once

#include <cstdint>

constexpr int32_t SoundId(int32_t package, int32_t cue) {
    return package * 65536 + cue;
}

inline constexpr int32_t SOUND_PACKAGE_SYSTEM = 10;
// The credit manager's cues on the reserved port and the entry sound.
inline constexpr int32_t SND_SE_SYSTEM_COIN = SoundId(SOUND_PACKAGE_SYSTEM, 5);
inline constexpr int32_t SND_SE_SYSTEM_CREDIT = SoundId(SOUND_PACKAGE_SYSTEM, 7);
