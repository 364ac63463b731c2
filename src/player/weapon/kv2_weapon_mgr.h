// KV2WeaponMgr: decides which weapon each player holds, the own gun (the gun object in one of its
// three variants) or one special weapon object for a limited time. A change is deferred: the old
// weapon or gun object is asked to put itself away and the new one is made in the frame the old
// one reports finished. The manager also owns the special-attack controller and the two
// announcement switches the weapons read. A task and a process-wide singleton; it answers the
// weapon queries of the other areas while it lives.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/task/ml_task.h"
#include "player/weapon_mgr_services.h"

class PickedItemCtrl;

// Makes the special weapon of one kind for a player; null when nothing can be made.
using WeaponFactory = KV2Weapon* (*)(int32_t player);

class KV2WeaponMgr final : public MlTask, public WeaponMgrQueries {
public:
    struct PendingChange {
        int32_t flag;
        int32_t kindAtRequest;
        int32_t requestedKind;
        float requestedTime;
    };

    explicit KV2WeaponMgr(MlTask* parent);
    ~KV2WeaponMgr() override;

    void Main() override;
    void Draw() override {}

    void ActivateWeapon(int32_t player, int32_t kind, float time);
    void CreateWeapon(int32_t player, int32_t kind, float time);
    void RunPendingChanges();
    void ClearPending(int32_t player);
    void AddPickedItem(int32_t showIntro) override;

    // The first weapon of the player in the list; null for none.
    KV2Weapon* GetWeapon(int32_t player) override;
    // The kind of the player's last weapon in the list; 4 with only a gun object, else 9.
    int32_t GetWeaponKind(int32_t player) override;
    int32_t HasWeapon(int32_t player) override;

    void SetWeaponNow(int32_t player, int32_t kind, float time) override;
    void ActivateTimed(int32_t player, int32_t kind, float time) override {
        ActivateWeapon(player, kind, time);
    }
    void RequestWeapon(int32_t player, int32_t kind, float time) override {
        ActivateWeapon(player, kind, time);
    }
    void NotifyPlayerHit(int32_t player) override;
    void PickEnergyItem(int32_t showIntro) override { AddPickedItem(showIntro); }
    int32_t GetPickedItemCount() override;
    void SetIntroFlag(int32_t flag) override { SetShockWaveSEEnabled(flag); }

    void SetPickedItemUses(int32_t shield, int32_t shockWave);
    void SetPickedItemShieldUse(int32_t on);
    void SetPickedItemShockWaveUse(int32_t on);
    void ResetSnipeReload(int32_t player);
    void SetPickedItemSEEnabled(int32_t on) { m_PickedItemSE = on; }
    int32_t IsPickedItemSEEnabled() const { return m_PickedItemSE; }
    void SetShockWaveSEEnabled(int32_t on) { m_ShockWaveSE = on; }
    int32_t IsShockWaveSEEnabled() const { return m_ShockWaveSE; }

    const PendingChange& GetPending(int32_t player) const { return m_Pending[player == 1 ? 1 : 0]; }
    const std::vector<KV2Weapon*>& GetWeapons() const { return m_Weapons; }
    // A weapon being destroyed leaves the list.
    void ForgetWeapon(const KV2Weapon* weapon);
    PickedItemCtrl* GetPickedItemCtrl() const { return m_PickedItemCtrl; }

private:
    KV2Weapon* LastWeapon(int32_t player) const;
    // Turns the player's listed weapons for which `drop` holds off and removes them from the scene.
    template <class Predicate>
    void DropWeapons(int32_t player, Predicate drop);

    std::vector<KV2Weapon*> m_Weapons;
    PickedItemCtrl* m_PickedItemCtrl = nullptr;
    int32_t m_ShockWaveSE = 0;
    int32_t m_PickedItemSE = 0;
    PendingChange m_Pending[2];
};

KV2WeaponMgr* WeaponMgr_Get();
// Replaces the maker of one special-weapon kind (0 to 8) and returns the previous one; the other
// kinds are ignored and give null.
WeaponFactory WeaponMgr_SetFactory(int32_t kind, WeaponFactory factory);
