// Following another enemy: each Main the follower takes the leader's body-part-0 place and turn
// plus its offsets, unless a path motion places it or either side has left the fight.
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form.h"
#include "enemy/troop/geometry_helpers.h"
#include "framework/base/vo_debug.h"
#include "game/screen_layout.h"
#include "scenegfx/math/ka_matrix.h"

namespace {

// The states are tested on the follower's own form, not on the leader's. Reaching one of them
// drops the link altogether, so following does not resume by itself afterwards.
bool IsStateThatEndsFollowing(int32_t state) {
    return state == enemy::EFS_FALLING_DOWN || state == enemy::EFS_FALLEN ||
           state == enemy::EFS_TRANSFORM_DEAD || state == enemy::EFS_TRANSFORM_DEAD_END ||
           state == enemy::EFS_EVILZEPHYRKIN_DECOY_END;
}

}  // namespace

// Connect and Disconnect both use a delegate built here, so that the same object and method pair
// identifies the connection to remove.
K::UTILITY::Delegate0<void> Enemy::FollowedDestroyedListener() {
    return K::UTILITY::Delegate0<void>(this, &Enemy::OnFollowedDestroyed);
}

void Enemy::OnFollowedDestroyed() {
    // Cleared first so that FollowCancel does not disconnect from the leader's signal while that
    // leader is being destroyed.
    m_Followed = nullptr;
    FollowCancel();
}

void Enemy::FollowEnemy(Enemy* enemy) {
    if (enemy == nullptr) return;
    // A leader that (through its own leaders) follows this enemy would make the velocity and the
    // pose chase each other for ever.
    for (const Enemy* leader = enemy; leader != nullptr; leader = leader->m_Followed) {
        // If enemy 2 follows enemy 1 and enemy 1 is told to follow 2, the walk goes 2, then 1, and
        // is refused here. Following oneself is caught on the first step. A refusal leaves the
        // present link as it was.
        if (leader == this) {
            VoPrintError("Enemy: enemy %d cannot follow enemy %d, which follows it\n", m_Id, enemy->m_Id);
            return;
        }
        if (leader->m_Following == 0) break;
    }
    // Otherwise the old leader's destruction would later cancel the link to the new one.
    if (m_Followed != nullptr) m_Followed->GetOnDestroySignal().Disconnect(FollowedDestroyedListener());
    m_Followed = enemy;
    m_Following = 1;
    enemy->GetOnDestroySignal().Connect(FollowedDestroyedListener());
}

void Enemy::FollowCancel() {
    if (m_Followed != nullptr) m_Followed->GetOnDestroySignal().Disconnect(FollowedDestroyedListener());
    m_Following = 0;
    m_Followed = nullptr;
    m_FollowPosOffset = KaVector{0.0f, 0.0f, 0.0f, 1.0f};
    m_FollowRotOffset = SceneNodeRotation{};
}

void Enemy::SetFollowPosOffset(const KaVector& offset) {
    // Offsets are taken only while following, so they must be set after FollowEnemy; FollowCancel
    // resets them.
    if (m_Following != 0) m_FollowPosOffset = offset;
}

void Enemy::SetFollowRotOffset(const SceneNodeRotation& offset) {
    if (m_Following != 0) m_FollowRotOffset = offset;
}

void Enemy::FollowUpdate() {
    // A path motion only suspends following: the link and the offsets stay for when it ends.
    if (HasPathMotion()) return;
    if (m_Form != nullptr && IsStateThatEndsFollowing(m_Form->GetState())) {
        FollowCancel();
        return;
    }
    if (m_Followed == nullptr || m_Followed->IsFinished()) {
        FollowCancel();
        return;
    }
    KaMatrix part;
    KaMatrixIdentity(&part);
    if (EnemyForm* form = m_Followed->GetForm()) form->GetBodyPartWorldMatrix(0, &part);
    KaMatrix world, placed;
    m_Followed->GetWorldMatrix(&world);
    KaMatrixMultiplyAffine(&placed, &part, &world);
    // The offset is added after the matrices are combined, so it does not turn with the leader: x
    // = 100 with an offset of 10 gives 110 whichever way the leader faces.
    SetPosition(KaVector{placed.m[12] + m_FollowPosOffset.x, placed.m[13] + m_FollowPosOffset.y,
                         placed.m[14] + m_FollowPosOffset.z, 1.0f});
    D3DXVECTOR3 radians;
    MatrixGetYawPitchRoll(&radians, reinterpret_cast<const D3DXMATRIX*>(&placed));
    Angle16 units;
    RadiansToAngle16(&units, radians.x, radians.y, radians.z);
    SetRotation(SceneNodeRotation{units.x + m_FollowRotOffset.x, units.y + m_FollowRotOffset.y,
                                  units.z + m_FollowRotOffset.z});
}
