/*
 * Turns the bend of a path and the speed of an enemy into two wheel angles and writes them to
 * model nodes. UpdateCarWheelNodes ties the steps together: it moves the steering angle toward
 * CarSteerTarget, advances the spin by the distance of the update and then sets both rotations.
 * Both angles live in the caller's CarWheels between calls, so the same struct has to be passed on
 * every update. CarPartNode and RawPartNode stand apart from this and map body part numbers to
 * nodes.
 */
#include "enemy/vehicle/car_wheels.h"

#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "game/data_mgr.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"

namespace {

constexpr int32_t kPlaceholderBank = 0;
constexpr int32_t kPlaceholderPathNode = 0;
constexpr int32_t kSteerParts[] = {2, 4};
constexpr int32_t kSpinParts[] = {3, 5, 6};

void AxisOf(const KaMatrix& m, int32_t row, float out[3]) {
    out[0] = m.m[row * 4 + 0];
    out[1] = m.m[row * 4 + 1];
    out[2] = m.m[row * 4 + 2];
}

float Dot(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

float CarSteerTarget(const Enemy* enemy) {
    KaMatrix now, next;
    KaMatrixIdentity(&now);
    KaMatrixIdentity(&next);
    const EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    KaMotion* motion = placeholder != nullptr ? placeholder->GetMotion() : nullptr;
    const KaObject3D* object = DataMgr_GetModel(kPlaceholderBank, 0);
    KaModel* model = object != nullptr ? object->GetModel() : nullptr;
    // Without a motion or a model both matrices stay identity, so the two headings agree and the
    // target comes out as 0.
    if (motion != nullptr && model != nullptr) {
        const float frame = placeholder->GetMotionFrame();
        motion->CalcNodeMatrix(&now, model, frame, kPlaceholderPathNode);
        motion->CalcNodeMatrix(&next, model, frame + 1.0f, kPlaceholderPathNode);
    }
    float f0[3], f1[3], up[3];
    AxisOf(now, 2, f0);
    AxisOf(next, 2, f1);
    AxisOf(next, 1, up);
    // Rounding can push the dot product of two unit axes just past 1, where acos would return NaN.
    const float k = std::clamp(Dot(f0, f1), -1.0f, 1.0f);
    const float cross[3] = {f0[1] * f1[2] - f0[2] * f1[1], f0[2] * f1[0] - f0[0] * f1[2],
                            f0[0] * f1[1] - f0[1] * f1[0]};
    const float side = Dot(up, cross);
    // acos gives an angle without a sign, so the side comes from the cross product. A turn of 0.02
    // radians in one frame gives a target of 0.3; from about 0.035 on the limit applies.
    const float s = side > kCarSteerDeadZone ? 1.0f : (side < -kCarSteerDeadZone ? -1.0f : 0.0f);
    return std::clamp(s * std::acos(k) * kCarSteerFactor, -kCarSteerLimit, kCarSteerLimit);
}

float StepSteerAngle(float angle, float target, float speed) {
    // At speed 0.05 the way from 0 to 0.12 goes over 0.05 and 0.10 and then lands on 0.12 instead
    // of swinging past it.
    if (speed == 0.0f || std::fabs(target - angle) < speed) return target;
    return target > angle ? angle + speed : angle - speed;
}

// Distance 1 on radius 0.5 makes a turn of -20860 units once truncated; subtracting it takes a
// spin of 60000 to 80860, which wraps to 15325.
int32_t AdvanceSpinAngle(int32_t spin, float distance, float radius) {
    // The negated test refuses a NaN radius as well.
    if (!(radius > 0.0f)) return spin;
    const float turn = distance / radius * -kCarRadiansToAngle;
    if (!std::isfinite(turn)) return spin;
    // Reduced before the subtraction so that a turn beyond the integer range stays defined; the
    // remainder keeps the dividend's sign as the integer one does.
    const double step = std::fmod(std::trunc(static_cast<double>(turn)), static_cast<double>(kCarSpinModulus));
    const int64_t value = (static_cast<int64_t>(spin) - static_cast<int64_t>(step)) % kCarSpinModulus;
    // The inner remainder can be negative, so the modulus is added before the final wrap.
    return static_cast<int32_t>((value + kCarSpinModulus) % kCarSpinModulus);
}

float CarFrameDistance(const Enemy* enemy) {
    KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
    if (enemy != nullptr) enemy->GetMoveVelocity(&v);
    // A delta of 1 at speed 30 gives a distance of 0.5.
    return FrameTimer_GetDeltaGS() * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) / 60.0f;
}

float UpdateCarWheelNodes(EntityObj* entity, const Enemy* enemy, const int32_t partNodes[kCarPartCount],
                          CarWheels& wheels, float creep) {
    wheels.m_SteerAngle = StepSteerAngle(wheels.m_SteerAngle, CarSteerTarget(enemy), wheels.m_SteerSpeed);
    const float distance = CarFrameDistance(enemy);
    wheels.m_SpinAngle = AdvanceSpinAngle(wheels.m_SpinAngle, distance + creep, wheels.m_WheelRadius);
    KaMatrix identity, steer, spin;
    KaMatrixIdentity(&identity);
    KaMatrixRotateYAng(&steer, &identity, static_cast<int32_t>(wheels.m_SteerAngle * kCarRadiansToAngle));
    KaMatrixRotateXAng(&spin, &identity, wheels.m_SpinAngle);
    // The angles have already advanced here, so a call without an entity still keeps them current.
    if (entity != nullptr) {
        for (const int32_t part : kSteerParts) entity->SetNodeMatrix(partNodes[part], &steer, 0);
        for (const int32_t part : kSpinParts) entity->SetNodeMatrix(partNodes[part], &spin, 0);
    }
    return distance;
}

int32_t CarPartNode(const int32_t partNodes[kCarPartCount], int32_t bodyPart) {
    if (bodyPart >= 0x10000 && bodyPart <= 0x1FFFF) return bodyPart - 0x10000;
    if (bodyPart >= 0 && bodyPart < kCarPartCount) return partNodes[bodyPart];
    return 0;
}

int32_t RawPartNode(int32_t bodyPart) {
    return bodyPart >= 0x10000 && bodyPart <= 0x1FFFF ? bodyPart - 0x10000 : 0;
}
