// The player's gun object as the player task reaches it. Without a handler the calls make and
// remove the gun objects themselves (player/gun/); tests install a recorder instead.
#pragma once

#include <cstdint>

class PlayerGunObjCalls {
public:
    virtual ~PlayerGunObjCalls() = default;
    virtual void Create(int32_t player, int32_t kind);
    virtual void Remove(int32_t player);
};

void PlayerGunObj_SetCalls(PlayerGunObjCalls* calls);
PlayerGunObjCalls* PlayerGunObj_GetCalls();  // the gun objects' own calls while none is installed
// Creates the gun object of player 0 or 1 (2 both; kind -1: the own gun).
void PlayerGunObj_Create(int32_t player, int32_t kind);
void PlayerGunObj_Remove(int32_t player);
