// The stage-impact sweep and spark that the light-gun variants share.
#include "enemy/weapon/weapon_enemy_light_gun.h"

#include "enemy/weapon/light_gun_variant_effects.h"
#include "physics/contact.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"

namespace {
constexpr float kImpactSweepRadius = 0.05f;
constexpr uint32_t kImpactSweepMask = COLLISION_CATEGORY_STAGE_GROUND | COLLISION_CATEGORY_STAGE_POLYGON;
}  // namespace

bool WeaponEnemyLightGun::SweepForImpact(const KaVector& origin, const KaVector& direction, float reach,
                                         KaVector* hit) {
    ContactFilterNotMe filter(kImpactSweepMask, nullptr);
    Contact contact{};
    const D3DXVECTOR3 start(origin.x, origin.y, origin.z);
    // The direction is not normalised here, so reach counts in multiples of its length: (0, 0, 2)
    // with a reach of 10 sweeps 20 units.
    const D3DXVECTOR3 path(direction.x * reach, direction.y * reach, direction.z * reach);
    if (!PhysicsWorld_SphereSweep(start, path, kImpactSweepRadius, &filter, &contact)) return false;
    // The mask also lets stage polygons stop the sweep. A contact without the ground bit counts as
    // no impact, and *hit stays untouched.
    if ((contact.secondAttribute & COLLISION_CATEGORY_STAGE_GROUND) == 0) return false;
    if (hit != nullptr) *hit = KaVector{contact.point.x, contact.point.y, contact.point.z, 1.0f};
    return true;
}

void WeaponEnemyLightGun::SpawnImpactSpark(const KaVector& origin, const KaVector& direction, float reach,
                                           int32_t effect, float life) {
    KaVector point;
    // The point is filled in only by a successful sweep, so a miss has to return before the spawn.
    if (!SweepForImpact(origin, direction, reach, &point)) return;
    SpawnTimedEffectAt(point, effect, life);
}
