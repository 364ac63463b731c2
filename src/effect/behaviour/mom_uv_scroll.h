// MomUvScroll (403): sets or adds a texture-coordinate offset of a node's texture layers each
// frame (set, scroll by speed, swing, one add, add every frame); variants 0 and 1 hold u and v.
//
// Record (32 bytes): 0 mode  4 layer (0-2, -1 each)  8 interval / period / one-add trigger
//   12 start angle  16 u  20 v (mode 2 lower bounds)  24 u upper  28 v upper
#pragma once

#include <cstdint>

#include "effect/behaviour/mom_uv_layers.h"
#include "effect/behaviour/qmx_momentum.h"

struct MomUvScrollParams {
    uint32_t mode;      // 0
    int32_t layer;      // 4
    float interval;     // 8
    float startAngle;   // 12
    float u, v;         // 16, 20
    float uHigh, vHigh; // 24, 28
};
static_assert(sizeof(MomUvScrollParams) == 32);

class MomUvScroll : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 403;

    MomUvScroll(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~MomUvScroll() override;

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag) override;

private:
    void Offset(float u, float v, bool add);

    const MomUvScrollParams* m_Params = nullptr;
    qmx::mom::UvLayers m_Layers;
    float m_Timer = 0.0f;
    float m_Time = 0.0f;
};
