/*
 * Hands stage-script calls on to the player manager, except while the stage-script checker is
 * running. Each entry then returns before it reaches the manager, so a script under check changes
 * no player through them. Script booleans are turned into the 0 or 1 that the manager takes.
 */
#include "player/player_script_entries.h"

#include "game/achievement/achievement_system.h"
#include "player/player_game_calls.h"
#include "player/player_mgr.h"
#include "script/api/checked_number.h"
#include "script/check/check_stage_script_mgr.h"

namespace {
bool Checking() { return CheckStageScriptMgr_IsEnabled(); }
}  // namespace

void Player_Damage(int32_t player, int32_t attacker, int32_t kind, int32_t damage, bool randomPosition, int32_t x,
                   int32_t y, float rotation, float scale) {
    if (Checking()) return;
    // The position is filled in and passed even when randomPosition is true, because the flag
    // travels beside it. The fourth component is 1, as for a point.
    const float position[4] = {static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f};
    // The effect's turn travels as an integer, as the manager takes it.
    const int32_t turn = CheckedAngle(rotation, 0, {"PlayerDamage", "rotation"});
    PlayerMgr_Damage(player, attacker, kind, damage, randomPosition ? 1 : 0, position, turn, scale);
}

bool Player_IsSkipMovie() {
    // The checker test comes first, so the achievement system isn't asked during a check.
    if (Checking() || IsAchievementPresenting()) return false;
    return PlayerMgr_IsSkipMovie();
}

void Player_SetHoldMode(bool keepGauges) {
    if (!Checking()) PlayerMgr_SetHoldMode(keepGauges ? 1 : 0);
}

void Player_ResetHoldMode() {
    if (!Checking()) PlayerMgr_ResetHoldMode(-1);
}

void Player_SetQTEMode() {
    if (!Checking()) PlayerMgr_SetQTEMode();
}

void Player_ResetQTEMode() {
    if (!Checking()) PlayerMgr_ResetQTEMode();
}

void Player_SetAutoShotTestPause(bool pause) {
    if (!Checking()) PlayerMgr_SetAutoShotTestPause(pause ? 1 : 0);
}

void Player_SetPartnerType(int32_t type) {
    if (!Checking()) PlayerMgr_SetPartnerType(type);
}

void Player_StartAutoShotTest(int32_t player) {
    if (!Checking()) PlayerMgr_StartAutoShotTest(player);
}

void Player_StopAutoShotTest(int32_t player) {
    if (!Checking()) PlayerMgr_StopAutoShotTest(player);
}
