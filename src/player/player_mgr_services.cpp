/*
 * Forwards free-function calls about the players to the one registered PlayerMgrQueries object, so
 * callers need not know the manager class. A single file-local pointer holds that object, and each
 * forwarding function tests it before passing its arguments through. While it is null, commands do
 * nothing and queries give a fixed answer: mostly 0, -1 where 0 is itself a meaningful side or
 * state, and 2 for the cannon player. PlayerMgr_SetQueries therefore has to run before the other
 * calls have any effect.
 */
#include "player/player_mgr_services.h"

namespace {
// Not owned: nothing here deletes it, so it must be set back to null before the object it points
// to is destroyed.
PlayerMgrQueries* g_queries = nullptr;
}  // namespace

void PlayerMgr_SetQueries(PlayerMgrQueries* queries) {
    g_queries = queries;
}

int32_t PlayerMgr_IsPlaying(int32_t player, int32_t flag) {
    return g_queries != nullptr ? g_queries->IsPlaying(player, flag) : 0;
}

// The unnamed fourth argument is dropped; it never reaches the manager.
int32_t PlayerMgr_GetStat(int32_t player, int32_t kind, int32_t index, int32_t) {
    return g_queries != nullptr ? g_queries->GetStat(player, kind, index) : 0;
}

int32_t PlayerMgr_GetPlayingSide(int32_t flag, int32_t option) {
    return g_queries != nullptr ? g_queries->GetPlayingSide(flag, option) : -1;
}

int32_t PlayerMgr_IsAutoPulling(int32_t player) {
    return g_queries != nullptr ? g_queries->IsAutoTriggerOn(player) : 0;
}

int32_t PlayerMgr_IsEventModeA() {
    return g_queries != nullptr ? g_queries->IsStageSelectMode() : 0;
}

void PlayerMgr_Command(int32_t player, int32_t command, int32_t value, int32_t type, int32_t index) {
    if (g_queries != nullptr) g_queries->Command(player, command, value, type, index);
}

void PlayerMgr_HideHPGauge(int32_t player) {
    if (g_queries != nullptr) g_queries->CloseHPGauge(player);
}

void PlayerMgr_SetDamageReduction(int32_t player, float rate) {
    if (g_queries != nullptr) g_queries->SetDamageReduction(player, rate);
}

// The 1 only says the value was handed on, since SetFinalScore itself reports nothing.
int32_t PlayerMgr_SetPartnerValue(int32_t value, int32_t player) {
    if (g_queries == nullptr) return 0;
    g_queries->SetFinalScore(value, player);
    return 1;
}

int32_t PlayerMgr_SetPartnerIds(int32_t a, int32_t b, int32_t c, int32_t player) {
    if (g_queries == nullptr) return 0;
    // This array lives only until the function returns, so a receiver that keeps the name must
    // copy the three values.
    const int32_t chars[3] = {a, b, c};
    g_queries->SetEntryName(chars, player);
    return 1;
}

int32_t PlayerMgr_IsHoldMode() { return g_queries != nullptr ? g_queries->IsHoldMode() : 0; }

int32_t PlayerMgr_IsQTEMode() { return g_queries != nullptr ? g_queries->IsQTEMode() : 0; }

int32_t PlayerMgr_GetGatlingValue() { return g_queries != nullptr ? g_queries->GetGatlingValue() : 0; }

void PlayerMgr_SetWeaponIcon(int32_t player, int32_t type) {
    if (g_queries != nullptr) g_queries->SetWeaponIcon(player, type);
}

int32_t PlayerMgr_GetDirection(int32_t player, float out[4]) {
    return g_queries != nullptr ? g_queries->GetDirection(player, out) : 0;
}

void PlayerMgr_UpdateAimAll() {
    if (g_queries != nullptr) g_queries->UpdateShotRays();
}

int32_t PlayerMgr_GetState(int32_t player) {
    return g_queries != nullptr ? g_queries->GetPlayerState(player) : -1;
}

int32_t PlayerMgr_GetPowerUpWeapon(int32_t player) {
    return g_queries != nullptr ? g_queries->GetPowerUpWeapon(player) : -1;
}

// Kind -1 cannot be used to ask for "no weapon" here: without a manager this is false, although
// PlayerMgr_GetPowerUpWeapon then answers -1.
bool PlayerMgr_HasPowerUpWeapon(int32_t player, int32_t kind) {
    return g_queries != nullptr && g_queries->GetPowerUpWeapon(player) == kind;
}

int32_t PlayerMgr_GetAllyCannonPlayer() {
    return g_queries != nullptr ? g_queries->GetAllyCannonPlayer() : 2;
}

int32_t PlayerMgr_DamagePlayer(int32_t player, int32_t attacker, int32_t source, int32_t damage,
                               int32_t randomPosition, const float position[4], int32_t effectValue,
                               float effectScale) {
    if (g_queries == nullptr) return 0;
    return g_queries->DamagePlayer(player, attacker, source, damage, randomPosition, position, effectValue,
                                   effectScale);
}
