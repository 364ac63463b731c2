// The body-part table of one humanoid form type: part id to node, hit volume and its offset and
// turn from the node. Ids 0x10000..0x1FFFF are raw node ids (node = id - 0x10000) with no record.
#pragma once

#include <cstdint>
#include <map>

class CollisionShape;

inline constexpr int32_t kRawNodePartFirst = 0x10000;
inline constexpr int32_t kRawNodePartLast = 0x1FFFF;

inline constexpr bool IsRawNodePart(int32_t part) { return part >= kRawNodePartFirst && part <= kRawNodePartLast; }

struct BodyPartRecord {
    int32_t node = 0;
    CollisionShape* shape = nullptr;  // one reference held
    float offset[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float angles[3] = {0.0f, 0.0f, 0.0f};  // radians about x, y, z
};

class EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_Humanoid_BodyPart() = default;
    // Releases every record's shape.
    ~EnemyForm_Humanoid_BodyPart();
    EnemyForm_Humanoid_BodyPart(const EnemyForm_Humanoid_BodyPart&) = delete;
    EnemyForm_Humanoid_BodyPart& operator=(const EnemyForm_Humanoid_BodyPart&) = delete;

    // Takes over the caller's reference of the shape; a repeated id replaces (and releases) the
    // previous record's shape.
    void Add(int32_t part, int32_t node, CollisionShape* shape, const float offset[3], const float angles[3]);

    const BodyPartRecord* FindPart(int32_t part) const;
    // Raw ids give their node, recorded ids the record's node, any other id 0.
    int32_t GetPartNode(int32_t part) const;
    // (0, 0, 0, 1) for raw and unrecorded ids.
    void GetPartOffset(int32_t part, float out[4]) const;
    // 16-bit angle units (radians x 65536 / 2 pi, kept to 16 bits); zero for raw and unrecorded ids.
    void GetPartAngles(int32_t part, int32_t out[3]) const;

    const std::map<int32_t, BodyPartRecord>& GetRecords() const { return m_Records; }

private:
    std::map<int32_t, BodyPartRecord> m_Records;
};

// Radians to 16-bit angle units, wrapped into 0..0xFFFF.
int32_t BodyPartAngleUnits(float radians);
