/*
 * Routes the making and removal of gun objects through one holder, so a handler installed here
 * takes effect for the next call from anywhere.
 */
#include "player/player_gun_obj_services.h"

#include "framework/base/neighbour_calls.h"

namespace {
constinit NeighbourCalls<PlayerGunObjCalls> g_PlayerGunObjCalls;
}  // namespace

void PlayerGunObj_SetCalls(PlayerGunObjCalls* calls) { g_PlayerGunObjCalls.Set(calls); }
PlayerGunObjCalls* PlayerGunObj_GetCalls() { return g_PlayerGunObjCalls.Get(); }
void PlayerGunObj_Create(int32_t player, int32_t kind) { g_PlayerGunObjCalls->Create(player, kind); }
void PlayerGunObj_Remove(int32_t player) { g_PlayerGunObjCalls->Remove(player); }
