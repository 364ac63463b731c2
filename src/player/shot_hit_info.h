// The record a shooter hands, as the untyped data argument, to the hit listeners of the collision
// object its ray struck. Every emitter fills a whole record; the source says which shooter made
// it, so listeners never guess from the contents.
#pragma once

#include <cstdint>

enum class ShotSource : int32_t {
    PlayerShot = 0,
    Gatling = 1,
    Snipe = 2,
    PartnerCannon = 3,
    BossMachineGun = 4,
};

inline constexpr int32_t kShotModeSnipe = 0;
inline constexpr int32_t kShotModeOrdinary = 2;
inline constexpr int32_t kShotPlayerPartnerCannon = 2;
inline constexpr int32_t kShotPlayerNone = -1;

struct ShotHitInfo {
    ShotSource source = ShotSource::PlayerShot;
    float direction[3] = {0.0f, 0.0f, 0.0f};
    // 0 or 1 for the players, 2 for the partner cannon, -1 for a shooter that is no player.
    int32_t player = kShotPlayerNone;
    float damage = 0.0f;
    // 2 for ordinary shots, 0 for the snipe bullet.
    int32_t mode = kShotModeOrdinary;
};

// The player's own shots: the plain shot, the gatling bullets and the snipe bullet.
inline bool ShotHitInfo_IsPlayerShot(const ShotHitInfo& info) {
    return info.source == ShotSource::PlayerShot || info.source == ShotSource::Gatling ||
           info.source == ShotSource::Snipe;
}

// The player index of a player shot by player 0 or 1, else -1: other shooters, and indices out
// of range, have no player to ask about.
inline int32_t ShotHitInfo_ShootingPlayer(const ShotHitInfo* info) {
    if (info == nullptr || !ShotHitInfo_IsPlayerShot(*info)) return kShotPlayerNone;
    return info->player == 0 || info->player == 1 ? info->player : kShotPlayerNone;
}
