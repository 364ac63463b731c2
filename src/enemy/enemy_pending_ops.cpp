// TEMPORARY: removed when the transformation code lands.
#include "enemy/enemy.h"

// The operations in these stubs ignore their arguments and leave the enemy unchanged, so calling
// them has no effect.
void Enemy::Transform(int32_t, int32_t) {}
void Enemy::FollowEnemy(Enemy*) {}
void Enemy::FollowCancel() {}
void Enemy::SetFollowPosOffset(const KaVector&) {}
void Enemy::SetFollowRotOffset(const SceneNodeRotation&) {}
// Stays false even straight after FollowEnemy, since that call records nothing.
bool Enemy::IsFollowing() const { return false; }
int32_t Enemy::MountEffect(int32_t, int32_t, int32_t, float, float, float, const SceneNodeRotation&, float, int32_t,
                           float, int32_t, int32_t, int32_t) {
    // As in MountLight and MountModel, -1 is the only result: nothing is mounted, whatever the
    // arguments.
    return -1;
}
int32_t Enemy::MountLight(int32_t, int32_t, float, float, float, const SceneNodeRotation&) { return -1; }
int32_t Enemy::MountModel(int32_t, int32_t, int32_t, float, float, float, const SceneNodeRotation&, const KaVector&) {
    return -1;
}
void Enemy::BindImpactor(float, float, float, float, float, float) {}
void Enemy::RemoveImpactor() {}
void Enemy::SetAimAtPlayer(int32_t) {}
void Enemy::SetAimAtEnemy(int32_t, int32_t, int32_t) {}
