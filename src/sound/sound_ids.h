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

inline constexpr int32_t SOUND_PACKAGE_BOSS_ATTACK = 1;
// The combo event's loops and its success cue in the boss-attack package.
inline constexpr int32_t SND_SE_BOSSATTACK_ZEZ2_ST3_BOS_06_PUSHGAME = SoundId(SOUND_PACKAGE_BOSS_ATTACK, 0x60);
inline constexpr int32_t SND_SE_BOSSATTACK_ZEZ2_ST3_BOS_06_PUSHGAME_SUC = SoundId(SOUND_PACKAGE_BOSS_ATTACK, 0x61);
inline constexpr int32_t SND_SE_BOSSATTACK_ZEZ2_ST4_BOS_PUSHGAME = SoundId(SOUND_PACKAGE_BOSS_ATTACK, 0x62);

// Enemy hits and deaths.
inline constexpr int32_t SND_SE_ENEMYDIE_DIE_BOOM = SoundId(3, 0);
inline constexpr int32_t SND_SE_ENEMYDIE_V_DIE_E01_01 = SoundId(3, 0x0D);
inline constexpr int32_t SND_SE_ENEMYDIE_V_DIE_E02_01 = SoundId(3, 0x11);
inline constexpr int32_t SND_SE_ENEMYDIE_V_DIE_E03_01 = SoundId(3, 0x15);
inline constexpr int32_t SND_SE_ENEMYWOUNDED_HIT_ENEMYBODY_31 = SoundId(4, 1);
inline constexpr int32_t SND_SE_HIT_HIT_ENEMYBODY_01 = SoundId(8, 4);
