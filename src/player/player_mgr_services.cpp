#include "player/player_mgr_services.h"

namespace {
PlayerMgrQueries* g_queries = nullptr;
}  // namespace

void PlayerMgr_SetQueries(PlayerMgrQueries* queries) {
    g_queries = queries;
}

int32_t PlayerMgr_IsPlaying(int32_t player, int32_t flag) {
    return g_queries != nullptr ? g_queries->IsPlaying(player, flag) : 0;
}

int32_t PlayerMgr_GetPlayingSide(int32_t flag, int32_t option) {
    return g_queries != nullptr ? g_queries->GetPlayingSide(flag, option) : -1;
}

void PlayerMgr_SetDamageReduction(int32_t player, int32_t value) {
    if (g_queries != nullptr) g_queries->SetDamageReduction(player, value);
}
