// The keyboard as the cabinet's stand-in while no shell is connected, with the keys that
// mouse-emulating light guns send: 5 and 6 drop a coin for player 1 and 2 (one credit each, as
// the shell's coin counting would grant it), 1 and 2 are the players' START buttons. With a shell
// connected the keyboard does nothing: coins come only from the shell and START only from the guns.
#pragma once

#include <cstdint>

// Once per frame, from the gun manager: reads the keyboard's state, grants the coins newly pressed
// and keeps the START keys for the gun records.
void GunKeyboard_Update();
// Whether the keyboard stands in this frame: no shell connected.
bool GunKeyboard_IsActive();
// Player 0 or 1's START key held, or newly pressed, as the last update read it (0 while inactive).
int32_t GunKeyboard_IsStartOn(int32_t player);
int32_t GunKeyboard_IsStartPressed(int32_t player);
// Forgets the keys held (a new keyboard, tests).
void GunKeyboard_Reset();
