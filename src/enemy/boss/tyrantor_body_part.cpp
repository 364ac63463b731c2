// The tank's body-part table: the hit volumes of the body, the cannon mount and the four tracks,
// and the anchors of marks, effects and weapons.
#include "enemy/boss/tyrantor_form.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "physics/collision_shape.h"

namespace {

// One part: its id, the model node it hangs on and its placement relative to that node. The offset
// and angles go to Add for box and plain anchor rows alike.
struct TankPartRow {
    int32_t part;
    int32_t node;
    bool box;
    // Read only when box is true; the plain anchor rows fill it with zeros.
    float half[3];
    float offset[3];
    float angles[3];
};

// Several parts may share a node and differ only in offset: on node 15, HEAD1 and HEAD3 sit at x
// -0.5 and 0.5, HEAD2 and HEAD4 at y 0.7 and -0.7, and parts 3 and 4 are the mirrored eye
// positions. The front wheel offsets are (0, -0.25, 1) on the left and (0, 0.25, -1) on the right,
// the sign change a half turn about X makes; the form mounts its right tracks with that turn.
const TankPartRow kTankPartRows[] = {
    {3, 15, false, {0, 0, 0}, {0.223f, 0.27f, 0.51f}, {0, 0, 0}},
    {4, 15, false, {0, 0, 0}, {-0.223f, 0.27f, 0.51f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_LEFT_WING, 3, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_RIGHT_WING, 4, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_HEAD, 15, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_HEAD0, 15, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_HEAD1, 15, false, {0, 0, 0}, {-0.5f, 0, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_HEAD2, 15, false, {0, 0, 0}, {0, 0.7f, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_HEAD3, 15, false, {0, 0, 0}, {0.5f, 0, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_HEAD4, 15, false, {0, 0, 0}, {0, -0.7f, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_CANNON_AXIS, 16, true, {1.856f, 0.3595f, 1.4335f}, {0, 0.276f, -0.168f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_CANNON_MUZZLE, 18, false, {0, 0, 0}, {0, 0, 0.8f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_CANNON_TOP, 18, false, {0, 0, 0}, {0, 0, 3.0f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_MACHINEGUN_L, 18, false, {0, 0, 0}, {1.07f, 0.67f, 1.33f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_MACHINEGUN_R, 18, false, {0, 0, 0}, {-1.07f, 0.67f, 1.33f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_RF_WHEEL, 33, false, {0, 0, 0}, {0, 0.25f, -1.0f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_RF_WHEEL1, 34, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_RF_WHEEL2, 35, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_LF_WHEEL, 25, false, {0, 0, 0}, {0, -0.25f, 1.0f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_LF_WHEEL1, 26, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_LF_WHEEL2, 27, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_LF_CATERPILLAR, 25, true, {0.655f, 0.686f, 1.6195f}, {-0.026f, -0.256f, 0.845f},
     {0.22656f, 0.00521f, 0.00485f}},
    {BODY_PART_TYRANTOR_LB_CATERPILLAR, 28, true, {0.654f, 0.7575f, 1.974f}, {0.063f, 0.069f, -0.058f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_RF_CATERPILLAR, 33, true, {0.655f, 0.686f, 1.6195f}, {-0.029f, 0.334f, -0.855f},
     {0.22656f, 0.00521f, 0.00485f}},
    {BODY_PART_TYRANTOR_RB_CATERPILLAR, 36, true, {0.654f, 0.7575f, 1.974f}, {-0.032f, 0.036f, 0.044f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_ROOT, 1, true, {1.9955f, 0.696f, 2.0465f}, {0.013f, 0.079f, -0.411f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_RF_ENGINE, 6, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_LF_ENGINE, 5, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_CANNON_C, 18, false, {0, 0, 0}, {0, 0, 0.95f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_CANNON_L, 20, false, {0, 0, 0}, {0, 0, 2.2f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_CANNON_R, 22, false, {0, 0, 0}, {0, 0, 2.2f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_CANNON_U, 19, false, {0, 0, 0}, {0, 0, 2.2f}, {0, 0, 0}},
    {BODY_PART_TYRANTOR_CANNON_D, 21, false, {0, 0, 0}, {0, 0, 2.2f}, {0, 0, 0}},
};

}  // namespace

// Registers the rows in table order. A row without a box gets a null shape, so it still answers
// node and offset lookups but brings no volume of its own.
EnemyForm_TYRANTOR_BodyPart::EnemyForm_TYRANTOR_BodyPart() {
    for (const TankPartRow& row : kTankPartRows) {
        // Allocated per row and handed straight to Add; no pointer to the shape is kept here.
        CollisionShape* shape = row.box ? new BoxShape(row.half[0], row.half[1], row.half[2]) : nullptr;
        Add(row.part, row.node, shape, row.offset, row.angles);
    }
}

// The form's node lookup, part offsets, mark anchors and collision bodies all read this one table,
// so changing a row moves them together.
const EnemyForm_Humanoid_BodyPart& EnemyForm_TYRANTOR_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_TYRANTOR_BodyPart>::Get();
}
