// Creation of the player weapon manager task and the weapon calls other areas make, with their
// answers while no manager exists.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"
#include "player/weapon/kv2_weapon.h"

class KV2WeaponMgr;
class MlTask;

// Creates the manager under parent once (a second call returns the first); null for no parent.
KV2WeaponMgr* WeaponMgr_Create(MlTask* parent);

// What the weapon manager answers; it installs itself while it lives (tests a fake).
class WeaponMgrQueries {
public:
    virtual ~WeaponMgrQueries() = default;
    virtual int32_t GetWeaponKind(int32_t player) = 0;
    virtual KV2Weapon* GetWeapon(int32_t player) = 0;
    virtual void SetIntroFlag(int32_t /*flag*/) {}
    virtual int32_t HasWeapon(int32_t player) { return GetWeapon(player) != nullptr ? 1 : 0; }
    virtual void SetWeaponNow(int32_t /*player*/, int32_t /*kind*/, float /*time*/) {}
    virtual void ActivateTimed(int32_t /*player*/, int32_t /*kind*/, float /*time*/) {}
    virtual void NotifyPlayerHit(int32_t /*player*/) {}
    virtual void RequestWeapon(int32_t /*player*/, int32_t /*kind*/, float /*amount*/) {}
    virtual void PickEnergyItem(int32_t /*show*/) {}
    virtual int32_t GetPickedItemCount() { return 0; }
    virtual void AddPickedItem(int32_t /*showIntro*/) {}
};
void WeaponMgr_SetQueries(WeaponMgrQueries* queries);

inline constexpr int32_t kWeaponKindMiniMissile = 1;
inline constexpr int32_t kWeaponKindNoManager = 9;
// The weapon kind of player 0 or 1; 9 without the manager.
int32_t WeaponMgr_GetWeaponKind(int32_t player);
// The player's current weapon; null when none or without the manager.
KV2Weapon* WeaponMgr_GetWeapon(int32_t player);
// Marks that the energy weapon's intro was shown; nothing without the manager.
void WeaponMgr_SetIntroFlag(int32_t flag);
// The player holds a weapon object of the manager; 0 without the manager.
int32_t WeaponMgr_HasWeapon(int32_t player);
inline int32_t WeaponMgr_HasSpecialWeapon(int32_t player) { return WeaponMgr_HasWeapon(player); }
// Gives the player weapon `kind` at once (4 the own gun); nothing without the manager.
void WeaponMgr_SetWeaponNow(int32_t player, int32_t kind, float time);
// Gives the player weapon `kind` for `time` frames (0: untimed); nothing without the manager.
void WeaponMgr_ActivateTimed(int32_t player, int32_t kind, float time);
// The player was hit while holding the snipe gun; nothing without the manager.
void WeaponMgr_NotifyPlayerHit(int32_t player);
// Switches the player to weapon `kind` with `amount` at the manager's next update (ignored while
// the player holds that kind); nothing without the manager.
void WeaponMgr_RequestWeapon(int32_t player, int32_t kind, float amount);
// Adds a picked energy item to the stock (show: also the intro panel); nothing without the manager.
void WeaponMgr_PickEnergyItem(int32_t show);
// The count of picked (stocked) items; 0 without the manager.
int32_t WeaponMgr_GetPickedItemCount();
inline int32_t WeaponMgr_GetEnergyStock() { return WeaponMgr_GetPickedItemCount(); }
// Adds one picked item, with its intro panel when showIntro; nothing without the manager.
void WeaponMgr_AddPickedItem(int32_t showIntro);

// Gives the player weapon `kind` with no time; nothing without the manager.
void WeaponMgr_Activate(int32_t player, int32_t kind);
// The script's picked-item calls: add one (the flag's low byte shows the intro), the count, and
// the special-attack uses (both, the shield, the shock wave). Nothing (0) without the manager.
void WeaponMgr_PickedItemAdd(int32_t flag);
int32_t WeaponMgr_PickedItemGetNum();
void WeaponMgr_PickedItemSetActive(int32_t flag);
void WeaponMgr_PickedItemSetActiveShield(int32_t flag);
void WeaponMgr_PickedItemSetActiveShockWave(int32_t flag);
// The announcement switches: a subtitle with each picked item, the shock wave's voice lines.
void WeaponMgr_SetPickedItemSEEnabled(int32_t flag);
void WeaponMgr_SetShockWaveSEEnabled(int32_t flag);
int32_t WeaponMgr_IsShockWaveSEEnabled();
// The snipe gun of the player (kind 5) is ready to fire at once; nothing otherwise.
void WeaponMgr_ResetSnipeReload(int32_t player);

// The stage script's names of the same calls.
inline void Weapon_Active(int32_t player, int32_t kind, float time) {
    WeaponMgr_ActivateTimed(player, kind, time);
}
inline void PickedItem_Add(bool notice) { WeaponMgr_PickedItemAdd(notice ? 1 : 0); }
inline int32_t PickedItem_GetNum() { return WeaponMgr_PickedItemGetNum(); }
inline void PickedItem_SetActive(bool active) { WeaponMgr_PickedItemSetActive(active ? 1 : 0); }
inline void PickedItem_SetActiveShield(bool active) { WeaponMgr_PickedItemSetActiveShield(active ? 1 : 0); }
inline void PickedItem_SetActiveShockWave(bool active) {
    WeaponMgr_PickedItemSetActiveShockWave(active ? 1 : 0);
}
inline void Weapon_PickedItemSetEnableSE(bool enable) { WeaponMgr_SetPickedItemSEEnabled(enable ? 1 : 0); }
inline void Weapon_ShockWaveSetEnableSE(bool enable) { WeaponMgr_SetShockWaveSEEnabled(enable ? 1 : 0); }
inline void Weapon_SnipeResetReloadState(int32_t player) { WeaponMgr_ResetSnipeReload(player); }
