// The player's gun object as the player task reaches it. The gun objects install their handler
// (tests a recorder); without it creating and removing do nothing.
#pragma once

#include <cstdint>

class PlayerGunObjCalls {
public:
    virtual ~PlayerGunObjCalls() = default;
    virtual void Create(int32_t /*player*/, int32_t /*kind*/) {}
    virtual void Remove(int32_t /*player*/) {}
};

void PlayerGunObj_SetCalls(PlayerGunObjCalls* calls);
// Creates the gun object of player 0 or 1 (kind -1: the own gun); nothing without the handler.
void PlayerGunObj_Create(int32_t player, int32_t kind);
void PlayerGunObj_Remove(int32_t player);
