// The robot's body-part table: capsule and box hit volumes of the body and limbs, and the anchors
// of the eyes, the sword, the face and the fingers of the left hand.
#include "enemy/boss/tyrantor_robot_form.h"
#include "enemy/enemy_alloc.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "physics/collision_shape.h"

namespace {

// kRobotNoShape marks an anchor: the part gets a node and an offset that other code can look up,
// but no hit volume, because NewRobotPartShape answers null for it.
enum RobotPartShape : int32_t { kRobotNoShape, kRobotCapsuleX, kRobotCapsuleY, kRobotBox };

// Rows are filled by position, so a field added or moved here shifts the meaning of the
// initialisers below. How size is read depends on shape: a capsule ignores the third number, and
// an anchor ignores all three.
struct RobotPartRow {
    int32_t part;
    int32_t node;
    RobotPartShape shape;
    float size[3];  // capsule: radius, height; box: half extents
    float offset[3];
    // Part 2 alone has a non-zero value here, -0.35 in the first slot; the other parts keep their
    // node's own orientation.
    float angles[3];
};

const RobotPartRow kRobotPartRows[] = {
    {0, 37, kRobotCapsuleY, {1.2f, 0.0f, 0}, {0, 0, 0}, {0, 0, 0}},
    {1, 3, kRobotCapsuleX, {1.45f, 0.05f, 0}, {0, 0.35f, 0.26f}, {0, 0, 0}},
    {2, 20, kRobotCapsuleY, {0.45f, 0.3f, 0}, {0, 0.2f, 0.15f}, {-0.35f, 0, 0}},
    {3, 20, kRobotNoShape, {0, 0, 0}, {0.17f, 0.245f, 0.4f}, {0, 0, 0}},
    {4, 20, kRobotNoShape, {0, 0, 0}, {-0.17f, 0.245f, 0.4f}, {0, 0, 0}},
    {6, 3, kRobotNoShape, {0, 0, 0}, {0, 0.35f, 1.0f}, {0, 0, 0}},
    {7, 3, kRobotNoShape, {0, 0, 0}, {0.7f, 0.3f, 0.9f}, {0, 0, 0}},
    {8, 3, kRobotNoShape, {0, 0, 0}, {-0.7f, 0.3f, 0.9f}, {0, 0, 0}},
    {9, 4, kRobotNoShape, {0, 0, 0}, {0.3f, 0, 0}, {0, 0, 0}},
    {10, 31, kRobotNoShape, {0, 0, 0}, {-0.3f, 0, 0}, {0, 0, 0}},
    {11, 5, kRobotCapsuleY, {0.65f, 1.8f, 0}, {0, -1.0f, 0}, {0, 0, 0}},
    {12, 32, kRobotCapsuleY, {0.65f, 1.8f, 0}, {0, 1.0f, 0}, {0, 0, 0}},
    {13, 6, kRobotNoShape, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {14, 33, kRobotNoShape, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {15, 6, kRobotCapsuleY, {0.6f, 1.0f, 0}, {0, -1.0f, 0}, {0, 0, 0}},
    {16, 33, kRobotCapsuleY, {0.6f, 1.0f, 0}, {0, 1.0f, 0}, {0, 0, 0}},
    {19, 38, kRobotCapsuleY, {0.75f, 1.8f, 0}, {0.3f, -1.2f, 0.3f}, {0, 0, 0}},
    {20, 44, kRobotCapsuleY, {0.75f, 1.8f, 0}, {-0.2f, 1.2f, -0.3f}, {0, 0, 0}},
    {21, 39, kRobotNoShape, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {22, 45, kRobotNoShape, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {23, 39, kRobotCapsuleY, {0.8f, 2.1f, 0}, {0.1f, -1.2f, 0}, {0, 0, 0}},
    {24, 45, kRobotCapsuleY, {0.8f, 2.1f, 0}, {-0.2f, 1.2f, 0}, {0, 0, 0}},
    {25, 40, kRobotBox, {0.7f, 0.7f, 1.5f}, {0, -1.1f, 0.4f}, {0, 0, 0}},
    {26, 46, kRobotBox, {0.7f, 0.7f, 1.5f}, {0, 1.1f, -0.4f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_ROBOT_RIGHT_SWORD, 35, kRobotNoShape, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_ROBOT_RIGHT_SWORD2, 35, kRobotNoShape, {0, 0, 0}, {0, 1.0f, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_ROBOT_RIGHT_SWORD3, 35, kRobotNoShape, {0, 0, 0}, {0, 2.0f, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_ROBOT_RIGHT_SWORD4, 35, kRobotNoShape, {0, 0, 0}, {0, 3.0f, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_ROBOT_HEAD_BREAKAGE, 20, kRobotNoShape, {0, 0, 0}, {-0.25f, 0.4f, 0.2f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_ROBOT_FOREHEAD, 20, kRobotNoShape, {0, 0, 0}, {0, 0.4f, 0.4f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_ROBOT_NOSE, 20, kRobotNoShape, {0, 0, 0}, {0, 0.15f, 0.4f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_ROBOT_MOUTH, 20, kRobotNoShape, {0, 0, 0}, {0, -0.05f, 0.4f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_ROBOT_NECK, 19, kRobotNoShape, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {357, 7, kRobotNoShape, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {358, 7, kRobotNoShape, {0, 0, 0}, {0.009f, -0.123f, -0.001f}, {0, 0, 0}},
    {359, 7, kRobotNoShape, {0, 0, 0}, {0.017f, -0.232f, -0.002f}, {0, 0, 0}},
    {360, 10, kRobotNoShape, {0, 0, 0}, {0.003f, -0.152f, 0.0022f}, {0, 0, 0}},
    {361, 10, kRobotNoShape, {0, 0, 0}, {0.006f, -0.304f, 0.0044f}, {0, 0, 0}},
    {362, 10, kRobotNoShape, {0, 0, 0}, {0.009f, -0.456f, 0.0066f}, {0, 0, 0}},
    {363, 10, kRobotNoShape, {0, 0, 0}, {0.012f, -0.608f, 0.0088f}, {0, 0, 0}},
    {364, 10, kRobotNoShape, {0, 0, 0}, {0.015f, -0.76f, 0.011f}, {0, 0, 0}},
    {365, 13, kRobotNoShape, {0, 0, 0}, {-0.021f, 0.04f, -0.003f}, {0, 0, 0}},
    {366, 13, kRobotNoShape, {0, 0, 0}, {-0.034f, -0.11f, -0.006f}, {0, 0, 0}},
    {367, 13, kRobotNoShape, {0, 0, 0}, {-0.048f, -0.255f, -0.009f}, {0, 0, 0}},
    {368, 13, kRobotNoShape, {0, 0, 0}, {-0.062f, -0.4f, -0.012f}, {0, 0, 0}},
    {369, 15, kRobotNoShape, {0, 0, 0}, {-0.0064f, 0.25f, 0.0113f}, {0, 0, 0}},
    {370, 15, kRobotNoShape, {0, 0, 0}, {-0.003f, 0.125f, 0.005f}, {0, 0, 0}},
    {371, 15, kRobotNoShape, {0, 0, 0}, {0, 0.02f, -0.001f}, {0, 0, 0}},
    {372, 15, kRobotNoShape, {0, 0, 0}, {0.003f, -0.085f, -0.007f}, {0, 0, 0}},
    {373, 15, kRobotNoShape, {0, 0, 0}, {0.006f, -0.19f, -0.013f}, {0, 0, 0}},
};

// Makes a fresh shape on each call and hands it to the caller. For capsules the first argument
// picks the axis, 0 for X and 1 for Y, so part 1 lies along its node's X axis while the limb
// capsules follow Y.
CollisionShape* NewRobotPartShape(const RobotPartRow& row) {
    switch (row.shape) {
        case kRobotCapsuleX:
            return NewCapsuleShape(0, row.size[0], row.size[1]);
        case kRobotCapsuleY:
            return NewCapsuleShape(1, row.size[0], row.size[1]);
        case kRobotBox:
            // Half extents go in unchanged: part 25 with 0.7, 0.7, 1.5 becomes a box of 1.4 by 1.4
            // by 3.0.
            return new BoxShape(row.size[0], row.size[1], row.size[2]);
        default:
            return nullptr;
    }
}

}  // namespace

// Anchors are added with a null shape rather than skipped, since mark placement, the weapon mount
// and node lookups need their records too. Code that walks the records must therefore expect parts
// without a volume.
EnemyForm_TYRANTOR_ROBOT_BodyPart::EnemyForm_TYRANTOR_ROBOT_BodyPart() {
    for (const RobotPartRow& row : kRobotPartRows) Add(row.part, row.node, NewRobotPartShape(row), row.offset, row.angles);
}

// Returned as the base type and const, so the form and its helpers read the table without knowing
// this class and cannot change it.
const EnemyForm_Humanoid_BodyPart& EnemyForm_TYRANTOR_ROBOT_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_TYRANTOR_ROBOT_BodyPart>::Get();
}
