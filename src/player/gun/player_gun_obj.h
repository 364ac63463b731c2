// PlayerGunObj: the model of a player's gun in his lower corner of the screen, under the UI
// camera's node. It turns towards the aim, slides in and out as the player enters and leaves
// play, kicks back and flashes on every shot, sends a short visible bullet towards the aim and
// carries the weapon light that the stage script switches.
#pragma once

#include <cstdint>

#include "scene/entity/entity_obj.h"
#include "scenegfx/math/ka_math_types.h"

class PlixEffect;
class PlayerGunEffectCtrl;

enum PlayerGunDisplay : int32_t {
    PLAYER_GUN_NEW = -1,
    PLAYER_GUN_HIDDEN = 0,
    PLAYER_GUN_SLIDING_IN = 1,
    PLAYER_GUN_SHOWN = 2,
    PLAYER_GUN_SLIDING_OUT = 3,
};

inline constexpr int32_t kPlayerGunModelBank = 12;
inline constexpr int32_t kPlayerGunSlideInMotion = 6;
inline constexpr int32_t kPlayerGunSlideOutMotion = 7;

class PlayerGunObj final : public EntityObj {
public:
    PlayerGunObj(int32_t player, int32_t kind, KaObject3D* model, const KaVector& base);
    ~PlayerGunObj() override;

    void Main() override;
    void SetNode(SceneNode* node) override;

    void PutAway();
    void HideNow() { m_Display = PLAYER_GUN_HIDDEN; }
    // Back to a gun at rest: no kick, no shot pending or timed, no smoke-trail pacing.
    void ResetShots();
    bool IsPutAway() const { return m_Removed != 0; }

    int32_t GetPlayer() const { return m_Player; }
    int32_t GetDisplay() const { return m_Display; }
    float GetKick() const { return m_Kick; }
    int32_t GetShotFlag() const { return m_ShotFlag; }
    int32_t GetFlashKind() const { return m_FlashKind; }
    PlayerGunEffectCtrl* GetFlash() const { return m_Flash; }
    PlixEffect* GetLight() const { return m_Light; }
    PlixEffect* GetWeaponLight() const { return m_WeaponLight; }
    const int32_t* GetTurn() const { return m_Turn[0]; }
    // The motion the gun last started (null none), for the slides.
    const KaMotion* GetLastMotion() const { return m_LastMotion; }

private:
    void UpdateAim();
    void UpdateWeaponLight();
    void UpdateDisplay();
    void EnterDisplay(int32_t state);
    void UpdateShots();
    void SendBullet();
    void UpdateKick();
    void UpdateFlash();
    void UpdateVolumeLight();
    void MakeFlash(int32_t kind);
    void DropFlash();
    // The muzzle (0, 0.45, 3.0) of the gun matrix, z 0 in kids mode.
    KaVector Muzzle(const KaMatrix& m) const;
    bool MotionEnded() const;

    int32_t m_Player;
    [[maybe_unused]] int32_t m_Kind;
    KaVector m_Base;
    KaVector m_AimPoints[2] = {};
    int32_t m_Turn[2][3] = {};
    float m_Kick = 0.0f;
    int32_t m_KickFlag = 0;
    int32_t m_ShotFlag = 0;
    int32_t m_FiredLastFrame = 0;
    int32_t m_Display = PLAYER_GUN_NEW;
    float m_ShotTimer = 0.0f;
    float m_SmokePacing = 0.0f;
    PlixEffect* m_Light = nullptr;
    PlixEffect* m_WeaponLight = nullptr;
    PlayerGunEffectCtrl* m_Flash = nullptr;  // the creator's reference; its node holds another
    int32_t m_FlashKind = -2;
    int32_t m_HideRequest = 0;
    int32_t m_Removed = 0;
    int32_t m_KidsMode = 0;
    KaMatrix m_GunMatrix{};
    const KaMotion* m_LastMotion = nullptr;
};

// Player 2 removes (or, in the creation, makes) both.
void PlayerGunObj_PutAway(int32_t player);
void PlayerGunObj_HideNow(int32_t player);
bool PlayerGunObj_Exists(int32_t player);
// The slide-out after a hide request has finished; 0 for players other than 0 and 1.
int32_t PlayerGunObj_IsPutAway(int32_t player);
PlayerGunObj* PlayerGunObj_Get(int32_t player);
// ResetShots on the player's gun object (2: both); nothing without one.
void PlayerGunObj_ResetShots(int32_t player);
int32_t PlayerGunObj_GetCount();

// The weapon light the stage script switches on and off.
void Weapon_DefaultActiveLight();
void Weapon_DefaultDeactiveLight();
bool Weapon_IsDefaultLightOn();
// The line effect's timer is not used by these guns.
inline void Weapon_DefaultSetEnableDrawLineEffectTimer(float /*value*/) {}

// Clears the gun-object table, the weapon-light switch and the count (tests).
void PlayerGunObj_ResetForTest();
