// The body-part tables of the two named robot bosses: capsules along X or Y, no turns.
#include "enemy/boss/echopulse_form.h"
#include "enemy/enemy_alloc.h"
#include "physics/collision_shape.h"

namespace {

// The tables fill the fields by position, so a field inserted in the middle means changing each
// row.
struct NamedBossRow {
    int32_t part;
    int32_t node;
    int32_t axis;  // -1: no shape
    float radius, height;
    float offset[3];
};

// Parts 19 and 20, 23 and 24, 11 and 12, 15 and 16, 257 and 258 are mirrored pairs: same radius
// and height, offsets of opposite sign. Parts 259 to 262 on node 22 are mirrored by 263 to 266 on
// node 6 in the same way. A change to one side needs its counterpart on the other.
constexpr NamedBossRow kEchoPulseRows[] = {
    {0, 34, 1, 0.55f, 0.0f, {0, 0, 0}},
    {1, 3, 0, 0.63f, 0.38f, {0, 0.28f, 0.1f}},
    {2, 19, 1, 0.37f, 0.0f, {0, 0.05f, 0}},
    {19, 35, 1, 0.4f, 0.5f, {0, -0.6f, 0}},
    {23, 36, 1, 0.4f, 0.7f, {0, -1, 0}},
    {20, 39, 1, 0.4f, 0.5f, {0, 0.6f, 0}},
    {24, 40, 1, 0.4f, 0.7f, {0, 1, 0}},
    {11, 5, 1, 0.4f, 0.5f, {0, -0.4f, 0}},
    {15, 6, 1, 0.3f, 0.65f, {0, -0.8f, 0}},
    {12, 21, 1, 0.4f, 0.5f, {0, 0.4f, 0}},
    {16, 22, 1, 0.3f, 0.65f, {0, 0.8f, 0}},
    {257, 4, 1, 0.75f, 0.0f, {0, 0.6f, 0}},
    {258, 20, 1, 0.75f, 0.0f, {0, -0.6f, 0}},
    {259, 22, -1, 0, 0, {-0.444f, 0.2f, 0}},
    {260, 22, -1, 0, 0, {-0.236f, 0.27f, -0.405f}},
    {261, 22, -1, 0, 0, {-0.474f, 0.787f, -0.035f}},
    {262, 22, -1, 0, 0, {0.022f, 0.674f, -0.373f}},
    {263, 6, -1, 0, 0, {0.444f, -0.2f, 0}},
    {264, 6, -1, 0, 0, {0.236f, -0.27f, 0.405f}},
    {265, 6, -1, 0, 0, {0.474f, -0.787f, 0.035f}},
    {266, 6, -1, 0, 0, {-0.022f, -0.674f, 0.373f}},
    {267, 3, -1, 0, 0, {0.93f, 0.169f, 0.195f}},
    {268, 3, -1, 0, 0, {-0.93f, 0.169f, 0.195f}},
};

// The pairs 19 and 20, 23 and 24, 11 and 12, 15 and 16 have negated offsets here too. The finger
// joints are not listed because the constructor adds them in a loop.
constexpr NamedBossRow kJoltCrestRows[] = {
    {0, 51, 1, 1.05f, 0.0f, {0, 0, 0}},
    {1, 1, 0, 1.15f, 0.5f, {0, 1.2f, 0}},
    {2, 22, 1, 0.6f, 0.0f, {0, 0.15f, 0}},
    {19, 52, 1, 0.7f, 0.7f, {0.1f, -0.85f, 0}},
    {23, 53, 1, 0.7f, 2.2f, {0, -2, 0}},
    {20, 57, 1, 0.7f, 0.7f, {-0.1f, 0.85f, 0}},
    {24, 58, 1, 0.7f, 2.2f, {0, 2, 0}},
    {11, 5, 1, 0.6f, 0.65f, {0, -0.5f, 0}},
    {15, 6, 1, 0.55f, 0.75f, {0, -0.9f, 0}},
    {12, 24, 1, 0.6f, 0.65f, {0, 0.5f, 0}},
    {16, 25, 1, 0.55f, 0.75f, {0, 0.9f, 0}},
    {269, 39, 1, 0.5f, 4.0f, {0, 2, 0}},
    {270, 20, -1, 0, 0, {0, 2, -0.9f}},
    {271, 20, -1, 0, 0, {0, 0.3f, -0.4f}},
    {272, 20, -1, 0, 0, {0, -1.3f, 0.2f}},
    {273, 20, -1, 0, 0, {0, -2.8f, 0.8f}},
    {274, 7, -1, 0, 0, {0, 0, 0}},
    {287, 4, -1, 0, 0, {0, 0, 0}},
    {288, 23, -1, 0, 0, {0, 0, 0}},
};

// The twelve finger joints 275 to 286 sit on nodes 8 to 19.
constexpr int32_t kJoltCrestFirstFinger = 275;
constexpr int32_t kJoltCrestLastFinger = 286;
constexpr int32_t kJoltCrestFingerNodeShift = 267;

// Takes the row count from the array type, so a table can grow without a separate count. A row
// with axis -1 is added with a null shape: the part still has its node and offset, but no capsule.
template <size_t N>
void NamedBossFill(EnemyForm_Humanoid_BodyPart* table, const NamedBossRow (&rows)[N]) {
    const float noTurn[3] = {0.0f, 0.0f, 0.0f};
    for (const NamedBossRow& row : rows) {
        CollisionShape* shape = row.axis >= 0 ? NewCapsuleShape(row.axis, row.radius, row.height) : nullptr;
        table->Add(row.part, row.node, shape, row.offset, noTurn);
    }
}

}  // namespace

EnemyForm_ECHOPULSE_BodyPart::EnemyForm_ECHOPULSE_BodyPart() {
    NamedBossFill(this, kEchoPulseRows);
}

// Builds the table on the first call and never deletes it, so the returned reference stays valid
// until the program ends, even while other static objects are destroyed.
const EnemyForm_Humanoid_BodyPart& EnemyForm_ECHOPULSE_BodyPart::Get() {
    static const EnemyForm_ECHOPULSE_BodyPart* const table = new EnemyForm_ECHOPULSE_BodyPart();
    return *table;
}

EnemyForm_JOLTCREST_BodyPart::EnemyForm_JOLTCREST_BodyPart() {
    NamedBossFill(this, kJoltCrestRows);
    // One zero array serves as both the offset and the turn of the finger joints.
    const float noOffset[3] = {0.0f, 0.0f, 0.0f};
    for (int32_t part = kJoltCrestFirstFinger; part <= kJoltCrestLastFinger; ++part)
        Add(part, part - kJoltCrestFingerNodeShift, nullptr, noOffset, noOffset);
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_JOLTCREST_BodyPart::Get() {
    static const EnemyForm_JOLTCREST_BodyPart* const table = new EnemyForm_JOLTCREST_BodyPart();
    return *table;
}
