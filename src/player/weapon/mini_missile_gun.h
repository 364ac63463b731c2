// MiniMissileGun (weapon kind 1): a shoulder launcher a player carries for a limited time. It holds
// up to MM_NUM missiles; a shot while it is full locks the enemies whose model nodes lie nearest
// to the aim point on screen and launches a volley of mini-missiles at them (or around the aim
// without targets), then recharges in steps whose interval halves each step. It drives the
// missile form of the aim reticle (charge gauge and four icons) and hands the player back the
// own gun when its time is over.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/d3d9/d3dx_math.h"
#include "player/weapon/kv2_weapon.h"

class Enemy;

class MiniMissileGun : public KV2Weapon {
public:
    static constexpr int32_t kKind = 1;
    static constexpr int32_t kModelBank = 140;
    static constexpr int32_t kModelEntry = 6;
    static constexpr int32_t kRenderLayer = 16;
    static constexpr int32_t kLaunchNodes[4] = {2, 3, 2, 3};
    static constexpr int32_t kGaugePart = 1;
    static constexpr float kWarningFrames = 180.0f;
    static constexpr int32_t kWarningSound = 0x70028;
    static constexpr int32_t kVolleySound = 0x2001F;
    static constexpr int32_t kReloadSound = 0xA0062;
    static constexpr float kReticleDefaultScale = 0.8f;

    struct LockCandidate {
        D3DXVECTOR3 screenOffset;  // pixels from the aim point, and the projected depth
        D3DXVECTOR3 nodePosition;
        Enemy* enemy;
    };

    explicit MiniMissileGun(int32_t player = 0);
    ~MiniMissileGun() override;

    void Main() override;
    void UpdateEquipped() override;

    void UpdateLaunchPoints();
    // Launch point `index`; the zero vector past the four points.
    D3DXVECTOR3 GetLaunchPoint(int32_t index) const;
    // The same point for the smoke puffs; returns out.
    virtual D3DXVECTOR3* GetMuzzlePosition(D3DXVECTOR3* out, int32_t index) const;
    // The locked enemies nearest the aim first, at most MM_NUM.
    std::vector<LockCandidate> CollectLockCandidates() const;
    // The points the volley flies to, missile i to point i.
    std::vector<D3DXVECTOR3> CollectLockTargets() const;
    // Screen x, y in pixels and depth through the game camera; zero without it.
    static D3DXVECTOR3 ProjectToScreen(const D3DXVECTOR3& world);
    static bool IsOnScreen(const D3DXVECTOR3& screen);
    void SpawnMuzzleSpark();

    int32_t GetChargedCount() const { return m_Charged; }
    float GetChargeTimer() const { return m_ChargeTimer; }
    float GetChargeInterval() const { return m_Interval; }
    bool IsEntryFinished() const { return m_EntryFinished; }
    bool IsReloadSoundPending() const { return m_ReloadPending; }
    int32_t GetSoundPort() const { return m_Port; }

private:
    D3DXVECTOR3 ComputeLaunchPoint(int32_t index) const;
    void RunEntry();
    void Fire();
    void ShowCharge(const float reticle[4]);

    float m_ChargeTimer = 0.0f;
    int32_t m_Charged = 0;
    std::array<D3DXVECTOR3, 4> m_LaunchPoints{};
    float m_Interval = 0.0f;
    int32_t m_Port = -1;
    bool m_EntryFinished = false;
    float m_EntryTime = 0.0f;
    float m_EntryLength = 0.0f;
    float m_ReticlePhase = 0.0f;
    bool m_ReloadPending = false;
    float m_ReloadTimer = 0.0f;
    int32_t m_KidsMode = 0;
};

// The volley's spread angle in degrees for a volley of `count` (1..4), missile `index`.
float MiniMissileGun_SpreadAngle(int32_t count, int32_t index);
