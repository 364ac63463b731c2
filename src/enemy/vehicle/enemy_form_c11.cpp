/*
 * Describes one transforming car as data and leaves the behaviour to the shared base class. The
 * constructor hands the asset table to that base, dresses the model in its car textures and puts
 * the form in the moving state. The body is built separately, in CreateBodyCollision, and its
 * contacts run through the common car handler.
 */
#include "enemy/vehicle/enemy_form_c11.h"

#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_rigid_body.h"
#include "physics/shape_library.h"

using namespace enemy;

namespace {

constexpr StageTexture kC11CarTextures[] = {{2, 2}, {4, 3}, {3, 4}, {5, 5}};
constexpr StageTexture kC11TransformTextures[] = {{2, 2}, {6, 2}, {8, 4}, {9, 3}, {3, 5}};
constexpr StageTexture kC11DeadTextures[] = {{2, 2}, {10, 3}, {9, 4}, {11, 5}};
constexpr int32_t kC11BodyShape = 4;
// A point half a unit up and slightly along z; the fourth component is 1 because it is a position.
constexpr float kC11BodyOffset[4] = {0.0f, 0.5f, 0.05f, 1.0f};

// The counts are written by hand and must match the arrays: five transform rows, four dead rows.
// The car textures are absent because the constructor applies them itself.
const EnemyForm_TransformCar::Assets kC11Assets = {
    .car = {.type = 48,
            .bank = BANK_C11,
            .wheelRadiusKey = "ENEMY_C11_WHEEL_RADIUS",
            .boomVolume = 0.42f,
            .deadType = 1,
            .clearsBodyMask = true},
    .inMotion = 5,
    .outMotions = {2, kNoMotion, 4, 3},
    .deadMotion = 6,
    .transformTextures = kC11TransformTextures,
    .transformTextureCount = 5,
    .deadTextures = kC11DeadTextures,
    .deadTextureCount = 4,
    .variantSet = -1,
};

}  // namespace

EnemyForm* EnemyForm_C11_Create(Enemy* owner) {
    return new EnemyForm_C11(owner);
}

EnemyForm_C11::EnemyForm_C11(Enemy* enemy) : EnemyForm_TransformCar(enemy, kC11Assets) {
    ApplyStageTextures(this, kC11CarTextures, 4);
    SetState(EFS_MOVING);
}

void EnemyForm_C11::CreateBodyCollision() {
    auto* body = new EnemyRigidBody(ShapeLibrary_GetShape(kC11BodyShape), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    SetBodyCollision(body);
    AttachBodyPartCollision(GetEnemy(), kCarBodyNodePart, body, kC11BodyOffset, SceneNodeRotation{});
    // The cast picks the EnemyForm_CAR part of this object, the class that owns the callback.
    body->SetContactDelegate(static_cast<EnemyForm_CAR*>(this), &EnemyForm_CAR::OnBodyContact, 0);
}
