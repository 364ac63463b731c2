/*
 * Swaps the weapons of two players. ActivateWeapon tells the current weapon or gun object to leave
 * and writes one pending record per player; Main polls those records through RunPendingChanges,
 * which calls CreateWeapon once the old one is done. SetWeaponNow and the snipe gun skip the wait.
 * CreateWeapon builds weapon objects through a table of factories and hands them to scene nodes,
 * so m_Weapons holds bare pointers that do not keep a weapon alive. The order of that list
 * matters, since some queries take a player's first entry and others the last.
 */
#include "player/weapon/kv2_weapon_mgr.h"

#include <algorithm>
#include <cmath>

#include "framework/base/vo_debug.h"
#include "game/subtitle_mgr.h"
#include "objects/object_helpers.h"
#include "player/gun/player_gun_obj.h"
#include "player/player_gun_obj_services.h"
#include "player/player_mgr.h"
#include "player/snipe/snipe_gun.h"
#include "player/special/picked_item_ctrl.h"
#include "player/weapon/gatling_gun.h"
#include "player/weapon/kv2_weapon.h"
#include "player/weapon/mini_missile_gun.h"
#include "game/automated_test_log.h"
#include "player/weapon_test_log.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "ui/ui_game_calls.h"
#include "ui/ui_mgr_entries.h"

namespace {

KV2WeaponMgr* g_KV2WeaponMgr = nullptr;

constexpr int32_t kMgrLaserKind = 3;
constexpr int32_t kMgrOwnGunKind = 4;
constexpr int32_t kMgrSnipeKind = 5;
constexpr int32_t kMgrMachineGunKind = 6;
constexpr int32_t kMgrLaserSightKind = 7;
constexpr int32_t kMgrNoWeaponKind = 9;
constexpr int32_t kMgrFactoryKinds = 9;
constexpr int32_t kMgrEnergyIntroKind = 0;
constexpr float kMgrEnergyIntroTime = 600.0f;
constexpr int32_t kMgrPickedItemVoice = 0xE01C7;
constexpr int32_t kMgrMaxPickedItems = 4;

KV2Weapon* MakeGatlingGun(int32_t player) {
    return new GatlingGun(player);
}
KV2Weapon* MakeMiniMissileGun(int32_t player) {
    return new MiniMissileGun(player);
}
KV2Weapon* MakeLightening(int32_t player) {
    return new Lightening(player);
}
KV2Weapon* MakeGatlingGunViewSpace(int32_t player) {
    return new GatlingGunViewSpace(player);
}
KV2Weapon* MakeSnipeGun(int32_t player) {
    return new SnipeGun(player);
}

// By kind; 3, 4, 6 and 7 are no weapon objects.
WeaponFactory g_WeaponFactories[kMgrFactoryKinds] = {
    MakeGatlingGun, MakeMiniMissileGun, MakeLightening, nullptr, nullptr, MakeSnipeGun,
    nullptr,        nullptr, MakeGatlingGunViewSpace,
};

// With flag 0 RunPendingChanges passes over the record; both kinds say no weapon.
constexpr KV2WeaponMgr::PendingChange kMgrIdleChange{0, kMgrNoWeaponKind, kMgrNoWeaponKind, 0.0f};

bool IsWeaponPlayer(int32_t player) {
    return player == 0 || player == 1;
}

bool IsGunObjectWeaponKind(int32_t kind) {
    return kind == kMgrOwnGunKind || kind == kMgrMachineGunKind || kind == kMgrLaserSightKind;
}

// These kinds index g_WeaponFactories. Kind 3 is in neither this group nor the gun object group
// and has its own branch in CreateWeapon; for kind 9 CreateWeapon just removes the gun object.
bool IsSpecialWeaponKind(int32_t kind) {
    return kind == 0 || kind == 1 || kind == 2 || kind == kMgrSnipeKind || kind == 8;
}

}  // namespace

KV2WeaponMgr::KV2WeaponMgr(MlTask* parent) : MlTask(parent), m_Pending{kMgrIdleChange, kMgrIdleChange} {
    g_KV2WeaponMgr = this;
    WeaponMgr_SetQueries(this);
    m_PickedItemCtrl = new PickedItemCtrl();
}

KV2WeaponMgr::~KV2WeaponMgr() {
    delete m_PickedItemCtrl;
    m_PickedItemCtrl = nullptr;
    // A weapon that outlives the manager then gets null from WeaponMgr_Get in its destructor and
    // leaves the dead list alone.
    if (g_KV2WeaponMgr == this) g_KV2WeaponMgr = nullptr;
    WeaponMgr_SetQueries(nullptr);
}

void KV2WeaponMgr::Main() {
    if (m_PickedItemCtrl != nullptr) m_PickedItemCtrl->Update();
    RunPendingChanges();
}

KV2Weapon* KV2WeaponMgr::GetWeapon(int32_t player) {
    for (KV2Weapon* weapon : m_Weapons) {
        if (weapon->GetPlayerIndex() == player) return weapon;
    }
    return nullptr;
}

// Differs from GetWeapon while a player has two entries: when a snipe gun joins an unfinished
// weapon, GetWeapon still returns the older one, while this returns the snipe gun and
// GetWeaponKind says 5.
KV2Weapon* KV2WeaponMgr::LastWeapon(int32_t player) const {
    for (auto it = m_Weapons.rbegin(); it != m_Weapons.rend(); ++it) {
        if ((*it)->GetPlayerIndex() == player) return *it;
    }
    return nullptr;
}

int32_t KV2WeaponMgr::GetWeaponKind(int32_t player) {
    if (const KV2Weapon* weapon = LastWeapon(player)) return weapon->GetKind();
    return PlayerGunObj_Exists(player) ? kMgrOwnGunKind : kMgrNoWeaponKind;
}

int32_t KV2WeaponMgr::HasWeapon(int32_t player) {
    return GetWeapon(player) != nullptr ? 1 : 0;
}

void KV2WeaponMgr::ClearPending(int32_t player) {
    if (IsWeaponPlayer(player)) m_Pending[player] = kMgrIdleChange;
}

// Asking for a kind already in the list changes nothing, not even its remaining time. Otherwise a
// later request overwrites a waiting one, so the last one wins. With the own gun out, a request
// for kind 1 and 600 frames puts the gun away and stores {1, 4, 1, 600}.
void KV2WeaponMgr::ActivateWeapon(int32_t player, int32_t kind, float time) {
    // Scripts may pass any number; only the two players have pending records.
    if (!IsWeaponPlayer(player)) return;
    if (!std::isfinite(time)) {
        VoPrintWarning("[WeaponMgr] weapon %d for player %d refused: its time is no finite number", kind,
                       player);
        return;
    }
    const bool held = std::any_of(m_Weapons.begin(), m_Weapons.end(), [&](const KV2Weapon* weapon) {
        return weapon->GetPlayerIndex() == player && weapon->GetKind() == kind;
    });
    if (held) return;
    // The snipe gun does not wait for the current weapon.
    if (kind == kMgrSnipeKind) {
        CreateWeapon(player, kind, time);
        return;
    }
    const int32_t current = GetWeaponKind(player);
    if (IsGunObjectWeaponKind(current)) {
        PlayerGunObj_PutAway(player);
    } else if (current != kMgrNoWeaponKind) {
        // The same first entry that RunPendingChanges later asks whether it has finished.
        if (KV2Weapon* weapon = GetWeapon(player)) weapon->RequestFinish();
    }
    m_Pending[player] = PendingChange{1, current, kind, time};
}

void KV2WeaponMgr::RunPendingChanges() {
    for (int32_t player = 0; player < 2; ++player) {
        const PendingChange change = m_Pending[player];
        if (change.flag == 0) continue;
        // A player who had nothing at the time of the request need not wait. Otherwise the gun
        // object must be put away or the first listed weapon finished; until then the record stays
        // and is looked at again on the next call.
        bool finished = change.kindAtRequest == kMgrNoWeaponKind;
        if (IsGunObjectWeaponKind(change.kindAtRequest) && PlayerGunObj_IsPutAway(player) != 0)
            finished = true;
        if (KV2Weapon* weapon = GetWeapon(player); weapon != nullptr && weapon->IsFinished()) finished = true;
        if (!finished) continue;
        CreateWeapon(player, change.requestedKind, change.requestedTime);
        // Cleared even when CreateWeapon made nothing, so a request is carried out once and not
        // retried.
        m_Pending[player] = kMgrIdleChange;
    }
}

template <class Predicate>
void KV2WeaponMgr::DropWeapons(int32_t player, Predicate drop) {
    for (auto it = m_Weapons.begin(); it != m_Weapons.end();) {
        KV2Weapon* weapon = *it;
        if (weapon->GetPlayerIndex() != player || !drop(weapon)) {
            ++it;
            continue;
        }
        weapon->SendRecoil(0);
        // Erased before the node is marked dead: the weapon's destructor calls ForgetWeapon on
        // this same list, which then finds nothing to remove, and the iterator stays valid.
        it = m_Weapons.erase(it);
        if (SceneNode* node = weapon->GetNode()) node->SetDead();
    }
}

// The gun object goes first, whatever follows. A special weapon then pushes out just the finished
// ones, which lets a snipe gun join a weapon still in use, while a gun object kind clears all of
// the player's weapons.
void KV2WeaponMgr::CreateWeapon(int32_t player, int32_t kind, float time) {
    if (!IsWeaponPlayer(player)) return;
    PlayerGunObj_Remove(player);
    if (IsSpecialWeaponKind(kind)) {
        const WeaponFactory factory = g_WeaponFactories[kind];
        KV2Weapon* weapon = factory != nullptr ? factory(player) : nullptr;
        if (weapon == nullptr) return;
        // A weapon replaced directly by another has finished: it would otherwise stay listed ahead
        // of the new one, where GetWeapon finds it first.
        DropWeapons(player, [](KV2Weapon* old) { return old->IsFinished(); });
        m_Weapons.push_back(weapon);
        weapon->SetTime(time);
        AutomatedTestLog("player %d: weapon %s taken for %.0f frames", player + 1, WeaponTestLog_KindName(kind),
                      static_cast<double>(time));
        SceneNode* node = NewSceneNode(SceneMgr_GetRootNode());
        node->Attach(weapon);
        UIMgr_SetShootPointType(player, kind);
        // Dropping both local references leaves the weapon to its node and the node to the scene;
        // the list entry lasts until DropWeapons or the weapon's destructor removes it.
        node->Release();
        weapon->Release();
        return;
    }
    if (kind == kMgrLaserKind) {
        // No weapon of its own: a weapon that has finished for this change leaves, none comes.
        DropWeapons(player, [](KV2Weapon* old) { return old->IsFinished(); });
        return;
    }
    if (!IsGunObjectWeaponKind(kind)) return;
    DropWeapons(player, [](KV2Weapon*) { return true; });
    if (kind == kMgrOwnGunKind) {
        PlayerGunObj_Create(player, -1);
        PlayerMgr_SetWeaponTimeVisible(player, 0);
        PlayerMgr_ClearPowerUpWeapon(player);
    } else {
        PlayerGunObj_Create(player, kind == kMgrLaserSightKind ? 4 : 5);
        PlayerMgr_SetWeaponTimeVisible(player, 1);
    }
    UIMgr_SetShootPointType(player, kind);
}

void KV2WeaponMgr::SetWeaponNow(int32_t player, int32_t kind, float time) {
    CreateWeapon(player, kind, time);
    // A change still waiting would otherwise replace the new weapon some frames later.
    ClearPending(player);
}

void KV2WeaponMgr::NotifyPlayerHit(int32_t player) {
    if (GetWeaponKind(player) != kMgrSnipeKind) return;
    // The kind check looks at the last entry, so the call must go to that one too; GetWeapon could
    // return an older weapon listed ahead of the snipe gun.
    if (KV2Weapon* weapon = LastWeapon(player)) weapon->StartHitShake();
}

void KV2WeaponMgr::ResetSnipeReload(int32_t player) {
    if (GetWeaponKind(player) != kMgrSnipeKind) return;
    if (KV2Weapon* weapon = LastWeapon(player)) weapon->ResetReload();
}

int32_t KV2WeaponMgr::GetPickedItemCount() {
    return m_PickedItemCtrl != nullptr ? m_PickedItemCtrl->GetCount() : 0;
}

void KV2WeaponMgr::AddPickedItem(int32_t showIntro) {
    // With 4 items held the controller takes no more; the intro shows regardless.
    if (m_PickedItemCtrl != nullptr && m_PickedItemCtrl->GetCount() < kMgrMaxPickedItems) m_PickedItemCtrl->Add();
    if (showIntro == 0) return;
    UIMgr_CreateIntro(kMgrEnergyIntroKind, kMgrEnergyIntroTime);
    if (m_PickedItemSE != 0) SubTitleMgr_EntryText(3, 0, 16, 105.0f, kMgrPickedItemVoice, 0.0f);
}

void KV2WeaponMgr::SetPickedItemUses(int32_t shield, int32_t shockWave) {
    SetPickedItemShieldUse(shield);
    SetPickedItemShockWaveUse(shockWave);
}

void KV2WeaponMgr::SetPickedItemShieldUse(int32_t on) {
    if (m_PickedItemCtrl != nullptr) m_PickedItemCtrl->SetShieldActive(on);
}

void KV2WeaponMgr::SetPickedItemShockWaveUse(int32_t on) {
    if (m_PickedItemCtrl != nullptr) m_PickedItemCtrl->SetShockWaveActive(on);
}

// Runs from the weapon's destructor, so it compares pointers and must not call into the weapon. A
// weapon already taken off the list is no error.
void KV2WeaponMgr::ForgetWeapon(const KV2Weapon* weapon) {
    m_Weapons.erase(std::remove(m_Weapons.begin(), m_Weapons.end(), weapon), m_Weapons.end());
}

KV2WeaponMgr* WeaponMgr_Get() {
    return g_KV2WeaponMgr;
}

// The table belongs to the process, not to a manager, so a replacement also holds for managers
// made later. Null comes back both for a kind out of range and for an empty entry. CreateWeapon
// does not look up entries 3, 4, 6 and 7, whatever is stored there.
WeaponFactory WeaponMgr_SetFactory(int32_t kind, WeaponFactory factory) {
    if (kind < 0 || kind >= kMgrFactoryKinds) return nullptr;
    const WeaponFactory previous = g_WeaponFactories[kind];
    g_WeaponFactories[kind] = factory;
    return previous;
}
