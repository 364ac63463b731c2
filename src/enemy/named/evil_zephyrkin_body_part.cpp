/*
 * Builds the table of Zephyrkin body parts, each with its model node, capsule and offset. The
 * constructor turns every constant row into a record with a new shape, and Get returns the shared
 * result. Lookups go by part number, so two parts may use one node, as part 11 and the second left
 * upper arm mark do on node 5.
 */
#include "enemy/enemy_alloc.h"
#include "enemy/named/evil_zephyrkin_form.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "physics/collision_shape.h"

namespace {

// Passed to NewCapsuleShape as the capsule's long axis. Only part 1 lies along X.
enum EvilZephyrkinAxis : int32_t { kZephyrkinAxisX = 0, kZephyrkinAxisY = 1 };

struct EvilZephyrkinRow {
    int32_t part;
    int32_t node;
    int32_t axis;
    // The two extra left arm marks have radius 0 and height 0, so their shapes have no extent and
    // the rows matter for their node and offset.
    float radius;
    float height;
    // Offset from the node. Left and right limbs mostly mirror each other by sign, as with -0.4
    // for part 11 and 0.4 for part 12, but sizes can differ: part 17 has radius 0.25 and part 18
    // has 0.3. Edit each side on its own.
    float offset[3];
};

// In the order they are added; all angles are 0.
const EvilZephyrkinRow kEvilZephyrkinRows[] = {
    {0, 46, kZephyrkinAxisY, 0.52f, 0.0f, {0.0f, 0.0f, 0.0f}},
    {1, 1, kZephyrkinAxisX, 0.55f, 0.2f, {0.0f, 0.84f, 0.0f}},
    {2, 22, kZephyrkinAxisY, 0.35f, 0.0f, {0.0f, 0.0f, 0.0f}},
    {3, 25, kZephyrkinAxisY, 0.1f, 0.0f, {0.0f, 0.0f, 0.0f}},
    {4, 27, kZephyrkinAxisY, 0.1f, 0.0f, {0.0f, 0.0f, 0.0f}},
    {19, 47, kZephyrkinAxisY, 0.4f, 0.5f, {0.0f, -0.6f, 0.0f}},
    {23, 48, kZephyrkinAxisY, 0.4f, 0.7f, {0.0f, -1.0f, 0.0f}},
    {20, 51, kZephyrkinAxisY, 0.4f, 0.5f, {0.0f, 0.6f, 0.0f}},
    {24, 52, kZephyrkinAxisY, 0.4f, 0.7f, {0.0f, 1.0f, 0.0f}},
    {9, 4, kZephyrkinAxisY, 0.35f, 0.0f, {0.5f, 0.2f, 0.0f}},
    {11, 5, kZephyrkinAxisY, 0.35f, 0.5f, {0.0f, -0.4f, 0.0f}},
    {15, 6, kZephyrkinAxisY, 0.3f, 0.55f, {0.0f, -0.7f, 0.0f}},
    {17, 7, kZephyrkinAxisY, 0.25f, 0.7f, {0.0f, 0.0f, 0.0f}},
    {10, 32, kZephyrkinAxisY, 0.35f, 0.0f, {-0.5f, -0.2f, 0.0f}},
    {12, 33, kZephyrkinAxisY, 0.35f, 0.5f, {0.0f, 0.4f, 0.0f}},
    {16, 34, kZephyrkinAxisY, 0.3f, 0.55f, {0.0f, 0.7f, 0.0f}},
    {18, 35, kZephyrkinAxisY, 0.3f, 0.8f, {0.0f, 0.0f, 0.0f}},
    {BODY_PART_EVILZEPHYRKIN_MARK_LEFT_UPPER_ARM_2, 5, kZephyrkinAxisY, 0.0f, 0.0f, {0.0f, -0.6f, 0.0f}},
    {BODY_PART_EVILZEPHYRKIN_MARK_LEFT_LOWER_ARM_2, 6, kZephyrkinAxisY, 0.0f, 0.0f, {0.0f, -0.2f, 0.0f}},
};
// Forces the count to be updated along with the rows, so a part lost in an edit shows up at build
// time.
static_assert(sizeof(kEvilZephyrkinRows) / sizeof(kEvilZephyrkinRows[0]) == 19);

}  // namespace

// Unlike the Valorin rows these carry no angle, so one zero triple serves for every part.
EnemyForm_EVILZEPHYRKIN_BodyPart::EnemyForm_EVILZEPHYRKIN_BodyPart() {
    const float noTurn[3] = {0.0f, 0.0f, 0.0f};
    for (const EvilZephyrkinRow& row : kEvilZephyrkinRows)
        Add(row.part, row.node, NewCapsuleShape(row.axis, row.radius, row.height), row.offset, noTurn);
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_EVILZEPHYRKIN_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_EVILZEPHYRKIN_BodyPart>::Get();
}
