/*
 * Builds the container and door props from small tables of collision boxes. Each table class fills
 * itself in its constructor, and CreatePropBodies turns its records into rigid bodies through
 * NewPropBody, which attaches each to the enemy and files it by part number. The map holds a
 * reference to each body until it is replaced or the prop is destroyed. The container's blast
 * depends on that map: it looks up the body of part 0, so the bodies must be created first.
 */
#include "enemy/named/prop_forms.h"

#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/named/blast_with_light.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "game/data_mgr.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"

namespace {

constexpr int32_t kContainerBank = 77;
constexpr int32_t kContainerModel = 19;

struct PropBox {
    int32_t part;
    int32_t node;
    float half[3];
    float offset[3];
};

// The array size is deduced from the argument, so adding a row to a box list needs no count to be
// updated. Each row gets a new shape of its own and zero angles.
template <size_t N>
void AddBoxes(EnemyForm_Humanoid_BodyPart* table, const PropBox (&boxes)[N]) {
    const float none[3] = {0.0f, 0.0f, 0.0f};
    for (const PropBox& box : boxes)
        table->Add(box.part, box.node, new BoxShape(box.half[0], box.half[1], box.half[2]), box.offset, none);
}

const EnemyForm_Humanoid_BodyPart& ContainerTable() {
    return EnemyForm_CONTAINER_BodyPart::Get();
}

}  // namespace

EnemyForm_CONTAINER_BodyPart::EnemyForm_CONTAINER_BodyPart() {
    // Half sizes of 0.8 with the centre raised by 0.8 put the box from 0 to 1.6 in y, standing on
    // the origin of node 1.
    const PropBox boxes[] = {{0, 1, {0.8f, 0.8f, 0.8f}, {0.0f, 0.8f, 0.0f}}};
    AddBoxes(this, boxes);
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_CONTAINER_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_CONTAINER_BodyPart>::Get();
}

EnemyForm_ELEVATORDOOR_BodyPart::EnemyForm_ELEVATORDOOR_BodyPart() {
    // The panels meet at z = 0: the left spans -1.2 to 0 and the right 0 to 1.2. Their x offsets
    // differ by 0.05, so they lie slightly staggered.
    const PropBox boxes[] = {
        {BODY_PART_ELEVATOR_L_DOOR, 1, {0.05f, 1.7f, 0.6f}, {0.3f, 1.7f, -0.6f}},
        {BODY_PART_ELEVATOR_R_DOOR, 1, {0.05f, 1.7f, 0.6f}, {0.35f, 1.7f, 0.6f}},
    };
    AddBoxes(this, boxes);
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_ELEVATORDOOR_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_ELEVATORDOOR_BodyPart>::Get();
}

EnemyForm_OFFICEDOOR_BodyPart::EnemyForm_OFFICEDOOR_BodyPart() {
    // The two leaves hang on nodes 5 and 4 and move with them, while the frame stays on node 1.
    // The side pieces span 1.6 to 3.2 in x on either side, leaving an opening from -1.6 to 1.6,
    // and the upper piece starts at y = 3.2, where they end.
    const PropBox boxes[] = {
        {BODY_PART_OFFICE_DOOR_L, 5, {0.8f, 1.6f, 0.1f}, {-0.2f, -0.1f, 0.0f}},
        {BODY_PART_OFFICE_DOOR_R, 4, {0.8f, 1.6f, 0.1f}, {0.2f, -0.1f, 0.0f}},
        {BODY_PART_OFFICE_DOOR_FRAME_L, 1, {0.8f, 1.6f, 0.1f}, {2.4f, 1.6f, 0.0f}},
        {BODY_PART_OFFICE_DOOR_FRAME_R, 1, {0.8f, 1.6f, 0.1f}, {-2.4f, 1.6f, 0.0f}},
        {BODY_PART_OFFICE_DOOR_FRAME_U, 1, {3.2f, 0.5f, 0.1f}, {0.0f, 3.7f, 0.0f}},
    };
    AddBoxes(this, boxes);
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_OFFICEDOOR_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_OFFICEDOOR_BodyPart>::Get();
}

EnemyForm_Prop::EnemyForm_Prop(Enemy* enemy, const char* form, int32_t bank, int32_t model)
    : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyModel(enemy, form, bank, model), 1);
    if (enemy != nullptr) enemy->SetKillable(0);
}

EnemyForm_Prop::~EnemyForm_Prop() {
    // Gives back the one reference the map holds for each body.
    for (auto& [part, body] : m_PropBodies)
        if (body != nullptr) body->Release();
    m_PropBodies.clear();
}

RigidBody* EnemyForm_Prop::NewPropBody(int32_t part, const BodyPartRecord& record) {
    if (record.shape == nullptr) return nullptr;
    record.shape->Grab();
    auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    record.shape->Release();
    const SceneNodeRotation rotation{BodyPartAngleUnits(record.angles[0]), BodyPartAngleUnits(record.angles[1]),
                                     BodyPartAngleUnits(record.angles[2])};
    AttachBodyPartCollision(GetEnemy(), part, body, record.offset, rotation);
    // The map takes over the reference from new, so the returned pointer is borrowed and must not
    // be released by the caller. Building a part again releases the body it replaces, after the
    // new one is attached.
    RigidBody*& slot = m_PropBodies[part];
    if (slot != nullptr) slot->Release();
    slot = body;
    return body;
}

EnemyForm* EnemyForm_CONTAINER_Create(Enemy* owner) {
    return new EnemyForm_CONTAINER(owner);
}

EnemyForm_CONTAINER::EnemyForm_CONTAINER(Enemy* enemy)
    : EnemyForm_Prop(enemy, "EnemyForm_CONTAINER", kContainerBank, kContainerModel) {}

void EnemyForm_CONTAINER::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&ContainerTable, out, bodyPart);
}

int32_t EnemyForm_CONTAINER::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&ContainerTable, bodyPart);
}

void EnemyForm_CONTAINER::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node,
                                              KaMatrix* matrix) {
    NamedAttackMarkAnchor(this, ContainerTable(), bodyPart, entity, node, matrix);
}

void EnemyForm_CONTAINER::CreateBodyPartCollisions() {
    CreatePropBodies(ContainerTable(), [](RigidBody*) {});
}

void EnemyForm_CONTAINER::OnAttackMarkDefeated(int32_t /*part*/, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                               const ShotHitInfo& /*shot*/) {
    // Goes through the enemy and not straight to this form's Explode; the defeated part and the
    // shot play no role.
    if (Enemy* enemy = GetEnemy()) enemy->Explode(0);
}

void EnemyForm_CONTAINER::Explode(int32_t /*kind*/) {
    // Part 0 is the container's single record. Until its body exists there is no position for the
    // blast, and the call ends quietly.
    const auto found = GetPropBodies().find(0);
    if (found == GetPropBodies().end() || found->second == nullptr) return;
    SpawnBlastWithLight(found->second->GetPosition(), false);
}
