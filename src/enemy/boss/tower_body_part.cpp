/*
 * Builds the tower's body-part table, mapping part numbers to anchor offsets. The constructor
 * first spreads parts evenly along the rails, then overwrites chosen ones with fixed anchors, and
 * last adds them all to the table. The order matters, because a later write wins.
 */
#include "enemy/boss/tower_form.h"
#include "enemy/soldier/soldier_body_part_table.h"

namespace {

struct TowerRail {
    int32_t first;  // n of the rail's first part
    float a[3];
    float b[3];
};

// Twenty parts a rail; the k-th at a + (k - 1) x (b - a) x 0.2, so the later parts run past b.
const TowerRail kTowerRails[] = {
    {1, {10.701f, 15.346f, -0.022f}, {13.477f, 13.88f, 0.047f}},
    {21, {-0.022f, 15.346f, -10.701f}, {0.047f, 13.88f, -13.477f}},
    {41, {-0.013f, 26.231f, 0.0f}, {-0.013f, 21.231f, 0.0f}},
};
constexpr int32_t kTowerRailParts = 20;
constexpr float kTowerRailStep = 0.2f;

struct TowerFixedOffset {
    int32_t n;
    float offset[3];
};

// The anchors in use; they replace the rail values.
const TowerFixedOffset kTowerFixedOffsets[] = {
    {1, {10.0f, 16.5f, 0.0f}},   {2, {14.5f, 12.5f, 0.0f}},   {3, {20.0f, 7.5f, 0.0f}},
    {4, {12.5f, 11.5f, 0.0f}},   {5, {10.0f, 8.2f, 0.0f}},    {6, {8.0f, 6.0f, 0.0f}},
    {21, {0.0f, 17.2f, -9.2f}},  {22, {0.0f, 15.5f, -11.0f}}, {23, {0.0f, 13.5f, -13.1f}},
    {24, {0.0f, 11.1f, -16.0f}}, {26, {0.0f, 8.5f, -19.0f}},  {41, {5.0f, 20.0f, 0.0f}},
    {42, {5.0f, 16.0f, 0.0f}},   {43, {5.0f, 13.0f, 0.0f}},   {44, {5.0f, 10.0f, 0.0f}},
    {45, {0.0f, 20.0f, -5.0f}},  {46, {0.0f, 16.0f, -5.0f}},  {47, {0.0f, 13.0f, -5.0f}},
    {48, {0.0f, 10.0f, -5.0f}},  {49, {0.0f, 26.0f, 0.0f}},   {50, {0.0f, 10.0f, 0.0f}},
};

}  // namespace

EnemyForm_Tower_BodyPart::EnemyForm_Tower_BodyPart() {
    // Part n sits at index n - 1. The last rail fills parts 41 to 60, so kTowerPartCount must be
    // at least 60.
    float offsets[kTowerPartCount][3] = {};
    for (const TowerRail& rail : kTowerRails) {
        float step[3];
        for (int32_t c = 0; c < 3; ++c) step[c] = (rail.b[c] - rail.a[c]) * kTowerRailStep;
        // On the first rail x grows by 0.5552 a part: part 1 is at 10.701, part 6 reaches b at
        // 13.477 and part 7 is at 14.0322.
        for (int32_t k = 0; k < kTowerRailParts; ++k)
            for (int32_t c = 0; c < 3; ++c)
                offsets[rail.first - 1 + k][c] = rail.a[c] + static_cast<float>(k) * step[c];
    }
    // Parts not listed keep their rail value: part 25 stays at about (0.033, 14.173, -12.922).
    for (const TowerFixedOffset& fixed : kTowerFixedOffsets)
        for (int32_t c = 0; c < 3; ++c) offsets[fixed.n - 1][c] = fixed.offset[c];
    const float angles[3] = {0.0f, 0.0f, 0.0f};
    // The parts get a null shape, so EnemyForm_TOWER::CreateBodyPartCollisions makes no bodies for
    // them.
    for (int32_t n = 1; n <= kTowerPartCount; ++n) Add(TowerPart(n), 0, nullptr, offsets[n - 1], angles);
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_Tower_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_Tower_BodyPart>::Get();
}
