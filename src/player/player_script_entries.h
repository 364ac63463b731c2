// The player functions the stage scripts call. Each does nothing (false) while the stage-script
// checker runs the script.
#pragma once

#include <cstdint>

void Player_Damage(int32_t player, int32_t attacker, int32_t kind, int32_t damage, bool randomPosition = true,
                   int32_t x = 960, int32_t y = 540, float rotation = 0.0f, float scale = 1.0f);
// False also while an achievement notice is queued or showing.
bool Player_IsSkipMovie();
void Player_SetHoldMode(bool keepGauges);
void Player_ResetHoldMode();
void Player_SetQTEMode();
void Player_ResetQTEMode();
void Player_SetAutoShotTestPause(bool pause);
void Player_SetPartnerType(int32_t type);
void Player_StartAutoShotTest(int32_t player);
void Player_StopAutoShotTest(int32_t player);
