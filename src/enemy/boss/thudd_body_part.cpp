// The body-part tables of the robot and tank forms of the tank-and-robot boss.
#include <numbers>

#include "enemy/boss/thudd_form.h"
#include "enemy/boss/thudd_tank_form.h"
#include "enemy/enemy_alloc.h"
#include "physics/collision_shape.h"

namespace {

// The letter of a capsule is the axis it lies along, handed to NewCapsuleShape as 0, 1 or 2. None
// marks a part that has a node and an offset but no collision shape.
enum class ThuddShape { None, CapsuleX, CapsuleY, CapsuleZ, Box };

// One body part: its number, the model node it rides on, its shape and its offset from that node.
// The meaning of a, b and c depends on the shape, and the numbers a shape does not use are left at
// 0. A new shape kind needs a case in ThuddMakeShape as well, or its rows end up with a null
// shape.
struct ThuddRow {
    int32_t part;
    int32_t node;
    ThuddShape shape;
    float a, b, c;  // capsule: radius, height; box: half extents
    float offset[3];
    bool tilted;
};

// Half a unit more than the tilt, so that the table's truncating conversion gives the tilt back.
constexpr float kCaterpillarTiltRadians =
    static_cast<float>((kThuddCaterpillarTilt + 0.5) * 2.0 * std::numbers::pi / 65536.0);

// Part numbers do not repeat here, but nodes do: node 25 carries the capsule of part 2 and also
// the shapeless parts 3, 4 and 176 to 183. BodyPartBreak needs a shape, so it turns down the None
// rows. Parts 16, 153, 159 and 168 and nodes 1, 5, 8 and 49 are also named by constants of the
// robot form, so renumbering one means changing both places.
constexpr ThuddRow kRobotRows[] = {
    {0, 50, ThuddShape::CapsuleY, 1.1f, 0.0f, 0, {0, -0.6f, 0}, false},
    {1, 3, ThuddShape::CapsuleX, 1.75f, 1.5f, 0, {0, 0, 0}, false},
    {2, 25, ThuddShape::CapsuleY, 0.85f, 0.0f, 0, {0, 0, 0}, false},
    {19, 51, ThuddShape::CapsuleY, 0.65f, 1.35f, 0, {0, -0.55f, 0}, false},
    {23, 52, ThuddShape::CapsuleY, 1.0f, 2.0f, 0, {0, -1.35f, 0}, false},
    {20, 56, ThuddShape::CapsuleY, 0.65f, 1.35f, 0, {0, 0.55f, 0}, false},
    {24, 57, ThuddShape::CapsuleY, 1.0f, 2.0f, 0, {0, 1.35f, 0}, false},
    {11, 7, ThuddShape::CapsuleY, 0.8f, 1.0f, 0, {0, -0.6f, 0}, false},
    {15, 8, ThuddShape::CapsuleX, 0.7f, 1.7f, 0, {-1, -0.3f, 0}, false},
    {12, 31, ThuddShape::CapsuleY, 0.8f, 1.0f, 0, {0, 0.6f, 0}, false},
    {16, 32, ThuddShape::CapsuleX, 0.7f, 1.7f, 0, {1, 0.3f, 0}, false},
    {3, 25, ThuddShape::None, 0, 0, 0, {0.23f, 0.22f, 0.36f}, false},
    {4, 25, ThuddShape::None, 0, 0, 0, {-0.23f, 0.22f, 0.36f}, false},
    {148, 6, ThuddShape::CapsuleY, 0.8f, 0.0f, 0, {0, 0, 0}, false},
    {149, 22, ThuddShape::Box, 0.5f, 1.3f, 1.3f, {0, 0.5f, -0.8f}, true},
    {150, 5, ThuddShape::None, 0, 0, 0, {0, 0, -0.25f}, false},
    {151, 5, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
    {152, 5, ThuddShape::None, 0, 0, 0, {0, 0, 0.25f}, false},
    {153, 5, ThuddShape::Box, 0.3f, 0.35f, 1.0f, {0.05f, 0.6f, 0}, false},
    {154, 30, ThuddShape::CapsuleY, 0.8f, 0.0f, 0, {0, 0, 0}, false},
    {155, 27, ThuddShape::Box, 0.5f, 1.3f, 1.3f, {0, -0.5f, 0.8f}, true},
    {156, 49, ThuddShape::None, 0, 0, 0, {0.07f, -0.9f, -0.8f}, false},
    {157, 49, ThuddShape::None, 0, 0, 0, {0, 0, 0.3f}, false},
    {158, 49, ThuddShape::None, 0, 0, 0, {0.07f, -0.9f, 0.55f}, false},
    {159, 49, ThuddShape::Box, 0.3f, 0.35f, 1.0f, {-0.05f, -0.6f, 0}, false},
    {160, 3, ThuddShape::None, 0, 0, 0, {0, 0.85f, 0.9f}, false},
    {161, 3, ThuddShape::None, 0, 0, 0, {0.7f, 0.85f, 0.9f}, false},
    {162, 3, ThuddShape::None, 0, 0, 0, {0.35f, 0.35f, 1.28f}, false},
    {163, 3, ThuddShape::None, 0, 0, 0, {0, 0.35f, 1.28f}, false},
    {164, 3, ThuddShape::None, 0, 0, 0, {-0.35f, 0.35f, 1.28f}, false},
    {165, 3, ThuddShape::None, 0, 0, 0, {-0.7f, 0.85f, 0.9f}, false},
    {166, 10, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
    {167, 34, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
    {168, 43, ThuddShape::Box, 0.35f, 2.0f, 0.35f, {0, 0.5f, 0}, false},
    {169, 52, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
    {170, 57, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
    {171, 54, ThuddShape::CapsuleY, 1.0f, 0.0f, 0, {0, 0, 0}, false},
    {172, 59, ThuddShape::CapsuleY, 1.0f, 0.0f, 0, {0, 0, 0}, false},
    {173, 1, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
    {174, 33, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
    {175, 56, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
    {176, 25, ThuddShape::None, 0, 0, 0, {0, 0.183f, 0.562f}, false},
    {177, 25, ThuddShape::None, 0, 0, 0, {-0.14f, 0.608f, 0.307f}, false},
    {178, 25, ThuddShape::None, 0, 0, 0, {0.14f, 0.608f, 0.307f}, false},
    {179, 25, ThuddShape::None, 0, 0, 0, {-0.24f, 0.211f, 0.356f}, false},
    {180, 25, ThuddShape::None, 0, 0, 0, {0.24f, 0.211f, 0.356f}, false},
    {181, 25, ThuddShape::None, 0, 0, 0, {-0.24f, 0.066f, 0.561f}, false},
    {182, 25, ThuddShape::None, 0, 0, 0, {0.24f, 0.066f, 0.561f}, false},
    {183, 25, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
    {184, 10, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
    {185, 34, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
    {186, 7, ThuddShape::None, 0, 0, 0, {0, -0.6f, 0}, false},
    {187, 56, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
    {188, 50, ThuddShape::None, 0, 0, 0, {0, -0.6f, 0}, false},
    {189, 1, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
    {190, 30, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
    {191, 31, ThuddShape::None, 0, 0, 0, {0, 0.6f, 0}, false},
    {192, 33, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
};

// The numbers go on from the robot's last part, 192, so the two tables share none; 199 to 202 have
// no row. Four of the ten parts, 203 to 206, have a shape.
constexpr ThuddRow kTankRows[] = {
    {193, 1, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
    {194, 7, ThuddShape::None, 0, 0, 0, {0, 0, 4}, false},
    {195, 8, ThuddShape::None, 0, 0, 0, {0, 0, 4}, false},
    {196, 4, ThuddShape::None, 0, 0, 0, {0, 0, 5.8f}, false},
    {197, 14, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
    {198, 20, ThuddShape::None, 0, 0, 0, {0, 0, 0}, false},
    {203, 1, ThuddShape::Box, 3.0f, 0.6f, 5.5f, {0, 1.3f, 0.5f}, false},
    {204, 3, ThuddShape::Box, 2.3f, 0.45f, 3.0f, {0, 0.45f, 0}, false},
    {205, 4, ThuddShape::CapsuleZ, 0.18f, 5.0f, 0, {0, 0, 3.2f}, false},
    {206, 5, ThuddShape::Box, 1.5f, 0.3f, 1.5f, {0, 0.3f, 0}, false},
};

// Makes a new shape on each call, or returns null for None. The row of part 205 becomes a capsule
// along z with radius 0.18 and height 5. The row of part 203 gives half extents 3, 0.6 and 5.5,
// which is a box of 6 by 1.2 by 11.
CollisionShape* ThuddMakeShape(const ThuddRow& row) {
    switch (row.shape) {
        case ThuddShape::CapsuleX:
            return NewCapsuleShape(0, row.a, row.b);
        case ThuddShape::CapsuleY:
            return NewCapsuleShape(1, row.a, row.b);
        case ThuddShape::CapsuleZ:
            return NewCapsuleShape(2, row.a, row.b);
        case ThuddShape::Box:
            return new BoxShape(row.a, row.b, row.c);
        case ThuddShape::None:
            break;
    }
    return nullptr;
}

// Takes the array by reference so that N is deduced from the rows, and takes the base table type
// so that both constructors below can share it.
template <size_t N>
void ThuddFill(EnemyForm_Humanoid_BodyPart* table, const ThuddRow (&rows)[N]) {
    for (const ThuddRow& row : rows) {
        // Tilting affects the x angle alone and is used by the boxes of parts 149 and 155: (7281 +
        // 0.5) * 2 * pi / 65536 is about 0.6981 radians, just under 40 degrees.
        const float angles[3] = {row.tilted ? kCaterpillarTiltRadians : 0.0f, 0.0f, 0.0f};
        table->Add(row.part, row.node, ThuddMakeShape(row), row.offset, angles);
    }
}

}  // namespace

EnemyForm_THUDD_BodyPart::EnemyForm_THUDD_BodyPart() {
    ThuddFill(this, kRobotRows);
}

// The static is a pointer to an object that is never deleted, so no destructor runs at exit. The
// records and their shapes therefore stay valid for the fragments, which BodyPartBreak builds from
// the table's own shape pointers.
const EnemyForm_Humanoid_BodyPart& EnemyForm_THUDD_BodyPart::Get() {
    static const EnemyForm_THUDD_BodyPart* const table = new EnemyForm_THUDD_BodyPart();
    return *table;
}

EnemyForm_THUDD_TANK_BodyPart::EnemyForm_THUDD_TANK_BodyPart() {
    ThuddFill(this, kTankRows);
}

// Kept in the same way as the robot's table, with its own static, so using one form does not build
// the other's shapes.
const EnemyForm_Humanoid_BodyPart& EnemyForm_THUDD_TANK_BodyPart::Get() {
    static const EnemyForm_THUDD_TANK_BodyPart* const table = new EnemyForm_THUDD_TANK_BodyPart();
    return *table;
}
