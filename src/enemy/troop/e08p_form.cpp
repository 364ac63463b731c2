/*
 * Builds an allied aircraft that has a model, one weapon and a set of hit volumes but no behaviour
 * of its own. A static row list is turned into the body part table, and that table serves both the
 * collision bodies and the node and offset queries. The pose, explosion and behaviour hooks are
 * empty, so movement has to come from outside the form.
 */
#include "enemy/troop/e08p_form.h"

#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "enemy/weapon/weapon_light_gun_e08.h"
#include "game/data_mgr.h"
#include "physics/collision_shape.h"
#include "scenegfx/math/ka_matrix.h"

namespace {

constexpr int32_t kAxisZ = 2;

// For a cylinder only the first two sizes are read; the third stays 0.
struct E08PRow {
    int32_t part;
    int32_t node;
    bool box;
    float size[3];  // box half extents, or cylinder radius and half height
    float offset[3];
};

// In each left and right pair the offsets are exact negatives, for example (1.35, -0.45, 0.3) and
// (-1.35, 0.45, -0.3), while the sizes are equal. A change to one side needs the same change on
// the other. Sizes are half extents, so the body box measures 3 x 4.8 x 7.
const E08PRow kE08PRows[] = {
    {2, 1, true, {1.5f, 1.0f, 1.2f}, {0, 1.5f, 1.7f}},
    {1, 1, true, {1.5f, 1.1f, 1.5f}, {0, -0.6f, 2.0f}},
    {BODY_PART_AIRCRAFT_BODY, 1, true, {1.5f, 2.4f, 3.5f}, {0, 0.2f, -2.9f}},
    {BODY_PART_AIRCRAFT_LEFT_ENGINE, 5, false, {1.9f, 3.9f, 0}, {1.35f, -0.45f, 0.3f}},
    {BODY_PART_AIRCRAFT_RIGHT_ENGINE, 6, false, {1.9f, 3.9f, 0}, {-1.35f, 0.45f, -0.3f}},
    {BODY_PART_AIRCRAFT_LEFT_CANNON, 3, false, {1.15f, 5.0f, 0}, {0, 0, 4.5f}},
    {BODY_PART_AIRCRAFT_RIGHT_CANNON, 8, false, {1.15f, 5.0f, 0}, {0, 0, -4.5f}},
    {BODY_PART_AIRCRAFT_LEFT_SUB_CANNON, 4, true, {1.1f, 0.6f, 2.8f}, {1.15f, 0, -0.5f}},
    {BODY_PART_AIRCRAFT_RIGHT_SUB_CANNON, 9, true, {1.1f, 0.6f, 2.8f}, {-1.15f, 0, 0.5f}},
};

const EnemyForm_Humanoid_BodyPart& E08PTable() {
    return EnemyForm_E08P_BodyPart::Get();
}

}  // namespace

// Each row becomes one table record with no rotation; the box flag decides how its sizes are read.
EnemyForm_E08P_BodyPart::EnemyForm_E08P_BodyPart() {
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    for (const E08PRow& row : kE08PRows) {
        CollisionShape* shape = row.box ? static_cast<CollisionShape*>(new BoxShape(row.size[0], row.size[1], row.size[2]))
                                        : NewCylinderShape(kAxisZ, row.size[0], row.size[1]);
        Add(row.part, row.node, shape, row.offset, zero);
    }
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_E08P_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_E08P_BodyPart>::Get();
}

EnemyForm* EnemyForm_E08P_Create(Enemy* owner) {
    return new EnemyForm_E08P(owner);
}

EnemyForm_E08P::EnemyForm_E08P(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kE08PBank, kE08PModel), 1);
    if (enemy != nullptr) enemy->SetKillable(0);
}

void EnemyForm_E08P::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&E08PTable, out, bodyPart);
}

int32_t EnemyForm_E08P::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&E08PTable, bodyPart);
}

// The matrix is filled explicitly before use, so the weapon is mounted without any offset.
void EnemyForm_E08P::CreateParts() {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    SetWeapon(new WeaponFriendlyLightGunE08(this, 0, identity));
}

void EnemyForm_E08P::CreateBodyPartCollisions() {
    for (const auto& [part, record] : E08PTable().GetRecords()) {
        if (record.shape == nullptr) continue;
        // The shape belongs to the shared table. The Grab and Release pair only spans the
        // construction of the body and leaves the table's count as it was.
        record.shape->Grab();
        auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        record.shape->Release();
        AttachBodyPartCollision(GetEnemy(), part, body, record.offset, SceneNodeRotation{});
        AddPartBody(part, body);
    }
}
