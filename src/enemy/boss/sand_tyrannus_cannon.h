// The desert boss's weapon: a cannon set of six arm cannons, three a side. Feign attacks open the
// firing side's cannon mounts (the form aims them at the camera), an attack charges every cannon of
// the firing side and each fires one sure-hit bullet once its charge has run 50 frames.
#pragma once

#include <cstdint>
#include <map>

#include "enemy/weapon/weapon.h"
#include "enemy/weapon/weapon_light_gun_evil_zephyrkin.h"
#include "scene/node/scene_obj.h"

class EnemyForm_Humanoid;
class PlixEffect;

inline constexpr int32_t kSandTyrannusCannonCount = 6;
inline constexpr int32_t kSandTyrannusCannonsPerSide = 3;
inline constexpr int32_t kSandTyrannusLeftSide = 0;
inline constexpr int32_t kSandTyrannusRightSide = 1;
inline constexpr int32_t kSandTyrannusChargeEffect = 420;
inline constexpr float kSandTyrannusChargeFrames = 50.0f;

// Barrel part, mount part (the one aimed) and side of cannon index i.
struct SandTyrannusCannonSlot {
    int32_t barrelPart;
    int32_t mountPart;
    int32_t side;
};
inline constexpr SandTyrannusCannonSlot kSandTyrannusCannonSlots[kSandTyrannusCannonCount] = {
    {209, 208, kSandTyrannusLeftSide},  {211, 210, kSandTyrannusLeftSide},  {213, 212, kSandTyrannusLeftSide},
    {215, 214, kSandTyrannusRightSide}, {217, 216, kSandTyrannusRightSide}, {219, 218, kSandTyrannusRightSide},
};
// The side of a barrel part: 215, 217 and 219 are the right cannons, every other part the left.
int32_t SandTyrannusCannonSide(int32_t barrelPart);

// The cannons keep the open flags in the form; the set reaches them through this.
class SandTyrannusCannonOwner {
public:
    virtual ~SandTyrannusCannonOwner() = default;
    virtual void SetCannonOpen(int32_t index, int32_t open) = 0;
};

class Cannon_SandTyrannus : public WeaponEnemyLightGunSandTyrannus {
public:
    // The light gun on the part; its burst pause is drawn once from [I / 2, 3I / 2), I the global
    // SANDTYRANNUS_CANNON_ATTACK_INTERVAL.
    Cannon_SandTyrannus(EnemyForm_Humanoid* owner, int32_t part, const KaMatrix& offset);
    ~Cannon_SandTyrannus() override;

    void Main() override;
    // Starts the charge (a new one drops the previous effect) and holds the feign bursts.
    void Attack(int32_t kind) override;

    bool IsActive() const { return m_Active != 0; }
    bool HasFired() const { return m_Fired != 0; }
    float GetChargeTimer() const { return m_ChargeTimer; }
    PlixEffect* GetChargeEffect() const { return m_ChargeEffect; }
    int32_t GetPart() const { return m_BodyPart; }

private:
    EnemyForm_Humanoid* m_Owner;
    int32_t m_Active = 0;
    PlixEffect* m_ChargeEffect = nullptr;
    float m_ChargeTimer = 0.0f;
    int32_t m_Fired = 0;
};

class CannonSet_SandTyrannus : public SceneObj, public Weapon {
public:
    // On a new node under the owner's node; side 0, no cannons.
    CannonSet_SandTyrannus(EnemyForm_Humanoid* owner, SandTyrannusCannonOwner* flags);
    ~CannonSet_SandTyrannus() override;

    // The cannon targets both players.
    void AddCannon(int32_t part, const KaMatrix& offset);
    // Releases the part's cannon for good; nothing without one.
    void RemoveCannon(int32_t part);

    // Weapon.
    void Release() override;
    void StartFeignAttack() override;
    void StopFeignAttack() override;
    void Attack(int32_t kind) override;
    void SetTargetPlayer(int32_t) override {}
    void SetAttackPower(float) override {}
    void SetTargetPoint(float, float) override {}
    void SpareHook(int32_t) override {}

    void SetSide(int32_t side) { m_Side = side; }
    int32_t GetSide() const { return m_Side; }
    const std::map<int32_t, Cannon_SandTyrannus*>& GetCannons() const { return m_Cannons; }
    Cannon_SandTyrannus* GetCannon(int32_t part) const;

private:
    void SetSideOpen(int32_t open);

    EnemyForm_Humanoid* m_Owner;
    SandTyrannusCannonOwner* m_Flags;
    int32_t m_Side = kSandTyrannusLeftSide;
    std::map<int32_t, Cannon_SandTyrannus*> m_Cannons;
};
