// WeaponEnemyLightGunCore: the charge-and-shoot of the core article. Not a Weapon: the article's
// script procedure 2 starts the charge, and when the charge glow has played one real shot leaves
// from the owner's frame at both players.
#pragma once

#include <cstdint>

#include "scene/node/scene_obj.h"

class EntityObj;
class PlixEffect;

inline constexpr int32_t kCoreChargeEffect = 288;
inline constexpr int32_t kCoreShotDamage = 35;

class WeaponEnemyLightGunCore : public SceneObj {
public:
    // The owner is not held; the creator attaches the gun.
    explicit WeaponEnemyLightGunCore(EntityObj* owner);
    ~WeaponEnemyLightGunCore() override;

    void Main() override;
    void Charge();
    PlixEffect* GetChargeEffect() const { return m_ChargeEffect; }

private:
    EntityObj* m_Owner;
    PlixEffect* m_ChargeEffect = nullptr;
};
