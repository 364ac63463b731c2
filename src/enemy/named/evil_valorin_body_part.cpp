/*
 * Builds the table that ties each Valorin body part to a model node, a capsule shape and a local
 * placement. The constructor walks the constant rows and adds one record for each, and Get hands
 * out the finished table. The form then uses those records for its collision bodies, node lookups
 * and attack mark anchors, so changing a row moves all of them together.
 */
#include "enemy/enemy_alloc.h"
#include "enemy/named/evil_valorin_form.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "physics/collision_shape.h"

namespace {

enum EvilValorinAxis : int32_t { kValorinAxisX = 0, kValorinAxisY = 1 };

// One part of the table. Several parts may share a node and differ only in offset: parts 3 and 4,
// the forehead and the nose all sit on node 22.
struct EvilValorinRow {
    int32_t part;
    int32_t node;
    int32_t axis;
    float radius;
    // With a height of 0 the capsule has no straight section and acts as a sphere of the given
    // radius.
    float height;
    float offset[3];
    // Third rotation angle, in radians. Only parts 3 and 4 use it, with opposite signs to match
    // their mirrored x offsets of 0.13 and -0.13.
    float roll;
};

constexpr float kValorinEyeRoll = 0.05236f;  // 3 degrees

// In the order they are added.
const EvilValorinRow kEvilValorinRows[] = {
    {0, 39, kValorinAxisY, 0.9f, 0.0f, {0.0f, -0.2f, 0.0f}, 0.0f},
    {1, 3, kValorinAxisX, 0.83f, 1.3f, {0.0f, 0.4f, 0.0f}, 0.0f},
    {2, 20, kValorinAxisY, 0.4f, 0.0f, {0.0f, 0.2f, 0.0f}, 0.0f},
    {3, 22, kValorinAxisY, 0.1f, 0.0f, {0.13f, 0.14f, -0.15f}, kValorinEyeRoll},
    {4, 22, kValorinAxisY, 0.1f, 0.0f, {-0.13f, 0.14f, -0.15f}, -kValorinEyeRoll},
    {BODY_PART_EVILVALORIN_FOREHEAD, 22, kValorinAxisY, 0.1f, 0.0f, {0.0f, 0.4f, -0.12f}, 0.0f},
    {BODY_PART_EVILVALORIN_NOSE, 22, kValorinAxisY, 0.1f, 0.0f, {0.0f, 0.0f, 0.03f}, 0.0f},
    {10, 24, kValorinAxisY, 0.1f, 0.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {7, 19, kValorinAxisY, 0.55f, 1.3f, {0.5f, -0.1f, 0.75f}, 0.0f},
    {8, 19, kValorinAxisY, 0.55f, 1.3f, {-0.5f, -0.1f, 0.75f}, 0.0f},
    {20, 44, kValorinAxisY, 0.55f, 1.3f, {-0.25f, 0.6f, 0.0f}, 0.0f},
    {24, 45, kValorinAxisY, 0.6f, 2.6f, {-0.1f, 1.7f, 0.0f}, 0.0f},
    {19, 40, kValorinAxisY, 0.55f, 1.3f, {0.25f, -0.6f, 0.0f}, 0.0f},
    {23, 41, kValorinAxisY, 0.6f, 2.6f, {0.1f, -1.7f, 0.0f}, 0.0f},
    {BODY_PART_EVILVALORIN_RIGHT_SHOULDER, 20, kValorinAxisY, 0.35f, 0.0f, {-0.6f, -0.1f, 0.45f}, 0.0f},
    {BODY_PART_EVILVALORIN_LEFT_SHOULDER, 20, kValorinAxisY, 0.35f, 0.0f, {0.6f, -0.1f, 0.45f}, 0.0f},
    {12, 25, kValorinAxisY, 0.35f, 1.3f, {0.0f, 0.3f, 0.0f}, 0.0f},
    {16, 26, kValorinAxisY, 0.3f, 1.2f, {0.0f, 0.4f, 0.0f}, 0.0f},
    {18, 27, kValorinAxisY, 0.25f, 0.2f, {0.0f, 0.1f, 0.0f}, 0.0f},
    {14, 31, kValorinAxisY, 0.11f, 0.45f, {0.35f, -2.3f, 0.0f}, 0.0f},
    {11, 5, kValorinAxisY, 0.35f, 1.3f, {0.0f, -0.3f, 0.0f}, 0.0f},
    {15, 6, kValorinAxisY, 0.3f, 1.2f, {0.0f, -0.4f, 0.0f}, 0.0f},
    {17, 7, kValorinAxisY, 0.25f, 0.2f, {0.0f, -0.1f, 0.0f}, 0.0f},
};
// Adding or dropping a row stops the build until this count is changed too. It checks the number
// of rows only, not their part or node numbers.
static_assert(sizeof(kEvilValorinRows) / sizeof(kEvilValorinRows[0]) == 23);

}  // namespace

EnemyForm_EVILVALORIN_BodyPart::EnemyForm_EVILVALORIN_BodyPart() {
    for (const EvilValorinRow& row : kEvilValorinRows) {
        // The first two angles are fixed at 0, so a row can turn its shape about one axis only.
        const float angles[3] = {0.0f, 0.0f, row.roll};
        Add(row.part, row.node, NewCapsuleShape(row.axis, row.radius, row.height), row.offset, angles);
    }
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_EVILVALORIN_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_EVILVALORIN_BodyPart>::Get();
}
