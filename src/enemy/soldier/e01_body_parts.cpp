/*
 * Builds the body-part tables of two soldier forms from constant rows. Each constructor hands its
 * own row array to Fill, which makes one Add call per row on the table being constructed, with a
 * new capsule for rows that ask for one and a null shape for anchor points. The proportions live
 * in the rows alone, so resizing a part needs no change to the code.
 */
#include "enemy/soldier/e01_body_parts.h"

#include <cstddef>
#include <cstdint>

#include "enemy/enemy_alloc.h"
#include "physics/collision_shape.h"

namespace e01_body_parts {

constexpr int32_t kAxisX = 0;
constexpr int32_t kAxisY = 1;
constexpr int32_t kHeadBone = 9;

// When capsule is false, Fill reads only part, bone and offset; axis, radius and height are then
// placeholders.
struct PartRow {
    int32_t part;
    int32_t bone;
    bool capsule;  // false: an anchor point without a shape
    int32_t axis;
    float radius;
    float height;
    float offset[3];
};

// The row count is deduced from the array, so a row can be added without keeping a count in step.
// The null shape of an anchor row matters later: CreateBodyPartCollisions skips such records and
// builds no hit body for them.
template <size_t N>
void Fill(EnemyForm_Humanoid_BodyPart& table, const PartRow (&rows)[N]) {
    const float noTurn[3] = {0.0f, 0.0f, 0.0f};
    for (const PartRow& row : rows) {
        CollisionShape* shape = row.capsule ? NewCapsuleShape(row.axis, row.radius, row.height) : nullptr;
        table.Add(row.part, row.bone, shape, row.offset, noTurn);
    }
}

// part, bone, shape, axis, radius, height, offset
constexpr PartRow kE01Rows[] = {
    {0, 14, true, kAxisY, 0.52f, 0.0f, {0.0f, 0.0f, 0.0f}},
    {1, 1, true, kAxisX, 0.55f, 0.2f, {0.0f, 0.84f, 0.0f}},
    {2, kHeadBone, true, kAxisY, 0.35f, 0.0f, {0.0f, 0.0f, 0.0f}},
    {19, 15, true, kAxisY, 0.4f, 0.5f, {0.0f, -0.6f, 0.0f}},
    {23, 16, true, kAxisY, 0.4f, 0.7f, {0.0f, -1.0f, 0.0f}},
    {20, 19, true, kAxisY, 0.4f, 0.5f, {0.0f, 0.6f, 0.0f}},
    {24, 20, true, kAxisY, 0.4f, 0.7f, {0.0f, 1.0f, 0.0f}},
    {11, 5, true, kAxisY, 0.35f, 0.5f, {0.0f, -0.4f, 0.0f}},
    {15, 6, true, kAxisY, 0.3f, 0.55f, {0.0f, -0.7f, 0.0f}},
    {12, 11, true, kAxisY, 0.35f, 0.5f, {0.0f, 0.4f, 0.0f}},
    {16, 12, true, kAxisY, 0.3f, 0.55f, {0.0f, 0.7f, 0.0f}},
    {3, kHeadBone, false, 0, 0.0f, 0.0f, {0.075f, 0.09f, 0.23f}},
    {4, kHeadBone, false, 0, 0.0f, 0.0f, {-0.075f, 0.09f, 0.23f}},
};

// The first thirteen rows keep the part and bone pairs of kE01Rows, so code that asks for a part
// by number works on both soldiers.
constexpr PartRow kE03Rows[] = {
    {0, 14, true, kAxisY, 0.55f, 0.0f, {0.0f, 0.0f, 0.0f}},
    {1, 1, true, kAxisX, 0.6f, 0.25f, {0.0f, 0.84f, 0.0f}},
    {2, kHeadBone, true, kAxisY, 0.37f, 0.0f, {0.0f, 0.05f, 0.0f}},
    {19, 15, true, kAxisY, 0.4f, 0.5f, {0.0f, -0.6f, 0.0f}},
    {23, 16, true, kAxisY, 0.4f, 0.7f, {0.0f, -1.0f, 0.0f}},
    {20, 19, true, kAxisY, 0.4f, 0.5f, {0.0f, 0.6f, 0.0f}},
    {24, 20, true, kAxisY, 0.4f, 0.7f, {0.0f, 1.0f, 0.0f}},
    {11, 5, true, kAxisY, 0.4f, 0.5f, {0.0f, -0.4f, 0.0f}},
    {15, 6, true, kAxisY, 0.3f, 0.6f, {0.0f, -0.8f, 0.0f}},
    {12, 11, true, kAxisY, 0.4f, 0.5f, {0.0f, 0.4f, 0.0f}},
    {16, 12, true, kAxisY, 0.3f, 0.6f, {0.0f, 0.8f, 0.0f}},
    {3, kHeadBone, false, 0, 0.0f, 0.0f, {0.108f, 0.095f, 0.24f}},
    {4, kHeadBone, false, 0, 0.0f, 0.0f, {-0.108f, 0.095f, 0.24f}},
    {27, kHeadBone, false, 0, 0.0f, 0.0f, {0.115f, 0.156f, 0.217f}},
    {28, kHeadBone, false, 0, 0.0f, 0.0f, {-0.115f, 0.156f, 0.217f}},
};

}  // namespace e01_body_parts

EnemyForm_E01_BodyPart::EnemyForm_E01_BodyPart() {
    e01_body_parts::Fill(*this, e01_body_parts::kE01Rows);
}

EnemyForm_E03_BodyPart::EnemyForm_E03_BodyPart() {
    e01_body_parts::Fill(*this, e01_body_parts::kE03Rows);
}
