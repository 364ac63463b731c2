/*
 * Passes hit-point reads and changes on to one registered target, which the player manager sets
 * when created and clears when destroyed.
 */
#include "player/player_life_services.h"

namespace {
PlayerLifeQueries* g_lifeQueries = nullptr;
}  // namespace

void PlayerMgr_SetLifeQueries(PlayerLifeQueries* queries) { g_lifeQueries = queries; }

int32_t PlayerMgr_GetLife(int32_t player) { return g_lifeQueries != nullptr ? g_lifeQueries->GetLife(player) : 0; }

void PlayerMgr_SetLife(int32_t player, int32_t life, bool animated) {
    if (g_lifeQueries != nullptr) g_lifeQueries->SetLife(player, life, animated);
}
