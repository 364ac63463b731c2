/*
 * Builds the Tuskfang's body part table from one constant list, a capsule per row. The list mixes
 * two kinds of entry: rows with a real radius, which give the body its volume, and rows with
 * radius and height 0, which only fix a point on a node. The constructor adds them in list order,
 * and Get hands the finished table to its readers. Parts are told apart by id and not by node,
 * since many rows share a node.
 */
#include <numbers>

#include "enemy/enemy_alloc.h"
#include "enemy/named/tuskfang_form.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "physics/collision_shape.h"

namespace {

// An unscoped enum, so a row's axis converts to the integer that NewCapsuleShape takes without a
// cast.
enum TuskfangAxis : int32_t { kTuskfangX = 0, kTuskfangY = 1 };

// One part: where it hangs (`node`, `offset`, `angles`) and its capsule (`axis`, `radius`,
// `height`).
struct TuskfangRow {
    int32_t part;
    int32_t node;
    TuskfangAxis axis;
    // A radius with height 0 is a sphere, as for part 0 with radius 4. Both at 0 leave a bare
    // point, as in the MARK rows and parts 62 to 68: 20 of the 57 rows.
    float radius;
    float height;
    // Relative to the part's node. Many left and right pairs negate it, such as part 11 at (1.2,
    // 0.4, 0) and part 12 at (-1.2, -0.4, 0), but not all do, so check both rows before changing
    // one.
    float offset[3];
    // Radians about x, y and z. Only z is used in this list: a sixth of pi is 30 degrees for parts
    // 25 and 26, a quarter is 45 for the upper jaw and a twelfth is 15 for the lower jaw.
    float angles[3];
};

// Single precision, so the angle fractions in the rows stay float and need no narrowing inside the
// braces.
constexpr float kTuskfangPi = std::numbers::pi_v<float>;

// In the order they are added.
const TuskfangRow kTuskfangRows[] = {
    {0, 1, kTuskfangY, 4.0f, 0.0f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {1, 1, kTuskfangX, 4.0f, 3.0f, {4.5f, 0.3f, 0.0f}, {0, 0, 0}},
    {2, 5, kTuskfangY, 3.0f, 2.0f, {0.3f, -0.5f, 0.0f}, {0, 0, 0}},
    {3, 22, kTuskfangY, 0.1f, 0.0f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {4, 19, kTuskfangY, 0.1f, 0.0f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {11, 25, kTuskfangX, 0.6f, 3.0f, {1.2f, 0.4f, 0.0f}, {0, 0, 0}},
    {12, 34, kTuskfangX, 0.6f, 3.0f, {-1.2f, -0.4f, 0.0f}, {0, 0, 0}},
    {15, 26, kTuskfangX, 0.5f, 3.0f, {1.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {16, 35, kTuskfangX, 0.5f, 3.0f, {-1.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {17, 27, kTuskfangX, 1.0f, 1.5f, {1.0f, -0.5f, 0.5f}, {0, 0, 0}},
    {18, 36, kTuskfangX, 1.0f, 0.5f, {1.0f, 0.0f, -0.1f}, {0, 0, 0}},
    {19, 43, kTuskfangX, 2.0f, 1.5f, {2.8f, -1.0f, -0.5f}, {0, 0, 0}},
    {20, 67, kTuskfangX, 2.0f, 1.5f, {-2.8f, 1.0f, 0.5f}, {0, 0, 0}},
    {23, 44, kTuskfangX, 1.2f, 1.5f, {3.0f, 0.25f, -0.5f}, {0, 0, 0}},
    {24, 68, kTuskfangX, 1.2f, 1.5f, {-3.0f, -0.25f, 0.5f}, {0, 0, 0}},
    {25, 46, kTuskfangY, 1.2f, 1.0f, {-0.5f, 1.2f, 0.0f}, {0, 0, kTuskfangPi / 6.0f}},
    {26, 70, kTuskfangY, 1.2f, 1.0f, {0.5f, -1.2f, 0.0f}, {0, 0, kTuskfangPi / 6.0f}},
    {BODY_PART_TUSKFANG_UPPER_JAW, 5, kTuskfangX, 1.5f, 4.0f, {1.75f, 3.5f, 0.0f}, {0, 0, kTuskfangPi / 4.0f}},
    {BODY_PART_TUSKFANG_LOWER_JAW, 6, kTuskfangX, 1.5f, 4.0f, {3.5f, 0.0f, 0.0f}, {0, 0, kTuskfangPi / 12.0f}},
    {31, 58, kTuskfangX, 3.75f, 3.0f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {32, 59, kTuskfangX, 3.0f, 3.0f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {33, 60, kTuskfangX, 2.75f, 3.0f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {34, 61, kTuskfangX, 2.25f, 3.0f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {35, 62, kTuskfangX, 1.75f, 2.5f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {36, 63, kTuskfangX, 1.25f, 2.0f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {37, 64, kTuskfangX, 0.75f, 1.0f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {38, 65, kTuskfangX, 0.5f, 1.0f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {39, 53, kTuskfangX, 1.0f, 1.5f, {0.8f, -0.2f, 0.0f}, {0, 0, 0}},
    {40, 47, kTuskfangX, 1.0f, 1.5f, {0.8f, -0.2f, 0.0f}, {0, 0, 0}},
    {41, 50, kTuskfangX, 1.0f, 1.5f, {0.8f, 0.2f, 0.0f}, {0, 0, 0}},
    {42, 77, kTuskfangX, 1.0f, 1.5f, {-0.8f, 0.2f, 0.0f}, {0, 0, 0}},
    {43, 71, kTuskfangX, 1.0f, 1.5f, {-0.8f, 0.2f, 0.0f}, {0, 0, 0}},
    {44, 74, kTuskfangX, 1.0f, 1.5f, {-0.8f, -0.2f, 0.0f}, {0, 0, 0}},
    {45, 4, kTuskfangX, 0.5f, 0.0f, {-0.32f, 1.23f, 1.88f}, {0, 0, 0}},
    {46, 4, kTuskfangX, 0.5f, 0.0f, {-0.32f, 1.6f, -1.59f}, {0, 0, 0}},
    {47, 4, kTuskfangX, 0.5f, 0.0f, {-0.32f, -1.88f, 1.67f}, {0, 0, 0}},
    {48, 4, kTuskfangX, 0.5f, 0.0f, {-0.32f, -1.55f, -1.87f}, {0, 0, 0}},
    {BODY_PART_TUSKFANG_MARK_LEFT_ANGULUS_ORIS, 5, kTuskfangX, 0.0f, 0.0f, {1.0f, 0.5f, -1.6f}, {0, 0, 0}},
    {BODY_PART_TUSKFANG_MARK_RIGHT_ANGULUS_ORIS, 5, kTuskfangX, 0.0f, 0.0f, {1.0f, 0.5f, 1.6f}, {0, 0, 0}},
    {BODY_PART_TUSKFANG_MARK_LEFT_PALATE, 5, kTuskfangX, 0.0f, 0.0f, {2.75f, 1.2f, -1.0f}, {0, 0, 0}},
    {BODY_PART_TUSKFANG_MARK_RIGHT_PALATE, 5, kTuskfangX, 0.0f, 0.0f, {2.75f, 1.2f, 1.0f}, {0, 0, 0}},
    {BODY_PART_TUSKFANG_MARK_LEFT_MAXILLA, 6, kTuskfangX, 0.0f, 0.0f, {2.5f, 0.2f, -1.0f}, {0, 0, 0}},
    {BODY_PART_TUSKFANG_MARK_RIGHT_MAXILLA, 6, kTuskfangX, 0.0f, 0.0f, {2.5f, 0.2f, 1.0f}, {0, 0, 0}},
    {BODY_PART_TUSKFANG_MARK_UPPER_JAW, 5, kTuskfangX, 0.0f, 0.0f, {3.5f, 5.0f, 0.0f}, {0, 0, 0}},
    {BODY_PART_TUSKFANG_MARK_LOWER_JAW, 6, kTuskfangX, 0.0f, 0.0f, {3.5f, 0.0f, 0.0f}, {0, 0, 0}},
    {BODY_PART_TUSKFANG_MARK_LEFT_UPPER_TOOTH, 5, kTuskfangX, 0.0f, 0.0f, {4.5f, 4.5f, -0.8f}, {0, 0, 0}},
    {BODY_PART_TUSKFANG_MARK_RIGHT_UPPER_TOOTH, 5, kTuskfangX, 0.0f, 0.0f, {4.5f, 4.5f, 0.8f}, {0, 0, 0}},
    {BODY_PART_TUSKFANG_MARK_LEFT_LOWER_TOOTH, 6, kTuskfangX, 0.0f, 0.0f, {5.5f, 1.0f, -0.8f}, {0, 0, 0}},
    {BODY_PART_TUSKFANG_MARK_RIGHT_LOWER_TOOTH, 6, kTuskfangX, 0.0f, 0.0f, {5.5f, 1.0f, 0.8f}, {0, 0, 0}},
    {BODY_PART_TUSKFANG_MARK_LEFT_CHEEK, 8, kTuskfangX, 0.0f, 0.0f, {1.5f, -1.5f, -1.0f}, {0, 0, 0}},
    {62, 22, kTuskfangY, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {63, 22, kTuskfangY, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {64, 22, kTuskfangY, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {65, 4, kTuskfangX, 0.0f, 0.0f, {0.0f, 1.5f, 1.5f}, {0, 0, 0}},
    {66, 4, kTuskfangX, 0.0f, 0.0f, {0.0f, -0.5f, 2.0f}, {0, 0, 0}},
    {67, 4, kTuskfangX, 0.0f, 0.0f, {0.0f, -2.0f, 1.5f}, {0, 0, 0}},
    {68, 4, kTuskfangX, 0.0f, 0.0f, {0.0f, -3.0f, 0.0f}, {0, 0, 0}},
};
// Guards the length of the list only. A new part needs its row and this number changed together; a
// duplicate id would still build.
static_assert(sizeof(kTuskfangRows) / sizeof(kTuskfangRows[0]) == 57);

}  // namespace

// Each new shape passes straight to Add, which takes over its reference, so nothing is released
// here. The ids matter beyond this table: the breath code asks for the matrices of parts 1 and 2
// by number.
EnemyForm_TUSKFANG_BodyPart::EnemyForm_TUSKFANG_BodyPart() {
    for (const TuskfangRow& row : kTuskfangRows) Add(row.part, row.node, NewCapsuleShape(row.axis, row.radius, row.height), row.offset, row.angles);
}

// The reference is const, so readers share the table and cannot alter a part for one enemy alone.
const EnemyForm_Humanoid_BodyPart& EnemyForm_TUSKFANG_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_TUSKFANG_BodyPart>::Get();
}
