// The wheel animation of the steering vehicle forms: the front wheel nodes turn toward the bend of
// the path just ahead, one bounded step per update, and every wheel node spins with the distance
// driven. Spin angles are 16-bit units kept in 0 to 65534.
#pragma once

#include <cstdint>

class Enemy;
class EntityObj;

inline constexpr float kCarSteerSpeed = 0.05f;
inline constexpr float kCarSteerLimit = 0.5235988f;
inline constexpr float kCarSteerFactor = 15.0f;
inline constexpr float kCarSteerDeadZone = 1e-5f;
inline constexpr float kCarRadiansToAngle = 10430.378f;
inline constexpr int32_t kCarSpinModulus = 65535;
// The distance a robot car's wheels turn by each update even while it stands.
inline constexpr float kCobotWheelCreep = 0.005f;
inline constexpr int32_t kCarPartCount = 7;

struct CarWheels {
    float m_SteerAngle = 0.0f;
    float m_SteerSpeed = kCarSteerSpeed;
    int32_t m_SpinAngle = 0;
    float m_WheelRadius = 0.0f;
};

// The steering target of the path at the placeholder's frame: the turn from this frame's heading
// to the next one's, signed about the next frame's up axis, × 15, within ±30 degrees.
float CarSteerTarget(const Enemy* enemy);
// One bounded step of `angle` toward the target; within a step (or with speed 0) the target.
float StepSteerAngle(float angle, float target, float speed);
// The spin after driving `distance` on wheels of `radius`. A radius that is not above 0, or a
// distance that turns into no finite angle, leaves the spin as it is.
int32_t AdvanceSpinAngle(int32_t spin, float distance, float radius);
// The distance the enemy moved in this update at its current velocity.
float CarFrameDistance(const Enemy* enemy);

// The whole update: steer and spin (the spin from the distance + creep), the steer matrix on the
// nodes of parts 2 and 4 and the spin matrix on those of parts 3, 5 and 6. Returns the distance
// of this update, without the creep.
float UpdateCarWheelNodes(EntityObj* entity, const Enemy* enemy, const int32_t partNodes[kCarPartCount],
                          CarWheels& wheels, float creep);

// The part-table rule of the steering forms: raw node ids 0x10000 to 0x1FFFF name the node, parts 0
// to 6 the table's entry, anything else node 0.
int32_t CarPartNode(const int32_t partNodes[kCarPartCount], int32_t bodyPart);
// The rule of the forms without a table: raw node ids name the node, anything else node 0.
int32_t RawPartNode(int32_t bodyPart);
