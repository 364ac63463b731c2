// SnipeBullet: the snipe gun's shot, a fast straight flight that sweeps its last step for hits
// before each move. Enemies count only when the snipe camera lists them; what lies behind an
// unlisted enemy can be hit. A hit hands reaction level 0 to the hit listeners.
#pragma once

#include <cstdint>

#include "player/weapon/kv2_bullet.h"

class SnipeGun;

class SnipeBullet final : public KV2Bullet {
public:
    static constexpr uint32_t kEnemyGroup = 0x01000000u;
    static constexpr uint32_t kShootableGroups = 0x13808000u;
    static constexpr uint32_t kAttackMarkGroups = 0x08000000u;
    static constexpr float kHitRadius = 0.2f;

    // Holds a reference to the gun while it flies.
    SnipeBullet(SnipeGun* gun, const D3DXVECTOR3& start, const D3DXVECTOR3& direction);
    ~SnipeBullet() override;

    // The hit test, then the move.
    void Main() override;
    // Over the step made in the previous frame.
    void UpdateCollision();

    SnipeGun* GetGun() const { return m_Gun; }

private:
    SnipeGun* m_Gun;
};
