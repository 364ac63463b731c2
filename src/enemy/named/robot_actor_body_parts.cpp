/*
 * Builds the body part tables of the three partner robots, each entry tying a part id to a model
 * node, a capsule and its placement. Two tables are filled from the constant rows here, while the
 * third picks entries out of the evil Cragwheel's table and shares its shapes instead of making
 * new ones. The forms reach a table through its Get and use it for node queries, offsets and
 * collision bodies.
 */
#include "enemy/enemy_alloc.h"
#include "enemy/named/evil_cragwheel_form.h"
#include "enemy/named/robot_actor_forms.h"
#include "physics/collision_shape.h"

namespace {

enum RobotActorAxis : int32_t { kRobotActorX = 0, kRobotActorY = 1 };

// `height` is the length between the capsule's round ends, so a height of 0 gives a sphere of
// `radius`.
struct RobotActorRow {
    int32_t part;
    int32_t node;
    int32_t axis;
    float radius;
    float height;
    float offset[3];
};

// The count is passed because the array decays to a pointer. All parts get zero angles, so a
// capsule is directed by its axis alone.
void AddRows(EnemyForm_Humanoid_BodyPart* table, const RobotActorRow* rows, size_t count) {
    const float angles[3] = {0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < count; ++i) {
        const RobotActorRow& row = rows[i];
        table->Add(row.part, row.node, NewCapsuleShape(row.axis, row.radius, row.height), row.offset, angles);
    }
}

// In the order they are added.
const RobotActorRow kZephyrkinRows[] = {
    {0, 46, kRobotActorY, 0.52f, 0.0f, {0.0f, 0.0f, 0.0f}},
    {1, 1, kRobotActorX, 0.55f, 0.2f, {0.0f, 0.84f, 0.0f}},
    {2, 22, kRobotActorY, 0.35f, 0.0f, {0.0f, 0.0f, 0.0f}},
    {3, 25, kRobotActorY, 0.1f, 0.0f, {0.0f, 0.0f, 0.0f}},
    {4, 27, kRobotActorY, 0.1f, 0.0f, {0.0f, 0.0f, 0.0f}},
    {19, 47, kRobotActorY, 0.4f, 0.5f, {0.0f, -0.6f, 0.0f}},
    {23, 48, kRobotActorY, 0.4f, 0.7f, {0.0f, -1.0f, 0.0f}},
    {20, 51, kRobotActorY, 0.4f, 0.5f, {0.0f, 0.6f, 0.0f}},
    {24, 52, kRobotActorY, 0.4f, 0.7f, {0.0f, 1.0f, 0.0f}},
    {9, 4, kRobotActorY, 0.35f, 0.0f, {0.5f, 0.2f, 0.0f}},
    {11, 5, kRobotActorY, 0.35f, 0.5f, {0.0f, -0.4f, 0.0f}},
    {15, 6, kRobotActorY, 0.3f, 0.55f, {0.0f, -0.7f, 0.0f}},
    {17, 7, kRobotActorY, 0.25f, 0.7f, {0.0f, 0.0f, 0.0f}},
    {10, 32, kRobotActorY, 0.35f, 0.0f, {-0.5f, -0.2f, 0.0f}},
    {12, 33, kRobotActorY, 0.35f, 0.5f, {0.0f, 0.4f, 0.0f}},
    {16, 34, kRobotActorY, 0.3f, 0.55f, {0.0f, 0.7f, 0.0f}},
    {18, 35, kRobotActorY, 0.3f, 0.8f, {0.0f, 0.0f, 0.0f}},
};
// Stops the build when a row is lost or added by accident; it does not notice a repeated part id.
static_assert(sizeof(kZephyrkinRows) / sizeof(kZephyrkinRows[0]) == 17);

// Parts 7, 8 and 5 all hang on node 19 and differ only by offset. Limb pairs share their sizes and
// negate their offsets: part 24 is at (-0.1, 1.7, 0), part 23 at (0.1, -1.7, 0). Change both of a
// pair together.
const RobotActorRow kValorinRows[] = {
    {0, 39, kRobotActorY, 0.9f, 0.0f, {0.0f, -0.2f, 0.0f}},
    {1, 3, kRobotActorX, 0.83f, 1.3f, {0.0f, 0.4f, 0.0f}},
    {2, 20, kRobotActorY, 0.4f, 0.0f, {0.0f, 0.2f, 0.0f}},
    {7, 19, kRobotActorY, 0.55f, 1.3f, {0.5f, -0.1f, 0.75f}},
    {8, 19, kRobotActorY, 0.55f, 1.3f, {-0.5f, -0.1f, 0.75f}},
    {5, 19, kRobotActorY, 0.55f, 1.3f, {0.0f, -0.65f, -0.7f}},
    {20, 44, kRobotActorY, 0.55f, 1.3f, {-0.25f, 0.6f, 0.0f}},
    {24, 45, kRobotActorY, 0.6f, 2.6f, {-0.1f, 1.7f, 0.0f}},
    {19, 40, kRobotActorY, 0.55f, 1.3f, {0.25f, -0.6f, 0.0f}},
    {23, 41, kRobotActorY, 0.6f, 2.6f, {0.1f, -1.7f, 0.0f}},
    {12, 25, kRobotActorY, 0.35f, 1.3f, {0.0f, 0.3f, 0.0f}},
    {16, 26, kRobotActorY, 0.3f, 1.2f, {0.0f, 0.4f, 0.0f}},
    {18, 27, kRobotActorY, 0.25f, 0.2f, {0.0f, 0.1f, 0.0f}},
    {11, 5, kRobotActorY, 0.35f, 1.3f, {0.0f, -0.3f, 0.0f}},
    {15, 6, kRobotActorY, 0.3f, 1.2f, {0.0f, -0.4f, 0.0f}},
    {17, 7, kRobotActorY, 0.25f, 0.2f, {0.0f, -0.1f, 0.0f}},
};
static_assert(sizeof(kValorinRows) / sizeof(kValorinRows[0]) == 16);

// The evil Cragwheel's rows the partner keeps: no tyres, no swords.
const int32_t kCragwheelParts[] = {0, 1, 2, 11, 12, 15, 16, 17, 18, 19, 20, 23, 24};

}  // namespace

EnemyForm_ZEPHYRKIN_BodyPart::EnemyForm_ZEPHYRKIN_BodyPart() {
    AddRows(this, kZephyrkinRows, sizeof(kZephyrkinRows) / sizeof(kZephyrkinRows[0]));
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_ZEPHYRKIN_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_ZEPHYRKIN_BodyPart>::Get();
}

EnemyForm_CRAGWHEEL_BodyPart::EnemyForm_CRAGWHEEL_BodyPart() {
    // This call makes the evil table available first, so changes to its rows also reach the
    // partner.
    const EnemyForm_Humanoid_BodyPart& evil = EnemyForm_EVILCRAGWHEEL_BodyPart::Get();
    for (const int32_t part : kCragwheelParts) {
        const BodyPartRecord* record = evil.FindPart(part);
        // A listed part that the evil table lacks, or that has no shape, is left out silently, so
        // the result may hold fewer than the 13 listed parts.
        if (record == nullptr || record->shape == nullptr) continue;
        // Add keeps the reference it is given, as it does for newly made shapes in AddRows. This
        // shape already belongs to the evil table, so the second table needs a reference of its
        // own.
        record->shape->Grab();
        Add(part, record->node, record->shape, record->offset, record->angles);
    }
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_CRAGWHEEL_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_CRAGWHEEL_BodyPart>::Get();
}

EnemyForm_VALORIN_BodyPart::EnemyForm_VALORIN_BodyPart() {
    AddRows(this, kValorinRows, sizeof(kValorinRows) / sizeof(kValorinRows[0]));
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_VALORIN_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_VALORIN_BodyPart>::Get();
}
