/*
 * Describes the flyer's body as one constant table and turns it into body part records. Each row
 * ties a part id to a skeleton node with a local offset and rotation; rows with an axis also get a
 * capsule for hit detection, while the others are bare anchors. The constructor walks the rows
 * once and adds them to the base table. The form later reads the same records for node lookups,
 * offset matrices, mark anchors and collision bodies, so a change to a row reaches all of these.
 */
#include "enemy/enemy_alloc.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "enemy/troop/void_shriek_form.h"
#include "physics/collision_shape.h"

namespace {

// X and Y choose the capsule's long axis in the node's space. The value -1 marks a row without a
// shape, whose radius and height are not read.
enum FlyerAxis : int32_t { kFlyerX = 0, kFlyerY = 1, kFlyerNoShape = -1 };

// Offset and angles are relative to the node, so the part follows the animation. Angles are in
// radians: -0.35 tilts the part 2 capsule by about 20 degrees.
struct FlyerRow {
    int32_t part;
    int32_t node;
    FlyerAxis axis;
    float radius;
    float height;
    float offset[3];
    float angles[3];
};

// Pi radians, used to turn the left saw's root around x.
constexpr float kHalfTurn = 3.1415927f;

// Several parts may share a node, such as 11 and the left shoulder on node 5, but each row has its
// own part id. Left and right limbs mirror the sign of their y offset: part 19 sits at -1.2 on
// node 58 and part 20 at +1.2 on node 66. Keep this when tuning one side, or the hit volumes stop
// matching.
const FlyerRow kFlyerRows[] = {
    // Hit volumes.
    {0, 57, kFlyerY, 1.75f, 0.0f, {0, 0, 0}, {0, 0, 0}},
    {1, 3, kFlyerX, 1.0f, 4.0f, {0, 0, 0}, {0, 0, 0}},
    {2, 28, kFlyerY, 0.45f, 0.3f, {0, 0.2f, 0.15f}, {-0.35f, 0, 0}},
    {19, 58, kFlyerY, 0.65f, 2.25f, {0, -1.2f, 0}, {0, 0, 0}},
    {23, 60, kFlyerY, 0.65f, 2.25f, {0, -1.2f, 0}, {0, 0, 0}},
    {20, 66, kFlyerY, 0.65f, 2.25f, {0, 1.2f, 0}, {0, 0, 0}},
    {24, 68, kFlyerY, 0.65f, 2.25f, {0, 1.2f, 0}, {0, 0, 0}},
    {11, 5, kFlyerY, 0.65f, 1.8f, {0, -1.0f, 0}, {0, 0, 0}},
    {15, 7, kFlyerY, 0.6f, 1.0f, {0, -1.0f, 0}, {0, 0, 0}},
    {12, 35, kFlyerY, 0.65f, 1.8f, {0, 1.0f, 0}, {0, 0, 0}},
    {16, 37, kFlyerY, 0.6f, 1.0f, {0, 1.0f, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_LEFT_SHOULDER, 5, kFlyerY, 0.7f, 0.0f, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_RIGHT_SHOULDER, 35, kFlyerY, 0.7f, 0.0f, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_LEFT_WING, 23, kFlyerY, 1.0f, 0.0f, {0.8f, 0.6f, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_RIGHT_WING, 53, kFlyerY, 1.0f, 0.0f, {-0.8f, -0.6f, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_LEFT_CHEST, 4, kFlyerY, 1.0f, 0.0f, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_RIGHT_CHEST, 34, kFlyerY, 1.0f, 0.0f, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_LEFT_HIP, 58, kFlyerY, 0.7f, 0.0f, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_RIGHT_HIP, 66, kFlyerY, 0.7f, 0.0f, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_LEFT_MIDDLE_LEG, 59, kFlyerY, 0.65f, 2.25f, {0, -1.2f, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_RIGHT_MIDDLE_LEG, 67, kFlyerY, 0.65f, 2.25f, {0, 1.2f, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_LEFT_WRIST, 7, kFlyerY, 1.0f, 0.0f, {0, -1.8f, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_RIGHT_WRIST, 37, kFlyerY, 1.0f, 0.0f, {0, 1.8f, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_LEFT_HAND, 8, kFlyerY, 1.0f, 0.0f, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_RIGHT_HAND, 38, kFlyerY, 1.0f, 0.0f, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_FRONT_CHEST, 3, kFlyerX, 0.8f, 1.25f, {0, 0.8f, 0.75f}, {0, 0, 0}},
    // Anchors of marks, mounts and the gun.
    {3, 28, kFlyerNoShape, 0, 0, {0.175f, 0.36f, 0.35f}, {0, 0, 0}},
    {4, 28, kFlyerNoShape, 0, 0, {-0.175f, 0.36f, 0.35f}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_MOUTH, 28, kFlyerNoShape, 0, 0, {0, -0.05f, 0.5f}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_LEFT_FACE, 28, kFlyerNoShape, 0, 0, {0.2f, 0.1f, 0.4f}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_RIGHT_FACE, 28, kFlyerNoShape, 0, 0, {-0.2f, 0.1f, 0.4f}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_NOSE, 28, kFlyerNoShape, 0, 0, {0, 0.2f, 0.45f}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_LEFT_GUN, 22, kFlyerNoShape, 0, 0, {0, -1.55f, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_RIGHT_GUN, 52, kFlyerNoShape, 0, 0, {0, -1.55f, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_LEFT_SAW_ROOT, 7, kFlyerNoShape, 0, 0, {0, 0, 0}, {kHalfTurn, 0, 0}},
    {BODY_PART_TRIPLETS_LEFT_SAW_CENTER, 7, kFlyerNoShape, 0, 0, {0, -5.67f, 0.2f}, {0, 0, 0}},
    {517, 7, kFlyerNoShape, 0, 0, {0.962f, -4.596f, -0.407f}, {0, 0, 0}},
    {518, 7, kFlyerNoShape, 0, 0, {1.399f, -5.751f, -0.395f}, {0, 0, 0}},
    {519, 7, kFlyerNoShape, 0, 0, {0.811f, -6.846f, -0.398f}, {0, 0, 0}},
    {520, 7, kFlyerNoShape, 0, 0, {-0.606f, -6.88f, -0.402f}, {0, 0, 0}},
    {521, 7, kFlyerNoShape, 0, 0, {-1.293f, -5.809f, -0.383f}, {0, 0, 0}},
    {522, 7, kFlyerNoShape, 0, 0, {-0.806f, -4.655f, -0.372f}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_RIGHT_LOWER_ARM_TO_SAW, 0, kFlyerNoShape, 0, 0, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_RIGHT_SAW_ROOT, 37, kFlyerNoShape, 0, 0, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_RIGHT_SAW_FAKE_ROOT, 37, kFlyerNoShape, 0, 0, {0, 3.5f, 0.2f}, {0, 0, 0}},
    {BODY_PART_TRIPLETS_RIGHT_SAW_CENTER, 37, kFlyerNoShape, 0, 0, {0, 5.67f, 0.2f}, {0, 0, 0}},
    {527, 37, kFlyerNoShape, 0, 0, {0.5f, 6.55f, 0.4f}, {0, 0, 0}},
    {528, 37, kFlyerNoShape, 0, 0, {0.29f, 6.64f, 0.4f}, {0, 0, 0}},
    {529, 37, kFlyerNoShape, 0, 0, {0.03f, 6.67f, 0.4f}, {0, 0, 0}},
    {530, 37, kFlyerNoShape, 0, 0, {-0.25f, 6.64f, 0.4f}, {0, 0, 0}},
    {531, 37, kFlyerNoShape, 0, 0, {-0.52f, 6.51f, 0.4f}, {0, 0, 0}},
    {532, 37, kFlyerNoShape, 0, 0, {-0.75f, 6.33f, 0.4f}, {0, 0, 0}},
    {533, 37, kFlyerNoShape, 0, 0, {-0.9f, 6.1f, 0.4f}, {0, 0, 0}},
};
// 26 hit volumes and 27 anchors make 53. Adding or removing a row fails the build until this count
// is changed with it.
static_assert(sizeof(kFlyerRows) / sizeof(kFlyerRows[0]) == 53);

}  // namespace

// Every row is added, shape or not, because anchors need a record too for their node and offset to
// be found.
EnemyForm_VOIDSHRIEK_TYPE_BodyPart::EnemyForm_VOIDSHRIEK_TYPE_BodyPart() {
    for (const FlyerRow& row : kFlyerRows) {
        // The part 1 row, for example, yields a capsule along x with radius 1 and height 4,
        // whereas the mouth row passes a null shape.
        CollisionShape* shape = row.axis == kFlyerNoShape ? nullptr : NewCapsuleShape(row.axis, row.radius, row.height);
        Add(row.part, row.node, shape, row.offset, row.angles);
    }
}

// Returns a reference to the table held by the template, so callers neither copy nor free it.
const EnemyForm_Humanoid_BodyPart& EnemyForm_VOIDSHRIEK_TYPE_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_VOIDSHRIEK_TYPE_BodyPart>::Get();
}
