/*
 * Lets other areas reach the player weapon manager without holding a pointer to it. Calls take one
 * of two routes: the first group goes through the installed WeaponMgrQueries object, the later
 * picked-item, sound and snipe calls look up the manager itself with WeaponMgr_Get. Either pointer
 * is tested on each call, so a missing one gives a fixed answer or no action. A fake installed as
 * the queries object therefore serves only the first group.
 */
#include "player/weapon_mgr_services.h"

#include "player/weapon/kv2_weapon_mgr.h"

namespace {
// Not owned: WeaponMgr_SetQueries only stores the pointer, so it has to be set back to null before
// the installed object dies.
WeaponMgrQueries* g_WeaponMgrQueries = nullptr;
}  // namespace

KV2WeaponMgr* WeaponMgr_Create(MlTask* parent) {
    // The lookup comes before the parent test, so an existing manager is returned even for a null
    // parent, and a different parent on a later call is ignored.
    if (KV2WeaponMgr* existing = WeaponMgr_Get()) return existing;
    return parent != nullptr ? new KV2WeaponMgr(parent) : nullptr;
}

void WeaponMgr_SetQueries(WeaponMgrQueries* queries) {
    g_WeaponMgrQueries = queries;
}

int32_t WeaponMgr_GetWeaponKind(int32_t player) {
    // The fallback differs from 0 because 0 is a real answer: the background hit handler compares
    // the kind with 0.
    return g_WeaponMgrQueries != nullptr ? g_WeaponMgrQueries->GetWeaponKind(player) : kWeaponKindNoManager;
}

KV2Weapon* WeaponMgr_GetWeapon(int32_t player) {
    return g_WeaponMgrQueries != nullptr ? g_WeaponMgrQueries->GetWeapon(player) : nullptr;
}

void WeaponMgr_SetIntroFlag(int32_t flag) {
    if (g_WeaponMgrQueries != nullptr) g_WeaponMgrQueries->SetIntroFlag(flag);
}

int32_t WeaponMgr_HasWeapon(int32_t player) {
    return g_WeaponMgrQueries != nullptr ? g_WeaponMgrQueries->HasWeapon(player) : 0;
}

void WeaponMgr_SetWeaponNow(int32_t player, int32_t kind, float time) {
    if (g_WeaponMgrQueries != nullptr) g_WeaponMgrQueries->SetWeaponNow(player, kind, time);
}

void WeaponMgr_ActivateTimed(int32_t player, int32_t kind, float time) {
    if (g_WeaponMgrQueries != nullptr) g_WeaponMgrQueries->ActivateTimed(player, kind, time);
}

void WeaponMgr_NotifyPlayerHit(int32_t player) {
    if (g_WeaponMgrQueries != nullptr) g_WeaponMgrQueries->NotifyPlayerHit(player);
}

void WeaponMgr_RequestWeapon(int32_t player, int32_t kind, float amount) {
    if (g_WeaponMgrQueries != nullptr) g_WeaponMgrQueries->RequestWeapon(player, kind, amount);
}

void WeaponMgr_PickEnergyItem(int32_t show) {
    if (g_WeaponMgrQueries != nullptr) g_WeaponMgrQueries->PickEnergyItem(show);
}

int32_t WeaponMgr_GetPickedItemCount() {
    return g_WeaponMgrQueries != nullptr ? g_WeaponMgrQueries->GetPickedItemCount() : 0;
}

void WeaponMgr_AddPickedItem(int32_t showIntro) {
    if (g_WeaponMgrQueries != nullptr) g_WeaponMgrQueries->AddPickedItem(showIntro);
}

void WeaponMgr_Activate(int32_t player, int32_t kind) { WeaponMgr_ActivateTimed(player, kind, 0.0f); }

// Only the low byte counts: 0x100 arrives as 0, 0x101 as 1.
void WeaponMgr_PickedItemAdd(int32_t flag) { WeaponMgr_AddPickedItem(flag & 0xFF); }

int32_t WeaponMgr_PickedItemGetNum() { return WeaponMgr_GetPickedItemCount(); }

void WeaponMgr_PickedItemSetActive(int32_t flag) {
    // One flag feeds both special-attack uses; the next two functions set one use each.
    if (KV2WeaponMgr* mgr = WeaponMgr_Get()) mgr->SetPickedItemUses(flag, flag);
}

void WeaponMgr_PickedItemSetActiveShield(int32_t flag) {
    if (KV2WeaponMgr* mgr = WeaponMgr_Get()) mgr->SetPickedItemShieldUse(flag);
}

void WeaponMgr_PickedItemSetActiveShockWave(int32_t flag) {
    if (KV2WeaponMgr* mgr = WeaponMgr_Get()) mgr->SetPickedItemShockWaveUse(flag);
}

void WeaponMgr_SetPickedItemSEEnabled(int32_t flag) {
    if (KV2WeaponMgr* mgr = WeaponMgr_Get()) mgr->SetPickedItemSEEnabled(flag & 0xFF);
}

void WeaponMgr_SetShockWaveSEEnabled(int32_t flag) {
    if (KV2WeaponMgr* mgr = WeaponMgr_Get()) mgr->SetShockWaveSEEnabled(flag);
}

int32_t WeaponMgr_IsShockWaveSEEnabled() {
    const KV2WeaponMgr* mgr = WeaponMgr_Get();
    return mgr != nullptr ? mgr->IsShockWaveSEEnabled() : 0;
}

void WeaponMgr_ResetSnipeReload(int32_t player) {
    if (KV2WeaponMgr* mgr = WeaponMgr_Get()) mgr->ResetSnipeReload(player);
}
