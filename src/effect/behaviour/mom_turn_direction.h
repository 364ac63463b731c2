// MomTurnDirection (behaviour type 121): turns the node so that a front axis follows the
// direction it moved since the last frame, along the shortest arc or by two single-axis turns.
// MomScaleProportional (behaviour type 108): one random scale drawn at creation, whose y and z
// may follow x (or y) by a ratio.
#pragma once

#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"

struct MomTurnDirectionParams {
    int32_t front;  // 0 +X, 1 +Y, 2 +Z, 3 -X, 4 -Y, 5 -Z
    int32_t type;   // 0 shortest arc; 1-6 two turns
    uint32_t flags; // bit 0: keep the last orientation while standing still
};
static_assert(sizeof(MomTurnDirectionParams) == 12);

struct MomScaleProportionalParams {
    int32_t mode;
    float minimum[3];  // y and z: the ratios in the modes that use them
    uint32_t unused16;
    float maximum[3];
};
static_assert(sizeof(MomScaleProportionalParams) == 32);

class MomTurnDirection : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 121;
    MomTurnDirection(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    bool IsBehind() const { return m_Behind; }

private:
    // One turn about `axis` (0 X, 1 Y, 2 Z) toward u, rotating the output; its angle.
    int32_t TurnToward(int32_t axis, const QmxVector& u, QmxMatrix* output);

    const MomTurnDirectionParams* m_Params = nullptr;
    QmxVector m_Front{};
    bool m_FirstFrame = true;
    QmxVector m_Previous{};
    QmxMatrix m_Last{};
    bool m_Behind = false;
};

class MomScaleProportional : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 108;
    MomScaleProportional(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    const QmxVector& GetScale() const { return m_Scale; }

private:
    QmxVector m_Scale{1.0f, 1.0f, 1.0f, 0.0f};
};
