/*
 * Keeps body-part records in an ordered map and answers lookups by part id. Add fills the table
 * and the destructor gives back the shape references it holds. Node, offset and angle queries
 * first test for raw node ids, which bypass the map, and the rest go through FindPart. An unknown
 * id is no error: it yields node 0, no offset and no turn.
 */
#include "enemy/enemy_form_humanoid_body_part.h"

#include <cmath>
#include <numbers>

#include "physics/collision_shape.h"

int32_t BodyPartAngleUnits(float radians) {
    // A quarter turn, pi/2, gives 16384; -pi/2 gives -16384, which the mask wraps to 49152.
    // Fractions are cut toward zero.
    const double units = static_cast<double>(radians) * 65536.0 / (2.0 * std::numbers::pi);
    // Cut through a 64-bit integer so large and negative angles wrap instead of overflowing.
    if (!std::isfinite(units) || std::fabs(units) > 9.0e18) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(units) & 0xFFFF);
}

EnemyForm_Humanoid_BodyPart::~EnemyForm_Humanoid_BodyPart() {
    for (auto& [part, record] : m_Records)
        if (record.shape != nullptr) record.shape->Release();
}

void EnemyForm_Humanoid_BodyPart::Add(int32_t part, int32_t node, CollisionShape* shape, const float offset[3],
                                      const float angles[3]) {
    // A new id gets a default record here, whose null shape skips the release below.
    BodyPartRecord& record = m_Records[part];
    if (record.shape != nullptr && record.shape != shape) record.shape->Release();
    record.node = node;
    record.shape = shape;
    record.offset[0] = offset[0];
    record.offset[1] = offset[1];
    record.offset[2] = offset[2];
    record.offset[3] = 1.0f;
    for (int32_t i = 0; i < 3; ++i) record.angles[i] = angles[i];
}

const BodyPartRecord* EnemyForm_Humanoid_BodyPart::FindPart(int32_t part) const {
    const auto found = m_Records.find(part);
    return found != m_Records.end() ? &found->second : nullptr;
}

int32_t EnemyForm_Humanoid_BodyPart::GetPartNode(int32_t part) const {
    // Part 0x10005 gives node 5.
    if (IsRawNodePart(part)) return part - kRawNodePartFirst;
    const BodyPartRecord* record = FindPart(part);
    return record != nullptr ? record->node : 0;
}

void EnemyForm_Humanoid_BodyPart::GetPartOffset(int32_t part, float out[4]) const {
    const BodyPartRecord* record = IsRawNodePart(part) ? nullptr : FindPart(part);
    for (int32_t i = 0; i < 4; ++i) out[i] = record != nullptr ? record->offset[i] : (i == 3 ? 1.0f : 0.0f);
}

void EnemyForm_Humanoid_BodyPart::GetPartAngles(int32_t part, int32_t out[3]) const {
    const BodyPartRecord* record = IsRawNodePart(part) ? nullptr : FindPart(part);
    for (int32_t i = 0; i < 3; ++i) out[i] = record != nullptr ? BodyPartAngleUnits(record->angles[i]) : 0;
}
