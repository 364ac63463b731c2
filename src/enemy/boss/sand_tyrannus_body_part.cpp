/*
 * Builds the desert boss's body part table: which bone each part number follows, at what offset,
 * and with which collision shape, if it has one. The constructor walks the static rows in order,
 * turns each row into a shape and hands it to Add. The form and the cannon aim look parts up by
 * number, so a change to a row moves the hit volume and whatever else uses that part. Get gives
 * access to the table without building one by hand.
 */
#include "enemy/boss/sand_tyrannus_form.h"
#include "enemy/enemy_alloc.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "physics/collision_shape.h"

namespace {

// The two capsule kinds differ only in the axis their length runs along.
enum SandTyrannusShapeKind : int32_t { kSandTyrannusNoShape, kSandTyrannusBox, kSandTyrannusSphere, kSandTyrannusCapsuleX, kSandTyrannusCapsuleZ };

// One part of the table. Which entries of size count depends on shape, and the unused ones are
// left at 0.
struct SandTyrannusRow {
    int32_t part;
    // Several parts may share a bone: 37 carries part 12 and also parts 253 to 256.
    int32_t bone;
    SandTyrannusShapeKind shape;
    float size[3];  // box half extents; sphere radius; capsule radius and height
    // Shifts the part from its bone, in the bone's own space; the rows never need a rotation.
    float offset[3];
};

// Shared by the four arm capsules, parts 11, 15, 12 and 16. Their offsets are mirrored, +4 on x
// for the first two and -4 for the others.
constexpr float kSandTyrannusArmRadius = 4.813f;
constexpr float kSandTyrannusArmHeight = 10.51f;
constexpr float kSandTyrannusCannonRadius = 1.552f;

// Parts are matched by their number and not by their place here, so the rows need not be sorted:
// 247 to 252 stand before 244 to 246. The numbers have gaps too, with no row for 226 or 228. Rows
// without a shape still give a bone and an offset, as parts 253 to 256 do, which step along bone
// 37 by -3 on x: 0, -3, -6, -9.
const SandTyrannusRow kSandTyrannusRows[] = {
    {0, 64, kSandTyrannusBox, {8.696f, 6.575f, 10.1605f}, {0, 0, 0}},
    {2, 5, kSandTyrannusSphere, {3.5f, 0, 0}, {0, 0, 0}},
    {11, 22, kSandTyrannusCapsuleX, {kSandTyrannusArmRadius, kSandTyrannusArmHeight, 0}, {4, 0, 0}},
    {207, 23, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {15, 24, kSandTyrannusCapsuleX, {kSandTyrannusArmRadius, kSandTyrannusArmHeight, 0}, {4, 0, 0}},
    {12, 37, kSandTyrannusCapsuleX, {kSandTyrannusArmRadius, kSandTyrannusArmHeight, 0}, {-4, 0, 0}},
    {253, 37, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {254, 37, kSandTyrannusNoShape, {0, 0, 0}, {-3, 0, 0}},
    {255, 37, kSandTyrannusNoShape, {0, 0, 0}, {-6, 0, 0}},
    {256, 37, kSandTyrannusNoShape, {0, 0, 0}, {-9, 0, 0}},
    {16, 39, kSandTyrannusCapsuleX, {kSandTyrannusArmRadius, kSandTyrannusArmHeight, 0}, {-4, 0, 0}},
    {208, 60, kSandTyrannusSphere, {kSandTyrannusCannonRadius, 0, 0}, {0, 0, 0}},
    {209, 61, kSandTyrannusSphere, {kSandTyrannusCannonRadius, 0, 0}, {0, 0, 0}},
    {210, 72, kSandTyrannusSphere, {kSandTyrannusCannonRadius, 0, 0}, {0, 0, 0}},
    {211, 73, kSandTyrannusSphere, {kSandTyrannusCannonRadius, 0, 0}, {0, 0, 0}},
    {212, 98, kSandTyrannusSphere, {kSandTyrannusCannonRadius, 0, 0}, {0, 0, 0}},
    {213, 99, kSandTyrannusSphere, {kSandTyrannusCannonRadius, 0, 0}, {0, 0, 0}},
    {214, 62, kSandTyrannusSphere, {kSandTyrannusCannonRadius, 0, 0}, {0, 0, 0}},
    {215, 63, kSandTyrannusSphere, {kSandTyrannusCannonRadius, 0, 0}, {0, 0, 0}},
    {216, 74, kSandTyrannusSphere, {kSandTyrannusCannonRadius, 0, 0}, {0, 0, 0}},
    {217, 75, kSandTyrannusSphere, {kSandTyrannusCannonRadius, 0, 0}, {0, 0, 0}},
    {218, 100, kSandTyrannusSphere, {kSandTyrannusCannonRadius, 0, 0}, {0, 0, 0}},
    {219, 101, kSandTyrannusSphere, {kSandTyrannusCannonRadius, 0, 0}, {0, 0, 0}},
    {220, 78, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {221, 79, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {222, 80, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {223, 81, kSandTyrannusCapsuleZ, {3.472f, 9.688f, 0}, {0, 0, 0}},
    {224, 82, kSandTyrannusCapsuleZ, {2.884f, 6.884f, 0}, {0, 0, 0}},
    {225, 83, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {227, 85, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {229, 88, kSandTyrannusCapsuleZ, {3.423f, 6.694f, 0}, {0, -1, -10}},
    {230, 39, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {231, 41, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {232, 42, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {233, 44, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {234, 45, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {235, 47, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {236, 48, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {237, 24, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {238, 26, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {239, 27, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {240, 29, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {241, 30, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {242, 32, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {243, 33, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {247, 52, kSandTyrannusSphere, {2.5f, 0, 0}, {0, 0, 0}},
    {248, 53, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {249, 54, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {250, 55, kSandTyrannusSphere, {2.5f, 0, 0}, {0, 0, 0}},
    {251, 56, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {252, 57, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {244, 10, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {245, 12, kSandTyrannusNoShape, {0, 0, 0}, {0, 0, 0}},
    {246, 5, kSandTyrannusNoShape, {0, 0, 0}, {0, -2.5f, 0}},
};
// Stops the build when a row is added or lost by accident; change the count together with the
// table.
static_assert(sizeof(kSandTyrannusRows) / sizeof(kSandTyrannusRows[0]) == 54);

// Makes a new shape for each call, so no two parts share one. Part 223, for example, becomes a
// capsule along axis 2 with radius 3.472 and height 9.688, while a sphere reads only size[0].
CollisionShape* NewSandTyrannusShape(const SandTyrannusRow& row) {
    switch (row.shape) {
        case kSandTyrannusBox:
            return new BoxShape(row.size[0], row.size[1], row.size[2]);
        case kSandTyrannusSphere:
            return new SphereShape(row.size[0]);
        case kSandTyrannusCapsuleX:
            return NewCapsuleShape(0, row.size[0], row.size[1]);
        case kSandTyrannusCapsuleZ:
            return NewCapsuleShape(2, row.size[0], row.size[1]);
        case kSandTyrannusNoShape:
            // Leaves the switch for the null below, which marks a part that has a position but
            // cannot be hit through this table.
            break;
    }
    return nullptr;
}

}  // namespace

// The angles are zero for all rows, so each shape keeps the orientation of its bone. A capsule's
// direction therefore comes from its kind alone.
EnemyForm_SandTyrannus_BodyPart::EnemyForm_SandTyrannus_BodyPart() {
    const float angles[3] = {0.0f, 0.0f, 0.0f};
    for (const SandTyrannusRow& row : kSandTyrannusRows)
        Add(row.part, row.bone, NewSandTyrannusShape(row), row.offset, angles);
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_SandTyrannus_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_SandTyrannus_BodyPart>::Get();
}
