/*
 * Flies the snipe bullet and tests the stretch covered by its last step with sphere sweeps. Main
 * sweeps from the previous position to the current one, then lets KV2Bullet::Main run. The filter
 * asks the gun which enemies count, so the bullet takes a gun reference in its constructor and
 * gives it back in its destructor.
 */
#include "player/snipe/snipe_bullet.h"

#include "enemy/enemy.h"
#include "enemy/enemy_body_lookup.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "physics/rigid_body.h"
#include "player/snipe/snipe_gun.h"
#include "player/snipe/snipe_tuning.h"
#include "player/weapon/weapon_matrix.h"

namespace {

// The groups of the mask; an enemy's body only when the gun's targets list the enemy.
class SnipeBulletFilter final : public ContactFilterNotMe {
public:
    SnipeBulletFilter(uint32_t mask, const SnipeGun* gun) : ContactFilterNotMe(mask, nullptr), m_Gun(gun) {}
    // A body in the enemy group is refused when no enemy belongs to it or when the gun is null.
    // Bodies that get past this still have to satisfy the base filter.
    bool AcceptBody(RigidBody* body, uint32_t attribute) override {
        if (body != nullptr && (body->GetGroup() & SnipeBullet::kEnemyGroup) != 0) {
            const Enemy* enemy = Enemy_FromBody(body);
            if (enemy == nullptr || m_Gun == nullptr || !m_Gun->IsSnipeTarget(enemy->GetScriptId())) return false;
        }
        return ContactFilterNotMe::AcceptBody(body, attribute);
    }

private:
    const SnipeGun* m_Gun;
};

bool SnipeSweep(const D3DXVECTOR3& from, const D3DXVECTOR3& path, uint32_t mask, const SnipeGun* gun,
                Contact* out) {
    SnipeBulletFilter filter(mask, gun);
    return PhysicsWorld_SphereSweep(from, path, SnipeBullet::kHitRadius, &filter, out);
}

}  // namespace

SnipeBullet::SnipeBullet(SnipeGun* gun, const D3DXVECTOR3& start, const D3DXVECTOR3& direction) : m_Gun(gun) {
    if (m_Gun != nullptr) m_Gun->Grab();
    SetStart(start);
    m_PreviousPosition = start;
    m_Direction = direction;
    m_Speed = SnipeTuning("SNIPE_BULLET_SPEED");
    m_Acceleration = 0.0f;
    m_Life = SnipeTuning("SNIPE_BULLET_LIFE_TIME");
    m_MaxDistance = SnipeTuning("SNIPE_BULLET_RANGE");
    m_Damage = SnipeTuning("SNIPE_BULLET_DAMAGE");
}

SnipeBullet::~SnipeBullet() {
    if (m_Gun != nullptr) m_Gun->Release();
    m_Gun = nullptr;
}

void SnipeBullet::Main() {
    UpdateCollision();
    KV2Bullet::Main();
}

void SnipeBullet::UpdateCollision() {
    if (m_Finished != 0) return;
    const D3DXVECTOR3 path = m_Position - m_PreviousPosition;
    // A bullet that hasn't moved has no direction to sweep or normalise.
    if (!(WeaponLength3(path) > 0.0f)) return;
    Contact contact{};
    // The second mask is tried only when the first finds nothing on the whole step, so a shootable
    // body wins over an attack mark even if the mark is nearer.
    if (!SnipeSweep(m_PreviousPosition, path, kShootableGroups, m_Gun, &contact) &&
        !SnipeSweep(m_PreviousPosition, path, kAttackMarkGroups, m_Gun, &contact))
        return;
    DeliverHit(contact, WeaponNormalize3(path), ShotSource::Snipe, kShotModeSnipe);
}
