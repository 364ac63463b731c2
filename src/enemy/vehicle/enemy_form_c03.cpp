/*
 * Drives a wheeled car that changes form by state alone and attacks by dealing damage directly.
 * TransformIn and TransformOut just set a state, which UpdateTransform resolves on a later call.
 * When the car breaks apart, the dead transform is played with a model and motion from another
 * car's bank, and UpdateTransform checks for its end. Attack reads its power from the difficulty
 * settings and passes it through TruncatedDamage.
 */
#include "enemy/vehicle/enemy_form_c03.h"

#include <cmath>

#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/vehicle/enemy_form_c01.h"
#include "enemy/weapon/weapon_none_object.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/diff_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/shape_library.h"
#include "player/player_mgr_services.h"

using namespace enemy;

namespace {

constexpr int32_t kC03BodyShape = 3;
constexpr float kC03BodyOffset[4] = {0.0f, 1.1f, 0.1f, 1.0f};
constexpr int32_t kC01TransformObject = 1;
// Has to stay equal to the dead motion in the C01 form's asset table, as both play it from the
// same bank.
constexpr int32_t kC01DeadMotion = 5;

const EnemyForm_WheeledCar::Traits kC03Traits = {.type = 45,
                                                 .bank = BANK_C03,
                                                 .wheelRadiusKey = "ENEMY_C03_WHEEL_RADIUS",
                                                 .boomVolume = 0.42f,
                                                 .deadType = 3,
                                                 .clearsBodyMask = false};

}  // namespace

int32_t TruncatedDamage(float pow) {
    // Converting such a float to an integer is undefined in C++, so it is caught first. 12.9
    // becomes 12 and -12.9 becomes -12.
    if (!std::isfinite(pow) || std::fabs(pow) >= 2147483648.0f) {
        VoPrintWarning("C03: the attack power %f is no usable damage: 0 is dealt", static_cast<double>(pow));
        return 0;
    }
    return static_cast<int32_t>(pow);
}

EnemyForm* EnemyForm_C03_Create(Enemy* owner) {
    return new EnemyForm_C03(owner);
}

EnemyForm_C03::EnemyForm_C03(Enemy* enemy) : EnemyForm_WheeledCar(enemy, kC03Traits) {}

void EnemyForm_C03::InitAttachments() {
    SetWeapon(WeaponNoneObject::GetInstance());
}

void EnemyForm_C03::CreateBodyCollision() {
    auto* body = new EnemyRigidBody(ShapeLibrary_GetShape(kC03BodyShape), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    AttachBodyPartCollision(GetEnemy(), 0, body, kC03BodyOffset, SceneNodeRotation{});
    // The form keeps no pointer to the body, so the local reference is dropped once it is
    // attached.
    body->Release();
}

void EnemyForm_C03::Attack(int32_t /*kind*/) {
    Enemy* enemy = GetEnemy();
    // A destroyed car deals no damage even if an attack is still ordered; the negated test also
    // stops on NaN hit points.
    if (enemy == nullptr || !(enemy->GetHitPoints() > 0.0f)) return;
    // The 45 here and in the damage call is this form's type id and has to match GetTypeId.
    const int32_t damage = TruncatedDamage(DiffMgr_GetEnemyParam("Pow", enemy->GetSpecialId(), 45));
    const float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Both players: the manager's entry sends this straight to its direct damage, as the raw one
    // does.
    PlayerMgr_DamagePlayer(kC03BothPlayers, 45, kC03DamageKind, damage, 1, at, 0, 1.0f);
}

void EnemyForm_C03::TransformIn(int32_t /*kind*/) {
    SetState(EFS_TRANSFORM_IN);
}

void EnemyForm_C03::TransformOut(int32_t /*kind*/) {
    SetState(EFS_TRANSFORM_OUT);
}

void EnemyForm_C03::OnBrokenIntoFragments() {
    // Needs the C01 bank's model and motion besides the form's own bank. No texture list is
    // passed, hence the null and the count of 0.
    StartDeadTransform(BANK_C01, kC01TransformObject, DataMgr_GetNodeMotion(BANK_C01, kC01DeadMotion), nullptr, 0,
                       -1);
}

void EnemyForm_C03::OnDefeated() {
    // The mark is told of the defeat before the explosion, while the form is still intact.
    if (GetAttackMark() != nullptr) GetAttackMark()->SetDefeated();
    Explode(0);
}

void EnemyForm_C03::UpdateTransform() {
    switch (GetState()) {
        case EFS_TRANSFORM_IN:
            // There is no motion to play on the way in, so the car is moving again at the first
            // update after the order.
            SetState(EFS_MOVING);
            break;
        case EFS_TRANSFORM_OUT:
            // A car without a motion of its own has nothing to wait for.
            if (GetMotion() == nullptr || IsMotionEnd()) SetState(EFS_TRANSFORM_OUT_END);
            break;
        case EFS_TRANSFORM_DEAD:
            // The dead state lasts until the base finds the dead transform finished.
            EndDeadTransformWhenFinished();
            break;
        default:
            break;
    }
}
