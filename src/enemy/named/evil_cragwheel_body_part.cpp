/*
 * Describes the evil Cragwheel's body as a table of capsules, each tied to a model node. The
 * constructor turns the rows into shapes and adds them in table order, and Get() hands out the
 * table through the shared template.
 */
#include "enemy/enemy_alloc.h"
#include "enemy/named/evil_cragwheel_form.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "physics/collision_shape.h"

namespace {

enum EvilCragwheelAxis : int32_t { kEvilCragwheelY = 1 };

// One body part: its id, the model node it follows, the capsule's size, and its offset and angles
// in radians. Left and right rows mirror each other by negated offsets, as parts 19 and 20 do with
// {0.1, -0.5, 0} and {-0.1, 0.5, 0}, so a change to one side usually needs its counterpart. The
// two sword marks have zero size and matter for their offset.
struct EvilCragwheelRow {
    int32_t part;
    int32_t node;
    float radius;
    float height;
    float offset[3];
    float angles[3];
};

constexpr float kEvilCragwheelTilt = 0.17453292f;  // 10 degrees

// In the order they are added; every shape is a capsule along kEvilCragwheelY.
const EvilCragwheelRow kEvilCragwheelRows[] = {
    {0, 34, 0.52f, 0.0f, {0.0f, -0.2f, 0.0f}, {0, 0, 0}},
    {1, 2, 0.5f, 0.8f, {0.0f, 0.5f, 0.0f}, {0, 0, 0}},
    {2, 19, 0.35f, 0.0f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {19, 35, 0.3f, 0.5f, {0.1f, -0.5f, 0.0f}, {0, 0, 0}},
    {23, 37, 0.4f, 1.0f, {0.15f, -0.6f, -0.3f}, {kEvilCragwheelTilt, 0, 0}},
    {20, 41, 0.3f, 0.5f, {-0.1f, 0.5f, 0.0f}, {0, 0, 0}},
    {24, 43, 0.4f, 1.0f, {-0.15f, 0.6f, 0.3f}, {kEvilCragwheelTilt, 0, 0}},
    {11, 5, 0.25f, 0.0f, {-0.1f, -0.3f, 0.0f}, {0, 0, 0}},
    {15, 6, 0.3f, 0.0f, {0.0f, -0.2f, 0.0f}, {0, 0, 0}},
    {17, 7, 0.25f, 0.2f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {12, 24, 0.25f, 0.0f, {0.1f, 0.3f, 0.0f}, {0, 0, 0}},
    {16, 25, 0.3f, 0.0f, {0.0f, 0.2f, 0.0f}, {0, 0, 0}},
    {18, 26, 0.25f, 0.2f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {BODY_PART_EVILCRAGWHEEL_LEFT_FOOT_TIRE, 38, 0.4f, 0.0f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {BODY_PART_EVILCRAGWHEEL_RIGHT_FOOT_TIRE, 44, 0.4f, 0.0f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {BODY_PART_EVILCRAGWHEEL_MARK_LEFT_SWORD, 14, 0.0f, 0.0f, {0.0f, -1.2f, 0.0f}, {0, 0, 0}},
    {BODY_PART_EVILCRAGWHEEL_MARK_RIGHT_SWORD, 33, 0.0f, 0.0f, {0.0f, 1.2f, 0.0f}, {0, 0, 0}},
};
// Stops the build when a row is added or dropped without this count being updated.
static_assert(sizeof(kEvilCragwheelRows) / sizeof(kEvilCragwheelRows[0]) == 17);

}  // namespace

EnemyForm_EVILCRAGWHEEL_BodyPart::EnemyForm_EVILCRAGWHEEL_BodyPart() {
    for (const EvilCragwheelRow& row : kEvilCragwheelRows) Add(row.part, row.node, NewCapsuleShape(kEvilCragwheelY, row.radius, row.height), row.offset, row.angles);
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_EVILCRAGWHEEL_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_EVILCRAGWHEEL_BodyPart>::Get();
}
