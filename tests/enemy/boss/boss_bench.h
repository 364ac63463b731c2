// Banks and helpers for the boss form tests: the tank-and-robot boss's banks (42: a 60-node model
// and node-1 motions with chosen keys; 41: a 21-node model), the named robots' banks (97: motion
// 0, the car, tentacle, EchoPulse and pulse models, motions 6 and 7 to 17; 49: JoltCrest's model)
// and a ground box whose top is at a chosen height.
#pragma once

#include <cstdint>
#include <vector>

#include "support/enemy/form_bench.h"

class RigidBody;

namespace testsupport {

inline constexpr int32_t kThuddNodes = 60;
inline constexpr int32_t kThuddTankNodes = 21;
// Bank 97 holds motion 0 at entry 0, then models 0 to 4 at entries 1 to 5, then motions 6 to 17.
inline constexpr int32_t kEchoPulseCarNodes = 80;
inline constexpr int32_t kEchoPulseTentacleNodes = 19;
inline constexpr int32_t kEchoPulseNodes = 41;
inline constexpr int32_t kJoltCrestNodes = 59;
// Lengths of the bank-97 motions: entry e lasts 10 + e frames.
inline constexpr float kBank97MotionBase = 10.0f;

// A node motion over the keys' frames with translation and 16-bit rotation channels on `node`.
std::vector<uint8_t> MakeKeyedNodeMotion(int32_t node, const std::vector<PathKey>& keys);

// Bank 42 with the robot model and one node-1 motion per key list (entries 1, 2, ...).
FormBenchBank ThuddBank(const std::vector<std::vector<PathKey>>& motions);
FormBenchBank ThuddTankBank();
// Bank 97; `skipMotions` leaves those motion entries as plain models (missing motions).
FormBenchBank EchoPulseBank(const std::vector<int32_t>& skipMotions = {});
FormBenchBank JoltCrestBank();

// A static box in the ground probe's group, its top at `top`, 20 units wide, under the origin.
RigidBody* GroundBox(FormBench& bench, float top);

// A further enemy of a type at the origin under the scene root. DestroyEnemy drops the caller's
// reference and marks it dead: the scene lets it go in the next frame.
Enemy* CreateEnemy(int32_t id, int32_t type, float hitPoints);
void DestroyEnemy(Enemy* enemy);

}  // namespace testsupport
