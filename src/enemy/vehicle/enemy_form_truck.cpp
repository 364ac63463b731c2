/*
 * Builds the truck forms from a model bank and a table of boxes. The constructor stores the table,
 * CreateBodyCollision turns each entry into a body attached to the cab or the rear part, and
 * contacts of those bodies go to the car's OnBodyContact. Body part matrices come straight from
 * model nodes, without an extra offset. States that other cars fill with transform motions are
 * passed over at once.
 */
#include "enemy/vehicle/enemy_form_truck.h"

#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/vehicle/car_wheels.h"
#include "enemy/vehicle/enemy_form_wheeled_car.h"
#include "enemy/weapon/weapon_none_object.h"
#include "game/data_mgr.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "scenegfx/math/ka_matrix.h"

using namespace enemy;

namespace {

// The low digits carry the model node: 0x10007 stands for node 7.
constexpr int32_t kTruckCab = 0x10000;
constexpr int32_t kTruckRear = 0x10007;

// Sizes are half extents around an offset from the part's node. The third box is 19.6 long and
// reaches from z = -15.2 to 4.4; the two rear boxes are thin plates that leave the space between y
// = 0.3 and 2.3 open.
constexpr TruckBodyBox kC04Boxes[] = {
    {{1.5f, 1.1f, 1.3f}, kTruckCab, {0.0f, 1.3f, 2.8f}},
    {{1.5f, 1.8f, 2.0f}, kTruckCab, {0.0f, 2.0f, -0.5f}},
    {{2.0f, 0.2f, 9.8f}, kTruckRear, {0.0f, 2.5f, -5.4f}},
    {{2.0f, 0.2f, 9.8f}, kTruckRear, {0.0f, 0.1f, -5.4f}},
};
constexpr TruckBodyBox kF04Boxes[] = {
    {{1.5f, 2.2f, 2.0f}, kTruckCab, {0.0f, 0.7f, -0.5f}},
    {{1.5f, 2.0f, 7.5f}, kTruckRear, {0.0f, 1.0f, -6.0f}},
};

}  // namespace

// The counts must match the tables above. An unknown type yields null and a count of 0, so a loop
// over the result does nothing; count itself must not be null.
const TruckBodyBox* TruckBoxes(int32_t type, int32_t* count) {
    if (type == 46) {
        *count = 4;
        return kC04Boxes;
    }
    if (type == 47) {
        *count = 2;
        return kF04Boxes;
    }
    *count = 0;
    return nullptr;
}

EnemyForm_Truck::EnemyForm_Truck(Enemy* enemy, int32_t bank, const TruckBodyBox* boxes, int32_t boxCount)
    : EnemyForm_CAR(enemy, CreateEnemyModel(enemy, nullptr, bank, 0)), m_Boxes(boxes), m_BoxCount(boxCount) {
    // A truck has no transform to play first, so it starts out moving.
    SetState(EFS_MOVING);
}

void EnemyForm_Truck::InitAttachments() {
    SetWeapon(WeaponNoneObject::GetInstance());
}

void EnemyForm_Truck::CreateBodyCollision() {
    for (int32_t i = 0; i < m_BoxCount; ++i) {
        const TruckBodyBox& box = m_Boxes[i];
        auto* shape = new BoxShape(box.halfExtents[0], box.halfExtents[1], box.halfExtents[2]);
        // Mass 0 makes a body that forces do not move; its place comes from the model node it is
        // attached to. The shape and the body are released here once the body and the attachment
        // have taken them over.
        auto* body = new RigidBody(0.0f, shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        shape->Release();
        body->SetCollisionCategories(kTruckBodyGroup, kTruckBodyMask);
        const float at[4] = {box.offset[0], box.offset[1], box.offset[2], 1.0f};
        AttachBodyPartCollision(GetEnemy(), box.bodyPart, body, at, SceneNodeRotation{});
        body->SetContactDelegate(static_cast<EnemyForm_CAR*>(this), &EnemyForm_CAR::OnBodyContact, 0);
        body->Release();
    }
}

// The random shake that OnShot asks for on ordinary hits of kind 0 is dropped here.
void EnemyForm_Truck::StartShake(int32_t hitKind, const Contact& hit) {
    if (hitKind == kTruckShakingHitKind) CarShakeModule::StartShake(kTruckShakingHitKind, hit);
}

void EnemyForm_Truck::TransformOut(int32_t /*kind*/) {
    // With no motion to wait for, the state goes directly to the end of the transform.
    SetState(EFS_TRANSFORM_OUT_END);
}

void EnemyForm_Truck::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t /*bodyPart*/) {
    KaMatrixIdentity(out);
}

int32_t EnemyForm_Truck::GetBodyPartNode(int32_t bodyPart) {
    return RawPartNode(bodyPart);
}

void EnemyForm_Truck::GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) {
    GetNodeMatrix(out, GetBodyPartNode(bodyPart), 1);
}

EnemyForm_C04::EnemyForm_C04(Enemy* enemy) : EnemyForm_Truck(enemy, BANK_C04, kC04Boxes, 4) {
    // While the enemy is not killable, OnShot does not count hits on it for the player.
    if (enemy != nullptr) enemy->SetKillable(0);
}

void EnemyForm_C04::Main() {
    // Once the bank is gone the enemy is removed, and the method must return before the car's
    // update works with either of them.
    if (RemoveEnemyWhenBankGone(GetEnemy(), BANK_C04)) return;
    EnemyForm_CAR::Main();
}

EnemyForm_F04::EnemyForm_F04(Enemy* enemy) : EnemyForm_Truck(enemy, BANK_F04, kF04Boxes, 2) {}

EnemyForm* EnemyForm_C04_Create(Enemy* owner) {
    return new EnemyForm_C04(owner);
}

EnemyForm* EnemyForm_F04_Create(Enemy* owner) {
    return new EnemyForm_F04(owner);
}
