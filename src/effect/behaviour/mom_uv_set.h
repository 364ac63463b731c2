// MomUvSet (402): sets, scrolls or swings the UV rectangle of a node's texture layers; its four
// parameter variants hold the rectangle (left, top, right, bottom) and can be steered from
// outside.
//
// Record (37 bytes, no padding): 0 layer (0-2, -1 each)  4 mode (0 set, 1 scroll, 2 swing)
//   8..20 rectangle  24 u step / period  28 v step  32 interval / start angle
//   36 flag byte (bit 0 right is a width, bit 1 bottom is a height, bit 2 add the current rectangle)
#pragma once

#include <cstdint>

#include "effect/behaviour/mom_uv_layers.h"
#include "effect/behaviour/qmx_momentum.h"

#pragma pack(push, 1)
struct MomUvSetParams {
    int32_t layer;      // 0
    int32_t mode;       // 4
    float rect[4];      // 8
    float stepU;        // 24: mode 1 u step, mode 2 period
    float stepV;        // 28
    float interval;     // 32: mode 1 step interval, mode 2 start angle
    uint8_t flags;      // 36
};
#pragma pack(pop)
static_assert(sizeof(MomUvSetParams) == 37);

inline constexpr uint8_t MOM_UV_RIGHT_IS_WIDTH = 1;
inline constexpr uint8_t MOM_UV_BOTTOM_IS_HEIGHT = 2;
inline constexpr uint8_t MOM_UV_ADD_CURRENT = 4;

class MomUvSet : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 402;

    MomUvSet(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~MomUvSet() override;

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag) override;

private:
    // This layer's rectangle; modes 1 and 2 advance their clocks once per call.
    void Rectangle(const EscTexture& layer, float step, float out[4]);

    const MomUvSetParams* m_Params = nullptr;
    qmx::mom::UvLayers m_Layers;
    float m_Timer = 0.0f;
    float m_Time = 0.0f;
};
