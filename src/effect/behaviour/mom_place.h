// The spread placements of the copies of a node (the nodes made together by one make request):
// MomPlaceLinear (type 200) along a segment, MomPlaceFanShaped (type 201) along an arc, each copy
// by its sibling number. Both compute at their first frame and place every frame.
#pragma once

#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"

struct MomPlaceLinearParams {
    float start[3];
    uint32_t unused12;
    float end[3];
};
static_assert(sizeof(MomPlaceLinearParams) == 28);

struct MomPlaceFanShapedParams {
    int32_t plane;     // 0 YZ (about X), 1 XZ (about Y), 2 XY (about Z)
    float startAngle;  // degrees
    float endAngle;
    float radius;
    int32_t orient;    // nonzero: each copy turned along its spoke
};
static_assert(sizeof(MomPlaceFanShapedParams) == 20);

class MomPlaceLinear : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 200;
    MomPlaceLinear(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    const QmxVector& GetOffset() const { return m_Offset; }

private:
    const MomPlaceLinearParams* m_Params = nullptr;
    QmxVector m_Offset{};
    bool m_Done = false;
};

class MomPlaceFanShaped : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 201;
    MomPlaceFanShaped(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    int32_t GetAngle() const { return m_Angle; }
    const QmxVector& GetOffset() const { return m_Offset; }

private:
    const MomPlaceFanShapedParams* m_Params = nullptr;
    int32_t m_Angle = 0;
    QmxVector m_Offset{};
    bool m_HasOffset = false;
    bool m_Done = false;
};

namespace qmx::mom {
// W's translation += offset x W's 3x3, the same on the output, and the output flag.
void PlaceByOffset(QmxMatrix* world, QmxMatrix* output, int32_t* flag, const QmxVector& offset);
}  // namespace qmx::mom
